// The bezier shape's editing decoration on the canvas overlay (view coordinates, canvas points times
// the zoom): the outline with the pen's extension segment, the anchors (selected or focused ones
// emphasised with their handles), the extension's handles, the close marker on the first anchor and
// the layer's previews (where a click adds an anchor, where a path text starts); and the drawing
// bounds the layer invalidates and caches the shape with.

#include "graphics/GVBezierShape.h"

#include "bezier/KLBezierAnchor.h"
#include "document/GVActionContext.h"
#include "foundation/GVGeometry.h"
#include "foundation/KLGlobalColors.h"
#include "ns/UserDefaults.h"

#include <QPainterPath>
#include <cmath>

namespace {

void strokeLine(cg::Context &context, QPointF a, QPointF b) {
    QPainterPath line;
    line.moveTo(a);
    line.lineTo(b);
    context.strokePath(line);
}

} // namespace

void GVBezierShape::drawSurfaceInCanvas(cg::Context &context, bool drawRect, bool drawHandles,
                                        const cg::Color &) {
    drawSurfaceForLayer(context, layer(), drawRect, drawHandles);
}

// With a null host this falls back to zoom 1 and still strokes the outline and handle lines, but
// leaves out the point marks, which only the host can draw. An empty path returns before any
// graphics state is saved.
void GVBezierShape::drawSurfaceForLayer(cg::Context &context, GVGraphicLayer *host, bool drawRect,
                                        bool drawHandles) {
    const auto action = GVActionContext::currentContext();
    const bool multiAnchor = action && action->isMultiAnchorSelecting();
    // During multi-anchor selection the marks are drawn at full strength at once, ignoring the
    // handle animation.
    const double t = multiAnchor ? 1.0 : handleAnimationValue();
    const KLBezierPathRef path = extending_ ? klPath() : klPathNoCopy();
    if (!path || path->elementCount() == 0) return;
    const double s = host && host->canvasZoom() > 0 ? host->canvasZoom() : 1.0;
    // Above 3x zoom the outline is stroked at 1.5 view units, otherwise at 0.7.
    const bool thick = float(s) > 3.0f;
    const QRectF b = path->bounds();
    // Only a rectangle negative in both directions is refused, so a perfectly horizontal or
    // vertical line, with zero height or width, still gets its decoration.
    if (!std::isfinite(b.x()) || !std::isfinite(b.y()) || (b.width() < 0 && b.height() < 0)) return;
    QColor colour = GVHandlesColor();
    if (handlesAnimating()) colour.setAlphaF(t);
    const cg::Color handles = cg::Color::fromQColor(colour);
    // The geometry is scaled, not the context, so line widths and mark sizes stay constant on
    // screen at any zoom.
    const QTransform scale = QTransform::fromScale(s, s);

    context.saveGState();
    context.setStrokeColor(handles);
    if (drawRect) {
        cg::Path outline = path->nspath();
        // penMouseDown sets the type to KLBezierNotFound while it tracks a press, so the segment
        // just added to the path is not drawn a second time as the extension.
        if (extending_ && !shouldHideLastSegment() &&
            (nextSegment_.type == KLBezierLineTo || nextSegment_.type == KLBezierCurveTo)) {
            if (nextSegment_.type == KLBezierCurveTo)
                outline.curveTo(nextSegment_.cp1, nextSegment_.cp2, nextSegment_.endPoint);
            else
                outline.lineTo(nextSegment_.endPoint);
        }
        context.setLineWidth(thick ? 1.5 : 0.7);
        context.strokePath(scale.map(outline.toQPainterPath()));
    }
    if (drawHandles) {
        context.setLineWidth(1);
        // Takes canvas points and scales them itself, so callers must not multiply by the zoom.
        // The last argument, 1 here and 0 for the anchors below, tells the two kinds of mark
        // apart.
        auto controlHandle = [&](QPointF from, QPointF handle) {
            strokeLine(context, from * s, handle * s);
            if (host) host->drawHandleAtPoint(context, GVDrawFriendlyPoint(handle * s), false, t, 0, 1);
        };
        path->enumerateAnchorTsUsingBlock(
            [&](const KLBezierAnchorRef &anchor, uint64_t i, bool *) {
                const QPointF l = anchor->location();
                // The radius of 7 is in view units; penMouseMoved widens its redraw area by 7 /
                // zoom to match, so the two must change together.
                if (extending_ && i == 0 && drawClosePathMarker_) {
                    const QPainterPath circle = [&] {
                        QPainterPath p;
                        p.addEllipse(l * s, 7, 7);
                        return p;
                    }();
                    // The inner save keeps the green fill from leaking into the marks drawn
                    // afterwards, while the ring still uses the handle colour set above.
                    context.saveGState();
                    context.setFillColor(cg::Color::rgb(0, 1, 0, 0.8));
                    context.fillPath(circle);
                    context.setLineWidth(1);
                    context.strokePath(circle);
                    context.restoreGState();
                }
                const bool emphasised =
                    !extending_ && (anchorIsSelectedAtIndex(int64_t(i)) || int64_t(i) == focusedElementIdx_);
                // In multi-anchor selection the chosen anchors are still emphasised, but their
                // control handles stay hidden.
                if (emphasised && !multiAnchor) {
                    // A handle is shown only on a side whose segment is a curve, since a straight
                    // segment has no control point to drag.
                    if (anchor->hasLeftSegment() && anchor->leftSegmentType() == KLBezierCurveTo)
                        controlHandle(l, anchor->leftCP());
                    if (anchor->hasRightSegment() && anchor->rightSegmentType() == KLBezierCurveTo)
                        controlHandle(l, anchor->rightCP());
                }
                if (host) host->drawHandleAtPoint(context, GVDrawFriendlyPoint(l * s), emphasised, t, 0, 0);
            },
            false);
        if (extending_) {
            if (nextSegment_.type == KLBezierCurveTo)
                controlHandle(nextSegment_.startPoint, nextSegment_.cp1);
            // Element 0 is the starting move, so two elements are needed before there is a placed
            // segment whose incoming handle can be shown.
            if (path->elementCount() >= 2) {
                const KLBezierSegment last = path->lastSegment();
                if (last.type == KLBezierCurveTo) {
                    controlHandle(last.endPoint, last.cp2);
                    controlHandle(nextSegment_.startPoint, nextSegment_.cp1);
                }
            }
        }
        // Runs inside the saved state, so whatever colour or width the handler sets ends with the
        // restore below.
        if (manipulatingHandlesDrawHandler_) manipulatingHandlesDrawHandler_(context, *this);
        drawHighlightPreview(context, host, s);
    }
    context.restoreGState();
}

