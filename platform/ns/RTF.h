#pragma once

#include "ns/AttributedString.h"
#include "ns/Error.h"

#include <QByteArray>
#include <optional>

namespace ns {

// Rich text in the RTF dialect the platform writes, read and written by our own code: font and colour
// tables, \f \fs \cf \b \i \ul (\uldb \ulth \ulnone), \expnd \expndtw, \up \dn, \pard, \ql \qc \qr \qj,
// \sl \slmult, \sa \sb \li \fi \ri, \outl with \strokewidth and \strokec, \uc \u and \'hh, \par \line
// \tab; control words it does not know are skipped, and so are destinations marked \*.
//
// Reading is bounded: at most 16 MiB of input, groups nested 256 deep, 4096 entries in the font and the
// colour table. Input beyond a bound, or that is not RTF, is refused with an error (nothing is
// returned); it never crashes.
class RTF {
public:
    static const QString ErrorDomain;
    enum ErrorCode {
        NotRTF = 1,
        TooLarge = 2,
        TooDeep = 3,
        TableTooLarge = 4,
        Unbalanced = 5,
        DamagedContainer = 6
    };

    static constexpr qsizetype kMaximumInput = 16 * 1024 * 1024;
    static constexpr int kMaximumDepth = 256;
    static constexpr int kMaximumTableEntries = 4096;

    static std::optional<AttributedString> read(const QByteArray &rtf, Error *error = nullptr);
    // The text as RTF: fonts by PostScript name, colours in the colour table (8 bits) and, for full
    // precision and alpha, in an own \* destination that other readers skip.
    static QByteArray write(const AttributedString &text);

    // The native file's "RTFD" value: written as RTF; read as bare RTF or as the platform's flat RTFD
    // container (named files; its "TXT.rtf" entry is the text), every count and length checked.
    static std::optional<AttributedString> readRTFD(const QByteArray &data, Error *error = nullptr);
    static QByteArray writeRTFD(const AttributedString &text) { return write(text); }
    // A flat container of named files (for tests and for writers of the container form).
    static QByteArray flatContainer(const std::vector<std::pair<QByteArray, QByteArray>> &files);
};

} // namespace ns
