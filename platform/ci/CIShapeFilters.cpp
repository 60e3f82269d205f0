// Built-in filters of simple shapes and sampling: CIRoundedRectangleGenerator (a filled rounded
// rectangle), CIRoundedRectangleStrokeGenerator (its outline, inside the rectangle) and
// CISampleNearest (marks an image so that a following transform samples its nearest pixel).

#include "ci/CIColorKernel.h"
#include "ci/CIFilter.h"
#include "ci/CIFilterDefinition.h"
#include "ci/CIRect.h"
#include "ci/CIVector.h"

#include <QCoreApplication>
#include <algorithm>
#include <cmath>

namespace ci {

namespace {

using builtin::define;
using builtin::tr;
using Inputs = QList<builtin::Input>;

// Signed distance from a point to a rounded rectangle (negative inside).
double roundedRectDistance(double x, double y, const QRectF &r, double radius) {
    // Symmetry folds the point into one quadrant, measured from the centre of that quadrant's
    // corner circle. For a 100 × 100 square at the origin with radius 10, the point (100, 50)
    // gives qx = 50 - 40 = 10 and qy = -40, so the distance is 10 + 0 - 10 = 0, on the edge.
    const double hx = r.width() / 2, hy = r.height() / 2;
    const double qx = std::fabs(x - (r.x() + hx)) - (hx - radius);
    const double qy = std::fabs(y - (r.y() + hy)) - (hy - radius);
    const double outside = std::hypot(std::max(qx, 0.0), std::max(qy, 0.0));
    // The min term counts only where qx and qy are both negative; there the hypot is 0 and the
    // larger of the two gives the depth.
    return outside + std::min(std::max(qx, qy), 0.0) - radius;
}

double coverage(double signedDistance) {
    return std::clamp(0.5 - signedDistance, 0.0, 1.0);
}

// The colour (matched to the working space by the render) times the coverage of each pixel, over
// the extent. `width` < 0 fills; otherwise the band `width` wide inside the outline.
CIImagePtr roundedRectangle(const CIFilter &f, double width) {
    const QRectF extent = f.vectorValue(kCIInputExtentKey).rectValue();
    // Written as !(w > 0) so that a NaN size is rejected together with zero and negative ones.
    if (!(extent.width() > 0) || !(extent.height() > 0) || !std::isfinite(extent.width()) ||
        !std::isfinite(extent.height()))
        return CIImage::emptyImage();
    double radius = f.doubleValue(kCIInputRadiusKey, 10);
    // Capping at half the shorter side keeps hx - radius and hy - radius from going negative: a
    // 100 × 40 rectangle allows at most 20.
    radius =
        std::clamp(std::isfinite(radius) ? radius : 0.0, 0.0, std::min(extent.width(), extent.height()) / 2);
    // With width 0 the band subtracts the coverage from itself, which leaves the result
    // transparent.
    if (!std::isfinite(width)) width = 0;
    const CIImagePtr color = CIImage::imageWithColor(f.colorValue(kCIInputColorKey));
    CIColorKernel kernel(QStringLiteral("roundedRectangle"),
                         [extent, radius, width](const float *const *in, float *out, int n, int x, int y) {
                             const float *c = in[0];
                             const double cy = y + 0.5;
                             for (int i = 0; i < n; ++i, c += 4, out += 4) {
                                 const double d = roundedRectDistance(x + i + 0.5, cy, extent, radius);
                                 double k = coverage(d);
                                 // Subtracts the same shape inset by width. With width 10, d = -5
                                 // gives 1 - coverage(5) = 1, inside the band, and d = -20 gives 1
                                 // - coverage(-10) = 0, in the hollow middle.
                                 if (width >= 0) k = std::max(0.0, k - coverage(d + width));
                                 // Alpha is scaled along with the colour, so the result stays
                                 // premultiplied.
                                 for (int j = 0; j < 4; ++j)
                                     out[j] = float(c[j] * k);
                             }
                         });
    return kernel.applyWithExtent(extent, {color});
}

QVariantMap attributes(const QString &className, const QString &type, const QVariant &def,
                       const QString &display, const QVariant &sliderMin = {}, const QVariant &sliderMax = {},
                       const QVariant &min = {}) {
    return CIFilterInputAttributes(className, type, def, min, {}, sliderMin, sliderMax, {}, display);
}

} // namespace

void CIRegisterShapeFilters() {
    const QString vector = QStringLiteral("CIVector"), number = QStringLiteral("NSNumber"),
                  color = QStringLiteral("CIColor");
    const Inputs common{
        {kCIInputExtentKey,
         attributes(vector, kCIAttributeTypeRectangle,
                    QVariant::fromValue(CIVector::vectorWithRect(QRectF(0, 0, 100, 100))), tr("Extent"))},
        {kCIInputRadiusKey, attributes(number, kCIAttributeTypeDistance, 10, tr("Radius"), 0, 100, 0)},
        {kCIInputColorKey,
         attributes(color, kCIAttributeTypeColor, QVariant::fromValue(CIColor(1, 1, 1, 1)), tr("Color"))},
        {QStringLiteral("inputSmoothness"),
         attributes(number, kCIAttributeTypeScalar, 0, tr("Smoothness"), 0, 1, 0)}};
    // The negative width selects the fill.
    define(QStringLiteral("CIRoundedRectangleGenerator"), tr("Rounded Rectangle Generator"),
           {kCICategoryGenerator}, common, [](const CIFilter &f) { return roundedRectangle(f, -1); });
    Inputs stroke = common;
    stroke.append(
        {kCIInputWidthKey, attributes(number, kCIAttributeTypeDistance, 10, tr("Width"), 0, 100, 0)});
    define(QStringLiteral("CIRoundedRectangleStrokeGenerator"), tr("Rounded Rectangle Stroke Generator"),
           {kCICategoryGenerator}, stroke, [](const CIFilter &f) {
               // The lower bound of 0 matters: a negative width would reach roundedRectangle as a
               // request to fill.
               return roundedRectangle(f, std::max(0.0, f.doubleValue(kCIInputWidthKey, 10)));
           });
    define(QStringLiteral("CISampleNearest"), tr("Sample Nearest"), {kCICategoryStylize},
           {builtin::imageInput(kCIInputImageKey, tr("Image"))}, [](const CIFilter &f) {
               const CIImagePtr image = f.imageValue(kCIInputImageKey);
               return image ? image->imageBySamplingNearest() : nullptr;
           });
}

} // namespace ci
