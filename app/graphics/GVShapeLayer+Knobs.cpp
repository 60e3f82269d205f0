// The knobs of the selection on a shape layer: the resize of one graphic by one of its own knobs, the
// scaling of every selected graphic by a knob of the selection box, the rotation by a corner zone or a
// rotation handle, and the cursor regions that start them. Every loop here commits the transactions it
// opened whichever way it ends, and a drag that changed nothing leaves no undo step behind.

#include "graphics/GVShapeLayer.h"

#include "foundation/GVGeometry.h"
#include "foundation/GVRotation.h"
#include "foundation/KLLocalizedString.h"
#include "foundation/KLNSAffineTransformAdditions.h"
#include "foundation/NSCursorAdditions.h"
#include "layers/GVDocumentInterface.h"
#include "layers/GVLayerCanvasServices.h"
#include "ns/Cursor.h"
#include "ns/Event.h"
#include "ns/UndoManager.h"

#include <QCursor>
#include <QGuiApplication>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace {

constexpr int kZoomTool = 11;
constexpr int kMoveTool = 16;
constexpr int kAnchorSelectTool = 34;
constexpr int kTextToolTag = 20;
constexpr int kCircleTextToolTag = 39;
constexpr int kPathTextToolTag = 42;

// The single-graphic resize loop waits for drags and the mouse-up alone. It reads the modifiers
// from each drag event, so a key pressed while the mouse rests takes effect with the next
// movement.
constexpr quint64 kDragOrUp =
    ns::Event::maskForType(ns::Event::LeftMouseDragged) | ns::Event::maskForType(ns::Event::LeftMouseUp);
constexpr quint64 kDragUpOrFlags = kDragOrUp | ns::Event::maskForType(ns::Event::FlagsChanged);

// Flags are cut down to these four keys before they are compared, so any other bit set in them
// does not spoil a test for one key held alone.
constexpr quint64 kModifierKeys = ns::Event::ShiftKeyMask | ns::Event::ControlKeyMask |
                                  ns::Event::OptionKeyMask | ns::Event::CommandKeyMask;

// Command together with Shift, Option or Control gives false, and the drag then stays a resize
// instead of becoming a rotation.
bool onlyCommand(quint64 flags) {
    return (flags & kModifierKeys) == ns::Event::CommandKeyMask;
}

// With Option and Shift held, option is true but onlyOption is false, so a graphic can tell the
// plain Option drag from the combination.
GVGraphic::Modifiers modifiersOf(quint64 flags) {
    GVGraphic::Modifiers modifiers;
    modifiers.shift = flags & ns::Event::ShiftKeyMask;
    modifiers.option = flags & ns::Event::OptionKeyMask;
    modifiers.onlyOption = (flags & kModifierKeys) == ns::Event::OptionKeyMask;
    return modifiers;
}

// Gives the graphic its text back, registering the text it had as the inverse (redo).
void restoreTextContents(GVGraphic &graphic, const QVariant &text) {
    // The current text has to be read before it is replaced. The registered inverse calls this
    // same function, so undo and redo keep swapping the two texts.
    const QVariant current = graphic.textContents();
    graphic.registerUndo([current](GVGraphic &g) { restoreTextContents(g, current); });
    graphic.setTextContents(text);
}

} // namespace

// ---- Which regions the selection offers ----------------------------------------------------------------

bool GVShapeLayer::currentToolCanManipulateSelectedShapes(int tool) const {
    // This is a list of the tools that are let in: knobRegions offers nothing for a tag that is
    // missing here, so a new tool that should show knobs must be added.
    static const int tools[] = {1, 2, 3, 4, 5, 6, 10, 13, 16, 18, 19, 20, 24, 31, 33, 34, 35, 39, 42, 46};
    return std::find(std::begin(tools), std::end(tools), tool) != std::end(tools);
}

// The handle sits 40 view points past the edge with the largest y and is then turned with the box.
// Dividing by the zoom keeps that distance constant on screen: at zoom 2 and scale 1 it is 20
// canvas units.
QPointF GVShapeLayer::rotationHandleLocationForCanvasBounds(const QRectF &bounds, double angle) const {
    const GVLayerCanvasServices *services = canvasServices();
    const double zoom = canvasZoom() > 0 ? canvasZoom() : 1.0;
    const double unit = (services ? services->retinaScale() : 1.0) / zoom;
    const QPointF handle(bounds.center().x(), bounds.bottom() + 40 * unit);
    return GVRotatePointAroundCenterPointWithAngle(handle, bounds.center(), angle);
}

