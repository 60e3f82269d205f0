// Text on a circle on the canvas: creation by a radius drag from the centre, the drags of the radius,
// rotation and centre handles and the invert button, and the caret and selection that follow the
// circle while the text is edited. Each drag runs in one change transaction that is committed however
// its loop ends (mouse-up, a key, the canvas going away), and is one undo step. Main thread.

#include "text/GVCircleText.h"

#include "filters/GVGradientConfig.h"
#include "foundation/GVGeometry.h"
#include "foundation/GVRotation.h"
#include "foundation/KLLocalizedString.h"
#include "foundation/NSCursorAdditions.h"
#include "layers/GVDocumentInterface.h"
#include "layers/GVLayerCanvasServices.h"
#include "ns/Event.h"
#include "text/GVTextView.h"

#include <cmath>

namespace {

// handleRegions offers no handles while the tool with this tag is selected.
constexpr int kZoomTool = 11;

constexpr quint64 kDragOrUp =
    ns::Event::maskForType(ns::Event::LeftMouseDragged) | ns::Event::maskForType(ns::Event::LeftMouseUp);
// The flags bit wakes a loop when a modifier key changes while the pointer stands still. Loops on
// the plain mask above get just drags and the release.
constexpr quint64 kDragUpOrFlags = kDragOrUp | ns::Event::maskForType(ns::Event::FlagsChanged);

// The circle, its handles and the invert button beside the radius handle, redrawn on the overlay.
void refreshOnCanvas(const GVCircleText &text, GVLayerCanvasServices &canvas) {
    // The floor of 1e-6 keeps the division below finite at a zero zoom. The margin has a constant
    // size on screen: with a retina scale of 2 and a zoom of 4 it is 20 canvas units. The drags
    // call this before and after they change the geometry, so that both the old and the new place
    // are redrawn.
    const double zoom = text.layer() ? std::max(text.layer()->canvasZoom(), 1e-6) : 1.0;
    const double margin = 40 * canvas.retinaScale() / zoom;
    canvas.setSurfaceNeedsDisplayInCanvasRect(
        text.drawingBounds().adjusted(-margin, -margin, margin, margin));
}

QPointF snapped(const GVCircleText &text, GVLayerCanvasServices &canvas, QPointF point) {
    return canvas.shouldDisableSnapping() ? point : text.snapPointIfNecessary(point);
}

// Handle regions are 14 view points wide whatever the zoom.
QRectF pointRegion(QPointF at, const GVLayerCanvasServices &canvas, double zoom) {
    // A zoom that is not positive counts as 1. With a retina scale of 2 and a zoom of 4, half is
    // 3.5 and the region is 7 canvas units wide.
    const double half = 7 * canvas.retinaScale() / (zoom > 0 ? zoom : 1.0);
    return QRectF(at.x() - half, at.y() - half, 2 * half, 2 * half);
}

} // namespace

// ---- Creation and the handle drags ----

bool GVCircleText::createWithEvent(const ns::Event &event, GVLayerCanvasServices &canvas) {
    setNeedsToSetParagraphStyleProperties(true);
    setLocation(snapped(*this, canvas, canvas.canvasPointForEvent(event)));
    // A radius of 1 is below the limit of 10 tested after the drag, so a press without movement
    // ends in the default size.
    setRadius(1);
    const bool kept = beginChangingRadiusWithEvent(canvas);
    if (storedRadius() < 10) {
        // A click (or a short drag) gets a circle a third of the canvas's smaller side across.
        const auto doc = document();
        const QSizeF size = doc ? doc->canvasBounds().size() : QSizeF(300, 300);
        // The drag has already committed its own transaction, so the default size needs a new one.
        // On a 900 by 600 canvas the radius becomes just under 200; without a document the 300 by
        // 300 fallback gives just under 100.
        beginChangeTransaction();
        setRadius(std::floor(std::min(size.width(), size.height())) * 0.3333333333);
        commitChangeTransaction();
    }
    return kept;
}

