#pragma once

#include "ns/Error.h"

#include <QByteArray>
#include <QMetaType>
#include <QString>
#include <QVariant>

namespace ns {

// A reference to an object of a keyed archive (the UID type of binary property lists).
struct PropertyListUID {
    quint64 value = 0;
    bool operator==(const PropertyListUID &) const = default;
};

// Property lists in their XML and binary forms, to and from QVariant:
//   dictionary ↔ QVariantMap        array ↔ QVariantList        string ↔ QString
//   data ↔ QByteArray               date ↔ QDateTime (UTC)      boolean ↔ bool
//   integer ↔ qint64 (quint64 for values above the signed range)   real ↔ double
//   UID ↔ PropertyListUID
// Integers, reals and booleans stay apart in both directions. Reading checks the nesting depth and,
// for binary data, the object table (references, cycles, and the number of objects shared references
// would expand to) before anything is built, so that crafted data gives an error rather than a crash
// or an exhausted memory.
class PropertyList {
public:
    enum class Format { XML, Binary };

    // Deepest nesting of arrays and dictionaries accepted in either direction.
    static constexpr int MaximumDepth = 256;
    static const QString ErrorDomain;
    enum ErrorCode { ReadCorruptError = 1, WriteInvalidError = 2, FileReadError = 3, FileWriteError = 4 };

    PropertyList() = delete;

    // Parses XML or binary data (told apart by the data itself; the form found goes to *format).
    // An invalid QVariant and an error for anything else.
    static QVariant propertyListWithData(const QByteArray &data, Format *format = nullptr,
                                         Error *error = nullptr);
    // The property list as data of the given form; empty with an error when the value holds anything
    // that is not a property-list value (an invalid QVariant, a QPointF, a date out of range, ...).
    static QByteArray dataWithPropertyList(const QVariant &propertyList, Format format,
                                           Error *error = nullptr);

    static QVariant propertyListWithContentsOfFile(const QString &path, Format *format = nullptr,
                                                   Error *error = nullptr);
    // Writes atomically (a temporary file renamed over the target).
    static bool writePropertyList(const QVariant &propertyList, const QString &path, Format format,
                                  Error *error = nullptr);
};

} // namespace ns

Q_DECLARE_METATYPE(ns::PropertyListUID)
