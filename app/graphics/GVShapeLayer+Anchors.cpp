// The shape layer's side of pen paths and anchors: the path being extended (it receives the layer's
// clicks, moves and keys), the anchor tool's rubber band, dragging the selected anchors of every
// selected bezier shape together, deleting anchors (whole shapes when every anchor is selected),
// breaking shapes with gaps apart, and the anchor commands (extend, delete segments, reset, align,
// step the selection).

#include "graphics/GVShapeLayer.h"

#include "bezier/KLBezierAnchor.h"
#include "document/GVActionContext.h"
#include "foundation/GVGeometry.h"
#include "foundation/GVRotation.h"
#include "foundation/KLEventAdditions.h"
#include "foundation/KLLocalizedString.h"
#include "graphics/GVBezierShape.h"
#include "layers/GVDocumentInterface.h"
#include "layers/GVLayerCanvasServices.h"
#include "layers/GVSnapShapeInterface.h"
#include "ns/Event.h"
#include "ns/UndoManager.h"

#include <algorithm>

namespace {

// Tags compared with the canvas's selectedToolTag(). They are a separate numbering from
// graphicType(): the 42 tested in selectedShapeForPreview() is a graphic's type, not
// kPathTextTool.
constexpr int kPenTool = 31;
constexpr int kPathTextTool = 42;
constexpr int kAnchorSelectTool = 34;
constexpr quint64 kDragOrUp =
    ns::Event::maskForType(ns::Event::LeftMouseDragged) | ns::Event::maskForType(ns::Event::LeftMouseUp);

void nameStep(GVShapeLayer &layer, const char *name) {
    if (auto doc = layer.document()) doc->setUndoActionName(KLLocalizedString(name));
}

} // namespace

void GVShapeLayer::setCreatingPath(const std::shared_ptr<GVBezierShape> &shape) {
    creatingPath_ = shape;
}

// Works with or without a path in progress. The local copy keeps the shape alive while it finishes
// itself, and creatingPath_ is dropped only afterwards.
void GVShapeLayer::endCreatingPath(bool removeLastSegment) {
    if (const auto path = creatingPath_) path->endCreatingShouldRemoveLastSegment(removeLastSegment);
    creatingPath_.reset();
}

// Not a plain getter: it answers the path being extended only while that shape is still among the
// layer's graphics. When the shape has left the layer, the reference is dropped and its extending
// state and close marker are turned off, so later pointer events no longer reach it. Handlers
// should therefore ask here instead of reading creatingPath_.
std::shared_ptr<GVBezierShape> GVShapeLayer::extendedPath() {
    if (!creatingPath_ || indexOfGraphic(creatingPath_.get()) >= 0) return creatingPath_;
    const auto gone = creatingPath_;
    creatingPath_.reset();
    gone->setExtending(false);
    gone->setDrawClosePathMarker(false);
    return nullptr;
}

// Keeps selection order and leaves out graphics that are not bezier shapes. The answer is a new
// vector holding its own references, so a caller may change the selection while walking it.
std::vector<std::shared_ptr<GVBezierShape>> GVShapeLayer::selectedBezierShapes() const {
    std::vector<std::shared_ptr<GVBezierShape>> shapes;
    for (const GVGraphicPtr &graphic : selectedGraphics_)
        if (auto shape = std::dynamic_pointer_cast<GVBezierShape>(graphic)) shapes.push_back(shape);
    return shapes;
}

// The sum over the selected bezier shapes: shapes with 3 and 2 selected anchors give 5, and a
// selection without bezier shapes gives 0.
uint64_t GVShapeLayer::countOfSelectedAnchors() const {
    uint64_t count = 0;
    for (const auto &shape : selectedBezierShapes())
        count += shape->countOfSelectedAnchors();
    return count;
}

// ---- The anchor tool's rubber band ----

void GVShapeLayer::selectAnchorsInRect(const QRectF &rect) {
    // The graphics must be selected first, because the provisional anchor marks below go only to
    // bezier shapes that are in the selection at that moment.
    selectObjectsInRect(rect);
    for (const auto &shape : selectedBezierShapes())
        shape->provisionalSelectAnchorsInRect(rect);
}

