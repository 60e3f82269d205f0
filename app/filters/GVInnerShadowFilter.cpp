/*
 * Builds a shadow from the inverted alpha of the image, blurs and shifts it, cuts it to the inside
 * and blends it over the image. The blend filter can be chosen by name; it is created at first use
 * and kept for later outputs. A mutex guards both the name and the kept filter, as an output may
 * run while the name is changed.
 */
#include "filters/GVInnerShadowFilter.h"
#include "filters/GVAlphaInverterFilter.h"
#include <QCoreApplication>

namespace {

std::vector<GVImageFilter::Input> filterInputs() {
    return {GVImageFilter::imageInput(ci::kCIInputImageKey),
            GVImageFilter::colorInput(QStringLiteral("inputShadowColor"),
                                      QCoreApplication::translate("GVFilters", "Shadow Color"),
                                      ci::CIColor(0, 0, 0, 1), ci::kCIAttributeTypeColor),
            GVImageFilter::numberInput(QStringLiteral("inputShadowOffsetX"), ci::kCIAttributeTypeScalar,
                                       QCoreApplication::translate("GVFilters", "X Offset"), 3.0, {}, {},
                                       -100.0, 100.0, {}),
            GVImageFilter::numberInput(QStringLiteral("inputShadowOffsetY"), ci::kCIAttributeTypeScalar,
                                       QCoreApplication::translate("GVFilters", "Y Offset"), -3.0, {}, {},
                                       -100.0, 100.0, {}),
            GVImageFilter::numberInput(QStringLiteral("inputShadowRadius"), ci::kCIAttributeTypeScalar,
                                       QCoreApplication::translate("GVFilters", "Blur Radius"), 2.0, {}, {},
                                       0.0, 100.0, {}),
            GVImageFilter::numberInput(QStringLiteral("inputOpacity"), ci::kCIAttributeTypeScalar,
                                       QCoreApplication::translate("GVFilters", "Opacity"), 0.5, {}, {}, 0.0,
                                       1.0, {{GVDisplayAsPercentage, true}})};
}

QVariantMap filterAttributes() {
    return GVImageFilter::classAttributes(
        QStringLiteral("GVInnerShadowFilter"), QCoreApplication::translate("GVFilters", "Inner Shadow"),
        {ci::kCICategoryStylize},
        QCoreApplication::translate("GVFilters", "Generates a shadow on the inside edges of your image."),
        filterInputs());
}
} // namespace

GVInnerShadowFilter::GVInnerShadowFilter()
    : GVImageFilter(filterAttributes(), GVImageFilter::keysOf(filterInputs())) {}

std::shared_ptr<GVInnerShadowFilter> GVInnerShadowFilter::filterWithName(const QString &) {
    return std::make_shared<GVInnerShadowFilter>();
}

ci::CIImagePtr GVInnerShadowFilter::outputImage() const {
    const ci::CIImagePtr image = imageValue(ci::kCIInputImageKey);
    // The colour is required, while a missing offset, radius or opacity counts as 0 below.
    if (!image || !hasValue(QStringLiteral("inputShadowColor"))) return nullptr;
    GVAlphaInverterFilter inverter;
    inverter.setValue(GVImageValue(image), ci::kCIInputImageKey);
    inverter.setValue(valueForKey(QStringLiteral("inputShadowColor")), ci::kCIInputColorKey);
    const ci::CIImagePtr outside = inverter.outputImage();
    if (!outside) return nullptr;
    ci::CIImagePtr shadow = outside->imageByApplyingFilter(
        QStringLiteral("CIGaussianBlur"),
        {{ci::kCIInputRadiusKey, number(QStringLiteral("inputShadowRadius"), 0)}});
    if (!shadow) return nullptr;
    // Moved after the blur. The defaults 3 and -3 shift it right and down, because y points up in
    // Core Image.
    shadow = shadow->imageByTranslating(number(QStringLiteral("inputShadowOffsetX"), 0),
                                        number(QStringLiteral("inputShadowOffsetY"), 0));
    // Source-out keeps the shadow only as far as the unmoved inverted image is transparent: where
    // that has alpha 0.25, three quarters of the shadow remain.
    const ci::CIImagePtr inside = GVApplyFilter(QStringLiteral("CISourceOutCompositing"),
                                                {{ci::kCIInputImageKey, GVImageValue(shadow)},
                                                 {ci::kCIInputBackgroundImageKey, GVImageValue(outside)}});
    // Held to the end of the method: the kept filter is shared between calls, so setting its
    // inputs and reading its output must not mix with another call or a change of name.
    std::lock_guard guard(blendMutex_);
    // The chosen name is tried first; an empty or unknown one ends at source-over.
    if (!blendFilter_) {
        if (!blendFilterName_.isEmpty()) blendFilter_ = ci::CIFilter::filterWithName(blendFilterName_);
        if (!blendFilter_)
            blendFilter_ = ci::CIFilter::filterWithName(QStringLiteral("CISourceOverCompositing"));
    }
    if (!blendFilter_) return nullptr;
    // The shadow is the upper image and the original the background, which matters for blends that
    // are not symmetric. Opacity is applied to the shadow alone.
    blendFilter_->setValue(
        GVImageValue(GVImageWithOpacity(inside, number(QStringLiteral("inputOpacity"), 0))),
        ci::kCIInputImageKey);
    blendFilter_->setValue(GVImageValue(image), ci::kCIInputBackgroundImageKey);
    const ci::CIImagePtr out = blendFilter_->outputImage();
    // Cuts off whatever blur and offset carried beyond the original image.
    return out ? out->imageByCroppingToRect(image->extent()) : nullptr;
}

QString GVInnerShadowFilter::blendFilterName() const {
    std::lock_guard guard(blendMutex_);
    return blendFilterName_;
}

void GVInnerShadowFilter::setBlendFilterName(const QString &name) {
    std::lock_guard guard(blendMutex_);
    // The same name keeps the existing filter; a new one drops it, and the next outputImage
    // creates its successor.
    if (name == blendFilterName_) return;
    blendFilterName_ = name;
    blendFilter_.reset();
}