// Pulls events until the mouse goes up, a key goes down or no event comes, and writes the working
// radius on each pass. All three endings reach the same commit, so a key press keeps the radius
// reached so far instead of restoring the old one. The result is true just for a mouse-up, which
// createWithEvent passes on to its caller.
bool GVCircleText::beginChangingRadiusWithEvent(GVLayerCanvasServices &canvas) {
    storeEditingState();
    beginChangeTransaction();
    // Read once before the loop, so that the gradient shift below is measured from the start of
    // the drag and does not build up from pass to pass.
    const double committedRadius = storedRadius();
    const auto bubble = [&] {
        // The localised string serves as a printf format, so a translation must keep exactly one
        // floating-point conversion in it.
        canvas.bubbleWindowWithTextOverCursor(
            QString::asprintf(qPrintable(KLLocalizedString("Radius: %.0f")), radius()));
    };
    bubble();
    const quint64 mask = kDragUpOrFlags | ns::Event::maskForType(ns::Event::KeyDown);
    bool endedByMouseUp = false;
    for (;;) {
        QPointF point;
        std::optional<ns::Event> next = canvas.nextTrackingEventMatchingMask(mask, &point, 0);
        if (!next || next->type() == ns::Event::KeyDown) break;
        if (next->type() == ns::Event::LeftMouseUp) {
            endedByMouseUp = true;
            break;
        }
        point = snapped(*this, canvas, point);
        // The old extent is reported before the radius changes and the new one after it. Without
        // the first pair of calls, a shrinking circle could leave its former outline on screen.
        refreshOnCanvas(*this, canvas);
        didChange();
        // Whole units, at least 1: a pointer 62.8 from the centre gives 62, and one on the centre
        // gives 1. The radius must stay positive because the glyph placement divides by it.
        directRadius_ = std::max(1.0, std::floor(GVDistanceBetweenPoints(location(), point)));
        // The gradient's end points move with the lower left corner's distance from the centre's
        // far side: growing the radius from 100 to 130 shifts both by (30, 30). Each pass starts
        // from a fresh copy of the committed gradient, which stays unchanged until the commit.
        if (const auto gradient = committedGradientConfig()) {
            auto moved = gradient->copy();
            const double d = directRadius_ - committedRadius;
            moved->translateStartEndEndPointsByPoint(QPointF(d, d));
            directGradientConfig_ = moved;
        }
        // The working radius was assigned directly, so what was computed from the old one has to
        // be dropped here, before the redraw asks for it.
        resetRotatedBoundsCache();
        clearCaches();
        bubble();
        didChange();
        refreshOnCanvas(*this, canvas);
    }
    canvas.hideBubbleWindow();
    // The commit hands the working values to the setters, which record the undo, so the action
    // name is set after it.
    commitChangeTransaction();
    if (auto doc = document()) doc->setUndoActionName(KLLocalizedString("Circle Text Radius Change"));
    refreshOnCanvas(*this, canvas);
    restoreEditingState();
    return endedByMouseUp;
}

// The rotation handle stands 90 degrees ahead of the text's angle, so 90 comes off the pointer's
// angle. With shift the turn goes to the nearest multiple of 45: a pointer at 160 gives a turn of
// 70, which is 1.56 steps and becomes 90. A turn of 350 becomes 360, not 0.
double GVCircleText::rotationForPointerAngle(double pointerAngle, bool shift) {
    const double turn = KLClampToPositiveAngle(pointerAngle - 90);
    if (!shift) return turn;
    const double steps = turn / 45;
    return 45 * (steps < 0 ? -std::floor(-steps + 0.5) : std::floor(steps + 0.5));
}

void GVCircleText::beginRotatingWithEvent(quint64 flags, GVLayerCanvasServices &canvas) {
    storeEditingState();
    beginChangeTransaction();
    bool shift = flags & ns::Event::ShiftKeyMask;
    const auto bubble = [&] {
        canvas.bubbleWindowWithTextOverCursor(QString::asprintf("%.1f", currentAngle()) + QChar(0x00B0));
    };
    bubble();
    for (;;) {
        QPointF point;
        std::optional<ns::Event> next = canvas.nextTrackingEventMatchingMask(kDragUpOrFlags, &point, 0);
        if (!next || next->type() == ns::Event::LeftMouseUp) break;
        shift = next->modifierFlags() & ns::Event::ShiftKeyMask;
        // A modifier change alone does not turn the text; the next drag event applies the
        // snapping.
        if (next->type() == ns::Event::FlagsChanged) continue;
        refreshOnCanvas(*this, canvas);
        // rotateToAngle reports the change before and after itself and clears the caches, so this
        // loop adds just the overlay refreshes.
        rotateToAngle(rotationForPointerAngle(GVAngleBetweenPoints(location(), point), shift));
        bubble();
        refreshOnCanvas(*this, canvas);
    }
    canvas.hideBubbleWindow();
    commitChangeTransaction();
    if (auto doc = document()) doc->setUndoActionName(KLLocalizedString("Rotate"));
    refreshOnCanvas(*this, canvas);
    restoreEditingState();
}

