// The creation drag of a new graphic: the box grows from the press to the pointer while the mouse is
// dragged, inside one change transaction that is committed however the loop ends, so that no graphic
// is ever left in an open transaction.

#include "graphics/GVGraphic.h"

#include "foundation/GVGeometry.h"
#include "foundation/KLEventAdditions.h"
#include "layers/GVLayerCanvasServices.h"
#include "layers/GVSnapShapeInterface.h"
#include "ns/Event.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr quint16 kSpaceKeyCode = 49;
constexpr quint16 kEscapeKeyCode = 53;

QPointF roundedPoint(QPointF p) {
    return QPointF(std::round(p.x()), std::round(p.y()));
}

// The box from the corner to the point made square on its shorter side, keeping the corner.
QRectF squareFromCorner(QPointF corner, QPointF point) {
    // From corner (10, 10) to point (40, 25) the side is 15. To the left or above, the origin
    // moves back by the side, so the corner stays fixed: point (0, 40) gives a box at (0, 10) with
    // side 10.
    const double side = std::min(std::abs(point.x() - corner.x()), std::abs(point.y() - corner.y()));
    const double x = point.x() < corner.x() ? corner.x() - side : corner.x();
    const double y = point.y() < corner.y() ? corner.y() - side : corner.y();
    return QRectF(x, y, side, side);
}

} // namespace

void GVGraphic::makeDefaultSize() {
    const QRectF box = bounds();
    // The 40 by 40 box is centred on the old top-left corner, not on the old centre. After a plain
    // click that corner is about where the mouse was pressed.
    setBounds(QRectF(box.x() - 20, box.y() - 20, 40, 40));
}

bool GVGraphic::createWithEvent(const ns::Event &event, GVLayerCanvasServices &canvas) {
    QPointF start = roundedPoint(canvas.canvasPointForEvent(event));
    const bool noSnap = canvas.shouldDisableSnapping();
    // Null when snapping is off, which also skips the rectangle snapping and the guide cleanup
    // below.
    std::shared_ptr<GVSnapShapeInterface> snapShape = noSnap ? nullptr : canvas.snapShape();
    start = snapPointIfNecessary(start);
    const quint64 held = event.modifierFlags();
    bool fromCentre = (held & ns::Event::OptionKeyMask) || growsFromCenterOnCreate();
    bool shift = held & ns::Event::ShiftKeyMask;

    // Every exit from the loop below must be a break, never a return, so that the commit after it
    // is reached.
    beginChangeTransaction();
    const QSizeF startSize = bounds().size().isEmpty() ? QSizeF(1, 1) : bounds().size();
    setBounds(QRectF(start, startSize));

    int knob = 8;
    bool moving = false;
    int drags = 0;
    QPointF moveAnchor, moveStart = start, last = start;
    bool kept = false;
    int lastClickCount = 1;
    const quint64 mouse = ns::Event::maskForType(ns::Event::LeftMouseUp) |
                          ns::Event::maskForType(ns::Event::LeftMouseDragged) |
                          ns::Event::maskForType(ns::Event::FlagsChanged);
    auto invalidate = [&](const QRectF &area) {
        const QRectF grown = area.adjusted(-2, -2, 2, 2);
        canvas.setSurfaceNeedsDisplayInCanvasRect(grown);
        if (GVGraphicLayer *owner = layer()) owner->invalidateGraphic(*this);
    };
    for (;;) {
        // A key release matters only while the box is being moved, and a key press only while it
        // is not, so Escape is not listened for while Space is held.
        const quint64 mask = mouse | ns::Event::maskForType(moving ? ns::Event::KeyUp : ns::Event::KeyDown);
        QPointF point;
        std::optional<ns::Event> next = canvas.nextTrackingEventMatchingMask(mask, &point, moving ? 0 : 8);
        if (!next) break; // the canvas went away: nothing is kept
        if (next->type() == ns::Event::LeftMouseUp) {
            kept = true;
            lastClickCount = next->clickCount();
            break;
        }
        if (next->type() == ns::Event::FlagsChanged) {
            const quint64 flags = next->modifierFlags();
            shift = flags & ns::Event::ShiftKeyMask;
            fromCentre = (flags & ns::Event::OptionKeyMask) || growsFromCenterOnCreate();
            // Modifier changes only update the state; the box takes its new form at the next drag
            // event.
            continue;
        }
        if (next->type() == ns::Event::KeyDown || next->type() == ns::Event::KeyUp) {
            if (next->isARepeat()) continue;
            if (next->type() == ns::Event::KeyUp) {
                // Releasing any key other than Space leaves the move running.
                moving = next->keyCode() != kSpaceKeyCode;
                continue;
            }
            if (next->keyCode() == kEscapeKeyCode) break;
            moving = next->keyCode() == kSpaceKeyCode;
            if (moving) {
                // The move is measured from these two fixed points and not from the previous box,
                // so snapping does not add up. Anchor (10, 10), start (50, 40) and pointer (55,
                // 42) put the box at (15, 12).
                moveAnchor = bounds().topLeft();
                moveStart = last;
            }
            continue;
        }
        point = snapPointIfNecessary(point);
        const QRectF before = drawingBounds();
        // The old area is marked before the change and united with the new one after it. Otherwise
        // a shrinking or moving box would leave its former edge on the canvas.
        invalidate(before);
        if (moving) {
            QRectF box(moveAnchor + (point - moveStart), bounds().size());
            QRectF snapped;
            if (snapShape && canvas.snapRect(*snapShape, box, &snapped)) box = snapped;
            setBounds(box);
            start = box.topLeft();
        } else if (fromCentre) {
            setBounds(GVRectFromPointsWithCenter(start, point, shift));
        } else {
            Modifiers modifiers;
            // The returned knob is passed to the next call, so a switch of knob carries through
            // the drag. Shift is not handed over; the square is made afterwards from the start
            // point.
            knob = resizeByMovingKnob(knob, point, modifiers);
            if (shift) setBounds(squareFromCorner(start, point));
        }
        invalidate(before.united(drawingBounds()));
        ++drags;
        last = point;
    }
    if (snapShape) canvas.cleanupInCanvas(*snapShape);
    // Fewer than two drag events counts as a click. A double click or a text area gets the default
    // size, and otherwise a box under 2 units both ways is discarded.
    if (kept && drags < 2) {
        if (lastClickCount == 2 || isTextArea())
            makeDefaultSize();
        else if (bounds().width() < 2 && bounds().height() < 2)
            kept = false;
    }
    commitChangeTransaction();
    // Repeated after the commit because the default size may have enlarged the box since the last
    // drag.
    invalidate(drawingBounds());
    return kept;
}
