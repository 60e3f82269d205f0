/*
 * Draws a circle with a kernel that takes no images, then crops the unbounded result to a small
 * rectangle around it. The static helper is a shortcut that fills in a temporary filter and
 * returns its output.
 */
#include "filters/KLCircleFilter.h"

#include "ci/CIRect.h"
#include "ci/CIVector.h"
#include "foundation/GVGeometry.h"

namespace {
GVKernelStatic kKernel(QStringLiteral("KLCircleKernel"), GVKernel::Class::General);
const QString kRadius = QStringLiteral("inputRadius");
const QString kAntiAlias = QStringLiteral("inputAntiAlias");
const QString kColor = QStringLiteral("inputColor");
} // namespace

KLCircleFilter::KLCircleFilter()
    : GVImageFilter(QStringLiteral("KLCircleFilter"), {ci::kCIInputCenterKey, kRadius, kAntiAlias, kColor}) {
    kKernel.fetch();
}

ci::CIImagePtr KLCircleFilter::outputImage() const {
    const GVKernelRef kernel = kKernel.fetch();
    if (!kernel) return nullptr;
    const ci::CIVector center = vectorValue(ci::kCIInputCenterKey);
    const double cx = center.valueAtIndex(0), cy = center.valueAtIndex(1), radius = number(kRadius, 0);
    const ci::CIColor color = colorValue(kColor);
    // Eight positional arguments: centre x and y, radius, four colour components, and the
    // antialias switch reduced to exactly 1 or 0.
    const ci::CIImagePtr circle =
        kernel->applyWithExtent(ci::CIRectInfinite(), {},
                                {cx, cy, radius, color.red(), color.green(), color.blue(), color.alpha(),
                                 number(kAntiAlias, 0) != 0 ? 1.0 : 0.0});
    if (!circle) return nullptr;
    // With centre (10.5, 10) and radius 3 the square spans 7.5 to 13.5 by 7 to 13. Whole-pixel
    // bounds make that 7 to 14 by 7 to 13, and the extra pixel gives 6 to 15 by 6 to 14.
    const QRectF square(cx - radius, cy - radius, 2 * radius, 2 * radius);
    return circle->imageByCroppingToRect(KLExpandRect(KLIntegralRect(square), 1));
}

// The four values must be set before outputImage is called, since it reads them at that moment.
// The returned image is held by a shared pointer and doesn't depend on the local filter's
// lifetime.
ci::CIImagePtr KLCircleFilter::circleAtPoint(const QPointF &point, double radius, const ci::CIColor &color) {
    KLCircleFilter filter;
    filter.setValue(QVariant::fromValue(color), kColor);
    filter.setValue(double(radius), kRadius);
    filter.setValue(QVariant::fromValue(ci::CIVector::vectorWithX(point.x(), point.y())),
                    ci::kCIInputCenterKey);
    filter.setValue(true, kAntiAlias);
    return filter.outputImage();
}