// Twice the last used font size, at least 20: with nothing stored 24 gives 48, a size of 8 gives
// 16 and is raised to 20, and a non-finite size counts as 0 and also gives 20.
double GVBezierShape::textStartMarkLength() {
    const QVariant size =
        ns::UserDefaults::standardUserDefaults().objectForKey(QStringLiteral("lastFontFamilySize"));
    const double fontSize = size.isValid() ? size.toDouble() : 24.0;
    return std::max(2 * (std::isfinite(fontSize) ? fontSize : 0.0), 20.0);
}

// Type 1 marks the remembered location with an anchor mark and needs a layer; type 2 draws the
// text start bar and works without one; other values draw nothing.
void GVBezierShape::drawHighlightPreview(cg::Context &context, GVGraphicLayer *layer, double zoom) const {
    if (highlightType_ == 1 && layer)
        layer->drawHandleAtPoint(context, GVDrawFriendlyPoint(highlightLocation_ * zoom), false, 1, 0, 0);
    if (highlightType_ != 2) return;
    const KLBezierPathRef path = klPathNoCopy();
    if (!path || path->elementCount() == 0) return;
    // The bar stands across the path at the point nearest the remembered place, turned to the path.
    QPointF onPath;
    const double distance = path->distanceOnPathClosestToPoint(highlightLocation_, 1.0, &onPath);
    double angle = 0;
    // Walking the path again to the found distance yields the direction as well as the point. A
    // non-finite distance falls back to the start of the path.
    const QPointF at = path->locationAlongPathAtDistance(std::isfinite(distance) ? distance : 0, 1.0, &angle);
    // The bar's length follows the zoom while its width stays 2 view units: a font size of 24 at
    // zoom 2 gives a bar 96 high.
    const double h = textStartMarkLength() * zoom;
    context.saveGState();
    // Translating before rotating puts the origin on the path, so the rectangle centred on zero
    // turns about that point. The angle arrives in degrees and is converted to radians.
    context.translateCTM(at.x() * zoom, at.y() * zoom);
    context.rotateCTM(angle * M_PI / 180);
    context.setFillColor(cg::Color::rgb(0, 0, 0));
    context.fillRect(QRectF(-1, -h / 2, 2, h));
    context.restoreGState();
}

// Works in canvas points and grows the rectangle in order: path, stroke, extension, shadow,
// margin. The shadow has to come after the stroke and extension because it is cast by both.
QRectF GVBezierShape::drawingBounds() const {
    const KLBezierPathRef path = klPathNoCopy();
    QRectF r = path && path->elementCount() > 0 ? path->boundsWithControlPoints() : QRectF();
    // Strokes up to 3 wide with another join style skip the measurement: half the width is at most
    // 1.5, which the final margin of 4 covers.
    if (path && path->elementCount() > 0 && (lineJoinStyle() == 0 || (drawsStroke() && strokeWidth() > 3))) {
        // The outline klPath() would stroke (its width), measured on the kept path without a copy:
        // a copy measured its stroke again on every call, thousands of times per redraw.
        const KLBezierPathRef source = directBezierPath_ ? directBezierPath_ : bezierPath_;
        // Inside a change transaction the pending width counts; otherwise the stored width wins
        // over the path's own when they differ by more than 1e-6.
        const double width = inChangeTransaction_ ? directStrokeWidth_
                             : std::fabs(source->lineWidth() - storedStrokeWidth()) > 1e-6
                                 ? storedStrokeWidth()
                                 : source->lineWidth();
        r = GVUnionRect(r, source->boundsWithStrokeOfWidth(width));
    }
    if (extending_ && (nextSegment_.type == KLBezierLineTo || nextSegment_.type == KLBezierCurveTo))
        r = GVUnionRect(r, GVExpandRect(KLBezierPath::boundsForSegment(nextSegment_), strokeWidth() / 2 + 1));
    if (hasShadow()) {
        const QSizeF offset = shadowOffset();
        // The blur plus the larger offset is applied on all four sides, whichever way the shadow
        // falls: blur 5 with offset (3, -8) expands by 13.
        const double d = shadowBlurRadius() +
                         std::max(std::fabs(float(offset.width())), std::fabs(float(offset.height())));
        r = GVExpandRect(r, d);
    }
    // The margin is added before rounding to whole units, so the result is integral and leaves
    // room for antialiased edges.
    return GVIntegralRect(GVExpandRect(r, 4));
}
