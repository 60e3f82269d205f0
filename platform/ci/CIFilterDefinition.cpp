/*
 * Turns a declarative description of a filter into a registered factory. define gathers the names,
 * categories and input dictionaries into one attribute map, and the factory makes BuilderFilter
 * objects from it, whose output comes from the given function. The input helpers produce the key
 * and dictionary pairs that define consumes.
 */
#include "ci/CIFilterDefinition.h"

#include <QCoreApplication>
#include <memory>

namespace ci::builtin {

namespace {

// Nothing is cached: each outputImage call runs the builder on the current inputs. The builder
// must be callable, as an empty std::function throws.
class BuilderFilter final : public CIFilter {
public:
    BuilderFilter(QVariantMap attributes, QStringList keys, Builder builder)
        : CIFilter(std::move(attributes), std::move(keys)), builder_(std::move(builder)) {}
    CIImagePtr outputImage() const override { return builder_(*this); }

private:
    Builder builder_;
};

} // namespace

QString tr(const char *text) {
    return QCoreApplication::translate("CIFilter", text);
}

void define(const QString &name, const QString &displayName, const QStringList &categories,
            const QList<Input> &inputs, Builder builder) {
    QVariantMap attributes{{kCIAttributeFilterName, name},
                           {kCIAttributeFilterDisplayName, displayName},
                           {kCIAttributeFilterCategories,
                            QStringList(categories) << kCICategoryStillImage << kCICategoryBuiltIn}};
    QStringList keys;
    for (const auto &in : inputs) {
        keys << in.first;
        // Input dictionaries sit beside the filter's own entries under their input key, where
        // setDefaults looks them up.
        attributes.insert(in.first, in.second);
    }
    // Captured by value because the factory outlives this call; each filter receives its own
    // copies.
    CIFilter::registerFilterName(name, [attributes, keys, builder] {
        return std::make_shared<BuilderFilter>(attributes, keys, builder);
    });
}

Input imageInput(const QString &key, const QString &display) {
    return {key, CIFilterInputAttributes(QStringLiteral("CIImage"), kCIAttributeTypeImage, {}, {}, {}, {}, {},
                                         {}, display)};
}

Input numberInput(const QString &key, const QString &type, double def, QVariant min, QVariant max,
                  double smin, double smax, QVariant identity, const QString &display) {
    return {key, CIFilterInputAttributes(QStringLiteral("NSNumber"), type, def, min, max, smin, smax,
                                         identity, display)};
}

Input vectorInput(const QString &key, const QString &type, const CIVector &def, const QString &display) {
    return {key, CIFilterInputAttributes(QStringLiteral("CIVector"), type, QVariant::fromValue(def), {}, {},
                                         {}, {}, {}, display)};
}

} // namespace ci::builtin
