/*
 * Runs a two-image kernel that needs both the image and the mask; with either absent there is no
 * output.
 */
#include "filters/GVMaskFilter.h"
#include "ci/CIRect.h"

namespace {
GVKernelStatic kKernel(QStringLiteral("GVMaskFilterKernel"), GVKernel::Class::General);
} // namespace

GVMaskFilter::GVMaskFilter()
    : GVImageFilter(QStringLiteral("GVMaskFilter"), {ci::kCIInputImageKey, ci::kCIInputMaskImageKey}) {}

std::shared_ptr<GVMaskFilter> GVMaskFilter::filterWithName(const QString &) {
    return std::make_shared<GVMaskFilter>();
}

ci::CIImagePtr GVMaskFilter::outputImage() const {
    const ci::CIImagePtr image = imageValue(ci::kCIInputImageKey),
                         mask = imageValue(ci::kCIInputMaskImageKey);
    const GVKernelRef kernel = kKernel.fetch();
    if (!kernel || !image || !mask) return nullptr;
    // An image spanning 0 to 100 and a mask spanning 50 to 150 give an output from 0 to 150.
    return kernel->applyWithExtent(ci::CIRectUnion(image->extent(), mask->extent()), {image, mask});
}
