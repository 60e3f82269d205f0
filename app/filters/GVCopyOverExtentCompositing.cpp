/*
 * Composites a source image over a background with a kernel that is told the source's rectangle.
 * The output covers both images.
 */
#include "filters/GVCopyOverExtentCompositing.h"
#include "ci/CIRect.h"

namespace {
GVKernelStatic kKernel(QStringLiteral("GVCopyOverExtentCompositingKernel"), GVKernel::Class::General);
} // namespace

GVCopyOverExtentCompositing::GVCopyOverExtentCompositing()
    : GVImageFilter(QStringLiteral("GVCopyOverExtentCompositing"),
                    {ci::kCIInputImageKey, ci::kCIInputBackgroundImageKey}) {}

std::shared_ptr<GVCopyOverExtentCompositing> GVCopyOverExtentCompositing::filterWithName(const QString &) {
    return std::make_shared<GVCopyOverExtentCompositing>();
}

ci::CIImagePtr GVCopyOverExtentCompositing::outputImage() const {
    const ci::CIImagePtr background = imageValue(ci::kCIInputBackgroundImageKey),
                         image = imageValue(ci::kCIInputImageKey);
    const GVKernelRef kernel = kKernel.fetch();
    // The extents are read below, so both images must be present.
    if (!kernel || !background || !image) return nullptr;
    const QRectF e = image->extent();
    // The union keeps parts of either image that stick out: a background of (0, 0, 100, 100) and a
    // source of (50, 50, 100, 100) give (0, 0, 150, 150).
    return kernel->applyWithExtent(ci::CIRectUnion(background->extent(), e), {background, image},
                                   {e.x(), e.y(), e.width(), e.height()});
}