// Returns two strips for each corner, in the order of the corners, which together lie around the
// outside of its knob. The corners must already be turned, while the box is used just for its
// centre.
std::vector<QRectF> GVShapeLayer::rotationZonesForCorners(const std::vector<QPointF> &corners,
                                                          const QRectF &box) const {
    const GVLayerCanvasServices *services = canvasServices();
    const double retina = services ? services->retinaScale() : 1.0;
    const double zoom = canvasZoom() > 0 ? canvasZoom() : 1.0;
    // The zones are measured in view points; a canvas unit is zoom ÷ density view points.
    const double u = retina / zoom;
    const QPointF c = box.center();
    std::vector<QRectF> zones;
    for (const QPointF &p : corners) {
        const QRectF r = GVHandleRectForPointWithScaleAndZoom(p, retina, zoom);
        const double x = r.x(), y = r.y(), w = r.width(), h = r.height();
        // The side is judged by where the corner lies now, not by its knob number, so a turned box
        // still gets its zones on the outside. A corner level with the centre counts as right or
        // as the larger y.
        const bool left = c.x() > p.x(), bottom = c.y() > p.y();
        // a is the strip beside the knob and b the one across it. For a left corner with u = 1, a
        // runs from x - 11 to x - 3, which leaves a gap of 3 before the knob's rectangle.
        QRectF a(left ? x - 11 * u : x + 11 * u, bottom ? y - 8 * u : y, 8 * u, h + 8 * u);
        QRectF b(left ? x - 11 * u : x, bottom ? y - 11 * u : y + 11 * u, w + 11 * u, h);
        // On a dense surface b loses 8 units of height, and the strips on the right and larger-y
        // sides move 8 units further out. moveTop and moveLeft shift a rectangle without changing
        // its size.
        if (retina > 1) {
            b.setHeight(h - 8 * u);
            if (!bottom) b.moveTop(b.y() + 8 * u);
            if (!left) a.moveLeft(a.x() + 8 * u);
        }
        // The growth by one unit on every side comes last, so it also applies to the strips
        // adjusted for density; the gap of 3 units from the knob becomes 2.
        zones.push_back(a.adjusted(-u, -u, u, u));
        zones.push_back(b.adjusted(-u, -u, u, u));
    }
    return zones;
}

