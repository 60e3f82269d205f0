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
    return kernel->applyWithExtent(image->extent(), {image},
                                   {c.red(), c.green(), c.blue(), c.alpha(), kernelTolerance()});
}

double GVNonContiguousWandSelectionMaskFilter::kernelTolerance() const {
    return double(float(number(QStringLiteral("inputTolerance"), 0))) / 255.0 + 0.0001;
}
