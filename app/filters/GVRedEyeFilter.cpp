/*
 * Applies a single kernel over the input image's extent, with the intensity as its one numeric
 * argument.
 */
#include "filters/GVRedEyeFilter.h"

namespace {
GVKernelStatic kKernel(QStringLiteral("GVRedEyeRemovalKernel"), GVKernel::Class::General);
const QString kIntensity = QStringLiteral("inputIntensity");
} // namespace

GVRedEyeFilter::GVRedEyeFilter()
    : GVImageFilter(QStringLiteral("GVRedEyeFilter"), {ci::kCIInputImageKey, kIntensity}) {
    // The result is dropped on purpose: outputImage() fetches again and answers null if there is
    // no kernel.
    kKernel.fetch();
}

ci::CIImagePtr GVRedEyeFilter::outputImage() const {
    const ci::CIImagePtr image = imageValue(ci::kCIInputImageKey);
    const GVKernelRef kernel = kKernel.fetch();
    if (!image || !kernel) return nullptr;
    // An intensity that was never set counts as 0.
    return kernel->applyWithExtent(image->extent(), {image}, {number(kIntensity, 0)});
}