// Builds the list afresh from the current tool, selection and zoom. The same list serves the
// cursor rectangles and the hit test, so what can be clicked and what is reported under a point
// agree.
std::vector<GVShapeLayer::KnobRegion> GVShapeLayer::knobRegions(const GVLayerCanvasServices &canvas) const {
    std::vector<KnobRegion> regions;
    const int tool = canvas.selectedToolTag();
    if (tool == kZoomTool || !currentToolCanManipulateSelectedShapes(tool) || selectedGraphics_.empty())
        return regions;
    const double retina = canvas.retinaScale();
    const double zoom = canvasZoom() > 0 ? canvasZoom() : 1.0;
    const double u = retina / zoom;
    auto handleRect = [&](QPointF p) { return GVHandleRectForPointWithScaleAndZoom(p, retina, zoom); };
    auto addRotation = [&](const std::vector<QPointF> &corners, const QRectF &box, double angle,
                           const GVGraphicPtr &graphic) {
        // Rotation regions carry knob 0. Their graphic is not consulted when they are run, because
        // a rotation turns the whole selection.
        for (const QRectF &zone : rotationZonesForCorners(corners, box))
            regions.push_back({KnobRegion::Rotation, 0, zone, graphic, gv_rotateCursor(), {}});
        // The corners arrive already turned, but the handle is worked out from the unturned box
        // and therefore needs the angle.
        const QPointF handle = rotationHandleLocationForCanvasBounds(box, angle);
        regions.push_back({KnobRegion::Rotation,
                           0,
                           handleRect(handle).adjusted(-u, -u, u, u),
                           graphic,
                           gv_rotateCursor(),
                           {}});
    };
    // Command alone while the regions are built turns every knob into a rotation.
    const bool rotateCursor = onlyCommand(ns::Event::modifierFlagsForQt(
        QGuiApplication::queryKeyboardModifiers() | canvas.currentEventModifierFlags()));

    // Each selected graphic's own knobs (one graphic, or any number with the anchor tool).
    if (selectedGraphics_.size() == 1 || tool == kAnchorSelectTool) {
        for (const GVGraphicPtr &graphic : selectedGraphics_) {
            // trackKnob and the other drags hold a change transaction open, so a graphic offers no
            // knobs while it is being dragged.
            if (graphic->hidden() || graphic->inChangeTransaction()) continue;
            // These regions keep the graphic's own cursor even with Command held, unlike the
            // numbered knobs, and bring the callbacks that runKnobRegion calls later.
            for (GVGraphicHandleRegion &handle : graphic->handleRegions(canvas))
                regions.push_back({KnobRegion::Handle, 0, handle.rect, graphic, handle.cursor,
                                   std::move(handle.drag), std::move(handle.press), std::move(handle.hover)});
            if (!graphic->offersBoxKnobs()) continue;
            const QRectF box = graphic->bounds();
            const QPointF centre = box.center();
            std::vector<QPointF> corners;
            for (int knob = 1; knob <= 8; ++knob) {
                // Bit n of the mask stands for knob n and bit 0 is not looked at. A mask of 258 (2
                // + 256) offers knobs 1 and 8.
                if (!(graphic->knobMask() & (1 << knob))) continue;
                // bounds() is the unturned box, so the knob's place is found on it first and then
                // turned about the centre to where the user sees it.
                const QPointF at = GVRotatePointAroundCenterPointWithAngle(GVGraphic::knobPoint(box, knob),
                                                                           centre, graphic->angle());
                const ns::CursorPtr cursor =
                    rotateCursor ? gv_rotateCursor() : canvas.cursorForKnob(knob, at, box);
                regions.push_back({KnobRegion::GraphicKnob,
                                   knob,
                                   handleRect(at).adjusted(-u, -u, u, u),
                                   graphic,
                                   cursor,
                                   {}});
                // A corner whose knob is masked out gets no rotation zones either. With no corner
                // left, addRotation still adds the rotation handle.
                if (knob == 1 || knob == 3 || knob == 6 || knob == 8) corners.push_back(at);
            }
            addRotation(corners, box, graphic->angle(), graphic);
        }
    }

    // The box around the whole selection.
    if (shouldDrawMutiShapeTransformHandles()) {
        const QRectF box = graphicSelectionRect();
        const double x = box.x(), y = box.y(), w = box.width(), h = box.height();
        // Knobs 6, 7, 8 lie along y, 4 and 5 halfway, and 1, 2, 3 along y + h.
        // transformForSelectionKnob relies on this numbering to decide which edge moves.
        auto add = [&](int knob, QPointF at, const ns::CursorPtr &cursor) {
            regions.push_back({KnobRegion::BoxKnob,
                               knob,
                               handleRect(at),
                               nullptr,
                               rotateCursor ? gv_rotateCursor() : cursor,
                               {}});
        };
        // A box without height has nothing to scale in y, so its two middle knobs on these edges
        // are left out. The width gets the same treatment below, while the corners are offered in
        // either case.
        if (h > 0) {
            add(7, QPointF(x + w / 2, y), canvas.cursorForKnob(7, QPointF(x + w / 2, y), box));
            add(2, QPointF(x + w / 2, y + h), canvas.cursorForKnob(2, QPointF(x + w / 2, y + h), box));
        }
        if (w > 0) {
            add(4, QPointF(x, y + h / 2), canvas.cursorForKnob(4, QPointF(x, y + h / 2), box));
            add(5, QPointF(x + w, y + h / 2), canvas.cursorForKnob(5, QPointF(x + w, y + h / 2), box));
        }
        add(6, QPointF(x, y), gv_moveKnobCursor());
        add(8, QPointF(x + w, y), gv_moveKnobCursor());
        add(1, QPointF(x, y + h), gv_moveKnobCursor());
        add(3, QPointF(x + w, y + h), gv_moveKnobCursor());
        // The selection box itself is never turned, hence the angle 0, and it belongs to no single
        // graphic, hence the null pointer.
        addRotation({QPointF(x, y), QPointF(x + w, y), QPointF(x, y + h), QPointF(x + w, y + h)}, box, 0,
                    nullptr);
    }
    return regions;
}

// QRectF::contains counts a point on the edge as inside. Without canvas services the answer is no.
bool GVShapeLayer::hasKnobOfSelectedGraphicUnderPoint(QPointF point) {
    const GVLayerCanvasServices *canvas = canvasServices();
    if (!canvas) return false;
    for (const KnobRegion &region : knobRegions(*canvas))
        if (region.rect.contains(point)) return true;
    return false;
}

