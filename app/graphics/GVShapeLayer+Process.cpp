// The shape layer's processor chain: insertion, removal, replacement, input changes and the switch,
// each one undo step with its notifications; running the chain on copies; flattening; the chain on
// the pasteboard; the handles. A drawing pass runs a snapshot (clones of the enabled processors and
// the interface values they read), never the live chain, so main-thread edits cannot reach it.

#include "graphics/GVShapeLayer.h"

#include "foundation/GVGeometry.h"
#include "foundation/GVLog.h"
#include "foundation/KLDispatch.h"
#include "foundation/KLLocalizedString.h"
#include "graphics/GVBoxedShape.h"
#include "graphics/GVMockGraphic.h"
#include "graphics/GVProcessorPrototypeShape.h"
#include "graphics/GVQuickProcessRun.h"
#include "graphics/GVShapePaletteInterface.h"
#include "graphics/GVShapeProcessorRegistry.h"
#include "layers/GVDocumentInterface.h"
#include "layers/GVLayerCanvasServices.h"
#include "ns/Pasteboard.h"
#include "ns/UndoManager.h"

#include <QTransform>
#include <cmath>

// Turns a layer's graphics into the shapes shown by sending them through an ordered list of
// processors. The basic chain edits register their opposite for undo, change the list or a
// processor, post notifications and end in setProcessChainNeedsDisplay(). For drawing,
// takeProcessSnapshot() gathers the input, runProcessSnapshot() runs it, and shownGraphics()
// stores the result in processedShapes_ behind processedLock_, where the mouse code reads it.
// Flattening uses the same run but puts the result into the layer and empties the chain.
const QString GVLayerProcessDidChangeNotification = QStringLiteral("GVLayerProcessDidChangeNotification");
const QString GVLayerProcessEnableDidChangeNotification =
    QStringLiteral("GVLayerProcessEnableDidChangeNotification");
const QString GVLayerProcessCountDidChangeNotification =
    QStringLiteral("GVLayerProcessCountDidChangeNotification");
const QString GVLayerProcessListPasteboardType = QStringLiteral("orvia.layerProcessList");

namespace {

// The cast is unchecked. It holds because the undo steps using it are registered by a shape layer
// on itself.
GVShapeLayer &shapeLayer(GVLayer &layer) {
    return static_cast<GVShapeLayer &>(layer);
}

// A layer without a document has no step to name, so the name is dropped.
void nameStep(const GVShapeLayer &layer, const QString &name) {
    if (auto document = layer.document()) document->setUndoActionName(name);
}

} // namespace

void GVShapeLayer::postProcessNotification(const QString &name) {
    ns::NotificationCenter::defaultCenter().postNotificationName(name, this);
}

void GVShapeLayer::setProcessChainNeedsDisplay() {
    // Every chain change is an edit the next save writes, in place of the list as it was read.
    GVLayer::setDirty(true);
    unreadProcessList_.clear();
    setNeedsDisplayInCanvas();
    if (GVLayerCanvasServices *canvas = canvasServices()) {
        // The whole canvas is redrawn because processors can put shapes and handles outside the
        // layer's own frame. The frame is the fallback for a layer without a document.
        canvas->setSurfaceNeedsDisplayInCanvasRect(document() ? document()->canvasBounds() : frame());
        canvas->updateCursors();
    }
    // One key per layer: two layers changed in one turn both get their thumbnails cleared.
    std::weak_ptr<GVLayer> weak = weak_from_this();
    // The block runs later, when the layer may be gone, so it holds a weak pointer and does
    // nothing if the lock fails. Several edits in one turn share the key and clear the thumbnail
    // once.
    KLCoalesceDispatchOnMainThreadAfterNextLoopWithKey(
        [weak] {
            if (auto layer = weak.lock()) layer->setThumbnail(nullptr);
        },
        QStringLiteral("setProcessChainNeedsDisplay-%1").arg(quintptr(this)));
}

