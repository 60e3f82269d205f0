// The shape layer's selection of graphics with its undo and notifications, the graphic being created
// and the one edited in place, and hit testing of graphics and of the layer image.

#include "graphics/GVShapeLayer.h"

#include "graphics/GVBezierShape.h"

#include "document/GVDocument.h"
#include "foundation/GVGeometry.h"
#include "foundation/GVTracour.h"
#include "foundation/KLLocalizedString.h"
#include "foundation/KLPixelValue.h"
#include "graphics/GVBezierShape.h"
#include "graphics/GVMockGraphic.h"
#include "graphics/GVShapePaletteInterface.h"
#include "layers/GVDocumentInterface.h"
#include "layers/GVGroupLayer.h"
#include "layers/GVImageAccumulator.h"
#include "layers/GVLayerCanvasServices.h"
#include "layers/GVSelectionMask.h"
#include "ns/NotificationCenter.h"
#include "ns/UndoManager.h"

#include <algorithm>

// Keeps the layer's list of selected graphics and the box around them, makes new graphics, and
// answers hit tests. selectGraphic and deselectGraphic each register the other as the undo step,
// so undo and redo run the same code as a direct change; clearSelection, selectAll and the next
// and previous steps build on them. A change updates the list first, then the box and the redraw
// areas, and posts its notifications last. Shape layers watch those notifications, so that a
// selection in one layer clears the selection in another of the same document. createGraphic shows
// an unfinished graphic through creatingGraphic_ and puts it into the layer only when drawing
// succeeds.
const QString GVShapeSelectionDidChangeNotification = QStringLiteral("GVShapeSelectionDidChange");
const QString GVGraphicOfClassWillBeCreatedNotification =
    QStringLiteral("GVGraphicOfClassWillBeCreatedNotification");
// endEditing compares the layer's name with this text and renames the layer only while it still
// matches.
const QString GVDefaultTextLayerName = QStringLiteral("Text");

namespace {

// While this holds, selectGraphic still changes the list and registers undo, but skips the
// discardable mark, the redraw of the graphic and the notifications.
bool isBulkAction() {
    return GVGraphicCurrentActionGeneralType() == 1;
}

void markDiscardable(ns::UndoManager *undo) {
    if (undo) undo->setActionIsDiscardable(true);
}

} // namespace

// ---- The canvas --------------------------------------------------------------------------------------

GVLayerCanvasServices *GVShapeLayer::canvasServices() const {
    // The returned pointer carries no ownership. It is null without a canvas and also when the
    // canvas does not implement the services, so callers test it before each use.
    const auto canvas = this->canvas();
    return dynamic_cast<GVLayerCanvasServices *>(canvas.get());
}

// Without a canvas the zoom is 1.0, a neutral factor for anyone who multiplies or divides by it.
double GVShapeLayer::canvasZoom() const {
    const auto canvas = this->canvas();
    return canvas ? canvas->scale() : 1.0;
}

double GVShapeLayer::canvasBackingScale() const {
    const GVLayerCanvasServices *services = canvasServices();
    return services ? services->backingScaleFactor() : 1.0;
}

QRectF GVShapeLayer::handleRectForPoint(QPointF point) const {
    const GVLayerCanvasServices *services = canvasServices();
    return services ? services->handleRectForPoint(point) : GVGraphicLayer::handleRectForPoint(point);
}

void GVShapeLayer::drawHandleAtPoint(cg::Context &context, QPointF point, bool highlight, double t,
                                     double angle, int type) {
    // t is both the handle's alpha and its size factor (the selection animation grows and fades it in).
    if (const GVLayerCanvasServices *services = canvasServices())
        services->drawHandleOfType(context, point, highlight, type, angle, t, t);
}

// ---- Queries -----------------------------------------------------------------------------------------

std::vector<GVGraphicPtr> GVShapeLayer::selectedGraphics() const {
    // The graphic being created counts as selected and comes last, although it is not in
    // selectedGraphics_. With two graphics selected and a third being drawn the result has three
    // entries. The membership test keeps it from being listed twice.
    std::vector<GVGraphicPtr> result = selectedGraphics_;
    if (creatingGraphic_ && !isGraphicSelected(*creatingGraphic_)) result.push_back(creatingGraphic_);
    return result;
}