// The two knob cases leave the question about a locked layer to the methods they call. The other
// two ask here, since beginRotatingShapes does not ask and a handle's callback is run directly.
void GVShapeLayer::runKnobRegion(const KnobRegion &region, QPointF start, quint64 flags,
                                 GVLayerCanvasServices &canvas, int clickCount) {
    switch (region.kind) {
    case KnobRegion::GraphicKnob:
        trackKnob(region.knob, region.graphic, start, flags, canvas);
        break;
    case KnobRegion::BoxKnob:
        beginTransformingShapes(start, flags, region.knob, canvas);
        break;
    case KnobRegion::Handle:
        if (checkIfLockedAndStopIfUnlockDeclined()) return;
        // A press callback takes precedence over a drag callback and is the one that receives the
        // click count.
        if (region.press)
            region.press(start, flags, clickCount, canvas);
        else if (region.drag)
            region.drag(start, flags, canvas);
        // The callback may have changed the graphic's bounds, so the selection rectangle is
        // renewed before the cursor regions are rebuilt from the selection.
        updateSelectionRect();
        canvas.updateCursors();
        break;
    case KnobRegion::Rotation:
        if (checkIfLockedAndStopIfUnlockDeclined()) return;
        beginRotatingShapes(start, flags, canvas);
        break;
    }
}

void GVShapeLayer::resetCursorRectsInCanvas(GVLayerCanvasServices &canvas) {
    GVLayer::resetCursorRectsInCanvas(canvas);
    addTextCursorRegions(canvas);
    // The canvas keeps the click blocks, so they hold the layer weakly and do nothing once it is
    // gone.
    std::weak_ptr<GVLayer> weak = weak_from_this();
    for (const KnobRegion &region : knobRegions(canvas)) {
        // The vector from knobRegions lives just for this loop, so the block needs its own copy of
        // the region, including its pointer to the graphic.
        const KnobRegion kept = region;
        GVLayerCanvasServices::CursorRectBlock click = [weak, kept](GVLayerCanvasServices &services,
                                                                    const QVariantMap &event) {
            auto layer = std::dynamic_pointer_cast<GVShapeLayer>(weak.lock());
            if (!layer) return;
            const QPointF start = event.value(QStringLiteral("canvasLocation")).toPointF();
            const quint64 flags = event.value(QStringLiteral("modifierFlags")).toULongLong();
            // A missing click count is taken as a single click; missing flags convert to 0,
            // meaning no modifier.
            const int clicks = event.value(QStringLiteral("clickCount"), 1).toInt();
            layer->runKnobRegion(kept, start, flags, services, clicks);
        };
        if (!region.hover) {
            canvas.addCanvasCursorRect(region.rect, region.cursor, std::move(click));
            continue;
        }
        // A region that wants to know when the pointer is over it (the pen's anchors and handles).
        QPainterPath area;
        area.addRect(region.rect);
        // Both hover blocks share this copy of the callback: entering the region passes true and
        // leaving it passes false.
        const auto hover = region.hover;
        canvas.addCanvasCursorRegion(
            area, region.cursor, std::move(click),
            [hover](GVLayerCanvasServices &, const QVariantMap &) { hover(true); },
            [hover](GVLayerCanvasServices &, const QVariantMap &) { hover(false); });
    }
}

void GVShapeLayer::addTextCursorRegions(GVLayerCanvasServices &canvas) const {
    const int tool = canvas.selectedToolTag();
    if ((tool != kTextToolTag && tool != kCircleTextToolTag && tool != kPathTextToolTag) ||
        shapesAreBeingProcessed())
        return;
    static const ns::CursorPtr iBeam = std::make_shared<ns::Cursor>(QCursor(Qt::IBeamCursor));
    for (const GVGraphicPtr &graphic : graphics_) {
        if (!graphic->isTextArea() || graphic->hidden()) continue;
        const QRectF box = graphic->bounds();
        // Written as a negated test so that a NaN size is skipped together with empty and negative
        // ones.
        if (!(box.width() > 0 && box.height() > 0)) continue;
        // Text along a curve: over its glyphs and its path, as its own hit test says.
        if (graphic->graphicType() == 42 || graphic->graphicType() == 39) {
            QPainterPath area;
            // The rectangle is just the outer limit. The block below decides for each point, and
            // its weak pointer makes it answer false after the graphic has been removed.
            area.addRect(graphic->drawingBounds());
            std::weak_ptr<GVGraphic> weak = graphic;
            canvas.addCanvasCursorPathWithContains(area, iBeam, [weak](QPointF point) {
                const GVGraphicPtr text = weak.lock();
                return text && text->pointInGraphic(point);
            });
            continue;
        }
        // A turned box: over its turned outline.
        QPainterPath area;
        // An angle within 1e-6 of zero counts as upright and uses the plain box. A turned graphic
        // that has no outline gets no text cursor.
        if (std::abs(graphic->angle()) <= 1e-6)
            area.addRect(box);
        else if (const std::optional<cg::Path> outline = graphic->bezierPath())
            area = outline->toQPainterPath();
        else
            continue;
        canvas.addCanvasCursorPathWithContains(area, iBeam, nullptr);
    }
}

