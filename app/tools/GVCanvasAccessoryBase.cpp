// The accessory base: the life cycle every on-canvas operation shares. Cancel is the one tear-down
// (Escape, Undo of the install, replacement by another accessory, and the end of every commit all
// come through it) and runs once; the question before other commands answers 1, 2 or 0 and leaves
// the accessory untouched on 0.

#include "tools/GVCanvasAccessoryBase.h"

#include "canvas/GVCanvas.h"
#include "canvas/GVCanvasInteraction.h"
#include "canvas/GVCanvasWindowInterface.h"
#include "document/GVDocument.h"
#include "foundation/GVAlertPanels.h"
#include "foundation/KLEventAdditions.h"
#include "foundation/KLLocalizedString.h"
#include "layers/GVBitmapLayer.h"
#include "layers/GVMaskLayer.h"
#include "ns/NotificationCenter.h"
#include "ns/UndoManager.h"
#include "window/GVLayersListController.h"
#include "window/GVToolPaletteController.h"
#include "window/GVWindowController.h"

#include <QApplication>
#include <QTimer>

// Binds an operation to one canvas and one layer, feeds it keys and double clicks, and puts the
// canvas, layer and tool palette back when it ends. The document, undo manager and palette are
// looked up through the canvas on each use, so they come back null once it is gone. Installing the
// accessory records the current tool and palette, and cancelling restores them. Two flags steer
// the ending: one marks a commit under way and silences the question, the other makes later
// cancels return at once.
GVCanvasAccessoryBase::~GVCanvasAccessoryBase() {
    ns::NotificationCenter::defaultCenter().removeObserver(this);
}

void GVCanvasAccessoryBase::initWithLayer(const std::shared_ptr<GVLayer> &layer, GVCanvas *canvas) {
    canvas_ = canvas;
    layer_ = layer;
    providesLayerPreview_ = true;
    usesUndo_ = true;
    // shared_from_this() needs an existing shared owner, so with a layer this cannot run from a
    // constructor. The casts go through GVCanvasAccessory to reach its draw-handler base while
    // sharing the same ownership.
    if (layer)
        layer->setAccessoryDrawHandler(std::static_pointer_cast<GVLayerAccessoryDrawHandler>(
            std::static_pointer_cast<GVCanvasAccessory>(shared_from_this())));
}

std::shared_ptr<GVBitmapLayer> GVCanvasAccessoryBase::bitmapLayer() const {
    auto layer = layer_.lock();
    return layer && layer->isBitmap() ? std::dynamic_pointer_cast<GVBitmapLayer>(layer) : nullptr;
}

std::shared_ptr<GVDocument> GVCanvasAccessoryBase::document() const {
    return canvas_ ? canvas_->document() : nullptr;
}

ns::UndoManager *GVCanvasAccessoryBase::undoManager() const {
    auto document = this->document();
    return document ? document->undoManager() : nullptr;
}

// Registers under undoTarget(), the same identity cancelOperationWithSender() clears, so these
// steps vanish with the operation. The undo manager's block holds the accessory only weakly; an
// inverse that captures a shared pointer to it would keep it alive from the undo stack.
void GVCanvasAccessoryBase::registerUndo(std::function<void()> inverse) {
    ns::UndoManager *undo = undoManager();
    if (!undo) return;
    std::weak_ptr<GVCanvasAccessory> weak = weak_from_this();
    undo->registerUndoWithTarget(undoTarget(), [weak, inverse] {
        if (weak.lock()) inverse();
    });
}

GVToolPaletteController *GVCanvasAccessoryBase::paletteController() const {
    // The cast gives null when the canvas is hosted by something other than a GVWindowController;
    // tool and palette steps are then skipped.
    auto *window = canvas_ ? dynamic_cast<GVWindowController *>(canvas_->windowInterface()) : nullptr;
    return window ? window->paletteController() : nullptr;
}

// ---- Answers ----

bool GVCanvasAccessoryBase::canChangeToLayer(const std::shared_ptr<GVLayer> &layer) {
    // The null test matters for a canvas-wide operation: its own layer is null too, and the
    // comparison alone would accept a null layer.
    return layer && layer == layer_.lock();
}

