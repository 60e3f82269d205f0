/*
 * Marks out-of-gamut colours by converting the image to a shared linear RGB space and letting a
 * kernel test the components. The filter becomes available by name once the registration function
 * has run.
 */
#include "filters/GVMaskPixelsOutsideSRGBRange.h"

#include "foundation/GVColorSpace.h"

#include <QCoreApplication>

namespace {
QString tr(const char *text) {
    return QCoreApplication::translate("GVFilters", text);
}
GVKernelStatic kKernel(QStringLiteral("GVMaskPixelsOutsideSRGBRangeKernel"), GVKernel::Class::General);
} // namespace

GVMaskPixelsOutsideSRGBRange::GVMaskPixelsOutsideSRGBRange()
    : GVImageFilter(classAttributes(QStringLiteral("GVMaskPixelsOutsideSRGBRange"),
                                    tr("Outside sRGB Range Mask"), {ci::kCICategoryColorAdjustment},
                                    tr("Colors outside of the range of sRGB show up as white."),
                                    {imageInput(ci::kCIInputImageKey)}),
                    {ci::kCIInputImageKey}) {
    // The result is dropped; outputImage fetches the kernel again and returns nothing if it is
    // null.
    kKernel.fetch();
}

ci::CIImagePtr GVMaskPixelsOutsideSRGBRange::outputImage() const {
    const ci::CIImagePtr image = imageValue(ci::kCIInputImageKey);
    const GVKernelRef kernel = kKernel.fetch();
    if (!image || !kernel) return nullptr;
    // In this space a colour outside the sRGB gamut shows up as a component below 0 or above 1,
    // which the kernel can test directly.
    const ci::CIImagePtr matched =
        image->imageByColorMatchingColorSpaceToWorkingSpace(GVSharedLinearRGBColorSpace());
    return kernel->applyWithExtent(matched->extent(), {matched})->imageByCroppingToRect(image->extent());
}

void GVRegisterMaskPixelsOutsideSRGBRange() {
    ci::CIFilter::registerFilterName(QStringLiteral("GVMaskPixelsOutsideSRGBRange"),
                                     [] { return std::make_shared<GVMaskPixelsOutsideSRGBRange>(); });
}