std::vector<GVGraphicPtr> GVShapeLayer::orderedSelectedGraphics() const {
    // Follows the order of graphics_, not the order of selection: in a layer A, B, C, selecting C
    // and then A gives A, C. Unlike selectedGraphics, it does not add the graphic being created.
    std::vector<GVGraphicPtr> result;
    for (const auto &graphic : graphics_)
        if (isGraphicSelected(*graphic)) result.push_back(graphic);
    return result;
}

// Compares addresses, so a copy with the same values does not count as selected.
bool GVShapeLayer::isGraphicSelected(const GVGraphic &graphic) const {
    return std::any_of(selectedGraphics_.begin(), selectedGraphics_.end(),
                       [&graphic](const GVGraphicPtr &g) { return g.get() == &graphic; });
}

// ---- Changes -----------------------------------------------------------------------------------------

void GVShapeLayer::postSelectionNotifications(const void *canvasObject) {
    // The two notifications carry different objects: the canvas one whatever the caller passes,
    // the shape one this layer. The cast to GVLayer matters because observeSelections compares the
    // object's address with GVLayer pointers.
    auto &center = ns::NotificationCenter::defaultCenter();
    center.postNotificationName(GVCanvasSelectionDidChangeNotification, canvasObject);
    center.postNotificationName(GVShapeSelectionDidChangeNotification, static_cast<const GVLayer *>(this));
}

void GVShapeLayer::selectGraphic(const GVGraphicPtr &graphic) {
    if (!graphic) return;
    // Both conditions quiet the work done for each graphic; selectAll posts the notifications
    // itself when its loop is done.
    const bool bulk = isBulkAction() || selectingAll_;
    ns::UndoManager *undo = undoManager();
    if (!bulk) markDiscardable(undo);
    if (!isGraphicSelected(*graphic)) {
        // The undo step holds only a weak reference, so it does not keep a deleted graphic alive;
        // if the graphic is gone by then, the step does nothing.
        std::weak_ptr<GVGraphic> weak = graphic;
        registerUndo([weak](GVLayer &layer) {
            if (auto g = weak.lock()) static_cast<GVShapeLayer &>(layer).deselectGraphic(g.get());
        });
        if (auto *doc = document().get()) doc->setUndoActionName(KLLocalizedString("Selection Change"));
        // The list is kept in order of selection, and selectNextGraphic and selectPreviousGraphic
        // rely on its last and first entries.
        selectedGraphics_.push_back(graphic);
        // The selection box (and the knobs offered on it) follows at once; selecting all updates it
        // once at the end.
        if (selectingAll_)
            selectionRectStale_ = true;
        else
            updateSelectionRect();
        if (!bulk) invalidateGraphicSurface(*graphic);
        graphic->wasSelected();
        if (GVLayerCanvasServices *services = canvasServices()) services->updateRulers();
    }
    // Stands outside the test above, so selecting a graphic that is already selected still
    // notifies observers, though it adds no undo step.
    if (!bulk) postSelectionNotifications(graphic.get());
    // When undo or redo brings back a selection in a layer that is not selected, the document
    // selects that layer too, so the selection does not return out of sight.
    if (undo && (undo->isUndoing() || undo->isRedoing()) && !isSelected())
        if (auto *doc = dynamic_cast<GVDocument *>(document().get()))
            if (auto self = weak_from_this().lock()) doc->selectLayer(self);
}

void GVShapeLayer::deselectGraphic(const GVGraphic *graphic) {
    // A null or unselected graphic is not found; the list and the undo stack then stay as they
    // are, and only the notifications go out.
    const auto found = std::find_if(selectedGraphics_.begin(), selectedGraphics_.end(),
                                    [graphic](const GVGraphicPtr &g) { return g.get() == graphic; });
    if (found != selectedGraphics_.end()) {
        // This copy keeps the graphic alive past the erase, which drops the list's reference and
        // invalidates the iterator; the calls below still need the graphic.
        const GVGraphicPtr kept = *found;
        markDiscardable(undoManager());
        std::weak_ptr<GVGraphic> weak = kept;
        registerUndo([weak](GVLayer &layer) {
            if (auto g = weak.lock()) static_cast<GVShapeLayer &>(layer).selectGraphic(g);
        });
        if (auto *doc = document().get()) doc->setUndoActionName(KLLocalizedString("Selection Change"));
        // Must come before updateSelectionRect, which computes the new box from what is left in
        // the list.
        selectedGraphics_.erase(found);
        updateSelectionRect();
        invalidateGraphicSurface(*kept);
        if (GVLayerCanvasServices *services = canvasServices()) services->updateRulers();
        kept->wasDeselected();
    }
    postSelectionNotifications(static_cast<const GVLayer *>(this));
}

