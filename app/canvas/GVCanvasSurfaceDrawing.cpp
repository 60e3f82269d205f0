// The standard overlay shapes. Handles refuse NaN arguments quietly (one log line per canvas): a
// broken caller must not stop the drawing of a frame.

#include "canvas/GVCanvasSurfaceDrawing.h"

#include "canvas/GVCanvas.h"
#include "canvas/GVCanvasSurface.h"
#include "foundation/KLControlPaths.h"
#include "foundation/KLGlobalColors.h"
#include "foundation/KLGraphicsState.h"
#include "shell/KLColorView+Themes.h"

#include <cmath>

namespace {

cg::Color withAlpha(QColor color, double alpha) {
    // Scales the colour's own alpha, so a colour that is already translucent stays proportionally
    // so.
    color.setAlphaF(float(color.alphaF() * alpha));
    return cg::Color::fromQColor(color);
}

} // namespace

// Draws two touching one-pixel rings, the handle colour inside and a light one outside, so the
// circle shows on dark and bright images. With radius 10 and scale 2, r is 20; the strokes run at
// 19.5 and 20.5 and together cover 19 to 21. It needs a current context, such as the one
// drawSCTMRect pushes, and answers false without it.
bool GVDrawHUDOval(double x, double y, double radius, double scale, double alpha) {
    cg::ContextRef context = GVCurrentCGContext();
    if (!context) return false;
    const double r = radius * scale;
    const QPointF c(x * scale, y * scale);
    context->saveGState();
    context->setLineWidth(1);
    context->setStrokeColor(withAlpha(GVHandlesColor(), 0.7 * alpha));
    context->beginPath();
    context->addEllipseInRect(QRectF(c.x() - (r - 0.5), c.y() - (r - 0.5), 2 * (r - 0.5), 2 * (r - 0.5)));
    context->strokePath();
    context->setStrokeColor(cg::Color::gray(1, 0.6 * alpha));
    context->beginPath();
    context->addEllipseInRect(QRectF(c.x() - (r + 0.5), c.y() - (r + 0.5), 2 * (r + 0.5), 2 * (r + 0.5)));
    context->strokePath();
    context->restoreGState();
    return true;
}

bool GVDrawMarchingAntsForPathInCanvas(const cg::Path &path, GVCanvas *canvas, double alpha) {
    cg::ContextRef context = GVCurrentCGContext();
    if (!context || !canvas) return false;
    const double retina = canvas->retinaScale();
    const QPainterPath outline = path.toQPainterPath();
    context->saveGState();
    context->setShouldAntialias(false);
    context->setLineWidth(1);
    context->setStrokeColor(cg::Color::gray(1, alpha));
    // A solid white line goes down first; the dashes drawn over it leave it showing in their gaps.
    context->strokePath(outline);
    // The phase comes from the clock, so each redraw moves the dashes. At retina 2 the pattern
    // repeats every 16 pixels and the phase falls by 400 per unit of KLGlobalTime; at retina 1 it
    // is 8 and 200, the same pace in points.
    context->setLineDash(KLGlobalTime() / (-0.3 / retina / 60), {4 * retina, 4 * retina});
    context->setStrokeColor(cg::Color::fromQColor(KLGlobalNSColorWithAlpha(alpha)));
    context->strokePath(outline);
    context->restoreGState();
    return true;
}

bool GVDrawHandleCircle(GVCanvas *canvas, double x, double y, double alpha, double t) {
    cg::ContextRef context = GVCurrentCGContext();
    if (!context || !canvas) return false;
    const double scale = canvas->scale();
    // Takes canvas coordinates and scales them here, then drops to whole pixels so the circle does
    // not shift by fractions as the zoom changes.
    const QPointF p(std::floor(x * scale), std::floor(y * scale));
    // The radius follows the retina scale and t but not the zoom: retina 2 with t = 0.5 gives 4
    // pixels.
    const double r = canvas->retinaScale() * 4 * t;
    const QRectF box(p.x() - r, p.y() - r, 2 * r, 2 * r);
    context->saveGState();
    context->setFillColor(cg::Color::gray(1, alpha));
    context->fillEllipseInRect(box);
    context->setLineWidth(1);
    context->setStrokeColor(withAlpha(GVHandlesColor(), alpha));
    context->beginPath();
    context->addEllipseInRect(box);
    context->strokePath();
    context->restoreGState();
    return true;
}