// ---- Resizing one graphic by its knob ------------------------------------------------------------------

void GVShapeLayer::trackKnob(int knob, const GVGraphicPtr &graphic, const ns::Event &event,
                             GVLayerCanvasServices &canvas) {
    trackKnob(knob, graphic, canvas.canvasPointForEvent(event), event.modifierFlags(), canvas);
}

void GVShapeLayer::trackKnob(int knob, const GVGraphicPtr &graphic, QPointF start, quint64 flags,
                             GVLayerCanvasServices &canvas) {
    if (!graphic || checkIfLockedAndStopIfUnlockDeclined()) return;
    // This has to come before the transaction is opened below, because beginRotatingShapes opens
    // and commits its own on every selected graphic.
    if (onlyCommand(flags)) {
        beginRotatingShapes(start, flags, canvas);
        return;
    }
    const QRectF startBounds = graphic->bounds();
    const double startAngle = graphic->angle();
    graphic->beginChangeTransaction();
    graphic->setChangingBounds(true);
    // The text is captured before the first resize step, since it can no longer be read from the
    // graphic once it has reflowed.
    const QVariant text = graphic->textContents();
    canvas.setSurfaceNeedsDisplayInCanvasRect(graphic->drawingBounds().adjusted(-4, -4, 4, 4));
    bool dragged = false;
    for (;;) {
        QPointF point;
        std::optional<ns::Event> next = canvas.nextTrackingEventMatchingMask(kDragOrUp, &point, 0);
        if (!next || next->type() == ns::Event::LeftMouseUp) break;
        // Reached by a real drag alone, so a plain click on a knob leaves the undo manager's
        // discardable flag untouched.
        if (ns::UndoManager *undo = undoManager()) undo->setActionIsDiscardable(false);
        const QRectF before = graphic->drawingBounds().adjusted(-4, -4, 4, 4);
        invalidateGraphic(*graphic);
        // The returned knob replaces the held one, so the next event continues with whichever knob
        // the graphic reports. The point is first converted to the graphic's own coordinates.
        knob = graphic->resizeByMovingKnob(knob, graphic->convertCanvasPointToShapePoint(point),
                                           modifiersOf(next->modifierFlags()));
        // Set from the knob just returned, not the one first pressed. Knob 1 sets both flags, knob
        // 5 neither.
        graphic->setResizingDown(knob == 1 || knob == 2 || knob == 3);
        graphic->setResizingLeft(knob == 1 || knob == 4 || knob == 6);
        invalidateGraphic(*graphic);
        // The area joins the places before and after the step; with the new place alone, traces of
        // the old drawing would remain.
        canvas.setSurfaceNeedsDisplayInCanvasRect(
            before.united(graphic->drawingBounds().adjusted(-4, -4, 4, 4)));
        dragged = true;
    }
    graphic->commitChangeTransaction();
    graphic->setChangingBounds(false);
    // Compared after the commit and against the start, so a drag that returns to where it began
    // counts as no change and names no undo step.
    const bool changed = graphic->bounds() != startBounds || graphic->angle() != startAngle;
    // The resize may have reflowed the text; undoing it gives the text back as it was.
    if (changed && text.isValid())
        graphic->registerUndo([text](GVGraphic &g) { restoreTextContents(g, text); });
    updateSelectionRect();
    canvas.updateCursors();
    if (dragged && changed)
        if (auto doc = document()) doc->setUndoActionName(KLLocalizedString("Resize"));
    canvas.setSurfaceNeedsDisplayInCanvasRect(graphic->drawingBounds().adjusted(-4, -4, 4, 4));
}

// ---- Scaling the selection by a knob of its box --------------------------------------------------------