void GVShapeLayer::beginSelectingBezierAnchorsWithEvent(const ns::Event &event,
                                                        GVLayerCanvasServices &canvas) {
    // A double click on a single selected graphic never starts a band. A graphic of another kind
    // is replaced by its bezier conversion; bezierShapeFromGraphic() answers none when there is no
    // outline, and then nothing changes. For a bezier shape the click is simply used up.
    if (event.clickCount() == 2 && selectedGraphics_.size() == 1) {
        const GVGraphicPtr graphic = selectedGraphics_.front();
        if (!std::dynamic_pointer_cast<GVBezierShape>(graphic))
            if (GVGraphicPtr converted = bezierShapeFromGraphic(graphic); converted && converted != graphic)
                replaceGraphic(graphic, converted);
        return;
    }
    const auto context = GVActionContext::currentContext();
    // Stays on for the whole tracking and is turned off near the end, so a return added in between
    // would leave the context in the multi-anchor state.
    if (context) context->setIsMultiAnchorSelecting(true);
    // With Shift or Command the present selection is handed to the tracking as the part to keep;
    // otherwise the selection is cleared first and the band starts from nothing.
    std::vector<GVGraphicPtr> kept;
    if (event.modifierFlags() & (ns::Event::ShiftKeyMask | ns::Event::CommandKeyMask))
        kept = selectedGraphics_;
    else
        clearSelection();
    trackRubberband(canvas.canvasPointForEvent(event), kept, canvas,
                    [this](const QRectF &band) { selectAnchorsInRect(band); });
    // While the band is tracked the anchors carry only provisional marks. They become the real
    // anchor selection here, once tracking has returned.
    for (const auto &shape : selectedBezierShapes())
        shape->commitProvisionalSelectAnchors();
    // Shapes that left the band keep no provisional marks.
    for (const GVGraphicPtr &graphic : graphics_)
        if (auto shape = std::dynamic_pointer_cast<GVBezierShape>(graphic);
            shape && shape->hasProvisionalSelection()) {
            shape->provisionalSelectAnchorsInRect(QRectF());
            shape->commitProvisionalSelectAnchors();
        }
    if (context) context->setIsMultiAnchorSelecting(false);
    canvas.updateCursors();
}

// ---- Dragging the selected anchors ----

