/*
 * Blurs what lies below a layer and shows the result only where the layer's own image lets it
 * through. The background goes through an edge clamp, then a Gaussian blur, and is finally masked
 * with the input image. The two helper filters are made on first use and kept in mutable members
 * without a lock, so one instance must not produce output on two threads at once.
 */
#include "filters/GVBlurBackgroundFilter.h"

#include "foundation/GVCIImageAdditions.h"

#include <QCoreApplication>
#include <QTransform>

namespace {
QString tr(const char *text) {
    return QCoreApplication::translate("GVFilters", text);
}
// Kept apart from the full list because customAttributes publishes this input alone. The radius
// starts at 20.
GVImageFilter::Input radiusInput() {
    return GVImageFilter::numberInput(ci::kCIInputRadiusKey, ci::kCIAttributeTypeScalar, tr("Radius"), 20, 0,
                                      {}, 0, 100);
}
std::vector<GVImageFilter::Input> filterInputs() {
    return {GVImageFilter::imageInput(kGVCIInputBackgroundCompositeImageKey),
            GVImageFilter::imageInput(ci::kCIInputImageKey), radiusInput()};
}
} // namespace

GVBlurBackgroundFilter::GVBlurBackgroundFilter()
    : GVImageFilter(
          classAttributes(QStringLiteral("GVBlurBackgroundFilter"), tr("Background Blur"),
                          {ci::kCICategoryBlur},
                          QStringLiteral("Blurs the background using the input image as a mask.  Needs at "
                                         "least one layer below to do its thing."),
                          filterInputs()),
          keysOf(filterInputs())) {}

QVariantMap GVBlurBackgroundFilter::customAttributes() const {
    const GVImageFilter::Input radius = radiusInput();
    return {{radius.first, radius.second}};
}

ci::CIImagePtr GVBlurBackgroundFilter::outputImage() const {
    const ci::CIImagePtr background = imageValue(kGVCIInputBackgroundCompositeImageKey);
    const ci::CIImagePtr image = imageValue(ci::kCIInputImageKey);
    // This test comes before the one for a null image, so without a background or radius the input
    // is returned even if it is null.
    if (!background || !hasValue(ci::kCIInputRadiusKey)) return image;
    if (!image) return nullptr;
    if (!blurFilter_) blurFilter_ = ci::CIFilter::filterWithName(QStringLiteral("CIGaussianBlur"));
    if (!clampFilter_) {
        clampFilter_ = ci::CIFilter::filterWithName(QStringLiteral("CIAffineClamp"));
        // The identity transform leaves the image in place, so the filter does nothing but extend
        // the edge pixels outwards. It never changes and is set once.
        if (clampFilter_)
            clampFilter_->setValue(QVariant::fromValue(QTransform()), QStringLiteral("inputTransform"));
    }
    if (!blurFilter_ || !clampFilter_) return nullptr;
    // Clamping has to come before the blur, which would otherwise mix in transparent pixels from
    // outside and fade the borders.
    clampFilter_->setValue(GVImageValue(background), ci::kCIInputImageKey);
    const ci::CIImagePtr clamped = clampFilter_->outputImage();
    // Clearing the input stops the kept filter from holding on to the background between calls;
    // the blur filter is cleared below for the same reason.
    clampFilter_->setValue(QVariant(), ci::kCIInputImageKey);
    blurFilter_->setValue(GVImageValue(clamped), ci::kCIInputImageKey);
    blurFilter_->setValue(number(ci::kCIInputRadiusKey, 0), ci::kCIInputRadiusKey);
    const ci::CIImagePtr blurred = blurFilter_->outputImage();
    blurFilter_->setValue(QVariant(), ci::kCIInputImageKey);
    return blurred ? imageByApplyingMask(blurred, image) : nullptr;
}

void GVRegisterBlurBackgroundFilter() {
    ci::CIFilter::registerFilterName(QStringLiteral("GVBlurBackgroundFilter"),
                                     [] { return std::make_shared<GVBlurBackgroundFilter>(); });
}