QTransform GVShapeLayer::transformForSelectionKnob(int knob, const QRectF &box, QPointF delta, bool shift,
                                                   double *sxOut, double *syOut) {
    // Each scale keeps the opposite edge in place, and tx and ty are the shift that needs.
    // Dragging past that edge mirrors the selection: with w = 100, knob 4 and dx = 110, sx is
    // -0.1.
    const double x = box.x(), y = box.y(), w = box.width(), h = box.height();
    const double dx = delta.x(), dy = delta.y();
    double sx = 1, sy = 1, tx = 0, ty = 0;
    if (knob == 1 || knob == 4 || knob == 6) {
        // Example: x = 20, w = 100 and dx = 10 give sx = 0.9 and tx = 10. The left edge goes to 30
        // and the right edge stays at 120.
        sx = (w - dx) / w;
        tx = dx;
    } else if (knob == 3 || knob == 5 || knob == 8) {
        sx = (w + dx) / w;
    }
    // For a box without width the division above gave infinity or NaN. That result is dropped
    // here, before it can reach the matrix or be copied to sy by Shift.
    if (!(w > 0)) sx = 1;
    if (knob == 1 || knob == 2 || knob == 3) {
        // Knobs 1 to 3 move the edge at y + h, so y stays and ty remains 0: h = 50 and dy = 10
        // give sy = 1.2.
        sy = (h + dy) / h;
    } else if (knob == 6 || knob == 7 || knob == 8) {
        sy = (h - dy) / h;
        ty = dy;
    }
    if (!(h > 0)) sy = 1;
    if (shift) {
        switch (knob) {
        case 4:
        case 5:
            // A side knob with Shift scales the height by the width's factor about the middle: h =
            // 50 and sx = 0.9 give ty = 2.5, so both ends give up 2.5.
            sy = sx;
            ty = (h - h * sx) / 2;
            break;
        case 1:
        case 3:
            // At a corner with Shift the horizontal drag alone decides the size. Knobs 1 and 3
            // hold the edge at y, so ty can stay 0.
            sy = sx;
            break;
        case 6:
        case 8:
            sy = sx;
            // Knobs 6 and 8 must hold the edge at y + h, so the ty from the drag is replaced: h =
            // 50 and sx = 0.9 give 5, and 5 + 45 is 50 again.
            ty = h - h * sx;
            break;
        case 2:
        case 7:
            sx = sy;
            tx = (w - w * sy) / 2;
            break;
        default:
            break;
        }
    }
    if (sxOut) *sxOut = sx;
    if (syOut) *syOut = sy;
    QTransform transform;
    // QTransform applies the last call to a point first: the box's origin goes to zero, the scale
    // follows, then the move to the new origin. With x = 20, sx = 0.9 and tx = 10, a point at 120
    // becomes 100, 90 and finally 120.
    transform.translate(x + tx, y + ty);
    transform.scale(sx, sy);
    transform.translate(-x, -y);
    return transform;
}

void GVShapeLayer::beginTransformingShapesWithEvent(const ns::Event &event, int knob,
                                                    GVLayerCanvasServices &canvas) {
    beginTransformingShapes(canvas.canvasPointForEvent(event), event.modifierFlags(), knob, canvas);
}