QRectF GVCanvasAccessoryBase::boundsForImageScalingInCanvas(GVCanvas *) {
    auto document = this->document();
    return document ? document->canvasBounds() : QRectF();
}

// Returns true when the key was consumed, even if it had no effect, and false to leave it to the
// caller.
bool GVCanvasAccessoryBase::keyDown(const GVEventPtr &event, GVCanvas *canvas) {
    if (!event) return false;
    const quint16 code = event->keyCode();
    const QString characters = event->charactersIgnoringModifiers().toLower();
    // Only the first UTF-16 unit counts. With no characters this is 0, which matches none of the
    // character tests, so the key codes decide alone.
    const char16_t ch = characters.isEmpty() ? 0 : characters.at(0).unicode();
    const bool shift = KLEventAdditions::shiftKeyDown();
    // Shift with the left arrow, for example, ends in moveByOffset(-10, 0); without Shift it is
    // (-1, 0).
    const double step = shift ? 10 : 1;
    if (code == 36 || code == 76) {
        commitOperationWithSender(this);
        return true;
    }
    if (ch == 27 || code == 53) {
        cancelOperationWithSender(nullptr);
        return true;
    }
    if (ch == u' ') {
        if (canvas) canvas->performAction(canvas->actionWithEvent(event, 7));
        return true;
    }
    if (ch >= u'0' && ch <= u'9') {
        if (canvas && canvas->windowInterface()) canvas->windowInterface()->keyDownInCanvas(event, canvas);
        return true;
    }
    if (code == 117 || code == 51) {
        QApplication::beep();
        return true;
    }
    // The arrows: their function-key characters, or on this platform their key codes.
    if (ch == 0xF700 || code == 126) {
        // Canvas y points up, so the up arrow adds to y and the down arrow subtracts.
        moveByOffset(QPointF(0, step));
        return true;
    }
    if (ch == 0xF701 || code == 125) {
        moveByOffset(QPointF(0, -step));
        return true;
    }
    if (ch == 0xF702 || code == 123) {
        moveByOffset(QPointF(-step, 0));
        return true;
    }
    if (ch == 0xF703 || code == 124) {
        moveByOffset(QPointF(step, 0));
        return true;
    }
    return false;
}

void GVCanvasAccessoryBase::wasPutInCanvas(GVCanvas *canvas) {
    if (canvas) canvas->discardCursorRects();
    // Must happen while the earlier tool and palette are still in place, since this is what
    // restoreToolTag() goes back to.
    saveCurrentToolTag();
    if (canvas) canvas->updateCursors();
}

// ---- Commit and cancel ----

void GVCanvasAccessoryBase::commitOperation(const void *, bool clearingSelection) {
    // Set before the selection is touched, so a question raised from here on answers 1 without an
    // alert. It stays set until setCommittingOperation(false).
    committingOperation_ = true;
    if (clearingSelection && canvas_ && canvas_->hasSelection()) canvas_->clearCanvasSelection();
}

void GVCanvasAccessoryBase::cancelOperationWithSender(const void *) {
    if (alreadyCalledCancel_) return;
    if (ns::UndoManager *undo = undoManager()) undo->removeAllActionsWithTarget(undoTarget());
    // Raised before the canvas and layer are touched, so a cancel that re-enters from one of those
    // calls returns at once.
    alreadyCalledCancel_ = true;
    // Kept alive to the end of the tear-down: removing it from the canvas drops the canvas's hold.
    std::shared_ptr<GVCanvasAccessory> keep = shared_from_this();
    // The guarded pointer turns null if the canvas is destroyed along the way, which is why it is
    // tested again further down.
    QPointer<GVCanvas> canvas = canvas_;
    auto layer = layer_.lock();
    // If another accessory has already made itself the layer's draw handler, its handler and
    // preview must stay. The static_cast yields the address of the handler base, the one the layer
    // stores.
    if (layer && layer->accessoryDrawHandler().get() == static_cast<GVLayerAccessoryDrawHandler *>(this)) {
        if (canvas && canvas->currentAccessory() == keep) canvas->setAccessoryWidget(nullptr);
        layer->setAccessoryDrawHandler(nullptr);
        // Undoes setupLayerPreview(), so the layer shows its own pixels again instead of the empty
        // base image.
        if (auto bitmap = bitmapLayer()) bitmap->setPreviewCIImage(nullptr);
    }
    if (canvas) {
        // Covers the cases the block above passes over: no layer, or a layer whose handler now
        // belongs to another accessory.
        if (canvas->currentAccessory() == keep) canvas->setAccessoryWidget(nullptr);
        canvas->setSurfaceNeedsDisplay();
        canvas->setCanvasNeedsDisplay();
        canvas->updateCursors();
    }
    restoreToolTag();
    // Survives until the current event is over, as an autoreleased object would; tied to the canvas,
    // so that it never outlives the window into the application's own end.
    if (canvas) QTimer::singleShot(0, canvas, [keep] {});
}