void GVShapeLayer::appendGraphicsToSelection(const std::vector<GVGraphicPtr> &graphics) {
    // Null entries and graphics already selected add nothing to the list, so the caller need not
    // filter them.
    for (const auto &graphic : graphics)
        selectGraphic(graphic);
}

void GVShapeLayer::clearSelection() {
    // With nothing selected there is no undo step and no notification, and editing in place is not
    // ended either.
    if (selectedGraphics_.empty()) return;
    ns::UndoManager *undo = undoManager();
    markDiscardable(undo);
    endEditing();
    // The palette's placeholder takes over the values of the first selected graphic, and
    // createGraphic copies the placeholder into each new one. The next shape drawn therefore
    // starts with the look of the selection being cleared.
    if (GVShapePaletteInterface *palette = GVShapePaletteInterface::forDocument(document().get()))
        if (const auto &placeholder = palette->placeholderGraphic())
            placeholder->takeValuesFromGraphic(selectedGraphics_.front().get(), true);
    // The copy keeps the graphics at hand after the list is emptied, for the redraw below, and
    // keeps the loop steady if wasDeselected touches the list.
    const std::vector<GVGraphicPtr> was = selectedGraphics_;
    for (const auto &graphic : was) {
        std::weak_ptr<GVGraphic> weak = graphic;
        registerUndo([weak](GVLayer &layer) {
            if (auto g = weak.lock()) static_cast<GVShapeLayer &>(layer).selectGraphic(g);
        });
        graphic->wasDeselected();
    }
    selectedGraphics_.clear();
    for (const auto &graphic : was)
        invalidateGraphicSurface(*graphic);
    if (undo) undo->setActionName(KLLocalizedString("Clear Shape Selection"));
    // With the list now empty, this requests a redraw around the old box and then resets it.
    updateSelectionRect();
    postSelectionNotifications(static_cast<const GVLayer *>(this));
    if (GVLayerCanvasServices *services = canvasServices()) services->updateRulers();
    markDiscardable(undo);
}

void GVShapeLayer::clearSelectionLight() {
    // Empties the list and redraws the graphics, but registers no undo, posts nothing and does not
    // call wasDeselected. The clear after the move is needed because a moved-from vector has no
    // guaranteed content.
    const std::vector<GVGraphicPtr> was = std::move(selectedGraphics_);
    selectedGraphics_.clear();
    for (const auto &graphic : was)
        invalidateGraphicSurface(*graphic);
}

void GVShapeLayer::invertSelection() {
    // Copied first, since clearSelection empties the list. With A, B, C in the layer and B
    // selected, the result is A and C; with all three selected it is empty.
    const std::vector<GVGraphicPtr> was = selectedGraphics_;
    clearSelection();
    for (const auto &graphic : graphics_)
        if (std::none_of(was.begin(), was.end(), [&](const GVGraphicPtr &g) { return g == graphic; }))
            selectGraphic(graphic);
    // Set last, because clearSelection and selectGraphic each give the undo action a name of their
    // own.
    if (auto *doc = document().get()) doc->setUndoActionName(KLLocalizedString("Invert Selection"));
}

void GVShapeLayer::selectNextGraphic() {
    if (graphics_.empty()) return;
    if (selectedGraphics_.empty()) {
        selectGraphic(graphics_.front());
        return;
    }
    // The index is taken before clearSelection empties the list. Stepping forward starts from the
    // graphic selected last.
    const std::ptrdiff_t at = indexOfGraphic(selectedGraphics_.back().get());
    clearSelection();
    // Wraps at the end: with three graphics, index 2 leads to (2 + 1) % 3 = 0. A graphic not
    // found, with a negative index, also leads to 0, and testing that first keeps the cast to
    // size_t valid.
    const size_t next = at < 0 ? 0 : (size_t(at) + 1) % graphics_.size();
    selectGraphic(graphics_[next]);
}

void GVShapeLayer::selectPreviousGraphic() {
    if (graphics_.empty()) return;
    if (selectedGraphics_.empty()) {
        selectGraphic(graphics_.back());
        return;
    }
    // Stepping back starts from the graphic selected first, where selectNextGraphic starts from
    // the last one.
    const std::ptrdiff_t at = indexOfGraphic(selectedGraphics_.front().get());
    clearSelection();
    // Index 0 and a graphic not found both lead to the last graphic: with three graphics, 0 gives
    // 2, and 2 gives 1.
    const size_t previous = at <= 0 ? graphics_.size() - 1 : size_t(at) - 1;
    selectGraphic(graphics_[previous]);
}