void GVShapeLayer::beginTransformingShapes(QPointF start, quint64 flags, int knob,
                                           GVLayerCanvasServices &canvas) {
    if (checkIfLockedAndStopIfUnlockDeclined()) return;
    if (onlyCommand(flags)) {
        beginRotatingShapes(start, flags, canvas);
        return;
    }
    // A copy, so the graphics whose transactions are opened here are the same ones that are
    // committed after the loop, whatever happens to the selection meanwhile.
    const std::vector<GVGraphicPtr> graphics = selectedGraphics_;
    if (graphics.empty()) return;
    const QRectF box = boundsForGraphics(graphics);
    bool shift = flags & ns::Event::ShiftKeyMask;
    const double zoom = canvasZoom() > 0 ? canvasZoom() : 1.0;
    // Four view points in canvas units, so the redraw margin shrinks as the zoom grows: at zoom 2
    // it is 2. The widest stroke is added because strokes reach beyond the bounds.
    const double margin = 4 / zoom;
    double widest = 0;
    for (const GVGraphicPtr &graphic : graphics) {
        graphic->beginChangeTransaction();
        widest = std::max(widest, graphic->strokeWidth());
    }
    setActivelyTransformingShapes(true, box);
    bool dragged = false;
    for (;;) {
        QPointF point;
        std::optional<ns::Event> next = canvas.nextTrackingEventMatchingMask(kDragUpOrFlags, &point, 0);
        if (!next || next->type() == ns::Event::LeftMouseUp) break;
        if (next->type() == ns::Event::FlagsChanged) {
            // A change of Shift is just remembered here; the selection takes its new shape with
            // the next drag event.
            shift = next->modifierFlags() & ns::Event::ShiftKeyMask;
            continue;
        }
        if (ns::UndoManager *undo = undoManager()) undo->setActionIsDiscardable(false);
        double sx = 1, sy = 1;
        // The box and the start point stay those of the press, so this is the whole transform
        // since then and not the step since the last event. Rounding therefore does not build up
        // in it.
        const QTransform transform = transformForSelectionKnob(knob, box, point - start, shift, &sx, &sy);
        const double grow = widest + margin;
        QRectF old = activeTransformingShapesSelectionBounds_.adjusted(-grow, -grow, grow, grow);
        // The extra 80 units extend the area on the side of the larger y, where the rotation
        // handle stands out from the box.
        old.setHeight(old.height() + 80);
        canvas.setSurfaceNeedsDisplayInCanvasRect(old);
        // Kept for the next pass, which uses it as the old area to redraw.
        activeTransformingShapesSelectionBounds_ = klTransformRect(transform, box);
        const QVariantMap info{{QStringLiteral("xScale"), sx},
                               {QStringLiteral("yScale"), sy},
                               {QStringLiteral("operation"), QStringLiteral("scale")}};
        for (const GVGraphicPtr &graphic : graphics) {
            canvas.setSurfaceNeedsDisplayInCanvasRect(graphic->drawingBounds());
            invalidateGraphic(*graphic);
            graphic->applyTransform(transform, info);
            invalidateGraphic(*graphic);
        }
        canvas.setSurfaceNeedsDisplayInCanvasRect(
            activeTransformingShapesSelectionBounds_.adjusted(-grow, -grow, grow, grow));
        dragged = true;
    }
    std::vector<QRectF> before;
    for (const GVGraphicPtr &graphic : graphics) {
        // The bounds are read with the transaction flag lowered, to serve as the state before the
        // drag in the comparison below. The flag must go up again at once, because the commit is
        // still to come.
        graphic->setInChangeTransaction(false);
        before.push_back(graphic->bounds());
        graphic->setInChangeTransaction(true);
    }
    // Runs after the loop above has read every graphic's earlier bounds, and also when no drag
    // took place, so each opened transaction is closed.
    for (const GVGraphicPtr &graphic : graphics)
        graphic->commitChangeTransaction();
    setActivelyTransformingShapes(false);
    bool changed = false;
    for (size_t i = 0; i < graphics.size(); ++i)
        changed = changed || graphics[i]->bounds() != before[i];
    updateSelectionRect();
    canvas.setSurfaceNeedsDisplayInCanvasRect(graphicSelectionRect().adjusted(-20, -20, 20, 100));
    canvas.updateCursors();
    if (dragged && changed)
        if (auto doc = document()) doc->setUndoActionName(KLLocalizedString("Resize"));
}

// ---- Rotating the selection ----------------------------------------------------------------------------

double GVShapeLayer::rotationAngleForDrag(double measured, bool shift) {
    // With Shift the turn goes to the nearest multiple of 45: 50 gives 45 and 70 gives 90.
    // std::round sends halves away from zero, so 22.5 gives 45 and -22.5 gives -45.
    return shift ? 45 * std::round(measured / 45) : measured;
}

QString GVShapeLayer::rotationBubbleText(double angle) {
    return QString::asprintf("%.1f", KLClampToPositiveAngle(angle)) + QChar(0x00B0);
}

bool GVShapeLayer::graphicsAllHaveTheSameAngle() const {
    if (selectedGraphics_.empty()) return true;
    // The numbers are compared as they stand, so 0 and 360 count as different angles. An empty
    // selection returned earlier, which is what makes back() valid.
    const double last = selectedGraphics_.back()->angle();
    return std::all_of(selectedGraphics_.begin(), selectedGraphics_.end(),
                       [last](const GVGraphicPtr &g) { return std::fabs(g->angle() - last) <= 1e-6; });
}

void GVShapeLayer::beginRotatingShapesWithEvent(const ns::Event &event, GVLayerCanvasServices &canvas) {
    beginRotatingShapes(canvas.canvasPointForEvent(event), event.modifierFlags(), canvas);
}

