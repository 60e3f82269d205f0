/*
 * Recolours the input with a monotone filter, fades the result by the opacity and blends it over
 * the untouched input. The input thus serves twice, as the source of the coloured shape and as the
 * blend's background. The result is null as soon as the input, the coloured shape or the blend
 * filter is missing.
 */
#include "filters/GVColorOverlayFilter.h"
#include "filters/GVBlendMode.h"
#include "filters/GVMonotoneFilter.h"
#include <QCoreApplication>

namespace {

// The blend mode entry is written out by hand and has no default value, so outputImage supplies 0
// when it is unset.
std::vector<GVImageFilter::Input> filterInputs() {
    return {
        GVImageFilter::imageInput(ci::kCIInputImageKey),
        GVImageFilter::colorInput(QStringLiteral("inputColor"), QStringLiteral("Color"),
                                  ci::CIColor(1, 0, 0, 1), ci::kCIAttributeTypeOpaqueColor),
        GVImageFilter::numberInput(QStringLiteral("inputOpacity"), ci::kCIAttributeTypeScalar,
                                   QStringLiteral("Opacity"), 1.0, 0.0, 1.0, 0.0, 1.0,
                                   {{GVDisplayAsPercentage, true}}),
        {QStringLiteral("inputBlendFilterCode"),
         QVariantMap{{ci::kCIAttributeClass, QStringLiteral("NSNumber")},
                     {ci::kCIAttributeDisplayName, QCoreApplication::translate("GVFilters", "Blend Mode")},
                     {GVUsesBlendMenu, true}}}};
}

QVariantMap filterAttributes() {
    return GVImageFilter::classAttributes(
        QStringLiteral("GVColorOverlayFilter"), QCoreApplication::translate("GVFilters", "Color Overlay"),
        {ci::kCICategoryColorEffect},
        QCoreApplication::translate("GVFilters", "Overlay a color while preserving transparency."),
        filterInputs());
}
} // namespace

GVColorOverlayFilter::GVColorOverlayFilter()
    : GVImageFilter(filterAttributes(), GVImageFilter::keysOf(filterInputs())) {}

std::shared_ptr<GVColorOverlayFilter> GVColorOverlayFilter::filterWithName(const QString &) {
    return std::make_shared<GVColorOverlayFilter>();
}

ci::CIImagePtr GVColorOverlayFilter::outputImage() const {
    const ci::CIImagePtr image = imageValue(ci::kCIInputImageKey);
    if (!image) return nullptr;
    GVMonotoneFilter monotone;
    // The defaults go in before the image and colour, since setting them afterwards could
    // overwrite both.
    monotone.setDefaults();
    monotone.setValue(GVImageValue(image), ci::kCIInputImageKey);
    if (hasValue(ci::kCIInputColorKey))
        monotone.setValue(valueForKey(ci::kCIInputColorKey), ci::kCIInputColorKey);
    ci::CIImagePtr shape = monotone.outputImage();
    if (!shape) return nullptr;
    const double opacity = number(QStringLiteral("inputOpacity"), 1);
    // An opacity of 1 or more leaves the shape as it is, so 1.5 acts like 1, while 0.25 goes
    // through the fade.
    if (opacity < 1) shape = GVImageWithOpacity(shape, opacity);
    // The conversion to int drops any fraction, so 2.9 selects mode 2.
    const ci::CIFilterPtr blend =
        GVCIFilterForCGBlendMode(int(number(QStringLiteral("inputBlendFilterCode"), 0)));
    if (!blend) return nullptr;
    blend->setValue(GVImageValue(image), ci::kCIInputBackgroundImageKey);
    blend->setValue(GVImageValue(shape), ci::kCIInputImageKey);
    return blend->outputImage();
}