bool GVDrawHandle(GVCanvas *canvas, bool selected, int style, double x, double y, double angle, double alpha,
                  double t) {
    if (!canvas) return false;
    // Tested before the context is looked up, so a bad call is reported even when nothing could be
    // drawn.
    if (std::isnan(t) || std::isnan(alpha) || std::isnan(x) || std::isnan(y)) {
        canvas->reportInvalidHandle(QStringLiteral("GVDrawHandle invalid arg; x:%1 y:%2 alpha:%3 t:%4")
                                        .arg(x)
                                        .arg(y)
                                        .arg(alpha)
                                        .arg(t));
        return false;
    }
    cg::ContextRef context = GVCurrentCGContext();
    // Style 0 is a squircle, 1 a circle, and 2 a circle with an outer ring.
    if (!context || style < 0 || style > 2) return false;
    const double retina = canvas->retinaScale();
    const double r = retina * 4 * t;
    QPainterPath shape =
        style == 0 ? bezierPathWithSquircledRect(QRectF(x - r, y - r, 2 * r, 2 * r)).toQPainterPath()
                   : QPainterPath();
    if (style != 0) shape.addEllipse(QPointF(x, y), r, r);
    // A negligible angle skips the mapping. A NaN angle fails this comparison too and leaves the
    // shape unrotated.
    if (std::abs(angle) > 1e-6) {
        QTransform rotation;
        // QTransform applies the last call to the points first: the centre moves to the origin,
        // the shape turns by the angle in degrees, and the centre moves back.
        rotation.translate(x, y);
        rotation.rotate(angle);
        rotation.translate(-x, -y);
        shape = rotation.map(shape);
    }
    context->saveGState();
    context->setFillColor(selected ? cg::Color::fromQColor(GVHandlesColor()) : cg::Color::gray(1, 1));
    context->fillPath(shape);
    context->setLineWidth(retina);
    context->setStrokeColor(cg::Color::fromQColor(GVHandlesColor()));
    context->strokePath(shape);
    if (style == 2) {
        QPainterPath ring;
        // The ring clears the handle's own outline: at retina 2 and t = 1, r is 8, the outline
        // covers 7 to 9, and the ring at 10.4 covers 9.4 to 11.4.
        ring.addEllipse(QPointF(x, y), 1.3 * r, 1.3 * r);
        context->setStrokeColor(cg::Color::gray(1, 1));
        context->strokePath(ring);
    }
    context->restoreGState();
    return true;
}

bool GVDrawHandleUnscaled(GVCanvas *canvas, bool selected, double x, double y, double angle, double alpha,
                          double t) {
    if (!canvas) return false;
    // Only the position is multiplied by the zoom, so the handle keeps its size on screen.
    // GVDrawHandle itself expects coordinates already scaled.
    return GVDrawHandle(canvas, selected, 0, x * canvas->scale(), y * canvas->scale(), angle, alpha, t);
}

QRectF GVCropFrameForCanvasRect(const QRectF &cropRect, double scale) {
    const QRectF zoomed(cropRect.x() * scale, cropRect.y() * scale, cropRect.width() * scale,
                        cropRect.height() * scale);
    const double x0 = std::floor(zoomed.x()), y0 = std::floor(zoomed.y());
    const double x1 = std::ceil(zoomed.x() + zoomed.width()), y1 = std::ceil(zoomed.y() + zoomed.height());
    // Moving out by half a pixel puts a one-pixel stroke on whole pixels just outside the crop.
    // For x 10.2, width 20 and scale 2, the edges 20.4 and 60.4 round to 20 and 61, so the frame
    // runs from 19.5 to 61.5.
    return QRectF(x0 - 0.5, y0 - 0.5, std::max(x1 - x0 + 1, 1.0), std::max(y1 - y0 + 1, 1.0));
}

double GVCropCornerLength(const QRectF &frame) {
    // Corner marks are 12.5 long, or as long as the frame is wide when that is less: a frame 8
    // wide gets 8.
    return float(frame.width()) < 12.5f ? frame.width() : 12.5;
}