void GVCircleText::beginMovingCentre(QPointF start, GVLayerCanvasServices &canvas) {
    storeEditingState();
    bool moved = false;
    for (;;) {
        QPointF point;
        std::optional<ns::Event> next = canvas.nextTrackingEventMatchingMask(kDragOrUp, &point, 0);
        if (!next || next->type() == ns::Event::LeftMouseUp) break;
        // The transaction opens with the first drag event, so a press and release without movement
        // leaves no undo step.
        if (!moved) beginChangeTransaction();
        moved = true;
        refreshOnCanvas(*this, canvas);
        didChange();
        // The offset is the whole way from the press, and moveBy adds it to the stored centre, not
        // to the working one. Pointers 5 and then 8 units from the start therefore move the centre
        // by 5 and then 8, not by 13 in total.
        moveBy(point - start, canvas.shouldDisableSnapping());
        didChange();
        refreshOnCanvas(*this, canvas);
    }
    if (moved) {
        commitChangeTransaction();
        if (auto doc = document()) doc->setUndoActionName(KLLocalizedString("Move"));
        refreshOnCanvas(*this, canvas);
    }
    restoreEditingState();
}

void GVCircleText::toggleInvert() {
    storeEditingState();
    // Called outside a change transaction, so setInvert records the undo itself; inside one it
    // would just change the working flag.
    setInvert(!storedInvert());
    if (auto doc = document()) doc->setUndoActionName(KLLocalizedString("Invert"));
    restoreEditingState();
}

std::vector<GVGraphicHandleRegion> GVCircleText::handleRegions(const GVLayerCanvasServices &canvas) {
    std::vector<GVGraphicHandleRegion> regions;
    // While a transaction runs there are no regions, so a second drag cannot start inside the
    // first.
    if (canvas.selectedToolTag() == kZoomTool || inChangeTransaction()) return regions;
    const double zoom = layer() ? std::max(layer()->canvasZoom(), 1e-6) : 1.0;
    // The callbacks hold the graphic weakly: a region kept after the graphic is gone does nothing,
    // and it does not keep the graphic alive. During a call the locked pointer holds it until the
    // drag loop ends.
    std::weak_ptr<GVGraphic> weak = weak_from_this();
    auto drag = [weak](auto &&run) {
        return [weak, run](QPointF start, quint64 flags, GVLayerCanvasServices &services) {
            if (auto self = std::dynamic_pointer_cast<GVCircleText>(weak.lock()))
                run(*self, start, flags, services);
        };
    };
    // The invert button, in surface coordinates (the canvas's at the zoom).
    const QRectF button = invertHandleRectInSurface(zoom, canvas.retinaScale());
    // Dividing by the zoom turns the surface rectangle into canvas units: at zoom 2 the button of
    // 12 by 12 becomes a region of 6 by 6.
    regions.push_back({QRectF(button.topLeft() / zoom, button.size() / zoom), gv_moveKnobCursor(),
                       drag([](GVCircleText &t, QPointF, quint64, GVLayerCanvasServices &c) {
                           t.toggleInvert();
                           // The press is the whole click: its drag and release change nothing more.
                           for (;;) {
                               QPointF ignored;
                               std::optional<ns::Event> next =
                                   c.nextTrackingEventMatchingMask(kDragOrUp, &ignored, 0);
                               if (!next || next->type() == ns::Event::LeftMouseUp) break;
                           }
                           refreshOnCanvas(t, c);
                       })});
    regions.push_back({pointRegion(rotationHandlePoint(), canvas, zoom), gv_rotateCursor(),
                       drag([](GVCircleText &t, QPointF, quint64 flags, GVLayerCanvasServices &c) {
                           t.beginRotatingWithEvent(flags, c);
                       })});
    regions.push_back({pointRegion(radiusHandlePoint(), canvas, zoom), gv_moveKnobCursor(),
                       drag([](GVCircleText &t, QPointF, quint64, GVLayerCanvasServices &c) {
                           t.beginChangingRadiusWithEvent(c);
                       })});
    regions.push_back({pointRegion(location(), canvas, zoom), gv_moveKnobCursor(),
                       drag([](GVCircleText &t, QPointF start, quint64, GVLayerCanvasServices &c) {
                           t.beginMovingCentre(start, c);
                       })});
    return regions;
}

// ---- Editing ----