void GVShapeLayer::beginMovingSelectedAnchors(QPointF start, quint64 flags, int64_t targetedAnchor,
                                              const std::shared_ptr<GVBezierShape> &shape,
                                              GVLayerCanvasServices &canvas) {
    if (!shape) return;
    std::vector<std::shared_ptr<GVBezierShape>> moving = selectedBezierShapes();
    // The shape under the pointer takes part even when it is not selected; the search keeps it
    // from being moved twice when it is.
    if (std::find(moving.begin(), moving.end(), shape) == moving.end()) moving.push_back(shape);
    const KLBezierPathRef path = shape->klPathNoCopy();
    // Checked before any transaction opens, so a missing path or an index outside 0 to
    // anchorCount() - 1 leaves nothing to commit or undo.
    if (!path || targetedAnchor < 0 || uint64_t(targetedAnchor) >= path->anchorCount()) return;
    // The offset from the targeted anchor to the place of the press. Snapping and the bubble use
    // the anchor's place, so the grip is taken off before and put back after. Pressing at x 103 on
    // an anchor at x 100 gives a grip of 3; with the pointer at 123 the anchor stands at 120, and
    // if that snaps to 121, point becomes 124, delta 21 and the anchor lands on 121.
    const QPointF grip = start - path->locationForAnchorAtIndex(uint64_t(targetedAnchor));
    bool noSnap = canvas.shouldDisableSnapping();
    std::shared_ptr<GVSnapShapeInterface> snapShape = canvas.snapShape();
    const quint64 mask = kDragOrUp | ns::Event::maskForType(ns::Event::FlagsChanged);
    bool moved = false;
    quint64 held = flags;
    for (;;) {
        QPointF point;
        std::optional<ns::Event> next = canvas.nextTrackingEventMatchingMask(mask, &point, 0);
        // The release only ends the drag: its position is not applied, so the anchors stay where
        // the last drag event put them.
        if (!next || next->type() == ns::Event::LeftMouseUp) break;
        held = next->modifierFlags();
        if (next->type() == ns::Event::FlagsChanged) {
            // Once a modifier changes, Control alone decides about snapping, in place of the
            // canvas's answer at the start. Turning it off also cleans up the snap shape at once;
            // the anchors themselves wait for the next drag event.
            noSnap = held & ns::Event::ControlKeyMask;
            if (noSnap && snapShape) canvas.cleanupInCanvas(*snapShape);
            continue;
        }
        // The transactions open at the first drag event, so a plain click opens none. The same
        // flag guards the commits after the loop, which keeps every begin paired with one commit.
        if (!moved) {
            for (const auto &s : moving)
                s->beginChangeTransaction();
            moved = true;
        }
        if (ns::UndoManager *undo = undoManager()) undo->setActionIsDiscardable(false);
        // Shift constrains the point before snapping looks at it, so a snap has the last word on
        // where the anchor goes.
        if (held & ns::Event::ShiftKeyMask) point = GVSnapLine(start, point);
        if (!noSnap && snapShape) {
            QRectF snapped;
            const QPointF anchorAt = point - grip;
            if (canvas.snapRect(*snapShape, QRectF(anchorAt, QSizeF(0, 0)), &snapped))
                point = snapped.topLeft() + grip;
        }
        canvas.bubbleWindowWithTextOverCursor(GVBezierShape::locationBubbleText(canvas, point - grip));
        // The whole distance since the press, not the step since the last event. With a start at x
        // 100 and events at 105 and 112 the deltas are 5 and 12, not 5 and 7, which is what
        // absoluteMoveSelectedAnchorsBy() is given. Constraints and snaps from earlier events
        // therefore do not add up.
        const QPointF delta = point - start;
        for (const auto &s : moving) {
            // Has to be read before the move: both the area the shape leaves and the one it enters
            // need redrawing, or the old outline would stay on screen.
            const QRectF before = GVExpandRect(s->drawingBounds(), 9);
            s->absoluteMoveSelectedAnchorsBy(delta, held);
            const QRectF after = GVExpandRect(s->drawingBounds(), 9);
            setCanvasNeedsDisplayInRect(before);
            setCanvasNeedsDisplayInRect(after);
            canvas.setSurfaceNeedsDisplayInCanvasRect(before);
            canvas.setSurfaceNeedsDisplayInCanvasRect(after);
        }
    }
    if (moved) {
        for (const auto &s : moving)
            s->commitChangeTransaction();
        updateSelectionRect();
        nameStep(*this, "Move Anchor");
    }
    if (snapShape) canvas.cleanupInCanvas(*snapShape);
    canvas.hideBubbleWindow();
    canvas.updateCursors();
}

// ---- Deleting ----

void GVShapeLayer::deleteSelectedAnchors() {
    // Shapes with every anchor selected are collected and removed together after the loop; the
    // others lose just their selected anchors and stay in the layer.
    std::vector<GVGraphicPtr> whole;
    for (const auto &shape : selectedBezierShapes()) {
        if (shape->allAnchorsAreSelected())
            whole.push_back(shape);
        else
            shape->deleteSelectedAnchors();
    }
    if (!whole.empty()) removeGraphics(whole);
    updateSelectionRect();
    nameStep(*this, "Anchor Delete");
}

// Walks all graphics of the layer, not the selection, so anchors still marked in unselected shapes
// are cleared too.
void GVShapeLayer::clearAllSelectedAnchors() {
    for (const GVGraphicPtr &graphic : graphics_)
        if (auto shape = std::dynamic_pointer_cast<GVBezierShape>(graphic)) shape->clearSelectedAnchors();
}

// Makes one new shape per contiguous run, styled like the source, and leaves the layer alone;
// placing the shapes is up to expandSelectedPaths(). An empty answer means there is nothing to
// replace.
std::vector<GVGraphicPtr> GVShapeLayer::breakUpGapsInBezierShape(const GVBezierShape &shape) const {
    const KLBezierPathRef path = shape.klPathNoCopy();
    if (!path) return {};
    std::vector<GVGraphicPtr> runs;
    for (const KLBezierPathRef &run : path->contiguousPaths()) {
        // A run that is a lone point draws nothing and is not kept.
        if (!run || run->elementCount() < 2) continue;
        auto made = std::make_shared<GVBezierShape>();
        made->takeValuesFromGraphic(&shape, false);
        made->setKLPath(run);
        runs.push_back(made);
    }
    // Tells an unbroken path from one that lost its lone points. A single contiguous run gives an
    // empty answer. Two runs of 5 and 1 elements give one kept shape, which is still returned, so
    // the source is replaced by a shape without the stray point.
    if (runs.size() < 2 && path->contiguousPaths().size() < 2) return {};
    return runs;
}