void GVShapeLayer::selectAll() {
    GVTracour::tracef(QStringLiteral("%1 selectAll:"), description());
    const GVLayerCanvasServices *services = canvasServices();
    // With the anchor tool every anchor of every bezier shape is selected too; with any other tool the
    // graphics selected so far let go of their own selections (anchors) first.
    const bool anchors = services && services->selectedToolTag() == 34;
    if (!anchors)
        for (const GVGraphicPtr &graphic : std::vector<GVGraphicPtr>(selectedGraphics_))
            graphic->wasDeselected();
    // One pass without the notifications and the box of each selection: they follow once at the end.
    {
        // The former value is put back afterwards, so a nested call does not switch the flag off
        // for the outer one.
        const bool outer = selectingAll_;
        selectingAll_ = true;
        for (const auto &graphic : graphics_) {
            selectGraphic(graphic);
            if (anchors)
                if (auto shape = std::dynamic_pointer_cast<GVBezierShape>(graphic)) shape->selectAllAnchors();
        }
        selectingAll_ = outer;
    }
    auto &center = ns::NotificationCenter::defaultCenter();
    // Carries the last graphic, as the final selectGraphic of the loop would have done, or null
    // when the layer has no graphics.
    center.postNotificationName(GVCanvasSelectionDidChangeNotification,
                                graphics_.empty() ? nullptr
                                                  : static_cast<const void *>(graphics_.back().get()));
    center.postNotificationName(GVShapeSelectionDidChangeNotification, static_cast<const GVLayer *>(this));
    // Replaces the box that selectGraphic only marked as stale during the loop and clears the
    // mark.
    updateSelectionRect();
    if (ns::UndoManager *undo = undoManager()) undo->setActionIsDiscardable(true);
}

// Recomputes the box without asking for any redraw, which is why it can be const.
// updateSelectionRect computes the same union but also marks the old and new areas.
void GVShapeLayer::refreshSelectionRect() const {
    selectionRectStale_ = false;
    if (selectedGraphics_.empty()) {
        graphicSelectionRect_ = QRectF();
        return;
    }
    QRectF bounds = selectedGraphics_.front()->quickShapeBounds();
    // Starting from the first graphic's bounds keeps an empty rectangle at the origin out of the
    // union. Bounds from (0, 0) to (10, 10) and from (20, 5) to (30, 15) give a box from (0, 0) to
    // (30, 15).
    for (size_t i = 1; i < selectedGraphics_.size(); ++i)
        bounds = GVUnionRect(bounds, selectedGraphics_[i]->quickShapeBounds());
    graphicSelectionRect_ = bounds;
}

void GVShapeLayer::updateSelectionRect() {
    selectionRectStale_ = false;
    GVLayerCanvasServices *services = canvasServices();
    // The knobs stand 8 points out and the rotation handle 40 view points past an edge, turned with
    // the graphic: the overlay is redrawn that far around the box.
    const double margin = selectionSurfaceMargin();
    // The old area has to be marked before the field is overwritten, or knobs drawn around the
    // former box would stay on the overlay.
    if (!graphicSelectionRect_.isNull() && services)
        services->setSurfaceNeedsDisplayInCanvasRect(GVExpandRect(graphicSelectionRect_, margin));
    if (selectedGraphics_.empty()) {
        graphicSelectionRect_ = QRectF();
        return;
    }
    QRectF bounds = selectedGraphics_.front()->quickShapeBounds();
    for (size_t i = 1; i < selectedGraphics_.size(); ++i)
        bounds = GVUnionRect(bounds, selectedGraphics_[i]->quickShapeBounds());
    graphicSelectionRect_ = bounds;
    if (bounds.width() > 0 && bounds.height() > 0 && services)
        services->setSurfaceNeedsDisplayInCanvasRect(GVExpandRect(bounds, margin));
}