// True only when the pending action would delete the very bitmap layer being edited. The layer
// clicked in the list takes precedence over the selection.
bool GVCanvasAccessoryBase::shouldCancelOperationBasedOnEndingAction() const {
    if (endingAction_ != QLatin1String("removeSelectedLayers:")) return false;
    auto mine = bitmapLayer();
    if (!mine) return false;
    std::shared_ptr<GVLayer> removed;
    if (GVToolPaletteController *palette = paletteController())
        if (GVLayersListController *list = palette->layersListController()) removed = list->clickedLayer();
    if (!removed)
        if (auto document = this->document()) {
            const auto selected = document->selectedLayers();
            // With several layers selected and none clicked, the target stays unknown, the answer
            // is false and the user is asked.
            if (selected.size() == 1) removed = selected.front();
        }
    return removed && removed == mine;
}

unsigned GVCanvasAccessoryBase::askToCancelOrCommitOperationWithSender(const void *sender) {
    // A commit under way counts as applied; asking again would interrupt it with its own question.
    if (committingOperation_) return 1;
    if (shouldCancelOperationBasedOnEndingAction()) {
        // The accessory's own layer is being removed: the operation goes without a question and the
        // removal goes on (answering 0 here would silently stop the user's Delete Layer).
        cancelOperationWithSender(sender);
        return 2;
    }
    // The buttons answer 1000, 1001 and 1002 in list order. Cancel, 1001, has no branch below and
    // falls through to 0, as would any unexpected value.
    const int answer =
        runAlert(KLLocalizedString("Apply Operation?"),
                 KLLocalizedString("Would you like to apply your current operation?"),
                 {KLLocalizedString("Apply"), KLLocalizedString("Cancel"), KLLocalizedString("Don't Apply")});
    if (answer == 1000) {
        commitOperationWithSender(sender);
        return 1;
    }
    if (answer == 1002) {
        cancelOperationWithSender(sender);
        return 2;
    }
    return 0;
}

GVCanvasAccessoryBase::AlertRunner &GVCanvasAccessoryBase::alertRunner() {
    // One runner shared by all accessories and empty until assigned through the returned
    // reference; a replacement stays in force until it is cleared.
    static AlertRunner runner;
    return runner;
}

int GVCanvasAccessoryBase::runAlert(const QString &message, const QString &informative,
                                    const QStringList &buttons) {
    if (auto &runner = alertRunner()) return runner(message, informative, buttons);
    // value() gives an empty string for a missing button, so a list shorter than three is allowed.
    return KLRunModalAlertPanel(message, informative, buttons.value(0), buttons.value(1), buttons.value(2));
}

// ---- Tool and palette ----

void GVCanvasAccessoryBase::saveCurrentToolTag() {
    GVToolPaletteController *palette = paletteController();
    if (!palette) return;
    previouslySelectedToolTag_ = palette->selectedToolTag();
    previousPalette_ = palette->currentPaletteView();
}

void GVCanvasAccessoryBase::restoreToolTag() {
    GVToolPaletteController *palette = paletteController();
    if (!palette) return;
    // The accessory's own view goes first and the saved palette is loaded last, so it ends up
    // showing whatever the tool change in between brings up.
    if (QWidget *view = paletteView()) palette->removePaletteView(view);
    // 0 is the initial value and means that no tool was saved, so the current one is left alone.
    if (previouslySelectedToolTag_ != 0) palette->setSelectedToolTag(previouslySelectedToolTag_);
    // Null when no palette was saved or when that widget has since been destroyed.
    if (previousPalette_) palette->loadPaletteView(previousPalette_);
}

