/*
 * Blurs an image with the platform Gaussian filter, with two variations: clamping the edges first,
 * or compositing the sharp source with the blurred result. The clamping helper is shared with the
 * masked blur and yields an image without bounds, so the filter remembers the original extent and
 * crops back to it. The platform filter is created on first use and kept for later renders.
 */
#include "filters/GVGaussianBlurClampFilter.h"

#include "ci/CIRect.h"
#include "ci/CIVector.h"
#include "foundation/GVCIImageAdditions.h"
#include "foundation/GVGeometry.h"

#include <QCoreApplication>
#include <cmath>

namespace {

const QString kOption = QStringLiteral("inputOption");

QString tr(const char *text) {
    return QCoreApplication::translate("GVFilters", text);
}

std::vector<GVImageFilter::Input> gaussianInputs() {
    return {
        GVImageFilter::imageInput(ci::kCIInputImageKey),
        GVImageFilter::numberInput(kOption, ci::kCIAttributeTypeInteger, tr("Options"), 1, {}, {}, {}, {},
                                   {{GVMenuOptions, QStringList{tr("Default"), tr("Clamp"), tr("Blend")}}}),
        GVImageFilter::numberInput(ci::kCIInputRadiusKey, ci::kCIAttributeTypeDistance, tr("Radius"), 10, {},
                                   {}, 0, 100)};
}

} // namespace

ci::CIImagePtr GVClampedToIntegralExtent(const ci::CIImagePtr &image) {
    if (!image) return nullptr;
    const QRectF extent = image->extent();
    // An infinite image has no edges to repeat and an empty one has no pixels, so both come back
    // unchanged.
    if (ci::CIRectIsInfinite(extent) || ci::CIRectIsEmpty(extent)) return image;
    return klImageByClampingToExtent(image->imageByCroppingToRect(GVShrinkRectToIntegral(extent)));
}

// Null if either image is missing. Nothing is cropped here, unlike in outputImage, so a caller
// that needs the original bounds must crop the result.
ci::CIImagePtr GVMaskedClampedBlur(const ci::CIImagePtr &image, const ci::CIImagePtr &mask, double radius) {
    if (!image || !mask) return nullptr;
    return GVApplyFilter(QStringLiteral("CIMaskedVariableBlur"),
                         {{ci::kCIInputImageKey, GVImageValue(GVClampedToIntegralExtent(image))},
                          {QStringLiteral("inputMask"), GVImageValue(mask)},
                          {ci::kCIInputRadiusKey, radius}});
}

GVGaussianBlurClampFilter::GVGaussianBlurClampFilter()
    : GVImageFilter(
          classAttributes(QStringLiteral("GVGaussianBlurClampFilter"), tr("Gaussian Blur"),
                          {ci::kCICategoryBlur},
                          tr("Spreads source pixels by an amount specified by a Gaussian distribution."),
                          gaussianInputs()),
          keysOf(gaussianInputs())) {}

std::shared_ptr<GVGaussianBlurClampFilter> GVGaussianBlurClampFilter::filterWithName(const QString &) {
    return std::make_shared<GVGaussianBlurClampFilter>();
}

ci::CIImagePtr GVGaussianBlurClampFilter::outputImage() const {
    if (!blur_) blur_ = ci::CIFilter::filterWithName(QStringLiteral("CIGaussianBlur"));
    const ci::CIImagePtr image = imageValue(ci::kCIInputImageKey);
    if (!image || !blur_) return nullptr;
    bool clamp = inputClamp_, blend = inputBlend_;
    // A set option overrides both switches, so at most one mode is on. Through the switches both
    // can be on, and then the clamped source is blended and the result cropped.
    if (hasValue(kOption)) {
        const double option = number(kOption, 0);
        clamp = option == 1;
        blend = option == 2;
    }
    // Taken from the unclamped image, because the clamped one no longer has these bounds.
    const QRectF E = image->extent();
    const ci::CIImagePtr source = clamp ? GVClampedToIntegralExtent(image) : image;
    blur_->setValue(GVImageValue(source), ci::kCIInputImageKey);
    blur_->setValue(number(ci::kCIInputRadiusKey, 10), ci::kCIInputRadiusKey);
    ci::CIImagePtr result = blur_->outputImage();
    // Cleared only after the output is taken, so the kept filter does not hold on to the last
    // image.
    blur_->setValue(QVariant(), ci::kCIInputImageKey);
    if (!result) return nullptr;
    if (blend) result = imageByApplyingImageSourceOver(source, result);
    // Clamping left the result unbounded, so it is cut back to the original extent, unless that is
    // null, infinite or not a number.
    if (clamp && result && !E.isNull() && !ci::CIRectIsInfinite(E) && !std::isnan(E.width()))
        result = result->imageByCroppingToRect(E);
    return result;
}

void GVRegisterGaussianBlurClampFilter() {
    ci::CIFilter::registerFilterName(QStringLiteral("GVGaussianBlurClampFilter"),
                                     [] { return std::make_shared<GVGaussianBlurClampFilter>(); });
}