// Both handlers capture this as a plain pointer, so the registrations must not outlive the layer.
void GVShapeLayer::observeSelections() {
    // A graphic of another shape layer of the same document became selected: this one lets go. Only
    // the layers of this document are compared with the notification's object, so nothing unknown is
    // ever read through it.
    selectionObserver_ = ns::NotificationCenter::defaultCenter().addObserverForName(
        GVShapeSelectionDidChangeNotification, nullptr, [this](const ns::Notification &note) {
            // Skips this layer's own posts. That and the empty check end the chain: clearSelection
            // below posts the same notification again, but with this layer as its object.
            if (note.object() == static_cast<const GVLayer *>(this) || selectedGraphics_.empty()) return;
            auto doc = document();
            if (!doc || !doc->baseGroup()) return;
            for (const auto &layer : doc->baseGroup()->allLayers()) {
                if (static_cast<const void *>(layer.get()) != note.object()) continue;
                auto *other = dynamic_cast<GVShapeLayer *>(layer.get());
                // Deselecting and clearing post the same notification as selecting. The test for a
                // remaining selection keeps a clear in the other layer from emptying this one.
                if (other && other->hasSelectedGraphic()) clearSelection();
                if (GVLayerCanvasServices *services = canvasServices()) services->updateCursors();
                return;
            }
        });
    // Choosing another tool ends the pen's extension (its dangling segment goes) and takes away the
    // previous tool's preview.
    toolObserver_ = ns::NotificationCenter::defaultCenter().addObserverForName(
        QStringLiteral("GVToolDidChangeNotification"), nullptr, [this](const ns::Notification &) {
            GVLayerCanvasServices *services = canvasServices();
            if (services && previewShape_.lock()) clearPreview(*services);
            if (!creatingPath_) return;
            // Tag 31 keeps the path open; any other tool, or a missing canvas, ends it.
            if (!services || services->selectedToolTag() != 31) endCreatingPath(true);
        });
}

void GVShapeLayer::layerWasUnselected() {
    GVLayer::layerWasUnselected();
    endCreatingPath(true);
    // Called here as well because clearSelection returns early when nothing is selected and would
    // not reach its own endEditing.
    endEditing();
    clearSelection();
}

// ---- Creating and editing ----------------------------------------------------------------------------

GVGraphicPtr GVShapeLayer::createGraphic(const std::function<GVGraphicPtr()> &make,
                                         const std::function<bool(GVGraphic &)> &create) {
    // make builds the graphic and create runs the drawing, returning true when the result should
    // be kept. If make is empty or yields null, the function returns before it changes any state.
    GVGraphicPtr graphic = make ? make() : nullptr;
    if (!graphic) return nullptr;
    ns::NotificationCenter::defaultCenter().postNotificationName(
        GVGraphicOfClassWillBeCreatedNotification, static_cast<const GVLayer *>(this),
        {{QStringLiteral("class"), graphic->className()}});
    graphicSelectionRect_ = QRectF();
    GVShapePaletteInterface *palette = GVShapePaletteInterface::forDocument(document().get());
    if (palette)
        if (const auto &placeholder = palette->placeholderGraphic())
            graphic->takeValuesFromGraphic(placeholder.get(), true);
    // From here until the reset, selectedGraphics includes the graphic, so it can be shown as
    // selected while create is still running.
    creatingGraphic_ = graphic;
    if (palette) palette->setSelectedGraphic(graphic);
    graphic->setLayer(this);
    graphic->setDocument(document());
    ns::UndoManager *undo = undoManager();
    if (undo) undo->setActionIsDiscardable(false);
    GVGraphicPtr kept;
    // A graphic that exists only while it is drawn (the line, the freehand track) converts into the
    // one kept, and may yield none (a line of no length).
    if (create && create(*graphic)) kept = graphic->postCreateConvert();
    if (kept) {
        // Cleared before the insertion, so that code reacting to the steps below does not find the
        // graphic still marked as being created.
        creatingGraphic_.reset();
        if (kept != graphic) {
            // The temporary graphic is dropped for its converted form, so undo actions aimed at it
            // must go as well.
            if (undo) undo->removeAllActionsWithTarget(static_cast<const void *>(graphic.get()));
            graphic->setLayer(nullptr);
            setCanvasNeedsDisplayInRect(graphic->drawingBounds());
        }
        // Index 0 is also where graphicUnderPoint begins its search, so the new graphic is found
        // before those it overlaps.
        insertGraphic(kept, 0);
        selectGraphic(kept);
        // A bezier shape is edited through the pen's creating path instead.
        if (kept->isEditable() && kept == graphic && !std::dynamic_pointer_cast<GVBezierShape>(kept))
            editingGraphic_ = kept;
        // Named after the graphic that was drawn ("Create Freehand Bezier").
        if (auto *doc = document().get())
            doc->setUndoActionName(KLLocalizedString("Create %1").arg(graphic->displayNameForContextMenu()));
    } else {
        // The bounds are read while the graphic still belongs to the layer; the area is redrawn
        // below to remove what was shown during drawing.
        const QRectF area = graphic->drawingBounds();
        creatingGraphic_.reset();
        if (auto canvas = this->canvas()) canvas->commitSurfaceNeedsDisplayInCanvasWithRect(area);
        setCanvasNeedsDisplayInRect(area);
        if (undo) undo->removeAllActionsWithTarget(static_cast<const void *>(graphic.get()));
        graphic->setLayer(nullptr);
        // The inspector showed the graphic while it was drawn; it shows the layer's selection again
        // rather than the size of a graphic that was never made.
        if (palette && palette->selectedGraphic() == graphic) {
            palette->setSelectedGraphic(selectedGraphic());
            palette->updateShapeSelectionInfo();
        }
    }
    creatingGraphic_.reset();
    // Set again because selectGraphic may have marked the undo action as discardable, while
    // creating a graphic must stay a step of its own weight.
    if (undo) undo->setActionIsDiscardable(false);
    return kept;
}

