#include "filters/GVNonContiguousWandSelectionMaskFilter.h"

namespace {
GVKernelStatic kKernel(QStringLiteral("GVNonContiguousWandSelectionMaskFilterFilter"),
                       GVKernel::Class::General);
} // namespace

GVNonContiguousWandSelectionMaskFilter::GVNonContiguousWandSelectionMaskFilter()
    : GVImageFilter(QStringLiteral("GVNonContiguousWandSelectionMaskFilter"),
                    {ci::kCIInputImageKey, ci::kCIInputColorKey, QStringLiteral("inputTolerance")}) {}

std::shared_ptr<GVNonContiguousWandSelectionMaskFilter>
GVNonContiguousWandSelectionMaskFilter::filterWithName(const QString &) {
    return std::make_shared<GVNonContiguousWandSelectionMaskFilter>();
}

ci::CIImagePtr GVNonContiguousWandSelectionMaskFilter::outputImage() const {
    const ci::CIImagePtr image = imageValue(ci::kCIInputImageKey);
    const GVKernelRef kernel = kKernel.fetch();
    if (!image || !kernel) return nullptr;
    const ci::CIColor c = colorValue(ci::kCIInputColorKey);
    // The pixels are compared in the colour's own space (the layer's, for the wand), channel by channel
    // as the contiguous fill compares them. The render hands kernels working-space (linear) values; a
    // colour of the layer's space compared with those missed every pixel that is not black, white or a
    // primary at tolerance 0, and measured other tolerances on another scale. A colour without a space
    // is taken as working-space numbers.
    const ci::CIImagePtr compared =
        c.colorSpace() ? image->imageByColorMatchingWorkingSpaceToColorSpace(c.colorSpace()) : image;
    if (!compared) return nullptr;
    return kernel->applyWithExtent(image->extent(), {compared},
                                   {c.red(), c.green(), c.blue(), c.alpha(), kernelTolerance()});
}

double GVNonContiguousWandSelectionMaskFilter::kernelTolerance() const {
    return double(float(number(QStringLiteral("inputTolerance"), 0))) / 255.0 + 0.0001;
}
