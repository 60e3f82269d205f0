/*
 * Resizes an image by separate x and y factors without blending neighbouring pixels. The kernel is
 * fetched once at construction and kept in the instance, and outputImage() pairs it with a scaled
 * extent and the inverse mapping for source regions. processImage() wraps the whole sequence for a
 * single uniform factor.
 */
#include "filters/GVNNScaleFilter.h"
#include "ci/CIRect.h"

namespace {
GVKernelStatic kKernel(QStringLiteral("GVNNScaleFilterKernel"), GVKernel::Class::General);
} // namespace

GVNNScaleFilter::GVNNScaleFilter() : GVNNScaleFilter(QStringLiteral("GVNNScaleFilter")) {}

GVNNScaleFilter::GVNNScaleFilter(const QString &name)
    : GVImageFilter(name,
                    {ci::kCIInputImageKey, QStringLiteral("inputXScale"), QStringLiteral("inputYScale")}),
      kernel_(kKernel.fetch()) {}

std::shared_ptr<GVNNScaleFilter> GVNNScaleFilter::filterWithName(const QString &) {
    return std::make_shared<GVNNScaleFilter>();
}

ci::CIImagePtr GVNNScaleFilter::outputImage() const {
    const ci::CIImagePtr image = imageValue(ci::kCIInputImageKey);
    const GVKernelRef kernel = kernel_;
    if (!image || !kernel) return nullptr;
    const double xs = number(QStringLiteral("inputXScale"), 1), ys = number(QStringLiteral("inputYScale"), 1);
    // The origin scales along with the size: (10, 20, 100, 50) at factors 2 and 3 becomes (20, 60,
    // 200, 150).
    const QRectF extent = ci::CIRectApplyTransform(image->extent(), QTransform::fromScale(xs, ys));
    return kernel->applyWithExtent(
        extent, {image}, {xs, ys},
        [xs, ys](int, const QRectF &r) {
            // Rendering asks backwards, from output to source, hence the reciprocals: at 2 and 3
            // the tile (40, 60, 20, 30) needs (20, 20, 10, 10).
            return ci::CIRectApplyTransform(r, QTransform::fromScale(1 / xs, 1 / ys));
        },
        ci::CISampler::Filter::Nearest);
}

ci::CIImagePtr GVNNScaleFilter::processImage(const ci::CIImagePtr &image, double scale) {
    GVNNScaleFilter filter;
    filter.setValue(GVImageValue(image), ci::kCIInputImageKey);
    filter.setValue(scale, QStringLiteral("inputXScale"));
    filter.setValue(scale, QStringLiteral("inputYScale"));
    return filter.outputImage();
}