void GVShapeLayer::startEditingGraphic(const GVGraphicPtr &graphic, const ns::Event &event) {
    if (graphic) graphic->beginEditingWithEvent(event, canvasServices());
}

void GVShapeLayer::endEditing() {
    if (!editingGraphic_) return;
    // A reference of its own keeps the graphic valid for the whole function, even if ending the
    // edit resets the field.
    const GVGraphicPtr editing = editingGraphic_;
    // A layer that holds nothing but this text area is named after its first line. "Hello\nWorld"
    // gives "Hello"; text without a line break is used whole.
    if (editing->isTextArea() && graphics_.size() == 1 && graphics_.front() == editing) {
        const QString text = editing->textString();
        const QString firstLine =
            text.left(text.indexOf(QLatin1Char('\n')) < 0 ? text.size() : text.indexOf(QLatin1Char('\n')));
        // Only the default name is replaced, so a name chosen by the user stays. Trimming serves
        // the test for blank text alone; the name keeps its outer spaces.
        if (!firstLine.trimmed().isEmpty() && layerName() == GVDefaultTextLayerName) setLayerName(firstLine);
    }
    editing->endEditingInView(canvasServices());
    editingGraphic_.reset();
}

// ---- Hit testing -------------------------------------------------------------------------------------

GVGraphicPtr GVShapeLayer::graphicUnderPoint(QPointF point, bool checkSelectedGraphicsFirst) const {
    // With the flag set, a selected graphic wins even where another one comes earlier in
    // graphics_. Otherwise the first match from the front of the list is returned.
    if (checkSelectedGraphicsFirst)
        for (const auto &graphic : selectedGraphics_)
            if (graphic->pointInGraphic(point)) return graphic;
    for (const auto &graphic : graphics_)
        if (graphic->pointInGraphic(point)) return graphic;
    return nullptr;
}

bool GVShapeLayer::hitTestCanvasPoint(QPointF point) {
    if (!drawContext_) return false;
    bool hit = false;
    const bool maskMode = compositingMode() == 508;
    // The lock is held while the pixel is read, and the lambda passes its answer out through hit.
    drawContext_->readLock([&] {
        const cg::BitmapContextRef context = drawContext_->drawableContext();
        if (maskMode) {
            if (auto value =
                    KLPixelValueForPointInContext(context, std::trunc(point.x()), std::trunc(point.y()))) {
                const KLPixel32 f = value->asPixel32F();
                // In this mode brightness decides instead of alpha: pure white averages 1.0 and
                // misses, while (1, 1, 0.9) averages about 0.967 and hits. Without a pixel value
                // hit stays false.
                hit = (f.r + f.g + f.b) / 3.0 < 0.999;
            }
        } else {
            // Any alpha above zero counts, so even a faint pixel is a hit.
            hit = GVPremultipliedAlphaForPointInBitmapContext(context, point.x(), point.y()) > 0;
        }
    });
    return hit;
}

std::optional<QColor> GVShapeLayer::colorAtCanvasPoint(QPointF point) {
    // No value means there is no drawing context at all; a transparent pixel still yields a color.
    if (!drawContext_) return std::nullopt;
    QColor color(0, 0, 0, 0);
    drawContext_->readLock([&] {
        color =
            GVColorForPointInBitmapContext(drawContext_->drawableContext(), point.x(), point.y()).toQColor();
    });
    return color;
}