void GVShapeLayer::expandSelectedPaths() {
    // A copy, because selecting the runs and removing the source change selectedGraphics_ during
    // the loop.
    const std::vector<GVGraphicPtr> snapshot = selectedGraphics_;
    for (const GVGraphicPtr &graphic : snapshot) {
        auto shape = std::dynamic_pointer_cast<GVBezierShape>(graphic);
        if (!shape || shape->countOfSegmentGaps() <= 0) continue;
        const std::vector<GVGraphicPtr> runs = breakUpGapsInBezierShape(*shape);
        if (runs.empty()) continue;
        // Read before anything is inserted. The runs go in at the source's place and push it back,
        // which is why the source is then removed by its pointer and not by this index.
        const std::ptrdiff_t at = indexOfGraphic(shape.get());
        for (const GVGraphicPtr &run : runs) {
            insertGraphic(run, at < 0 ? 0 : size_t(at));
            selectGraphic(run);
        }
        removeGraphic(shape);
    }
    updateSelectionRect();
}

// ---- Commands ----

void GVShapeLayer::beginExtendingSelectedBezierPath() {
    if (auto shape = std::dynamic_pointer_cast<GVBezierShape>(selectedGraphic()))
        shape->beginExtendingWithEvent(nullptr, canvasServices());
}

void GVShapeLayer::deleteSelectedBezierSegments() {
    for (const auto &shape : selectedBezierShapes())
        shape->deleteSelectedSegments();
    nameStep(*this, "Delete Segments");
}

void GVShapeLayer::resetAllBezierAnchors() {
    for (const auto &shape : selectedBezierShapes())
        shape->resetAnchors();
}

// True only with the anchor or pen tool, exactly one selected graphic, and that graphic a bezier
// shape with at least one selected anchor. Without a canvas the tag is -1, which matches neither
// tool.
bool GVShapeLayer::canPixelAlignSingleSelectedAnchor() const {
    const GVLayerCanvasServices *canvas = canvasServices();
    const int tool = canvas ? canvas->selectedToolTag() : -1;
    if (tool != kAnchorSelectTool && tool != kPenTool) return false;
    if (selectedGraphics_.size() != 1) return false;
    auto shape = std::dynamic_pointer_cast<GVBezierShape>(selectedGraphics_.front());
    return shape && shape->countOfSelectedAnchors() > 0;
}

// Aligns just the selected anchors when canPixelAlignSingleSelectedAnchor() holds, and otherwise
// all anchors of every selected graphic. That test has already proved that the first graphic
// exists and is a bezier shape, so the unchecked cast below depends on it.
void GVShapeLayer::pixelAlignAllBezierAnchors() {
    if (canPixelAlignSingleSelectedAnchor()) {
        std::dynamic_pointer_cast<GVBezierShape>(selectedGraphics_.front())->pixelAlignSelectedAnchors();
        return;
    }
    for (const GVGraphicPtr &graphic : selectedGraphics())
        graphic->pixelAlignAllAnchors();
}

void GVShapeLayer::halfPixelAlignAllBezierAnchors() {
    if (canPixelAlignSingleSelectedAnchor()) {
        std::dynamic_pointer_cast<GVBezierShape>(selectedGraphics_.front())->halfPixelAlignSelectedAnchors();
        return;
    }
    for (const GVGraphicPtr &graphic : selectedGraphics())
        graphic->halfPixelAlignAllAnchors();
}

void GVShapeLayer::selectPreviousAnchor(bool extend) {
    for (const auto &shape : selectedBezierShapes())
        shape->selectAnchorInDirection(-1, extend);
}

void GVShapeLayer::selectNextAnchor(bool extend) {
    for (const auto &shape : selectedBezierShapes())
        shape->selectAnchorInDirection(1, extend);
}

// ---- The pointer and modifiers ----

void GVShapeLayer::mouseMoved(const ns::Event &event, GVLayerCanvasServices &canvas) {
    // The two searches want different tools, so at most one of them gets past its first test on a
    // given move.
    if (const auto path = extendedPath()) path->penMouseMoved(event, canvas);
    searchForAddAnchorPreviewWithEvent(event, canvas);
    searchForPathTextConversionPreviewWithEvent(event, canvas);
}

