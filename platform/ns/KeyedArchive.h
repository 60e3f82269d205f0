#pragma once

#include "ns/Error.h"

#include <QByteArray>
#include <QMetaType>
#include <QPointF>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <optional>
#include <vector>

namespace ns {

// A colour as the platform's archives hold it: RGB or white components then alpha, calibrated
// (generic) or device. The archives know no other kind of colour.
struct ArchivedColor {
    enum class Model { RGB, White };
    Model model = Model::RGB;
    bool calibrated = true;
    std::vector<double> components; // r, g, b, a or w, a
    bool operator==(const ArchivedColor &) const = default;
};

// A picture as the platform's image archive holds it: the encoded data (TIFF or PNG) of its first
// bitmap representation, to be decoded (with its size caps) by the image readers.
struct ArchivedImage {
    QByteArray data;
    bool operator==(const ArchivedImage &) const = default;
};

// A path as the platform's old non-keyed archive holds it: its elements, each a kind and its points
// (one for a move or a line, control point 1, control point 2 and the end for a curve, none for a
// close). Only the elements are kept; the line attributes stored with them are not.
struct ArchivedPath {
    enum class Kind { Move = 0, Line = 1, Curve = 2, Close = 3 };
    struct Element {
        Kind kind = Kind::Move;
        std::vector<QPointF> points;
        bool operator==(const Element &) const = default;
    };
    std::vector<Element> elements;
    bool operator==(const ArchivedPath &) const = default;
};

// An attributed string as the platform's keyed archive holds it: the characters, then either one
// attribute dictionary for all of them or a list of dictionaries with the run table (pairs of run
// length and dictionary index, each a base-128 number) that says which covers which characters.
// Attribute values are plain values, ArchivedColor, ArchivedFont and paragraph styles (a dictionary
// of their numbers).
struct ArchivedAttributedString {
    QString string;
    QVariant attributes; // QVariantMap, or QVariantList of QVariantMap
    QByteArray runTable;
    bool operator==(const ArchivedAttributedString &) const = default;
};

// A font description: its PostScript name and point size.
struct ArchivedFont {
    QString name;
    double size = 0;
    bool operator==(const ArchivedFont &) const = default;
};

// A URL as the platform's archives hold it: its text as written, and the absolute text of the URL it
// is relative to (empty when it has none). Nothing is resolved or opened while reading.
struct ArchivedURL {
    QString relativeString;
    QString baseString;
    // The relative text resolved against the base.
    QUrl url() const {
        const QUrl relative(relativeString);
        return baseString.isEmpty() ? relative : QUrl(baseString).resolved(relative);
    }
    bool operator==(const ArchivedURL &) const = default;
};

// What a restricted archive reader admits. Plain values are always admitted: strings, numbers,
// booleans, data, arrays, dictionaries (their mutable forms too) and URLs; colours and images only
// when asked.
struct ArchiveReadLimits {
    bool admitColors = false;
    bool admitImages = false;
    // Paths ("NSBezierPath", and "GVBezierPath", which older files of this program wrote for it) in
    // the old non-keyed form.
    bool admitPaths = false;
    // Attributed strings with their fonts and paragraph styles.
    bool admitText = false;
    // Deepest nesting of arrays and dictionaries.
    int maximumDepth = 512;
    // Most objects a decode may visit (shared references count each time they are followed).
    int maximumObjects = 1 << 20;
};

// The classes the restricted archive readers know, by the plain value each becomes.
enum class ArchivedClassKind {
    String,
    Number,
    Data,
    Array,
    Dictionary,
    Color,
    Image,
    BitmapImageRep,
    Path,
    AttributedString,
    Font,
    ParagraphStyle,
    URL
};

// What the readers make of an object of the class `className`: nothing for a class they refuse (any
// class not in their fixed list, and colours unless `limits` admit them).
std::optional<ArchivedClassKind> archivedClassKind(const QString &className, const ArchiveReadLimits &limits);

// The platform's keyed archive: a binary property list with "$archiver" "NSKeyedArchiver",
// "$version" 100000, the object table "$objects" (entry 0 is "$null") and the top-level values "$top".
//
// Writing handles plain values only (QString, bool, integers, double, QByteArray, QVariantList,
// QVariantMap with string keys, and ArchivedColor). Reading never creates anything a class name in
// the data asks for: it knows a fixed list of class names and turns their objects into plain values;
// any other class, a reference out of range, a reference cycle, a nesting deeper or an object count
// larger than the limits make the whole value absent (an invalid QVariant and an error).
class KeyedArchive {
public:
    static const QString ErrorDomain;
    enum ErrorCode {
        NotAnArchiveError = 1,
        BadReferenceError = 2,
        ClassNotAllowedError = 3,
        LimitError = 4,
        WriteError = 5
    };

