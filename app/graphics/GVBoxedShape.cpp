/*
 * Turns a box and an angle into an outline, hit tests, a selection overlay and, for rectangles,
 * drawing code. The outline is first built upright from a box that may be widened for the stroke,
 * then rotatePath turns it about rotationCenter. Point tests reuse that finished outline behind a
 * cheap bounds check, so they follow rounded corners and rotation. The overlay instead works in
 * view units, scaling the box and its pivot by the layer's zoom. The oval supplies its own outline
 * but shares the rotation step.
 */
#include "graphics/GVBoxedShape.h"

#include "bezier/KLBezierMath.h"
#include "bezier/KLNSBezierPathAdditions.h"
#include "filters/GVGradientConfig.h"
#include "foundation/GVGeometry.h"
#include "foundation/GVRotation.h"
#include "foundation/GVTracour.h"
#include "foundation/KLLocalizedString.h"
#include "layers/GVDrawingContext.h"

#include <atomic>
#include <cmath>

namespace {

// Angles no larger than this count as upright, which skips the rotation work.
constexpr double kTolerance = 1e-6;

// False when there is no current drawing context.
bool isConvertingShapeToBezier() {
    const auto context = GVDrawingContext::currentContext();
    return context && context->isConvertingShapeToBeizer();
}

} // namespace

GVBoxedShape::GVBoxedShape() {
    setIgnoreShapeLayerHandlesWhenAlone(true);
}

// A subclass needs its own override, because this one makes a plain GVBoxedShape.
GVGraphicPtr GVBoxedShape::copy() const {
    auto c = std::make_shared<GVBoxedShape>();
    copyBaseInto(*c);
    return c;
}

// The box grows equally on every side, so its centre, and with it the pivot, stays put: a 20 by 20
// box at (10, 10) becomes 21 by 21 at (9.5, 9.5). During conversion to a bezier shape the true
// bounds are used.
QRectF GVBoxedShape::outlineBox() const {
    QRectF box = bounds();
    const double width = strokeWidth();
    if (width > 0 && drawsStroke() && GVStrokeWidthRoundsUpOdd(width) && !isConvertingShapeToBezier())
        box.adjust(-0.5, -0.5, 0.5, 0.5);
    return box;
}

std::optional<cg::Path> GVBoxedShape::bezierPath() const {
    const QRectF box = outlineBox();
    cg::Path path;
    if (hasCornerRadius()) {
        path = useSuperellipseCornerRadius() ? bezierPathWithSuperellipseRoundedRect(box, cornerRadius())
                                             : KLBezierPathWithRoundRectInRect(box, cornerRadius());
    } else {
        const double x = box.x(), y = box.y(), w = box.width(), h = box.height();
        path.moveTo(QPointF(x, y));
        path.lineTo(QPointF(x + w, y));
        path.lineTo(QPointF(x + w, y + h));
        path.lineTo(QPointF(x, y + h));
        // Draws the fourth side explicitly, so the close that follows adds no length.
        path.lineTo(QPointF(x, y));
        path.closePath();
    }
    path.setLineWidth(drawsStroke() ? strokeWidth() : 0);
    return rotatePath(path);
}

cg::Path GVBoxedShape::rotatePath(cg::Path path) const {
    const double a = currentAngle();
    // The leading :: is needed: the member function rotateAroundPoint would otherwise hide the
    // free one that takes a path.
    if (std::fabs(a) > kTolerance) ::rotateAroundPoint(path, rotationCenter(), a);
    return path;
}

QPointF GVBoxedShape::rotationCenter() const {
    // The centre of the box shifts while its bounds are being changed, so the pivot kept for the
    // change is used instead; otherwise a rotated shape would turn about a moving point.
    if (inChangeTransaction_ && changingBounds()) return changingAngleRotationCenter();
    return bounds().center();
}

QRectF GVBoxedShape::quickShapeBounds() const {
    if (std::fabs(angle()) <= kTolerance) return bounds();
    // The upright box around the turned one: 100 by 20 at a quarter turn gives 20 by 100 about the
    // same centre.
    return GVBoundsForRotatedRectAroundPointWithAngle(bounds(), rotationCenter(), angle());
}

bool GVBoxedShape::intersectsWithRect(const QRectF &rect) const {
    // QRectF never intersects a rectangle without width or height, so flat shapes and flat
    // selection rectangles get a minimum extent of 0.01.
    const auto atLeast = [](QRectF r) {
        r.setWidth(std::max(r.width(), 0.01));
        r.setHeight(std::max(r.height(), 0.01));
        return r;
    };
    if (!atLeast(rotatedBounds()).intersects(atLeast(rect))) return false;
    if (std::fabs(angle()) <= kTolerance) return atLeast(bounds()).intersects(atLeast(rect));
    return GVGraphic::intersectsWithRect(rect);
}

// Shrinks to a square on the shorter side, keeping the top-left corner: 80 by 50 becomes 50 by 50.
void GVBoxedShape::makeNaturalSize() {
    const QRectF b = bounds();
    if (b.width() == b.height()) return;
    const double side = std::min(b.width(), b.height());
    setBounds(QRectF(b.topLeft(), QSizeF(side, side)));
}

