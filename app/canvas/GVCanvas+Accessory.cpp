// The accessory hand-over: installing, replacing and removing the on-canvas operation, asking it to
// commit before things change under it, and the canvas's answers to tool and layer changes.

#include "canvas/GVCanvas.h"

#include "canvas/GVCanvasAccessory.h"
#include "canvas/GVCanvasInteraction.h"
#include "canvas/GVCanvasToolOperations.h"
#include "canvas/GVCanvasWindowInterface.h"
#include "document/GVDocument.h"
#include "foundation/GVUnits.h"
#include "layers/GVGroupLayer.h"
#include "ns/Log.h"
#include "ns/UndoManager.h"
#include "ns/UserDefaults.h"

#include <QApplication>
#include <QPointer>

namespace {
// One commit-or-cancel question at a time, for the whole process.
bool askingToCommit = false;

// Notifications carry the document as the document or as its layer-side interface.
bool isDocument(const void *object, const std::shared_ptr<GVDocument> &document) {
    // Converting to a base class can change the address, so both pointers have to be compared.
    // Without a document the answer is false, whatever the object.
    return document &&
           (object == document.get() || object == static_cast<GVDocumentInterface *>(document.get()));
}
} // namespace

std::shared_ptr<GVCanvasAccessory> GVCanvas::currentAccessory() const {
    return interaction().accessory;
}

// Swaps the installed accessory: the old one is cancelled, not committed, before the new one goes
// in, and null just takes it off. Passing the accessory already installed skips the swap but still
// refreshes the window and the cursors.
void GVCanvas::setAccessoryWidget(const std::shared_ptr<GVCanvasAccessory> &accessory) {
    GVCanvasInteraction &state = interaction();
    if (accessory != state.accessory) {
        auto document = this->document();
        ns::UndoManager *undo = document ? document->undoManager() : nullptr;
        if (auto old = state.accessory) {
            // The slot is emptied first, so a nested setAccessoryWidget(nullptr) from
            // cancelOperation finds nothing to cancel a second time; the local pointer keeps the
            // accessory alive meanwhile.
            state.accessory.reset();
            old->cancelOperation(this);
            // Otherwise a later undo could still act on an accessory that has left the canvas.
            if (undo) undo->removeAllActionsWithTarget(old);
        }
        if (accessory) {
            // Runs before the slot is filled, so currentAccessory() does not return the new
            // accessory during this call.
            accessory->wasPutInCanvas(this);
            state.accessory = accessory;
            state.cursorRegions.clear();
            state.cursorRegionsStale = true;
            if (accessory->usesUndo() && undo) {
                undo->setActionIsDiscardable(true);
                // The closure holds both weakly, so it keeps neither the canvas nor the accessory
                // alive. If another accessory has taken the slot by then, the comparison fails and
                // the undo leaves that one alone.
                QPointer<GVCanvas> self(this);
                std::weak_ptr<GVCanvasAccessory> weak = accessory;
                undo->registerUndoWithTarget(accessory, [self, weak](GVCanvasAccessory &) {
                    // Undoing the installation takes the accessory off.
                    if (self && self->currentAccessory() == weak.lock()) self->setAccessoryWidget(nullptr);
                });
                undo->setActionName(accessory->localizedName());
            }
        } else {
            // Done only when the canvas ends up with no accessory; on a direct replacement this
            // method leaves the setting as it is.
            setHideSelection(false);
        }
    }
    if (window_) {
        window_->accessoryDidChangeInCanvas(this);
        window_->updateToolAvailabilityForCanvas(this);
    }
    updateCursors();
}

// ---- The document's crop, perspective-crop and free-rotate starts ----

bool GVCanvas::beginCroppingWithFrame(const QRectF &frame) {
    // The accessory is made before anything is replaced: if none can be made, the installed one
    // stays and the caller gets false. The perspective-crop and export starts below work the same
    // way.
    auto accessory = toolOperations().makeCropAccessory(this, frame);
    if (!accessory) return false;
    setAccessoryWidget(accessory);
    return true;
}

bool GVCanvas::beginPerspectiveCropWithFrame(const QRectF &frame) {
    auto accessory = toolOperations().makePerspectiveCropAccessory(this, frame);
    if (!accessory) return false;
    setAccessoryWidget(accessory);
    return true;
}

bool GVCanvas::beginSmartLayerExportSetupForLayer(const std::shared_ptr<GVLayer> &layer) {
    auto accessory = toolOperations().makeSmartLayerExportAccessory(this, layer);
    if (!accessory) return false;
    setAccessoryWidget(accessory);
    return true;
}

bool GVCanvas::beginFreeRotate() {
    return toolOperations().performFreeRotate(this);
}

