// The line tool's temporary line: its drag from the press point, and its conversion into the bezier
// shape the layer keeps. The drag runs inside one change transaction that is committed however the
// loop ends, and takes its bubble and snap guides away at the end.

#include "graphics/GVSimpleLineShape.h"

#include "foundation/GVGeometry.h"
#include "foundation/GVRotation.h"
#include "foundation/KLLocalizedString.h"
#include "graphics/GVShapeLayer.h"
#include "layers/GVDocumentInterface.h"
#include "layers/GVLayerCanvasServices.h"
#include "ns/Event.h"
#include "ns/UndoManager.h"

#include <cmath>

namespace {

constexpr quint16 kEscapeKeyCode = 53;

QPointF roundedPoint(QPointF p) {
    return QPointF(std::round(p.x()), std::round(p.y()));
}

// GVFloorSize works on sizes, so the point travels through it as one, x as width and y as height.
QPointF flooredPoint(QPointF p) {
    const QSizeF s = GVFloorSize(QSizeF(p.x(), p.y()));
    return QPointF(s.width(), s.height());
}

} // namespace

// Whichever pair of points the line shows now goes into the copy's start_ and end_, so a copy
// taken in mid-drag keeps that moment while later drag steps move only this line.
GVGraphicPtr GVSimpleLineShape::copy() const {
    auto c = std::make_shared<GVSimpleLineShape>();
    copyBaseInto(*c);
    c->start_ = currentStart();
    c->end_ = currentEnd();
    return c;
}

QString GVSimpleLineShape::displayNameForContextMenu() const {
    return KLLocalizedString("Line");
}

std::optional<cg::Path> GVSimpleLineShape::bezierPath() const {
    cg::Path path;
    path.moveTo(currentStart());
    path.lineTo(currentEnd());
    path.setLineWidth(strokeWidth());
    return path;
}

QRectF GVSimpleLineShape::bounds() const {
    return GVRectFromPoints(currentStart(), currentEnd());
}

void GVSimpleLineShape::beginChangeTransaction() {
    // Only the outermost begin seeds the working points; seeding again inside a running
    // transaction would throw away the drag so far. It comes before the base call because
    // currentStart and currentEnd read these points as soon as inChangeTransaction_ is set.
    if (!inChangeTransaction_) {
        directStart_ = start_;
        directEnd_ = end_;
    }
    GVGraphic::beginChangeTransaction();
}

void GVSimpleLineShape::commitChangeTransaction() {
    // While commits are disabled the working points are not written back and the base is not told
    // of a commit.
    if (isDisablingCommitTransactions()) return;
    // Without a running transaction the working points may be stale, so they must not overwrite
    // the committed ones.
    if (inChangeTransaction_) {
        start_ = directStart_;
        end_ = directEnd_;
    }
    GVGraphic::commitChangeTransaction();
}

void GVSimpleLineShape::takeValuesFromGraphic(const GVGraphic *other, bool excludeGradient) {
    GVGraphic::takeValuesFromGraphic(other, excludeGradient);
    // Set after the base has taken over the other graphic's style, which could otherwise switch
    // the stroke off again.
    setDrawsStroke(true);
    if (strokeWidth() < 0.001) setStrokeWidth(1);
}

bool GVSimpleLineShape::loadPropertyListRepresentation(const QVariantMap &dictionary,
                                                       const std::shared_ptr<GVDocumentInterface> &document,
                                                       ns::Error *error) {
    // The base's result is dropped: the answer is false whatever the dictionary holds, since this
    // line is never restored from an archive.
    GVGraphic::loadPropertyListRepresentation(dictionary, document, error);
    return false;
}

bool GVSimpleLineShape::createWithEvent(const ns::Event &event, GVLayerCanvasServices &canvas) {
    QPointF pressed = roundedPoint(canvas.canvasPointForEvent(event));
    if (!canvas.shouldDisableSnapping()) pressed = canvas.snapPoint(pressed);
    setStrokeAlignStyle(0);
    // All four points start at the press, so a click without a drag ends with start_ equal to
    // end_, which postCreateConvert turns down.
    start_ = end_ = directStart_ = directEnd_ = pressed;
    const bool snapPixels = snapToPixels();
    bool shift = event.modifierFlags() & ns::Event::ShiftKeyMask;
    const int snapOption = canvas.eventSnapOption();
    beginChangeTransaction();
    auto invalidate = [&] {
        canvas.setSurfaceNeedsDisplayInCanvasRect(drawingBounds().adjusted(-2, -2, 2, 2));
        if (GVGraphicLayer *owner = layer()) owner->invalidateGraphic(*this);
    };
    const quint64 mask =
        ns::Event::maskForType(ns::Event::LeftMouseUp) | ns::Event::maskForType(ns::Event::LeftMouseDragged) |
        ns::Event::maskForType(ns::Event::KeyDown) | ns::Event::maskForType(ns::Event::FlagsChanged);
    bool kept = false;
    for (;;) {
        QPointF point;
        std::optional<ns::Event> next = canvas.nextTrackingEventMatchingMask(mask, &point, snapOption);
        if (!next) break; // the canvas went away: nothing is kept
        if (next->type() == ns::Event::LeftMouseUp) {
            kept = true;
            break;
        }
        if (next->type() == ns::Event::FlagsChanged) {
            // A Shift change alone does not move the line; it takes effect with the next drag
            // event.
            shift = next->modifierFlags() & ns::Event::ShiftKeyMask;
            continue;
        }
        if (next->type() == ns::Event::KeyDown) {
            // Escape still passes through the commit below, so end_ takes the last dragged point;
            // only the false result marks the line as not kept.
            if (next->keyCode() == kEscapeKeyCode) break;
            continue;
        }
        // Flooring precedes the Shift constraint, so (12.7, 8.2) enters GVSnapLine as (12, 8) and
        // the constraint has the last word on the end.
        if (snapPixels) point = flooredPoint(point);
        if (shift) point = GVSnapLine(directStart_, point);
        // Invalidated both before and after the move, so the area the old line covered is redrawn
        // as well as the new one.
        invalidate();
        directEnd_ = point;
        invalidate();
        canvas.bubbleWindowWithCanvasLocationOverCursor(point);
    }
    canvas.hideBubbleWindow();
    canvas.cleanupSnapGuides();
    // Until this commit end_ still holds the press point, and postCreateConvert would take every
    // line for an empty one.
    commitChangeTransaction();
    return kept;
}

GVGraphicPtr GVSimpleLineShape::postCreateConvert() {
    auto *owner = dynamic_cast<GVShapeLayer *>(layer());
    if (!owner) return nullptr;
    // A press released where it began leaves no invisible line behind.
    if (start_ == end_) return nullptr;
    // The line is about to be replaced by the bezier shape, so undo actions aimed at its address
    // must not outlive it.
    if (ns::UndoManager *undo = owner->undoManager())
        undo->removeAllActionsWithTarget(static_cast<const void *>(this));
    GVGraphicPtr shape = owner->bezierShapeFromGraphic(shared_from_this());
    if (shape) shape->setLayer(owner);
    return shape;
}
