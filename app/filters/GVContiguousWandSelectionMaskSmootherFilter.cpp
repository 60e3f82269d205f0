/*
 * Feeds a colour kernel the mask and four copies of it shifted by one pixel. A colour kernel sees
 * only the current position of each image, so the shifts are what bring the neighbours within its
 * reach.
 */
#include "filters/GVContiguousWandSelectionMaskSmootherFilter.h"

namespace {
GVKernelStatic kKernel(QStringLiteral("GVContiguousWandSelectionMaskSmootherFilterKernel"),
                       GVKernel::Class::Color);
} // namespace

GVContiguousWandSelectionMaskSmootherFilter::GVContiguousWandSelectionMaskSmootherFilter()
    : GVImageFilter(QStringLiteral("GVContiguousWandSelectionMaskSmootherFilter"), {ci::kCIInputImageKey}) {}

std::shared_ptr<GVContiguousWandSelectionMaskSmootherFilter>
GVContiguousWandSelectionMaskSmootherFilter::filterWithName(const QString &) {
    return std::make_shared<GVContiguousWandSelectionMaskSmootherFilter>();
}

ci::CIImagePtr GVContiguousWandSelectionMaskSmootherFilter::outputImage() const {
    const ci::CIImagePtr image = imageValue(ci::kCIInputImageKey);
    const GVKernelRef kernel = kKernel.fetch();
    if (!image || !kernel) return nullptr;
    std::vector<ci::CIImagePtr> inputs{image};
    // A copy moved by (-1, 0) shows at x what the mask holds at x + 1, so the neighbours arrive in
    // the order x + 1, x - 1, y + 1, y - 1.
    for (const QPointF d : {QPointF(-1, 0), QPointF(1, 0), QPointF(0, -1), QPointF(0, 1)}) {
        ci::CIImagePtr moved = image->imageByTranslating(d.x(), d.y());
        if (!moved) return nullptr;
        inputs.push_back(moved);
    }
    return kernel->applyWithExtent(image->extent(), inputs);
}
