/*
 * Generates a round dab from numbers alone, with no source image. The centre and radius set both
 * the area to render and the shape the kernel draws, and the colour and anti-alias switch go along
 * as further kernel arguments.
 */
#include "filters/GVPencilFilter.h"
#include "foundation/GVGeometry.h"

namespace {
GVKernelStatic kKernel(QStringLiteral("GVPencilFilterKernel"), GVKernel::Class::General);
} // namespace

GVPencilFilter::GVPencilFilter()
    : GVImageFilter(QStringLiteral("GVPencilFilter"),
                    {QStringLiteral("inputCenterPoint"), ci::kCIInputRadiusKey, ci::kCIInputColorKey,
                     QStringLiteral("inputAntiAlias")}) {}

std::shared_ptr<GVPencilFilter> GVPencilFilter::filterWithName(const QString &) {
    return std::make_shared<GVPencilFilter>();
}

ci::CIImagePtr GVPencilFilter::outputImage() const {
    const GVKernelRef kernel = kKernel.fetch();
    if (!kernel) return nullptr;
    const QPointF c = vectorValue(QStringLiteral("inputCenterPoint")).pointValue();
    const double r = number(ci::kCIInputRadiusKey, 0);
    const ci::CIColor color = colorValue(ci::kCIInputColorKey);
    // The square around the disc: centre (10.5, 10.5) and radius 2 give (8.5, 8.5, 4, 4) before it
    // is brought to whole pixels. An unset radius counts as 0.
    const QRectF domain = GVIntegralRect(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r));
    // The image list is empty, and the order of the eight numbers has to match the kernel's
    // parameters.
    return kernel->applyWithExtent(domain, {},
                                   {c.x(), c.y(), r, color.red(), color.green(), color.blue(), color.alpha(),
                                    number(QStringLiteral("inputAntiAlias"), 0)});
}