bool GVDrawCropRectInSurfaceForCanvas(GVCanvasSurface &surface, GVCanvas *canvas, bool drawsThirds,
                                      double opacity, double shade, const QRectF &cropRect) {
    if (!canvas) return false;
    cg::Context &context = surface.CGContext();
    // Copy makes each later shape replace the pixels beneath it, so the lines keep their own
    // opacity instead of adding to the shade.
    surface.setBlendMode(cg::BlendMode::Copy);
    const QRectF r = GVCropFrameForCanvasRect(cropRect, canvas->scale());
    const double retina = canvas->retinaScale();
    const QPointF gutter = canvas->canvasGutterMarginInPts() * retina;
    // Surface coordinates start at the canvas origin, so the shade begins at minus the gutter to
    // reach the margin as well.
    const QRectF outer(-gutter.x(), -gutter.y(), canvas->frame().width() * retina,
                       canvas->frame().height() * retina);
    QPainterPath shaded;
    shaded.addRect(outer);
    shaded.addRect(r);
    context.setFillColor(cg::Color::rgb(0, 0, 0, opacity * shade));
    // With the odd-even rule the crop, lying inside both rectangles, is left unfilled and only the
    // surroundings darken.
    context.fillPath(shaded, Qt::OddEvenFill);
    context.setLineWidth(1);
    context.setStrokeColor(cg::Color::rgb(0, 0, 0, 0.2 * opacity));
    context.strokeRect(r.adjusted(-1, -1, 1, 1));
    context.setStrokeColor(cg::Color::rgb(1, 1, 1, opacity * shade));
    context.strokeRect(r);
    if (drawsThirds ||
        ns::UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("alwaysShowCropGuides"))) {
        QPainterPath thirds;
        for (float f : {1.0f / 3.0f, 2.0f / 3.0f}) {
            // Flooring the offsets keeps the guides on the frame's half-pixel grid: with x 19.5
            // and width 43 they fall at 33.5 and 47.5.
            const double dy = std::floor(float(r.height()) * f), dx = std::floor(float(r.width()) * f);
            thirds.moveTo(r.x(), r.y() + dy);
            thirds.lineTo(r.x() + r.width(), r.y() + dy);
            thirds.moveTo(r.x() + dx, r.y());
            thirds.lineTo(r.x() + dx, r.y() + r.height());
        }
        context.strokePath(thirds);
    }
    const double l = GVCropCornerLength(r);
    const double x = r.x(), y = r.y(), w = r.width(), h = r.height();
    QPainterPath corners;
    // The marks run 2 pixels outside the frame line; stroked 3 wide, they cover 0.5 to 3.5 pixels
    // beyond it.
    corners.moveTo(x - 2, y + l);
    corners.lineTo(x - 2, y - 2);
    corners.lineTo(x + l, y - 2);
    corners.moveTo(x + w - l, y - 2);
    corners.lineTo(x + w + 2, y - 2);
    corners.lineTo(x + w + 2, y + l);
    corners.moveTo(x - 2, y + h - l);
    corners.lineTo(x - 2, y + h + 2);
    corners.lineTo(x + l, y + h + 2);
    corners.moveTo(x + w + 2, y + h - l);
    corners.lineTo(x + w + 2, y + h + 2);
    corners.lineTo(x + w - l, y + h + 2);
    context.setStrokeColor(cg::Color::gray(1, opacity));
    context.setLineWidth(3);
    context.strokePath(corners);
    // The mode belongs to the shared context, so it must go back to Normal or later drawing would
    // replace pixels instead of blending.
    surface.setBlendMode(cg::BlendMode::Normal);
    return true;
}

cg::Path GVRoundedTVRectAroundPoint(double x, double y, double size) {
    // The corners sit at c, and the control points at b pull each side outward. For size 11, c is
    // 8.8, a is 5.6 and b is 12; the middle of a side reaches (2 * 8.8 + 6 * 12) / 8 = 11.2,
    // slightly beyond size.
    const double c = size * 0.8, a = c - c / 2.75, b = c + c / 2.75;
    cg::Path path;
    path.moveTo(QPointF(-c, -c));
    path.curveTo(QPointF(-a, -b), QPointF(a, -b), QPointF(c, -c));
    path.curveTo(QPointF(b, -a), QPointF(b, a), QPointF(c, c));
    path.curveTo(QPointF(a, b), QPointF(-a, b), QPointF(-c, c));
    path.curveTo(QPointF(-b, a), QPointF(-b, -a), QPointF(-c, -c));
    path.closePath();
    // The outline is built around the origin and moved last, so x and y are its centre.
    path.transform(QTransform::fromTranslate(x, y));
    return path;
}
