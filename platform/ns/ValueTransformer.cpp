/*
 * Keeps one map from names to shared transformers and supplies the built-in nil tests and boolean
 * negation.
 */
#include "ns/ValueTransformer.h"

#include <QMap>
#include <QObject>

namespace ns {

ValueTransformer::~ValueTransformer() = default;

QVariant ValueTransformer::reverseTransformedValue(const QVariant &value) const {
    return value;
}

namespace {

// Whether a value is "nil": invalid, null, or a null object pointer.
bool isNil(const QVariant &value) {
    if (!value.isValid() || value.isNull()) return true;
    // The metatype flag limits the pointer test to pointers to QObject types, so other valid,
    // non-null values count as present.
    if (value.canConvert<QObject *>() && value.metaType().flags().testFlag(QMetaType::PointerToQObject))
        return value.value<QObject *>() == nullptr;
    return false;
}

class IsNil : public ValueTransformer {
public:
    explicit IsNil(bool negate) : negate_(negate) {}
    // With negate_ set, a nil value gives true != true, which is false; a present value gives
    // false != true, which is true.
    QVariant transformedValue(const QVariant &value) const override { return isNil(value) != negate_; }
    // The boolean cannot give back the value it was made from. The inherited reverse method still
    // returns its input, so callers have to ask here first.
    bool allowsReverseTransformation() const override { return false; }

private:
    bool negate_;
};

class NegateBoolean : public ValueTransformer {
public:
    QVariant transformedValue(const QVariant &value) const override { return !value.toBool(); }
    QVariant reverseTransformedValue(const QVariant &value) const override { return !value.toBool(); }
};

QMap<QString, std::shared_ptr<ValueTransformer>> &registry() {
    static QMap<QString, std::shared_ptr<ValueTransformer>> transformers{
        {IsNilTransformerName, std::make_shared<IsNil>(false)},
        {IsNotNilTransformerName, std::make_shared<IsNil>(true)},
        {NegateBooleanTransformerName, std::make_shared<NegateBoolean>()},
    };
    return transformers;
}

} // namespace

// A null transformer removes the name, built-in ones included; a name already present gets the new
// transformer.
void ValueTransformer::setValueTransformer(std::shared_ptr<ValueTransformer> transformer,
                                           const QString &name) {
    if (transformer)
        registry().insert(name, std::move(transformer));
    else
        registry().remove(name);
}

std::shared_ptr<ValueTransformer> ValueTransformer::valueTransformerForName(const QString &name) {
    return registry().value(name);
}

QStringList ValueTransformer::valueTransformerNames() {
    return registry().keys();
}

} // namespace ns