// ---- Layer preview ----

ci::CIImagePtr
GVCanvasAccessoryBase::selectionCutOutImageForLayer(const std::shared_ptr<GVBitmapLayer> &layer) const {
    if (!layer || !canvas_ || !canvas_->hasSelection()) return nullptr;
    return layer->CIImageWithSelectionCutOut();
}

ci::CIImagePtr
GVCanvasAccessoryBase::selectionCutOutMaskImageForLayer(const std::shared_ptr<GVLayer> &layer) const {
    // An unlinked mask gets no cut-out.
    if (!layer || !canvas_ || !canvas_->hasSelection() || !layer->maskIsLinked()) return nullptr;
    auto mask = std::dynamic_pointer_cast<GVMaskLayer>(layer->mask());
    if (!mask) return nullptr;
    // Taken from the mask's pixels before the operation.
    const bool flag = mask->generateCIImageFromUndoAccumulator();
    mask->willUseUndoAccumulator();
    mask->setGenerateCIImageFromUndoAccumulator(true);
    ci::CIImagePtr image = mask->CIImageWithSelectionCutOut();
    mask->setGenerateCIImageFromUndoAccumulator(flag);
    return image;
}

void GVCanvasAccessoryBase::setupLayerPreview() {
    auto bitmap = bitmapLayer();
    // Both cut-outs are taken before the blank preview goes on. Without a bitmap layer or a
    // selection they are null, replacing those of an earlier call.
    layerCutOutImage_ = selectionCutOutImageForLayer(bitmap);
    layerCutOutMaskImage_ = selectionCutOutMaskImageForLayer(bitmap);
    if (bitmap)
        if (auto document = this->document()) bitmap->setPreviewCIImage(document->emptyBaseImage());
}

GVLayerCanvasServices::CursorRectBlock
GVCanvasAccessoryBase::applyOnDoubleClickElse(std::function<void(const GVEventPtr &)> track) {
    // Held weakly, so a cursor region that outlives the accessory does nothing when clicked.
    std::weak_ptr<GVCanvasAccessory> weak = weak_from_this();
    return [weak, track](GVLayerCanvasServices &, const QVariantMap &) {
        auto accessory = std::dynamic_pointer_cast<GVCanvasAccessoryBase>(weak.lock());
        if (!accessory || !accessory->canvas()) return;
        const GVEventPtr event = accessory->canvas()->interaction().regionEvent;
        // Only a count of exactly 2 commits. The first press of a double click has already gone to
        // track, which must also cope with a null event.
        if (event && event->clickCount() == 2)
            accessory->commitOperationWithSender(accessory.get());
        else if (track)
            track(event);
    };
}

// ---- Redisplay ----

void GVCanvasAccessoryBase::setSurfaceNeedsDisplayInRect(const QRectF &canvasRect) {
    if (!canvas_) return;
    // The buffer is divided by the zoom to keep its size on screen: a buffer of 8 gives 4 canvas
    // units at scale 2 and 16 at scale 0.5. The lower limit prevents division by zero.
    const double margin = updateRectBuffer() / std::max(canvas_->scale(), 1e-6);
    canvas_->setSurfaceNeedsDisplayInCanvasRect(canvasRect.adjusted(-margin, -margin, margin, margin));
}

void GVCanvasAccessoryBase::setCanvasNeedsDisplayInRect(const QRectF &canvasRect) {
    if (!canvas_) return;
    const double margin = updateRectBuffer() / std::max(canvas_->scale(), 1e-6);
    QRectF r = canvasRect.adjusted(-margin, -margin, margin, margin);
    // The surface is refreshed in every case; the canvas follows only if changesSurfaceOnly() is
    // overridden to return false, as the base returns true.
    canvas_->setSurfaceNeedsDisplayInCanvasRect(r);
    if (changesSurfaceOnly()) return;
    // Layer styles can draw beyond the changed area, so the canvas rectangle grows to cover them;
    // the surface rectangle above does not.
    if (auto layer = layer_.lock()) r = layer->expandUpdateRectToCoverLayerStyles(r);
    canvas_->setCanvasNeedsDisplayInRect(r);
}
