#pragma once

#include <QString>
#include <QVariant>
#include <memory>

namespace ns {

// Turns model values into interface values and back for bindings. Transformers are found by name in
// a registry that the program fills explicitly at start-up (there is no lookup by class name). The
// registry is pre-filled with "NSIsNil", "NSIsNotNil" and "NSNegateBoolean". Main thread.
class ValueTransformer {
public:
    virtual ~ValueTransformer();

    virtual QVariant transformedValue(const QVariant &value) const = 0;
    // The value unchanged unless overridden.
    virtual QVariant reverseTransformedValue(const QVariant &value) const;
    virtual bool allowsReverseTransformation() const { return true; }

    static void setValueTransformer(std::shared_ptr<ValueTransformer> transformer, const QString &name);
    // Null when no transformer is registered under the name.
    static std::shared_ptr<ValueTransformer> valueTransformerForName(const QString &name);
    static QStringList valueTransformerNames();
};

// Names of the built-in transformers.
inline const QString IsNilTransformerName = QStringLiteral("NSIsNil");
inline const QString IsNotNilTransformerName = QStringLiteral("NSIsNotNil");
inline const QString NegateBooleanTransformerName = QStringLiteral("NSNegateBoolean");

} // namespace ns