void GVShapeLayer::flagsChanged(const ns::Event &event, GVLayerCanvasServices &canvas) {
    if (const auto path = extendedPath()) {
        path->didChange();
        canvas.setSurfaceNeedsDisplayInCanvasRect(GVExpandRect(path->drawingBounds(), 9));
    }
    const bool onlyShift = KLEventAdditions::onlyShiftKeyDown();
    // The add-anchor preview needs Shift and no other modifier, so letting go of Shift or adding a
    // key takes it away at once, without waiting for the pointer to move.
    if (previewShape_.lock() && !onlyShift) clearPreview(canvas);
    // The event of a modifier change has no place of its own: the canvas answers the pointer's.
    if (onlyShift) searchForAddAnchorPreviewWithEvent(event, canvas);
}

// Type 0 shows nothing, 1 marks where an anchor would be added and 2 is the text-start bar. A
// segment of -1 is stored as 0, since the index is unsigned and would otherwise wrap to a huge
// number.
void GVShapeLayer::setPreview(GVBezierShape &shape, QPointF location, int64_t segment, uint8_t type,
                              GVLayerCanvasServices &canvas) {
    const uint8_t old = shape.highlightType();
    if (old == type && shape.highlightLocation() == location &&
        shape.highlightSegmentIndex() == uint64_t(std::max<int64_t>(segment, 0)))
        return;
    shape.setHighlightLocation(location, uint64_t(std::max<int64_t>(segment, 0)), type);
    // The preview is drawn on the overlay with the shape's own knobs; the text-start bar stands off the
    // path by half its length.
    const double margin =
        old == 2 || type == 2 ? std::max(9.0, GVBezierShape::textStartMarkLength() / 2 + 2) : 9;
    // The margin looks at the old type as well as the new one, so going from the bar to nothing
    // still redraws the bar's full width. A mark length of 30 gives 30 / 2 + 2 = 17; a length of
    // 10 gives 7, and the minimum of 9 applies.
    canvas.setSurfaceNeedsDisplayInCanvasRect(GVExpandRect(shape.drawingBounds(), margin));
}

void GVShapeLayer::showPreview(const std::shared_ptr<GVBezierShape> &shape, QPointF location, int64_t segment,
                               uint8_t type, GVLayerCanvasServices &canvas) {
    // One preview at a time: another shape's goes.
    if (const auto previous = previewShape_.lock(); previous && previous != shape) clearPreview(canvas);
    // Held weakly, so a preview does not keep a deleted shape alive; users must lock it and allow
    // for none.
    previewShape_ = shape;
    setPreview(*shape, location, segment, type, canvas);
}

void GVShapeLayer::clearPreview(GVLayerCanvasServices &canvas) {
    if (const auto shape = previewShape_.lock()) setPreview(*shape, QPointF(), 0, 0, canvas);
    previewShape_.reset();
}

// Answers none for a locked graphic or an unsuitable type. The pen passes true and so also reaches
// the path beneath a text; the path text tool passes false, so a text already on a path is offered
// no start bar.
std::shared_ptr<GVBezierShape> GVShapeLayer::selectedShapeForPreview(bool pathOfText) const {
    const GVGraphicPtr selected = selectedGraphic();
    if (!selected || selected->isLocked()) return nullptr;
    if (selected->graphicType() == 6) return std::dynamic_pointer_cast<GVBezierShape>(selected);
    if (pathOfText && selected->graphicType() == 42) return selected->textPathShape();
    return nullptr;
}