    KeyedArchive() = delete;

    // An archive whose root object (the top-level key "root") is the value.
    static QByteArray archivedDataWithRootObject(const QVariant &value, Error *error = nullptr);
    // An archive of a flat keyed object: numbers, booleans and data are stored in "$top" itself (as
    // the platform's encodeInt/encodeDouble/encodeBytes do), strings and containers as objects.
    static QByteArray archivedDataWithTopLevelValues(const QVariantMap &values, Error *error = nullptr);

    // True when the data is a property list shaped as a keyed archive (nothing else is checked).
    static bool isKeyedArchive(const QByteArray &data);
    // The root object, restricted as said above.
    static QVariant unarchivedRootObject(const QByteArray &data, const ArchiveReadLimits &limits = {},
                                         Error *error = nullptr);
    // Every top-level value, objects decoded under the same restrictions; an empty map and an error
    // when the archive is unreadable or one of them is refused.
    static QVariantMap unarchivedTopLevelValues(const QByteArray &data, const ArchiveReadLimits &limits = {},
                                                Error *error = nullptr, bool *ok = nullptr);
};

// The platform's old non-keyed archive (the "streamtyped" typed stream), read under the same
// restrictions: strings, numbers, data, arrays, dictionaries, URLs and, when admitted, RGB and white
// colours, paths, attributed strings with their fonts, and pictures. Their forms (each value is
// preceded by its type text; a value of the type "@" is an object):
// - path: its element count ("i"), then one value per element whose type is "c" (the kind) followed
//   by "ff" for each of its points; the simple values that follow up to the end of the object (the
//   line attributes) are passed over;
// - URL ("NSURL"): a flag ("c"); when it is set the base URL ("@"); then the relative text ("@");
// - attributed string ("NSAttributedString", its mutable form, "NSTextStorage"): the characters
//   ("@"), then runs until the characters are covered, each its length in UTF-16 units and the number
//   of its attribute dictionary ("iI"); a number not seen before is the next one and its dictionary
//   ("@") follows. The result has a dictionary list and a run table as the keyed form has;
// - font ("NSFont"): its name ("@" or "*") and its size ("f" or "d"); the simple values after them
//   are passed over;
// - paragraph style: its values are walked and passed over; it reads as an empty dictionary (a
//   default style);
// - picture ("NSImage", "NSBitmapImageRep"): its values are walked (simple ones passed over, objects
//   read under the same restrictions) and the first bytes found (a data object or a byte array, a
//   representation, a list of representations) are its encoded data.
// Any other class, a truncated or damaged stream, a back reference to an object still being read, or
// a limit exceeded makes the whole value absent. Nothing is ever written in this form.
class TypedStream {
public:
    static const QString ErrorDomain;
    enum ErrorCode { NotATypedStreamError = 1, CorruptError = 2, ClassNotAllowedError = 3, LimitError = 4 };

    TypedStream() = delete;

    // True when the data begins with the little-endian typed-stream signature.
    static bool isTypedStream(const QByteArray &data);
    // The first object of the stream.
    static QVariant unarchivedRootObject(const QByteArray &data, const ArchiveReadLimits &limits = {},
                                         Error *error = nullptr);
};

} // namespace ns

Q_DECLARE_METATYPE(ns::ArchivedColor)
Q_DECLARE_METATYPE(ns::ArchivedImage)
Q_DECLARE_METATYPE(ns::ArchivedPath)

Q_DECLARE_METATYPE(ns::ArchivedAttributedString)
Q_DECLARE_METATYPE(ns::ArchivedFont)
Q_DECLARE_METATYPE(ns::ArchivedURL)