// Undoes the rotation, so that the result can be compared with the upright box. The pivot comes
// from the committed bounds, not from those of a change in progress.
QPointF GVBoxedShape::convertCanvasPointToShapePoint(QPointF point) const {
    if (angle() == 0) return point;
    return GVRotatePointAroundCenterPointWithAngle(point, committedBounds().center(), -angle());
}

bool GVBoxedShape::pointInGraphic(QPointF point) const {
    if (!rotatedBounds().contains(point)) return false;
    const auto path = bezierPath();
    // The interior counts whether or not the shape has a fill.
    return path && path->contains(point);
}

void GVBoxedShape::drawSurfaceInCanvas(cg::Context &context, bool drawRect, bool drawHandles,
                                       const cg::Color &highlightColor) {
    const double t = handleAnimationValue();
    const double zoom = layer() ? layer()->canvasZoom() : 1.0;
    const bool inTransaction = inChangeTransaction_;
    const QRectF R = GVScaleRectForShapeHighlight(bounds(), zoom, inTransaction && resizingLeft(),
                                                  inTransaction && resizingDown());
    // The pivot is in canvas units and must be scaled to match R: (50, 30) at zoom 2 becomes (100,
    // 60).
    const QPointF C = inTransaction ? rotationCenter() * zoom : R.center();
    if (drawRect) {
        cg::Path outline = cg::Path::bezierPathWithRect(R);
        ::rotateAroundPoint(outline, C, currentAngle());
        outline.setLineWidth(1);
        context.saveGState();
        context.setStrokeColor(highlightColor);
        outline.stroke(context);
        context.restoreGState();
    }
    if (drawHandles) {
        drawRotationHandlesInCanvas(context);
        if (!layer()) return;
        for (int knob = 1; knob <= 8; ++knob) {
            // Bit n of the mask enables knob n, so bit 0 is unused.
            if (!(knobMask() & (1 << knob))) continue;
            const QPointF p = GVRotatePointAroundCenterPointWithAngle(knobPoint(R, knob), C, angle());
            layer()->drawHandleAtPoint(context, p, false, t, angle(), 0);
        }
    }
}

// ---- Rectangle ----

GVGraphicPtr GVRectangle::copy() const {
    auto c = std::make_shared<GVRectangle>();
    copyBaseInto(*c);
    return c;
}

QString GVRectangle::displayNameForContextMenu() const {
    return KLLocalizedString("Rectangle");
}

void GVRectangle::writeCodeToString(QString &out) const {
    // Shared by all rectangles in the process, so variable names in the written code don't
    // collide; atomic because the increment may come from several threads.
    static std::atomic<int> counter{0};
    const int n = ++counter;
    out += QStringLiteral("\n// rectangle\n");
    QRectF b = bounds();
    const double width = strokeWidth();
    if (width > 0 && GVStrokeWidthRoundsUpOdd(width)) b.adjust(-0.5, -0.5, 0.5, 0.5);
    if (hasCornerRadius()) {
        out += QString::asprintf(
            "NSBezierPath *rPath%d = [NSBezierPath bezierPathWithRoundedRect:NSMakeRect(%f, %f, "
            "%f, %f) xRadius:%f yRadius:%f];\n",
            n, b.x(), b.y(), b.width(), b.height(), cornerRadius(), cornerRadius());
    } else {
        out += QString::asprintf(
            "NSBezierPath * rPath%d = [NSBezierPath bezierPathWithRect:NSMakeRect(%f, %f, %f, "
            "%f)];\n",
            n, b.x(), b.y(), b.width(), b.height());
    }
    out += QString::asprintf("[rPath%d setLineWidth:%f];\n", n, width);
    // The fill is written before the stroke, so the stroke is painted on top.
    if (drawsFill()) {
        if (const auto gradient = committedGradientConfig()) {
            gradient->writeCodeToString(out, *this, QStringLiteral("rPath%1").arg(n), false);
        } else {
            out += QStringLiteral("[%1 set];\n").arg(GVTracour::stringFromColor(fillColor().toQColor()));
            out += QString::asprintf("[rPath%d fill];\n", n);
        }
    }
    if (drawsStroke() && width > 0) {
        out += QStringLiteral("[%1 set];\n").arg(GVTracour::stringFromColor(strokeColor().toQColor()));
        out += QString::asprintf("[rPath%d stroke];\n", n);
    }
}

// ---- Oval ----

GVGraphicPtr GVCircle::copy() const {
    auto c = std::make_shared<GVCircle>();
    copyBaseInto(*c);
    return c;
}

std::optional<cg::Path> GVCircle::bezierPath() const {
    QRectF box = bounds();
    if (drawsStroke() && strokeWidth() > 0) box.adjust(-0.5, -0.5, 0.5, 0.5);
    cg::Path path = KLBNSBezierOvalWithBounds(box);
    path.setLineWidth(strokeWidth());
    return rotatePath(path);
}

QRectF GVCircle::drawingBounds() const {
    // Leaves room for the half unit that bezierPath adds on each side.
    return GVGraphic::drawingBounds().adjusted(-1, -1, 1, 1);
}

// Half the longer side, so a 40 by 30 oval gives 20.
double GVCircle::radius() const {
    return std::max(bounds().width(), bounds().height()) / 2;
}