// ---- Chain edits ------------------------------------------------------------------------------------

void GVShapeLayer::setProcessorEnabled(bool flag, const GVShapeProcessorPtr &processor) {
    // An unchanged flag returns before the undo registration, so repeated calls leave no empty
    // steps.
    if (!processor || processor->isEnabled() == flag) return;
    // The step calls this same method with the opposite flag, which registers a step in its turn;
    // that is how redo comes about. It holds the processor itself and not an index, so it finds
    // its target wherever that stands in the chain.
    registerUndo(
        [flag, processor](GVLayer &layer) { shapeLayer(layer).setProcessorEnabled(!flag, processor); });
    processor->setEnabled(flag);
    postProcessNotification(GVLayerProcessDidChangeNotification);
    postProcessNotification(GVLayerProcessEnableDidChangeNotification);
    setProcessChainNeedsDisplay();
}

namespace {

// Bool counts as a number, so that true and 1 compare as equal in changes() whatever type each
// variant holds.
bool isNumber(const QVariant &value) {
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

// Whether setting `value` over `current` changes anything: numbers within 1e-6 do not.
bool changes(const QVariant &current, const QVariant &value) {
    // If one side is valid and the other is not, a value is being set for the first time or
    // cleared, which is a change. If neither is valid, there is nothing to do.
    if (current.isValid() != value.isValid()) return true;
    if (!current.isValid()) return false;
    // Going from 0.5 to 0.5000001 differs by 1e-7 and is ignored, so it makes no undo step. Going
    // from 0.5 to 0.50001 counts.
    if (isNumber(current) && isNumber(value)) return std::abs(current.toDouble() - value.toDouble()) > 1e-6;
    return !(current == value);
}

} // namespace

void GVShapeLayer::setProcessValue(const QVariant &value, const QString &key,
                                   const GVShapeProcessorPtr &processor) {
    if (!processor) return;
    // The old value is read before the change, both for the comparison and because the undo step
    // sets it again through this method.
    const QVariant current = processor->valueForKey(key);
    if (!changes(current, value)) return;
    registerUndo([current, key, processor](GVLayer &layer) {
        shapeLayer(layer).setProcessValue(current, key, processor);
    });
    const QString name = processor->localizedNameForInputKey(key);
    // An input without a localized name leaves the undo step unnamed. The %@ in the localized text
    // is a plain marker here and is replaced by hand.
    if (!name.isEmpty())
        nameStep(*this, KLLocalizedString("Process %@ change").replace(QStringLiteral("%@"), name));
    processor->setValueForKey(value, key);
    postProcessNotification(GVLayerProcessDidChangeNotification);
    setProcessChainNeedsDisplay();
}

void GVShapeLayer::insertProcessor(const GVShapeProcessorPtr &processor, size_t index) {
    if (!processor) return;
    // The index is limited before the undo step captures it. In a chain of three, index 9 becomes
    // 3, so undo removes index 3, where the processor really went.
    index = std::min(index, processingChain_.size());
    registerUndo([index](GVLayer &layer) { shapeLayer(layer).removeProcessorAtIndex(index); });
    nameStep(*this, processor->localizedName());
    processingChain_.insert(processingChain_.begin() + std::ptrdiff_t(index), processor);
    processor->setLayer(std::static_pointer_cast<GVShapeLayer>(shared_from_this()));
    postProcessNotification(GVLayerProcessDidChangeNotification);
    postProcessNotification(GVLayerProcessCountDidChangeNotification);
    setProcessChainNeedsDisplay();
}

void GVShapeLayer::removeProcessorAtIndex(size_t index) {
    if (index >= processingChain_.size()) return;
    // This pointer keeps the processor alive after the erase. The undo step then holds it, so undo
    // puts the same object back with its values.
    const GVShapeProcessorPtr processor = processingChain_[index];
    processingChain_.erase(processingChain_.begin() + std::ptrdiff_t(index));
    registerUndo([processor, index](GVLayer &layer) { shapeLayer(layer).insertProcessor(processor, index); });
    nameStep(*this, processor->localizedName());
    processor->setLayer(nullptr);
    postProcessNotification(GVLayerProcessDidChangeNotification);
    postProcessNotification(GVLayerProcessCountDidChangeNotification);
    setProcessChainNeedsDisplay();
    // Without a chain no run will replace the last results, so they are dropped here instead of
    // lingering in processedShapes().
    if (processingChain_.empty()) setProcessedShapes({});
}

// The search stops at the first match, and a processor that is not in the chain changes nothing.
void GVShapeLayer::removeProcessor(const GVShapeProcessorPtr &processor) {
    for (size_t i = 0; i < processingChain_.size(); ++i)
        if (processingChain_[i] == processor) {
            removeProcessorAtIndex(i);
            return;
        }
}

void GVShapeLayer::removeAllProcessors() {
    // The loop needs a copy, since each removal changes processingChain_. Each removal also
    // registers its own step: [A, B, C] goes from index 0 three times, and undo puts back C, B and
    // A at 0, which restores the order.
    const std::vector<GVShapeProcessorPtr> chain = processingChain_;
    for (const GVShapeProcessorPtr &processor : chain)
        removeProcessor(processor);
}

// This replaces the whole list in one step, with the previous list as its undo. Null entries are
// left out, so the loops over processingChain_ can call each processor without a test.
void GVShapeLayer::setProcessingChain(const std::vector<GVShapeProcessorPtr> &chain) {
    const std::vector<GVShapeProcessorPtr> previous = processingChain_;
    registerUndo([previous](GVLayer &layer) { shapeLayer(layer).setProcessingChain(previous); });
    // The removed processors leave the layer and the new ones join it, so that processors restored
    // by undo or read from a file take edits.
    for (const GVShapeProcessorPtr &processor : previous)
        if (std::find(chain.begin(), chain.end(), processor) == chain.end()) processor->setLayer(nullptr);
    processingChain_.clear();
    for (const GVShapeProcessorPtr &processor : chain)
        if (processor) processingChain_.push_back(processor);
    const auto self = std::static_pointer_cast<GVShapeLayer>(shared_from_this());
    for (const GVShapeProcessorPtr &processor : processingChain_)
        processor->setLayer(self);
    if (processingChain_.empty()) setProcessedShapes({});
    didChange();
    postProcessNotification(GVLayerProcessDidChangeNotification);
    ns::UndoManager *undo = undoManager();
    // An equal size does not prove that the same processors are in the list, so undo and redo post
    // the count notification in any case.
    if (previous.size() != processingChain_.size() || (undo && (undo->isUndoing() || undo->isRedoing())))
        postProcessNotification(GVLayerProcessCountDidChangeNotification);
    if (!previous.empty()) setProcessChainNeedsDisplay();
}

// The switch leaves each processor's own enabled flag alone, so turning it on again brings back
// the same mix of enabled and disabled processors.
void GVShapeLayer::setEnableProcessingChain(bool flag) {
    if (enableProcessing_ == flag) return;
    registerUndo([flag](GVLayer &layer) { shapeLayer(layer).setEnableProcessingChain(!flag); });
    enableProcessing_ = flag;
    postProcessNotification(GVLayerProcessDidChangeNotification);
    postProcessNotification(GVLayerProcessEnableDidChangeNotification);
    postProcessNotification(GVLayerProcessCountDidChangeNotification);
    layerDidChangeInList();
    setProcessChainNeedsDisplay();
}

// The switch must be on and at least one processor enabled. mouseDown() refuses edits on this
// answer, so a chain with every processor disabled leaves the graphics editable.
bool GVShapeLayer::shapesAreBeingProcessed() const {
    if (!enableProcessing_) return false;
    for (const GVShapeProcessorPtr &processor : processingChain_)
        if (processor->isEnabled()) return true;
    return false;
}

// ---- Results and the prototype ----------------------------------------------------------------------

std::vector<GVGraphicPtr> GVShapeLayer::processedShapes() const {
    // The lock covers the copying of the list. The caller gets a list of its own and can walk it
    // while another thread stores new results.
    std::lock_guard guard(processedLock_);
    return processedShapes_;
}

void GVShapeLayer::setProcessedShapes(std::vector<GVGraphicPtr> shapes) {
    std::lock_guard guard(processedLock_);
    processedShapes_ = std::move(shapes);
}

std::shared_ptr<GVProcessorPrototypeShape> GVShapeLayer::processPrototypeGraphic() const {
    std::lock_guard guard(processedLock_);
    return processPrototype_;
}

void GVShapeLayer::setProcessPrototypeGraphic(const std::shared_ptr<GVProcessorPrototypeShape> &prototype) {
    std::lock_guard guard(processedLock_);
    processPrototype_ = prototype;
}

// ---- Activation ------------------------------------------------------------------------------------

void GVShapeLayer::activate(qint64 currentEventNumber, int currentEventType) {
    // A layer that has not yet taken a snapshot has no prototype to register.
    // takeProcessSnapshot() then registers it when it makes one for the active layer.
    if (const auto prototype = processPrototypeGraphic())
        if (GVShapePaletteInterface *palette = GVShapePaletteInterface::forDocument(document().get()))
            palette->registerShapeChangeGraphic(prototype);
    GVLayer::activate(currentEventNumber, currentEventType);
}

void GVShapeLayer::unactivate() {
    if (const auto prototype = processPrototypeGraphic())
        if (GVShapePaletteInterface *palette = GVShapePaletteInterface::forDocument(document().get()))
            palette->unregisterShapeChangeGraphic(prototype);
    // The handles on the overlay have to go with the activation. The base class is called last, so
    // that active() still answers for the layer as it was.
    if (active() && !processingChain_.empty())
        if (GVLayerCanvasServices *canvas = canvasServices())
            canvas->setSurfaceNeedsDisplayInCanvasRect(document() ? document()->canvasBounds() : frame());
    GVLayer::unactivate();
}

// ---- Running the chain ------------------------------------------------------------------------------

GVShapeLayer::ProcessSnapshot GVShapeLayer::takeProcessSnapshot() {
    ProcessSnapshot snapshot;
    snapshot.enabled = enableProcessing_;
    // The prototype is made at the first snapshot and then kept, so that later palette changes
    // gather in one object. It starts with the look of the palette's placeholder graphic.
    if (!processPrototypeGraphic()) {
        auto prototype = std::make_shared<GVProcessorPrototypeShape>();
        prototype->setLayer(this);
        if (GVShapePaletteInterface *palette = GVShapePaletteInterface::forDocument(document().get())) {
            // Only the active layer's prototype takes the palette's style changes (activation
            // registers it from then on).
            if (active()) palette->registerShapeChangeGraphic(prototype);
            if (palette->placeholderGraphic())
                prototype->takeValuesFromGraphic(palette->placeholderGraphic().get(), true);
        }
        setProcessPrototypeGraphic(prototype);
    }
    // Disabled processors are left out here, so the run needs no test for them. A processor whose
    // clone is null is left out too.
    for (const GVShapeProcessorPtr &processor : processingChain_)
        if (processor->isEnabled())
            if (GVShapeProcessorPtr clone = processor->clone())
                snapshot.processors.push_back(std::move(clone));
    if (document()) snapshot.context.canvasBounds = document()->canvasBounds();
    // The run gets a copy because the live prototype goes on taking style changes from the
    // palette.
    if (const auto prototype = processPrototypeGraphic()) snapshot.context.prototype = prototype->copy();
    if (GVLayerCanvasServices *canvas = canvasServices()) {
        snapshot.context.fillColor = canvas->paletteFillColor();
        snapshot.context.strokeColor = canvas->paletteStrokeColor();
    }
    return snapshot;
}

GVShapeWorkingSet GVShapeLayer::runProcessSnapshot(const ProcessSnapshot &snapshot,
                                                   GVShapeWorkingSet shapes) {
    if (!snapshot.enabled) return shapes;
    // Each processor receives what the one before it gave, so the order of the chain matters:
    // moving and then mirroring gives a different place than mirroring and then moving. The
    // working set is moved through instead of being copied at each step.
    for (const GVShapeProcessorPtr &processor : snapshot.processors)
        shapes = processor->processShapes(std::move(shapes), snapshot.context);
    return shapes;
}

std::shared_ptr<const std::vector<GVGraphicPtr>> GVShapeLayer::sharedGraphicsList() const {
    // The list is dropped where the layer changes its graphics; comparing it with them (plain
    // pointers, no reference counts) makes sure a change made any other way is never missed. It holds
    // its graphics, so none of them can have gone and another taken its address.
    const auto same = [this] {
        const std::vector<GVGraphicPtr> &kept = *sharedGraphics_;
        if (kept.size() != graphics_.size()) return false;
        for (size_t i = 0; i < kept.size(); ++i)
            if (kept[i].get() != graphics_[i].get()) return false;
        return true;
    };
    // A changed list is replaced by a new one and not edited in place, so a run that still holds
    // the old list keeps reading it unchanged.
    if (!sharedGraphics_ || !same())
        sharedGraphics_ = std::make_shared<const std::vector<GVGraphicPtr>>(graphics_);
    return sharedGraphics_;
}

// Unlike shownGraphics(), this runs on the calling thread and leaves processedShapes_ alone. With
// the switch off it answers the graphics themselves and not copies.
std::vector<GVGraphicPtr> GVShapeLayer::processShapes(const std::vector<GVGraphicPtr> &graphics) {
    if (!enableProcessing_) return graphics;
    const ProcessSnapshot snapshot = takeProcessSnapshot();
    // The addresses are compared, not the contents: a caller that passes graphics_ itself, as
    // commitProcess() does, gets the cached list.
    GVShapeWorkingSet shapes = &graphics == &graphics_ ? GVShapeWorkingSet::sharing(sharedGraphicsList())
                                                       : GVShapeWorkingSet::sharing(graphics);
    // The graphics a run answers are its own: flattening inserts them, the clipboard archives them.
    return runProcessSnapshot(snapshot, std::move(shapes)).takeOwned();
}

// Gives the shapes to draw and records them for later hit tests. No chain empties the record, a
// chain switched off records the plain graphics, and otherwise the chain runs and its result is
// recorded.
std::vector<GVGraphicPtr> GVShapeLayer::shownGraphics() {
    if (processingChain_.empty() || !enableProcessing_) {
        if (processingChain_.empty())
            setProcessedShapes({});
        else
            setProcessedShapes(graphics_);
        return graphics_;
    }
    // The snapshot is taken here; the chain runs on the drawing queue over handles on the graphics,
    // which it reads while this thread waits and copies only where a step writes.
    ProcessSnapshot snapshot = takeProcessSnapshot();
    // The block refers to these locals by reference, which works because sync() returns after the
    // block has finished.
    GVShapeWorkingSet shapes = GVShapeWorkingSet::sharing(sharedGraphicsList());
    GVShapeWorkingSet result;
    drawRectQueue_->sync([&] {
        // The exception is caught inside the block, so it does not travel through the queue. The
        // result then stays empty and no shapes are shown for this pass.
        try {
            result = runProcessSnapshot(snapshot, std::move(shapes));
        } catch (const std::exception &exception) {
            GVLog(QStringLiteral("The shape processors failed: %1").arg(QString::fromUtf8(exception.what())));
        }
    });
    // The run's copies join the document. A processed shape is shown even where the layer's graphic is
    // hidden (a copy never is): a hidden graphic that comes through unchanged is shown by a copy.
    const auto doc = document();
    // A shared entry is the layer's own graphic, so a visible one is left alone and saves the copy
    // that writable() would make. Entries the run made itself get the document, and a hidden
    // shared one is copied first, so that the layer's graphic is not touched.
    for (size_t i = 0; i < result.size(); ++i)
        if (!result.isShared(i) || result[i].hidden()) result.writable(i).setDocument(doc);
    std::vector<GVGraphicPtr> processed = result.handles();
    setProcessedShapes(processed);
    return processed;
}

// One of the two lists is filled: layerList without a chain, processed with one. layerList points
// at the layer's own vector, so it must be used before the graphics change.
GVShapeLayer::DrawnGraphics GVShapeLayer::drawnGraphics() {
    DrawnGraphics drawn;
    if (processingChain_.empty()) {
        // As shownGraphics, without copying the list.
        setProcessedShapes({});
        drawn.layerList = &graphics_;
    } else {
        drawn.processed = shownGraphics();
    }
    drawn.creating = creatingGraphic_;
    return drawn;
}

// ---- Copies of the layer -----------------------------------------------------------------------------

std::shared_ptr<GVLayer> GVShapeLayer::copy() const {
    auto made = std::make_shared<GVShapeLayer>();
    copyAttributesInto(*made);
    made->setDocument(document());
    // The copy's lists are filled directly. Going through insertProcessor() would register undo
    // steps and post notifications for a layer that is still being built.
    std::vector<GVGraphicPtr> copies;
    for (const GVGraphicPtr &graphic : graphics_)
        if (GVGraphicPtr copy = graphic->copy()) copies.push_back(std::move(copy));
    made->graphics_ = std::move(copies);
    for (const GVGraphicPtr &graphic : made->graphics_)
        made->attach(graphic);
    for (const GVShapeProcessorPtr &processor : processingChain_)
        if (GVShapeProcessorPtr copy = processor->copy()) {
            copy->setLayer(made);
            made->processingChain_.push_back(std::move(copy));
        }
    // The prototype is copied as well, since the first snapshot of the new layer would otherwise
    // make one with the palette's look of that moment.
    if (const auto prototype = processPrototypeGraphic()) {
        auto copy = std::static_pointer_cast<GVProcessorPrototypeShape>(prototype->copy());
        copy->setLayer(made.get());
        made->setProcessPrototypeGraphic(copy);
    }
    made->enableProcessing_ = enableProcessing_;
    made->appendToClearCacheRect(made->frame());
    return made;
}

// ---- Flattening ---------------------------------------------------------------------------------------

void GVShapeLayer::commitProcess() {
    // Turns the shown result into ordinary graphics. The order matters: the chain must run while
    // it is whole, and it must be empty before the results go in, or they would be processed a
    // second time.
    if (processingChain_.empty()) return;
    // A list of its own: with processing off these are the graphics themselves, which must survive
    // their removal below.
    const std::vector<GVGraphicPtr> result = processShapes(graphics_);
    // Clean-up needs the live processors and the finished result, so it stands between the run and
    // the removal of the chain.
    for (const GVShapeProcessorPtr &processor : processingChain_)
        if (processor->isEnabled()) processor->cleanUpShapes(result);
    removeAllProcessors();
    // Going backwards keeps the lower indices valid. Counting up over three graphics would take
    // the first, then the third, and then miss. The test comes before the decrement because size_t
    // cannot go below zero.
    for (size_t i = graphics_.size(); i-- > 0;)
        removeGraphicAtIndex(i);
    if (editingGraphic_) {
        editingGraphic_->endEditingInView(canvasServices());
        endEditing();
    }
    insertGraphics(result);
    setProcessedShapes({});
    // Each removal above named the step after its processor, so the name for the whole is set
    // last.
    nameStep(*this, KLLocalizedString("Flatten Shape Processors"));
}

// ---- Pasteboard and the Process menu ----------------------------------------------------------------

bool GVShapeLayer::copyShapeProcessorsToPasteboard(ns::Pasteboard &pasteboard) {
    if (processingChain_.empty()) return false;
    const QByteArray data = GVShapeProcessor::serializedDataFromProcessList(processingChain_);
    if (data.isEmpty()) {
        GVLog(QStringLiteral("Could not create processListData"));
        return false;
    }
    // The pasteboard is cleared once the data is ready, so an empty chain or failed serialisation
    // leaves its contents as they were.
    pasteboard.clearContents();
    return pasteboard.setData(data, GVLayerProcessListPasteboardType);
}

bool GVShapeLayer::readShapeProccessorsFromPasteboard(const ns::Pasteboard &pasteboard) {
    const QByteArray data = pasteboard.dataForType(GVLayerProcessListPasteboardType);
    if (data.isEmpty()) return false;
    const auto self = std::static_pointer_cast<GVShapeLayer>(shared_from_this());
    const std::vector<GVShapeProcessorPtr> list = GVShapeProcessor::processListFromData(data, self);
    // The processors are added one by one to the chain already there, which is not replaced. Each
    // one goes through the ordinary edit with its undo step.
    for (const GVShapeProcessorPtr &processor : list)
        addProcessor(processor);
    return !list.empty();
}

GVShapeProcessorPtr GVShapeLayer::callProcessFilter(const QString &className) {
    // Only processor classes of the registry are made: a name from a menu item never names any other.
    GVShapeProcessorPtr processor = GVShapeProcessorRegistry::shared().make(className);
    if (!processor) {
        GVLog(QStringLiteral(
                  "Class '%1' somehow got hooked up to callProcessFilter:.  Ignoring so we don't crash")
                  .arg(className));
        return nullptr;
    }
    // The defaults are set before the processor joins the layer, so the observers told of the new
    // processor find it complete.
    processor->setDefaultsForCanvas(canvasServices());
    addProcessor(processor);
    return processor;
}

bool GVShapeLayer::pasteOnShapeLayer(GVShapeLayer &other) {
    // Pasting a layer on itself is refused first, without asking to unlock; taking out its own
    // graphics and inserting them again would change nothing but the undo history.
    if (&other == this || checkIfLockedAndStopIfUnlockDeclined()) return false;
    // What the other layer shows comes over, not its unprocessed graphics.
    other.commitProcess();
    // The list is copied because the removal below empties the one it came from.
    const std::vector<GVGraphicPtr> moved = other.graphics();
    other.removeGraphics(moved);
    // Each graphic goes in at 0, so the last one is inserted first. With [A, B], B goes in and
    // then A before it, which keeps their order at the front of this layer.
    for (auto it = moved.rbegin(); it != moved.rend(); ++it)
        insertGraphic(*it, 0);
    setThumbnail(nullptr);
    return true;
}

// ---- The quick-process panel ----------------------------------------------------------------------

bool GVShapeLayer::canShowQuickProcessPanel() const {
    // The panel needs graphics to work on and a chain that is empty, no run already open and an
    // installed panel maker. showQuickProcessPanel() tests the same again, so calling it directly
    // follows the same rules.
    return !graphics_.empty() && processingChain_.empty() && !quickProcessRun_ &&
           GVInstalledQuickProcessPanelMaker();
}

bool GVShapeLayer::showQuickProcessPanel() {
    if (!canShowQuickProcessPanel()) return false;
    // The panel may close after the layer has gone, so the callback holds a weak pointer and then
    // does nothing.
    std::weak_ptr<GVLayer> weak = shared_from_this();
    auto run = std::make_unique<GVQuickProcessRun>(*this, canvasServices(), [weak] {
        if (auto layer = std::dynamic_pointer_cast<GVShapeLayer>(weak.lock())) layer->quickProcessDidFinish();
    });
    // A run that did not open is destroyed on return. quickProcessRun_ stays empty, so the panel
    // can be asked for again.
    if (!run->isOpen()) return false;
    quickProcessRun_ = std::move(run);
    return true;
}

void GVShapeLayer::quickProcessDidFinish() {
    if (!quickProcessRun_) return;
    // The run is moved out of the member before finish() is called. If finishing leads back here,
    // the empty member ends the second call at once, and the run is destroyed when this one
    // returns.
    const std::unique_ptr<GVQuickProcessRun> run = std::move(quickProcessRun_);
    run->finish(run->panel() && run->panel()->didCancel());
}

// A translate processor at the end of the chain is used again, so repeated moves can add up in one
// processor. One further up does not count, because later processors work on its output. The
// answer is null when the class is not registered.
GVShapeProcessorPtr GVShapeLayer::lastShapeProcessorAsTranslate() {
    const QString translate = QStringLiteral("GVShapeTranslateProcessor");
    if (!processingChain_.empty() && processingChain_.back()->className() == translate)
        return processingChain_.back();
    return callProcessFilter(translate);
}

bool GVShapeLayer::drawProcessorHandlesInSurface(const QRectF &rect, cg::Context &surface,
                                                 GVLayerCanvasServices &canvas) {
    if (!enableProcessing_) return false;
    const GVShapeProcessorHUD &hud = GVShapeProcessorHUDState();
    // The hidden test is optional: when no function is installed the handles are drawn.
    if (hud.hidden && hud.hidden(document().get())) return false;
    bool drew = false;
    // drawRect() stands left of the ||, so each enabled processor draws. The other way round, the
    // first one that drew would stop the rest from being called.
    for (const GVShapeProcessorPtr &processor : processingChain_)
        if (processor->isEnabled()) drew = processor->drawRect(rect, surface, canvas) || drew;
    return drew;
}

// ---- Mirroring --------------------------------------------------------------------------------------

void GVShapeLayer::mirrorGraphicsInBounds(const std::vector<GVGraphicPtr> &graphics, const QRectF &rect,
                                          bool vertical) {
    // All graphics are mirrored in the same rectangle and not each in its own bounds, so the
    // arrangement as a whole is mirrored.
    for (const auto &graphic : graphics)
        mirrorGraphicInBounds(*graphic, rect, vertical);
}

void GVShapeLayer::mirrorGraphicInBounds(GVGraphic &graphic, const QRectF &rect, bool vertical) {
    const QTransform transform = vertical ? QTransform(1, 0, 0, -1, 0, 2 * rect.y() + rect.height())
                                          : QTransform(-1, 0, 0, 1, 2 * rect.x() + rect.width(), 0);
    // Made once: a processing run mirrors every shape on its own.
    static const QVariantMap verticalInfo{{QStringLiteral("flip"), QStringLiteral("vertical")},
                                          {QStringLiteral("xScale"), 1}};
    static const QVariantMap horizontalInfo{{QStringLiteral("flip"), QStringLiteral("horizontal")},
                                            {QStringLiteral("xScale"), 1}};
    // The transform and the new angle lie in one transaction, so they count as one change.
    graphic.beginChangeTransaction();
    graphic.applyTransform(transform, vertical ? verticalInfo : horizontalInfo);
    // A boxed shape keeps its rotation as an angle, which the flip has to turn the other way. 30
    // becomes 150, and for a text 330, half a turn further. An angle of practically zero is left
    // alone, or an upright shape would end at 180.
    if (dynamic_cast<GVBoxedShape *>(&graphic) && std::abs(graphic.angle()) > 1e-6) {
        graphic.setDirectAngle(180 - graphic.angle());
        if (graphic.isTextArea()) graphic.setDirectAngle(graphic.directAngle() + 180);
    }
    graphic.commitChangeTransaction();
}
