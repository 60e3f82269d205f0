/*
 * Builds object references and takes them apart again as nested 'obj ' descriptors. The static
 * builders each choose a form code and the selector shape that goes with it, then pass both to the
 * one constructor. `descriptor` packs the four fields for travel and `fromDescriptor` unpacks
 * them, one level at a time, because the container is kept as a descriptor value. The readers
 * check the form, and where the selector is a descriptor its type too, before interpreting it, and
 * a mismatch gives an empty answer.
 */
#include "ae/ObjectReference.h"

#include "ae/AppleEvent.h"

#include <QVariantMap>

namespace ae {

namespace {

const QString kObjectType = QStringLiteral("obj ");
const QString kOrdinalType = QStringLiteral("abso");
const QString kRangeType = QStringLiteral("rang");
const QString kCurrentContainerType = QStringLiteral("ccnt");

// Read in both directions, by `ordinal` to write a code and by `ordinalValue` to recognise one.
// Codes are compared whole, so the trailing space of "all " counts: "all" would read back as None.
struct OrdinalCode {
    ObjectReference::Ordinal ordinal;
    const char *code;
};
const OrdinalCode kOrdinals[] = {
    {ObjectReference::Ordinal::Every, "all "},
    {ObjectReference::Ordinal::First, "firs"},
    {ObjectReference::Ordinal::Last, "last"},
    {ObjectReference::Ordinal::Middle, "midd"},
};

// `descriptor` is written only on a match; otherwise the caller's copy keeps what it had.
bool isDescriptorOfType(const QVariant &value, const QString &type, Descriptor *descriptor = nullptr) {
    Descriptor found;
    if (!isDescriptor(value, &found) || found.type != type) return false;
    if (descriptor) *descriptor = found;
    return true;
}

} // namespace

// An invalid container becomes the null descriptor here, so a reference built without a container
// and one given the null descriptor pack alike.
ObjectReference::ObjectReference(QString key, QString form, QVariant selector, QVariant container)
    : key_(std::move(key)), form_(std::move(form)), selector_(std::move(selector)),
      container_(container.isValid() ? std::move(container) : nullDescriptor()) {}

ObjectReference ObjectReference::index(const QString &key, qint64 index, const QVariant &container) {
    return ObjectReference(key, QStringLiteral("indx"), index, container);
}

ObjectReference ObjectReference::ordinal(const QString &key, Ordinal ordinal, const QVariant &container) {
    QString code;
    // None has no entry in the table: its code stays empty, and `ordinalValue` reads that back as
    // None.
    for (const OrdinalCode &entry : kOrdinals)
        if (entry.ordinal == ordinal) code = QLatin1String(entry.code);
    return ObjectReference(key, QStringLiteral("indx"), QVariant::fromValue(Descriptor{kOrdinalType, code}),
                           container);
}

ObjectReference ObjectReference::named(const QString &key, const QString &name, const QVariant &container) {
    return ObjectReference(key, QStringLiteral("name"), name, container);
}

ObjectReference ObjectReference::uniqueID(const QString &key, const QVariant &identifier,
                                          const QVariant &container) {
    // Both trailing spaces belong to the code; `isUniqueID` compares against the same four
    // characters.
    return ObjectReference(key, QStringLiteral("ID  "), identifier, container);
}

ObjectReference ObjectReference::property(const QString &code, const QVariant &container) {
    return ObjectReference(QString(), QStringLiteral("prop"), code, container);
}

ObjectReference ObjectReference::range(const QString &key, const QVariant &start, const QVariant &stop,
                                       const QVariant &container) {
    // A missing end gets no key at all, so reading it back yields the invalid variant.
    QVariantMap ends;
    if (start.isValid()) ends.insert(QStringLiteral("star"), start);
    if (stop.isValid()) ends.insert(QStringLiteral("stop"), stop);
    return ObjectReference(key, QStringLiteral("rang"), QVariant::fromValue(Descriptor{kRangeType, ends}),
                           container);
}

// The base takes the container's place, so `container()` of a relative reference gives the base,
// not the collection's owner.
ObjectReference ObjectReference::relative(const QString &key, bool after, const QVariant &base) {
    return ObjectReference(key, QStringLiteral("rele"),
                           after ? QStringLiteral("next") : QStringLiteral("prev"), base);
}

QVariant ObjectReference::currentContainer() {
    return QVariant::fromValue(Descriptor{kCurrentContainerType, QString()});
}

// Only the outer type is checked. Missing fields become empty text or an invalid selector, a
// missing "from" becomes the application, and an unknown form is kept, with every form test then
// answering false.
std::optional<ObjectReference> ObjectReference::fromDescriptor(const QVariant &value) {
    Descriptor descriptor;
    if (!isDescriptorOfType(value, kObjectType, &descriptor)) return std::nullopt;
    const QVariantMap fields = descriptor.value.toMap();
    return ObjectReference(fields.value(QStringLiteral("key")).toString(),
                           fields.value(QStringLiteral("form")).toString(),
                           fields.value(QStringLiteral("seld")), fields.value(QStringLiteral("from")));
}

// The container is already packed, so it nests without recursion: index 2 of "layers" in index 0
// of "documents" gives seld 2 with "from" holding an 'obj ' of seld 0, whose own "from" is null.
QVariant ObjectReference::descriptor() const {
    return QVariant::fromValue(Descriptor{kObjectType, QVariantMap{{QStringLiteral("key"), key_},
                                                                   {QStringLiteral("form"), form_},
                                                                   {QStringLiteral("seld"), selector_},
                                                                   {QStringLiteral("from"), container_}}});
}

bool ObjectReference::containerIsApplication() const {
    return !container_.isValid() || isDescriptorOfType(container_, QStringLiteral("null"));
}

bool ObjectReference::containerIsCurrent() const {
    return isDescriptorOfType(container_, kCurrentContainerType);
}

std::optional<qint64> ObjectReference::indexValue() const {
    if (!isIndex() || isDescriptor(selector_)) return std::nullopt;
    // A failed conversion also returns 0, which is a valid index, so the flag has to tell them
    // apart. Text such as "3" converts to 3; negative numbers pass through unchecked.
    bool number = false;
    const qint64 index = selector_.toLongLong(&number);
    if (!number) return std::nullopt;
    return index;
}

ObjectReference::Ordinal ObjectReference::ordinalValue() const {
    Descriptor descriptor;
    if (!isIndex() || !isDescriptorOfType(selector_, kOrdinalType, &descriptor)) return Ordinal::None;
    const QString code = descriptor.value.toString();
    for (const OrdinalCode &entry : kOrdinals)
        if (code == QLatin1String(entry.code)) return entry.ordinal;
    // An unknown ordinal code gives None just as a plain number does; `indexValue` tells them
    // apart, since it has a value only for the number.
    return Ordinal::None;
}

QVariant ObjectReference::rangeStart() const {
    Descriptor descriptor;
    if (!isRange() || !isDescriptorOfType(selector_, kRangeType, &descriptor)) return {};
    return descriptor.value.toMap().value(QStringLiteral("star"));
}

QVariant ObjectReference::rangeStop() const {
    Descriptor descriptor;
    if (!isRange() || !isDescriptorOfType(selector_, kRangeType, &descriptor)) return {};
    return descriptor.value.toMap().value(QStringLiteral("stop"));
}

std::optional<bool> ObjectReference::relativeIsAfter() const {
    if (!isRelative()) return std::nullopt;
    const QString direction = selector_.toString();
    if (direction == QLatin1String("next")) return true;
    if (direction == QLatin1String("prev")) return false;
    return std::nullopt;
}

bool ObjectReference::operator==(const ObjectReference &other) const {
    return descriptor() == other.descriptor();
}

} // namespace ae