void GVShapeLayer::searchForAddAnchorPreviewWithEvent(const ns::Event &event, GVLayerCanvasServices &canvas) {
    if (!KLEventAdditions::onlyShiftKeyDown() || canvas.selectedToolTag() != kPenTool || extendedPath())
        return;
    // A bezier shape, or the path of a text on a path.
    const auto shape = selectedShapeForPreview(true);
    const KLBezierPathRef path = shape ? shape->klPathNoCopy() : nullptr;
    if (!path) return;
    // A zoom of zero or less counts as 1, which keeps the divisions below defined. The reach is
    // fixed on screen and so shrinks on the canvas: at zoom 4 and retina scale 1 it is 16 / 4 = 4
    // units. Fidelity follows the zoom only when magnified: 0.25 at zoom 4, but 1 at zoom 0.5.
    const double zoom = canvasZoom() > 0 ? canvasZoom() : 1.0;
    const double tolerance = 16 * canvas.retinaScale() / zoom;
    const double fidelity = std::min(1 / zoom, 1.0);
    const QPointF pointer = canvas.canvasPointForEvent(event);
    int64_t segment = -1;
    const QPointF found = path->locationOnPathClosestToPoint(pointer, fidelity, tolerance, &segment);
    // Over an anchor (its 14-point square) a click is the pen's: it closes, resumes or reverses.
    bool onAnchor = false;
    // Measures from the place found on the path, not from the pointer. At zoom 2 the half side is
    // 3.5 canvas units. When no segment was in reach the loop does not run.
    for (uint64_t i = 0; segment >= 0 && i < path->anchorCount() && !onAnchor; ++i) {
        const QPointF anchor = path->anchorAtIndex(i)->location();
        onAnchor =
            std::abs(anchor.x() - found.x()) <= 7 / zoom && std::abs(anchor.y() - found.y()) <= 7 / zoom;
    }
    if (segment >= 0 && !onAnchor)
        showPreview(shape, found, segment, 1, canvas);
    else
        showPreview(shape, QPointF(), 0, 0, canvas);
}

void GVShapeLayer::searchForPathTextConversionPreviewWithEvent(const ns::Event &event,
                                                               GVLayerCanvasServices &canvas) {
    if (canvas.selectedToolTag() != kPathTextTool) return;
    const auto shape = selectedShapeForPreview(false);
    const KLBezierPathRef path = shape ? shape->klPathNoCopy() : nullptr;
    if (!path) {
        // The selection changed under a shown bar: it goes.
        if (const auto previous = previewShape_.lock(); previous && previous->highlightType() == 2)
            clearPreview(canvas);
        return;
    }
    const double zoom = canvasZoom() > 0 ? canvasZoom() : 1.0;
    const double tolerance = 16 * canvas.retinaScale() / zoom;
    int64_t segment = -1;
    const QPointF found =
        path->locationOnPathClosestToPoint(canvas.canvasPointForEvent(event), 1.0, tolerance, &segment);
    if (segment >= 0)
        showPreview(shape, found, segment, 2, canvas);
    else
        showPreview(shape, QPointF(), 0, 0, canvas);
}

bool GVShapeLayer::insertAnchorAtAddAnchorPreview(GVLayerCanvasServices &canvas) {
    const auto shape = previewShape_.lock();
    // The selection may have changed since the preview was shown, so the previewed shape must
    // still be the one the selection leads to. False means nothing was inserted.
    if (!shape || shape->highlightType() != 1 || shape != selectedShapeForPreview(true)) return false;
    const double zoom = canvasZoom() > 0 ? canvasZoom() : 1.0;
    if (ns::UndoManager *undo = undoManager()) undo->setActionIsDiscardable(false);
    // A text on the path is drawn again after the anchor goes in and after its undo and redo (its path
    // shape tells nobody of its changes).
    const GVGraphicPtr text = shape != selectedGraphic() ? selectedGraphic() : nullptr;
    // Registered before and after the insertion because undo runs backwards: the second entry runs
    // first, then the anchor goes, then this one redraws the text without it. On redo the order
    // turns round, and the other entry redraws last.
    if (text) redrawAtUndoAndRedo(*text);
    // Uses the place and segment stored by the preview instead of searching again, so the anchor
    // goes in where the mark was shown.
    shape->insertAnchorAtPoint(shape->highlightLocation(), int64_t(shape->highlightSegmentIndex()),
                               16 * canvas.retinaScale() / zoom);
    if (text) {
        redrawAtUndoAndRedo(*text);
        text->didChange();
    }
    // The place is an anchor now: a second click there adds no second one.
    clearPreview(canvas);
    return true;
}

void GVShapeLayer::redrawAtUndoAndRedo(GVGraphic &graphic) {
    // Registered on both sides of a change, so one of the pair runs after the change is undone and
    // one after it is redone; each registers itself again for the way back.
    graphic.registerUndo([](GVGraphic &g) {
        g.didChange();
        redrawAtUndoAndRedo(g);
    });
}
