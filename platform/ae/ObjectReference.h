#pragma once

#include <QString>
#include <QVariant>
#include <optional>

// An object reference: how one program names objects of another, as the record descriptor 'obj '
// with the fields "key" (the element key of the container's collection, "documents", "layers" ...;
// empty for a property), "form" (how the element is chosen), "seld" (the selector of that form) and
// "from" (the container's reference; the null descriptor for the application, 'ccnt' for the
// container a range or a relative reference is evaluated in).
//
// Forms and their selectors:
//   'indx'  a 0-based index (as the platform's index references hold it), or an ordinal descriptor
//           'abso' with 'all ' (every element), 'firs', 'last' or 'midd';
//   'name'  a name;   'ID  ' a unique identifier (a document's session identifier);
//   'prop'  the property's four-character code;
//   'rang'  a 'rang' descriptor with "star" and "stop", the references of the range's ends (either
//           may be missing);
//   'rele'  'prev' or 'next' (the element before or after the base, which is "from").
// A value class: building one never fails; reading one from a descriptor does when it is no 'obj '.
namespace ae {

class ObjectReference {
public:
    // The ordinals of the 'indx' form.
    enum class Ordinal { None, Every, First, Last, Middle };

    ObjectReference(QString key, QString form, QVariant selector, QVariant container = {});

    // The element at the index (0-based) of the container's collection of that key.
    static ObjectReference index(const QString &key, qint64 index, const QVariant &container = {});
    static ObjectReference ordinal(const QString &key, Ordinal ordinal, const QVariant &container = {});
    // Every element of the collection.
    static ObjectReference every(const QString &key, const QVariant &container = {}) {
        return ordinal(key, Ordinal::Every, container);
    }
    static ObjectReference named(const QString &key, const QString &name, const QVariant &container = {});
    static ObjectReference uniqueID(const QString &key, const QVariant &identifier,
                                    const QVariant &container = {});
    static ObjectReference property(const QString &code, const QVariant &container);
    // The elements from `start` to `stop` (references, usually inside the current container).
    static ObjectReference range(const QString &key, const QVariant &start, const QVariant &stop,
                                 const QVariant &container);
    // The element of the collection before (toward the front) or after the base's.
    static ObjectReference relative(const QString &key, bool after, const QVariant &base);
    // The current container, which range ends and relative bases are evaluated in.
    static QVariant currentContainer();

    // The reference a value holds: none unless it is an 'obj ' descriptor.
    static std::optional<ObjectReference> fromDescriptor(const QVariant &value);
    // The descriptor that travels.
    QVariant descriptor() const;

    const QString &key() const { return key_; }
    const QString &form() const { return form_; }
    const QVariant &selector() const { return selector_; }
    // The container as it travels: the null descriptor for the application.
    const QVariant &containerDescriptor() const { return container_; }
    // The container's reference; none for the application and the current container.
    std::optional<ObjectReference> container() const { return fromDescriptor(container_); }
    bool containerIsApplication() const;
    bool containerIsCurrent() const;

    bool isIndex() const { return form_ == QLatin1String("indx"); }
    bool isName() const { return form_ == QLatin1String("name"); }
    bool isUniqueID() const { return form_ == QLatin1String("ID  "); }
    bool isProperty() const { return form_ == QLatin1String("prop"); }
    bool isRange() const { return form_ == QLatin1String("rang"); }
    bool isRelative() const { return form_ == QLatin1String("rele"); }
    // The index of the 'indx' form; none for an ordinal or another form.
    std::optional<qint64> indexValue() const;
    // The ordinal of the 'indx' form (None for a number or another form).
    Ordinal ordinalValue() const;
    // The range's ends ('rang'); a missing end is the null variant.
    QVariant rangeStart() const;
    QVariant rangeStop() const;
    // Relative: whether it names the element after the base; none for another selector.
    std::optional<bool> relativeIsAfter() const;

    bool operator==(const ObjectReference &other) const;

private:
    QString key_;
    QString form_;
    QVariant selector_;
    QVariant container_;
};

} // namespace ae
