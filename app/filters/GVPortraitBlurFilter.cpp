/*
 * Blurs an image by a varying amount, taking the mask from the current drawing context instead of
 * from an input of its own. The constructor describes the image and radius inputs, and outputImage
 * clamps the image, blurs it under the mask and crops it back. The result therefore depends on the
 * context in force when outputImage is called, not just on the values set.
 */
#include "filters/GVPortraitBlurFilter.h"

#include "filters/GVFilterDrawingContext.h"
#include "filters/GVGaussianBlurClampFilter.h"

#include <QCoreApplication>

namespace {
QString tr(const char *text) {
    return QCoreApplication::translate("GVFilters", text);
}
std::vector<GVImageFilter::Input> filterInputs() {
    GVImageFilter::Input radius = GVImageFilter::numberInput(
        ci::kCIInputRadiusKey, ci::kCIAttributeTypeScalar, QStringLiteral("Radius"), 5, 0, {}, {}, 20, {}, 0);
    radius.second.insert(ci::kCIAttributeDescription,
                         QStringLiteral("The distance from the center of the effect."));
    return {GVImageFilter::imageInput(ci::kCIInputImageKey), radius};
}
} // namespace

GVPortraitBlurFilter::GVPortraitBlurFilter()
    : GVImageFilter(
          classAttributes(QStringLiteral("GVPortraitBlurFilter"), tr("Masked Blur"), {ci::kCICategoryBlur},
                          tr("Use a layer's mask to selectively blur areas of your layer."), filterInputs()),
          keysOf(filterInputs())) {}

// Grows the rectangle by the radius on all four sides: radius 5 turns (0, 0, 100, 100) into (-5,
// -5, 110, 110). An unset radius counts as 0 and leaves it unchanged.
std::optional<QRectF> GVPortraitBlurFilter::zaredaFilterSwellForRect(const QRectF &rect) const {
    const double r = number(ci::kCIInputRadiusKey, 0);
    return rect.adjusted(-r, -r, r, r);
}

ci::CIImagePtr GVPortraitBlurFilter::outputImage() const {
    const ci::CIImagePtr image = imageValue(ci::kCIInputImageKey);
    if (!image) return nullptr;
    const GVFilterDrawingContextState context = GVFilterDrawingContextService::current();
    const ci::CIFilterPtr blur = ci::CIFilter::filterWithName(QStringLiteral("CIMaskedVariableBlur"));
    if (!blur) return nullptr;
    // Clamping repeats the edge pixels outwards, so the blur does not mix transparency into the
    // border.
    blur->setValue(GVImageValue(GVClampedToIntegralExtent(image)), ci::kCIInputImageKey);
    blur->setValue(number(ci::kCIInputRadiusKey, 0), ci::kCIInputRadiusKey);
    // The context may carry no mask provider, so it is tested before the call.
    ci::CIImagePtr mask = context.compositingLayerMaskImage ? context.compositingLayerMaskImage() : nullptr;
    if (mask && context.compositingScale < 1)
        mask = mask->imageByApplyingTransform(
            QTransform::fromScale(context.compositingScale, context.compositingScale));
    if (mask) blur->setValue(GVImageValue(mask), QStringLiteral("inputMask"));
    const ci::CIImagePtr out = blur->outputImage();
    // The clamped input reaches past the image, so the crop restores the original extent.
    return out ? out->imageByCroppingToRect(image->extent()) : nullptr;
}

void GVRegisterPortraitBlurFilter() {
    ci::CIFilter::registerFilterName(QStringLiteral("GVPortraitBlurFilter"),
                                     [] { return std::make_shared<GVPortraitBlurFilter>(); });
}
