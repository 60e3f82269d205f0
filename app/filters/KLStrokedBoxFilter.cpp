/*
 * Draws square outlines as four strips cut from a plane of solid colour, and rounded boxes through
 * the platform's generator filters. The shorter strokedBoxWithExtent overloads fill in black or a
 * width of 1 and end in the one that takes both. The two rounded functions share roundedBox and
 * differ in the generator name and in whether a width is passed.
 */
#include "filters/KLStrokedBoxFilter.h"

#include "ci/CIFilter.h"
#include "ci/CIVector.h"

namespace {

const ci::CIColor kBlack(0, 0, 0, 1);

// A null width leaves the width key unset, because the filled generator has no such input. Answers
// null when the generator cannot be made.
ci::CIImagePtr roundedBox(const QString &generator, const QRectF &extent, const ci::CIColor &color,
                          double radius, const double *width) {
    const ci::CIFilterPtr filter = ci::CIFilter::filterWithName(generator);
    if (!filter) return nullptr;
    filter->setValue(QVariant::fromValue(ci::CIVector::vectorWithRect(extent)),
                     QStringLiteral("inputExtent"));
    filter->setValue(float(radius), ci::kCIInputRadiusKey);
    filter->setValue(QVariant::fromValue(color), ci::kCIInputColorKey);
    if (width) filter->setValue(float(*width), ci::kCIInputWidthKey);
    return filter->outputImage();
}

} // namespace

ci::CIImagePtr KLStrokedBoxFilter::strokedBoxWithExtent(const QRectF &extent) {
    return strokedBoxWithExtent(extent, kBlack, 1);
}

ci::CIImagePtr KLStrokedBoxFilter::strokedBoxWithExtent(const QRectF &extent, const ci::CIColor &color) {
    return strokedBoxWithExtent(extent, color, 1);
}

ci::CIImagePtr KLStrokedBoxFilter::strokedBoxWithExtent(const QRectF &extent, double width) {
    return strokedBoxWithExtent(extent, kBlack, width);
}

// Coordinates are y-up, so the top strip sits at y + h − d. For the extent (0, 0, 100, 50) and
// width 2 the strips are top (0, 48, 100, 2), left (0, 0, 2, 50), right (98, 0, 2, 50) and bottom
// (0, 0, 100, 2).
ci::CIImagePtr KLStrokedBoxFilter::strokedBoxWithExtent(const QRectF &extent, const ci::CIColor &color,
                                                        double width) {
    // The plane has no bounds; the crops give the strips their edges and keep the outline within
    // the extent.
    const ci::CIImagePtr plane = ci::CIImage::imageWithColor(color);
    const double x = extent.x(), y = extent.y(), w = extent.width(), h = extent.height(), d = width;
    const ci::CIImagePtr top = plane->imageByCroppingToRect(QRectF(x, y + h - d, w, d));
    const ci::CIImagePtr left = plane->imageByCroppingToRect(QRectF(x, y, d, h));
    const ci::CIImagePtr right = plane->imageByCroppingToRect(QRectF(x + w - d, y, d, h));
    const ci::CIImagePtr bottom = plane->imageByCroppingToRect(QRectF(x, y, w, d));
    // Each corner square belongs to two strips; in an opaque colour the overlap does not show.
    return top->imageByCompositingOverImage(left)
        ->imageByCompositingOverImage(right)
        ->imageByCompositingOverImage(bottom);
}

ci::CIImagePtr KLStrokedBoxFilter::strokedRoundedBoxWithExtent(const QRectF &extent, const ci::CIColor &color,
                                                               double width, double radius) {
    return roundedBox(QStringLiteral("CIRoundedRectangleStrokeGenerator"), extent, color, radius, &width);
}

ci::CIImagePtr KLStrokedBoxFilter::filledRoundedBoxWithExtent(const QRectF &extent, const ci::CIColor &color,
                                                              double radius) {
    return roundedBox(QStringLiteral("CIRoundedRectangleGenerator"), extent, color, radius, nullptr);
}