// Asks nothing about a locked layer, so callers that need the question must put it first. Each
// opened transaction is committed after the loop, even when no drag event arrived.
void GVShapeLayer::beginRotatingShapes(QPointF start, quint64 flags, GVLayerCanvasServices &canvas) {
    const std::vector<GVGraphicPtr> graphics = selectedGraphics_;
    if (graphics.empty()) return;
    for (const GVGraphicPtr &graphic : graphics)
        graphic->beginChangeTransaction();
    bool shift = flags & ns::Event::ShiftKeyMask;
    const QRectF box = boundsForGraphics(graphics);
    activeRotateOriginalSelectionBounds_ = box;
    const QPointF centre = box.center();
    // Turns are measured from the direction of the press, so the selection does not jump on the
    // first movement: a press at 30 and a pointer at 75 give a turn of 45.
    const double startAngle = GVAngleBetweenPoints(centre, start);
    // Cleared first, so that a click without a drag does not find the angle of an earlier rotation
    // here.
    activeRotateAngle_ = 0;
    // Used for the bubble alone. Two graphics both at 30 and turned by 15 show 45; graphics at
    // different angles show just the turn.
    const double base = graphicsAllHaveTheSameAngle() ? graphics.back()->angle() : 0;
    canvas.bubbleWindowWithTextOverCursor(rotationBubbleText(activeRotateAngle_ + base));
    QRectF previous = box;
    bool turned = false;
    for (;;) {
        QPointF point;
        std::optional<ns::Event> next = canvas.nextTrackingEventMatchingMask(kDragUpOrFlags, &point, 0);
        if (!next || next->type() == ns::Event::LeftMouseUp) break;
        if (next->type() == ns::Event::FlagsChanged) {
            shift = next->modifierFlags() & ns::Event::ShiftKeyMask;
            continue;
        }
        if (ns::UndoManager *undo = undoManager()) undo->setActionIsDiscardable(false);
        // Shift rounds the turn and not the resulting angle: a graphic at 10 goes to 55, not to
        // 45.
        const double angle = rotationAngleForDrag(GVAngleBetweenPoints(centre, point) - startAngle, shift);
        activeRotateAngle_ = angle;
        canvas.bubbleWindowWithTextOverCursor(rotationBubbleText(angle + base));
        for (const GVGraphicPtr &graphic : graphics) {
            invalidateGraphic(*graphic);
            // The angle is the whole turn since the press about the fixed centre, not an
            // increment.
            graphic->rotateAroundPoint(centre, angle);
            invalidateGraphic(*graphic);
        }
        const QRectF rotated = GVBoundsForRotatedRectAroundPointWithAngle(box, centre, angle);
        // Joins the previous and the new outline of the turned box, so the place just left is
        // redrawn too.
        const QRectF area = previous.united(rotated).adjusted(-9, -9, 9, 9);
        setCanvasNeedsDisplayInRect(area);
        canvas.setSurfaceNeedsDisplayInCanvasRect(area.adjusted(-50, -50, 50, 50));
        previous = rotated;
        turned = true;
    }
    canvas.hideBubbleWindow();
    for (const GVGraphicPtr &graphic : graphics)
        graphic->commitChangeTransaction();
    updateSelectionRect();
    canvas.updateCursors();
    // A drag can end on zero, for instance 10 degrees with Shift, which rounds to 0. Such a drag
    // names no undo step.
    if (turned && activeRotateAngle_ != 0)
        if (auto doc = document()) doc->setUndoActionName(KLLocalizedString("Rotate"));
}

// ---- The rotation handle on the overlay ----------------------------------------------------------------

void GVShapeLayer::drawRotationHandles(cg::Context &context, const QRectF &bounds, double angle, double t) {
    const GVLayerCanvasServices *services = canvasServices();
    const double retina = services ? services->retinaScale() : 1.0;
    // The bounds are brought to the overlay's scale first, so the 40 below is not divided by the
    // zoom as it is in rotationHandleLocationForCanvasBounds. The two distances must be changed
    // together, or the drawn handle and its click region separate.
    const QRectF r = GVScaleRectForShapeHighlight(bounds, canvasZoom(), false, false);
    const QPointF centre = r.center();
    const QPointF handle = GVRotatePointAroundCenterPointWithAngle(
        QPointF(r.center().x(), r.bottom() + 40 * retina), centre, angle);
    // The foot is turned about the same centre as the handle, so the stem stays at right angles to
    // the box's edge.
    const QPointF foot =
        GVRotatePointAroundCenterPointWithAngle(QPointF(r.center().x(), r.bottom()), centre, angle);
    QPainterPath stem;
    stem.moveTo(foot);
    stem.lineTo(handle);
    context.strokePath(stem);
    // Drawn after the stem, so the handle lies over the line's end.
    drawHandleAtPoint(context, handle, false, t, angle, 2);
}