bool GVCanvas::accessoryIsCrop() const {
    auto accessory = currentAccessory();
    return accessory && accessory->isCropAccessory();
}

// An empty rectangle also stands for having no crop accessory; use accessoryIsCrop() to tell the
// two apart.
QRectF GVCanvas::cropAccessoryFrame() const {
    auto accessory = currentAccessory();
    return accessory && accessory->isCropAccessory() ? accessory->cropFrame() : QRectF();
}

void GVCanvas::commitCropAccessory() {
    // Leaves the slot alone here, whereas removeCropAccessory goes through setAccessoryWidget and
    // so cancels the crop.
    if (auto accessory = currentAccessory(); accessory && accessory->isCropAccessory())
        accessory->commitOperation(this);
}

void GVCanvas::removeCropAccessory() {
    if (accessoryIsCrop()) setAccessoryWidget(nullptr);
}

void GVCanvas::askToCommitCurrentAccessory(bool forSave, const std::shared_ptr<GVLayer> &forChangeToLayer) {
    auto accessory = interaction().accessory;
    if (!accessory) return;
    // A save asks whenever an accessory is installed; a layer change asks only if the accessory
    // cannot move to that layer. With neither, the method returns without asking.
    bool ask = forSave;
    if (forChangeToLayer && !accessory->canChangeToLayer(forChangeToLayer)) ask = true;
    // If the question lets other events through while it is open, a further request from this or
    // another canvas ends here instead of stacking a second question.
    if (!ask || askingToCommit) return;
    if (ns::UserDefaults::standardUserDefaults().boolForKey(
            QStringLiteral("skipAskToCommitCurrentAccessory"))) {
        // With this default set, nothing is committed or cancelled: the accessory stays installed
        // and the caller carries on.
        QApplication::beep();
        ns::log(QStringLiteral("askToCommitCurrentAccessory: skipped (skipAskToCommitCurrentAccessory)"));
        return;
    }
    askingToCommit = true;
    accessory->askToCancelOrCommitOperation(this);
    askingToCommit = false;
    updateCursors();
}

void GVCanvas::toolDidChange(const void *object) {
    auto document = this->document();
    // A notification without an object is taken as meant for every canvas; one that names another
    // document is ignored.
    if (object && !isDocument(object, document)) return;
    askToCommitCurrentAccessory(false, nullptr);
    GVCanvasToolOperations &operations = toolOperations();
    // An unfinished poly selection is committed before the new tool's accessory can go in.
    if (operations.inPolySelection(this)) operations.commitPolySelection(this);
    const int tool = selectedToolTag();
    if (tool == 30) {
        // Unlike the begin methods above, the result is not checked: a null accessory here takes
        // off the installed one.
        setAccessoryWidget(operations.makeCloneAccessory(this));
    } else {
        // Only the clone accessory is tied to its tool and removed on leaving it; others stay
        // through a tool change unless tool 47 replaces them.
        if (auto accessory = currentAccessory(); accessory && accessory->isCloneAccessory())
            setAccessoryWidget(nullptr);
        if (tool == 47) setAccessoryWidget(operations.makeLiveTextAccessory(this));
    }
    updateCursors();
    popNotchController();
}

void GVCanvas::layerSelectionDidChange(const void *object) {
    auto document = this->document();
    // Unlike toolDidChange, this refuses a null object. It also returns when there is no document,
    // which the dereference below relies on.
    if (!isDocument(object, document)) return;
    askToCommitCurrentAccessory(false, document->currentLayer());
    updateCursors();
}

// Nothing here checks for earlier registrations, so call it once per canvas. The handlers hold the
// canvas through a QPointer and do nothing once it is destroyed.
void GVCanvas::installInteractionObservers() {
    ns::NotificationCenter &center = ns::NotificationCenter::defaultCenter();
    QPointer<GVCanvas> weak(this);
    auto observe = [&](const QString &name,
                       std::function<void(GVCanvas &, const ns::Notification &)> handler) {
        notificationObservers_.emplace_back(
            center, center.addObserver(this, name, nullptr, [weak, handler](const ns::Notification &n) {
                if (weak) handler(*weak, n);
            }));
    };
    observe(QStringLiteral("GVToolDidChangeNotification"),
            [](GVCanvas &canvas, const ns::Notification &n) { canvas.toolDidChange(n.object()); });
    observe(GVCanvasBorderRulerUnitsDidChangeNotification,
            [](GVCanvas &canvas, const ns::Notification &) { canvas.updateRulerScale(); });
    observe(GVDocumentActiveLayerChangedNotification,
            [](GVCanvas &canvas, const ns::Notification &n) { canvas.layerSelectionDidChange(n.object()); });
}
