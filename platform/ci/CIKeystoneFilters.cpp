// The two perspective filters, on one projective mapping solved from four point pairs:
// CIPerspectiveCorrection turns the quadrilateral of its four corners into an upright rectangle at
// (0, 0) (its width the longer of the top and bottom edges, its height the longer of the sides), and
// CIPerspectiveTransform maps the corners of the input's extent onto the four points. The output
// pixels sample the input bilinearly through the warp kernel (tiled and multi-threaded like the other
// built-ins). Three collinear corners admit no mapping: the output is empty. Coordinates are y up.

#include "ci/CIFilter.h"
#include "ci/CIFilterDefinition.h"
#include "ci/CIRect.h"
#include "ci/CIVector.h"
#include "ci/CIWarpKernel.h"

#include <QPolygonF>
#include <QTransform>
#include <cmath>

namespace ci {

namespace {

using builtin::define;
using builtin::tr;

const QString kTopLeft = QStringLiteral("inputTopLeft");
const QString kTopRight = QStringLiteral("inputTopRight");
const QString kBottomLeft = QStringLiteral("inputBottomLeft");
const QString kBottomRight = QStringLiteral("inputBottomRight");
const QString kCrop = QStringLiteral("inputCrop");

QPointF point(const CIFilter &f, const QString &key) {
    const CIVector v = f.vectorValue(key);
    return QPointF(v.X(), v.Y());
}

// Whether any three of the corners lie on one line (within a relative tolerance).
bool hasCollinearCorners(const QPolygonF &quad) {
    for (int skip = 0; skip < 4; ++skip) {
        QPointF p[3];
        int n = 0;
        for (int i = 0; i < 4; ++i)
            if (i != skip) p[n++] = quad[i];
        const QPointF a = p[1] - p[0], b = p[2] - p[0];
        const double cross = a.x() * b.y() - a.y() * b.x();
        const double scale = std::hypot(a.x(), a.y()) * std::hypot(b.x(), b.y());
        if (scale == 0 || std::abs(cross) <= 1e-9 * scale) return true;
    }
    return false;
}

// The input warped through `toDestination` into `extent`; the warp samples through its inverse.
CIImagePtr warp(const CIImagePtr &image, const QTransform &toDestination, const QRectF &extent,
                const char *name) {
    bool invertible = false;
    const QTransform toSource = toDestination.inverted(&invertible);
    if (!invertible || extent.isEmpty()) return CIImage::emptyImage();
    auto kernel = CIWarpKernel::kernelWithFunction(QString::fromLatin1(name),
                                                   [toSource](const QPointF &d) { return toSource.map(d); });
    const QRectF input = image->extent();
    auto roi = [toSource, input](const QRectF &destination) {
        return toSource.mapRect(destination).adjusted(-2, -2, 2, 2).intersected(input);
    };
    return kernel->applyWithExtent(extent, roi, image->imageByCroppingToRect(input));
}

CIImagePtr perspectiveCorrection(const CIFilter &f) {
    const CIImagePtr image = f.imageValue(kCIInputImageKey);
    if (!image) return nullptr;
    const QPointF tl = point(f, kTopLeft), tr_ = point(f, kTopRight), bl = point(f, kBottomLeft),
                  br = point(f, kBottomRight);
    const QPolygonF quad{bl, br, tr_, tl};
    if (hasCollinearCorners(quad)) return CIImage::emptyImage();
    const double width = std::max(std::hypot(tr_.x() - tl.x(), tr_.y() - tl.y()),
                                  std::hypot(br.x() - bl.x(), br.y() - bl.y()));
    const double height = std::max(std::hypot(tl.x() - bl.x(), tl.y() - bl.y()),
                                   std::hypot(tr_.x() - br.x(), tr_.y() - br.y()));
    const QPolygonF rectangle{{0, 0}, {width, 0}, {width, height}, {0, height}};
    QTransform mapping;
    if (!QTransform::quadToQuad(quad, rectangle, mapping)) return CIImage::emptyImage();
    const bool crop = f.doubleValue(kCrop, 1) != 0;
    QRectF extent(0, 0, width, height);
    if (!crop) {
        // The whole input through the same mapping: the bounds of its mapped corners.
        const QRectF in = image->extent();
        if (CIRectIsInfinite(in)) return CIImage::emptyImage();
        extent = mapping.map(QPolygonF(in)).boundingRect();
    }
    return warp(image, mapping, CIRectIntegral(extent), "perspectiveCorrection");
}

CIImagePtr perspectiveTransform(const CIFilter &f) {
    const CIImagePtr image = f.imageValue(kCIInputImageKey);
    if (!image) return nullptr;
    const QRectF in = image->extent();
    if (CIRectIsInfinite(in) || in.isEmpty()) return image;
    const QPolygonF quad{point(f, kBottomLeft), point(f, kBottomRight), point(f, kTopRight),
                         point(f, kTopLeft)};
    if (hasCollinearCorners(quad)) return CIImage::emptyImage();
    const QPolygonF corners{in.topLeft(), QPointF(in.right(), in.top()), in.bottomRight(),
                            QPointF(in.left(), in.bottom())};
    QTransform mapping;
    if (!QTransform::quadToQuad(corners, quad, mapping)) return CIImage::emptyImage();
    return warp(image, mapping, CIRectIntegral(quad.boundingRect()), "perspectiveTransform");
}

QList<builtin::Input> cornerInputs() {
    return {builtin::imageInput(),
            builtin::vectorInput(kTopLeft, kCIAttributeTypePosition, CIVector::vectorWithX(118, 484),
                                 tr("Top Left")),
            builtin::vectorInput(kTopRight, kCIAttributeTypePosition, CIVector::vectorWithX(646, 507),
                                 tr("Top Right")),
            builtin::vectorInput(kBottomRight, kCIAttributeTypePosition, CIVector::vectorWithX(548, 140),
                                 tr("Bottom Right")),
            builtin::vectorInput(kBottomLeft, kCIAttributeTypePosition, CIVector::vectorWithX(155, 153),
                                 tr("Bottom Left"))};
}

} // namespace

void CIRegisterKeystoneFilters() {
    const QStringList geometry{kCICategoryGeometryAdjustment, kCICategoryVideo};
    QList<builtin::Input> correction = cornerInputs();
    correction.append(builtin::numberInput(kCrop, kCIAttributeTypeBoolean, 1, 0, 1, 0, 1, 1, tr("Crop")));
    define(QStringLiteral("CIPerspectiveCorrection"), tr("Perspective Correction"), geometry, correction,
           perspectiveCorrection);
    define(QStringLiteral("CIPerspectiveTransform"), tr("Perspective Transform"), geometry, cornerInputs(),
           perspectiveTransform);
}

} // namespace ci
