/*
 * Wraps an inner platform spot light that lives as long as this filter. Attributes are borrowed
 * from a platform instance, setDefaults copies its values outward, and outputImage copies this
 * filter's values inward before asking for the lit picture. The dark colour stays on this side and
 * is laid underneath afterwards.
 */
#include "filters/GVSpotlightFilter.h"

#include "ci/CIFilter.h"

#include <QCoreApplication>

namespace {
QString tr(const char *text) {
    return QCoreApplication::translate("GVFilters", text);
}
const QString kDarkness = QStringLiteral("inputDarknessColor");
// The keys handed to the inner filter. The dark colour is kept apart because the platform spot
// light has no such input.
const QStringList kPassed{ci::kCIInputImageKey,
                          QStringLiteral("inputLightPosition"),
                          QStringLiteral("inputLightPointsAt"),
                          QStringLiteral("inputBrightness"),
                          QStringLiteral("inputConcentration"),
                          QStringLiteral("inputColor")};

// The platform spot light's attributes, renamed, with the darkness colour added.
QVariantMap spotlightAttributes() {
    // A temporary instance is needed here: this runs for the base class constructor, before
    // spotlightFilter_ exists.
    const ci::CIFilterPtr inner = ci::CIFilter::filterWithName(QStringLiteral("CISpotLight"));
    QVariantMap attributes = inner ? inner->attributes() : QVariantMap{};
    attributes.insert(ci::kCIAttributeFilterName, QStringLiteral("GVSpotlightFilter"));
    attributes.insert(ci::kCIAttributeFilterDisplayName, tr("Spotlight"));
    QVariantMap darkness = GVImageFilter::colorInput(kDarkness, QStringLiteral("Dark Color"),
                                                     ci::CIColor(0, 0, 0, 1), ci::kCIAttributeTypeOpaqueColor)
                               .second;
    darkness.insert(ci::kCIAttributeDescription, tr("The color of the spotlight background."));
    attributes.insert(kDarkness, darkness);
    return attributes;
}
} // namespace

GVSpotlightFilter::GVSpotlightFilter()
    : GVImageFilter(spotlightAttributes(), QStringList(kPassed) << kDarkness),
      spotlightFilter_(ci::CIFilter::filterWithName(QStringLiteral("CISpotLight"))) {}

void GVSpotlightFilter::setDefaults() {
    // The base defaults go first so that the inner filter's values win for shared keys. The dark
    // colour is no inner key and keeps the default set here.
    GVImageFilter::setDefaults();
    if (!spotlightFilter_) return;
    spotlightFilter_->setDefaults();
    for (const QString &key : spotlightFilter_->inputKeys()) {
        const QVariant value = spotlightFilter_->valueForKey(key);
        if (value.isValid()) setValue(value, key);
    }
}

ci::CIImagePtr GVSpotlightFilter::outputImage() const {
    if (!spotlightFilter_) return nullptr;
    // Keys without a value are skipped, so the inner filter keeps what it last had for them.
    for (const QString &key : kPassed)
        if (hasValue(key)) spotlightFilter_->setValue(valueForKey(key), key);
    const ci::CIImagePtr lit = spotlightFilter_->outputImage();
    // The inner filter outlives this call. Clearing its image lets go of the picture, and keeps a
    // later call without an input from lighting the previous one.
    spotlightFilter_->setValue(QVariant(), ci::kCIInputImageKey);
    if (!lit) return nullptr;
    const ci::CIColor darkness = hasValue(kDarkness) ? colorValue(kDarkness) : ci::CIColor(0, 0, 0, 1);
    // The colour image has no bounds, so the result must be cut back to the lit extent.
    return lit->imageByCompositingOverImage(ci::CIImage::imageWithColor(darkness))
        ->imageByCroppingToRect(lit->extent());
}

void GVRegisterSpotlightFilter() {
    ci::CIFilter::registerFilterName(QStringLiteral("GVSpotlightFilter"),
                                     [] { return std::make_shared<GVSpotlightFilter>(); });
}