bool GVCircleText::beginEditingWithEvent(const ns::Event &event, GVLayerCanvasServices *canvas) {
    // One line laid around the circle has its fonts' height: a fixed line height goes first, as an
    // undoable step of its own, here on the main thread (drawing never changes the text).
    if (!hasEditor()) cleanupParagraphStyleForSelection();
    const bool began = GVTextArea::beginEditingWithEvent(event, canvas);
    // The circle, its handles and the invert button show while the text is typed.
    if (canvas) refreshOnCanvas(*this, *canvas);
    return began;
}

bool GVCircleText::mouseDown(const ns::Event &event, GVLayerCanvasServices &canvas) {
    return curveMouseDown(event, canvas);
}

void GVCircleText::scaleEditor(GVLayerCanvasServices *canvas) {
    // The base class sizes the container first and the circle's own size then replaces it. The
    // width is the circumference, so that lines break as they do in drawing, and the height is
    // practically unlimited.
    GVTextArea::scaleEditor(canvas);
    if (GVTextView *view = editor()) {
        view->textContainer().setSize(QSizeF(textContainerWidth(), 10000000));
        // Padding would shift the layout positions in the editor against those of the drawn
        // glyphs, and the caret would stand beside its character.
        view->textContainer().setLineFragmentPadding(0);
    }
}

std::optional<cg::Path> GVCircleText::insertionPointPath() {
    GVTextView *view = editor();
    if (!view || view->selectedRange().length > 0) return std::nullopt;
    // The width is set again because the radius can have changed since the editor was last scaled.
    view->textContainer().setSize(QSizeF(textContainerWidth(), 10000000));
    const QRectF caret = view->caretRect();
    const double h = caret.height() > 0 ? caret.height() : fontExpansion();
    // The caret's x in the flat layout becomes a direction on the circle. The bar starts on the
    // baseline circle and rises towards the glyph tops: with radius 100, no shift and height 20 it
    // spans 100 to 120, or 100 to 80 when inverted.
    const double theta = directionForLayoutX(caret.x());
    const double from = radius() + baselineShift();
    const double to = from + (invert() ? -h : h);
    const QPointF c = location();
    // Directions count from straight up, so the sine goes with x and the cosine with y: 0 gives
    // (0, 1) and a quarter turn gives (1, 0). The vector across is this one turned by a right
    // angle.
    const QPointF out(std::sin(theta), std::cos(theta));
    const QPointF across = QPointF(out.y(), -out.x()) * 1.0; // the caret is 2 canvas units wide
    cg::Path path;
    path.moveTo(c + out * from - across);
    path.lineTo(c + out * to - across);
    path.lineTo(c + out * to + across);
    path.lineTo(c + out * from + across);
    path.closePath();
    return path;
}

std::vector<cg::Path> GVCircleText::selectionBackgroundPaths() {
    std::vector<cg::Path> paths;
    GVTextView *view = editor();
    if (!view || view->selectedRange().length == 0) return paths;
    const ns::Range selected = view->selectedRange();
    const std::vector<QRectF> rects =
        view->layoutManager().rectArrayForCharacterRange(selected, selected, &view->textContainer());
    if (rects.empty()) return paths;
    // The text is one line around the circle, so the first rectangle stands for the selection.
    const QRectF first = rects.front();
    const double h = first.height() > 0 ? first.height() : fontExpansion();
    // Inverted glyphs have their tops towards the centre, so the band then lies inside the
    // baseline circle: with radius 100, no shift and height 20 it covers 80 to 100 instead of 100
    // to 120.
    const double inner = radius() + baselineShift() + (invert() ? -h : 0);
    const double outer = inner + h;
    const double t0 = directionForLayoutX(first.x()), t1 = directionForLayoutX(first.x() + first.width());
    // Straight pieces of at most 0.05 radians stand in for the arc: a quarter turn needs 32. The
    // absolute value matters because directions decrease along inverted text.
    const int steps = std::max(2, int(std::ceil(std::abs(t1 - t0) / 0.05)));
    const QPointF c = location();
    const auto at = [&](double theta, double r) { return c + QPointF(std::sin(theta), std::cos(theta)) * r; };
    cg::Path band;
    for (int i = 0; i <= steps; ++i) {
        const QPointF p = at(t0 + (t1 - t0) * i / steps, outer);
        if (i == 0)
            band.moveTo(p);
        else
            band.lineTo(p);
    }
    // The inner edge runs backwards from where the outer one ended, so that the outline closes as
    // a band and does not cross itself.
    for (int i = steps; i >= 0; --i)
        band.lineTo(at(t0 + (t1 - t0) * i / steps, inner));
    band.closePath();
    paths.push_back(band);
    return paths;
}
