// One run of the quick-process panel over a shape layer: the undo group it keeps open, the layer it
// works on and the snapshot a cancel goes back to.

#include "graphics/GVQuickProcessRun.h"

#include "document/GVUndoManager.h"
#include "foundation/GVLog.h"
#include "graphics/GVProcessorPrototypeShape.h"
#include "graphics/GVShapeLayer.h"
#include "layers/GVDocumentInterface.h"
#include "layers/GVGroupLayer.h"
#include "layers/GVLayerCanvasServices.h"
#include "ns/Dispatch.h"
#include "ns/UndoManager.h"

#include <set>

namespace {

GVQuickProcessPanelMaker &panelMaker() {
    static GVQuickProcessPanelMaker maker;
    return maker;
}

void collectLayers(const GVGroupLayer &group, std::set<const GVLayer *> &into) {
    for (const auto &child : group.layers()) {
        into.insert(child.get());
        if (auto nested = child->asGroup()) collectLayers(*nested, into);
    }
}

} // namespace

void GVSetQuickProcessPanelMaker(GVQuickProcessPanelMaker maker) {
    panelMaker() = std::move(maker);
}

const GVQuickProcessPanelMaker &GVInstalledQuickProcessPanelMaker() {
    return panelMaker();
}

GVQuickProcessRun::GVQuickProcessRun(GVShapeLayer &layer, GVLayerCanvasServices *canvas,
                                     std::function<void()> finished) {
    const GVQuickProcessPanelMaker &maker = panelMaker();
    auto document = layer.document();
    auto self = std::static_pointer_cast<GVShapeLayer>(layer.shared_from_this());
    if (!maker || !document) return;
    owner_ = self;
    if (canvas) canvas->clearHighlightGraphic();

    // Everything the run does is recorded into one group, while the document's undo and redo wait.
    undo_ = document->sharedUndoManager();
    undo_->beginUndoGrouping();
    groupLevel_ = undo_->groupingLevel();
    if (auto *commands = dynamic_cast<GVUndoManager *>(undo_.get());
        commands && !commands->undoRedoDisabled()) {
        commands->setUndoRedoDisabled(true);
        disabledUndo_ = true;
    }

    // What a cancel goes back to, taken before the canvas cuts a partial selection into a new layer.
    snapshots_.push_back(snapshotOf(self));
    std::set<const GVLayer *> before;
    if (auto base = document->baseGroup()) collectLayers(*base, before);
    std::shared_ptr<GVLayer> chosen = canvas ? canvas->shapeLayerForProcessing() : nullptr;
    processed_ = std::dynamic_pointer_cast<GVShapeLayer>(chosen);
    if (!processed_) processed_ = self;
    if (processed_ != self) {
        if (before.count(processed_.get()))
            snapshots_.push_back(snapshotOf(processed_));
        else
            madeForRun_ = processed_;
    }
    processed_->clearAllSelectedAnchors();
    processed_->clearSelection();

    GVQuickProcessPanelRequest request;
    request.layer = processed_;
    request.canvas = canvas;
    request.shouldReMergeOnCancel = processed_ != self;
    request.finished = std::move(finished);
    panel_ = maker(request);
    if (!panel_) {
        GVLog(QStringLiteral("The quick-process panel could not be made"));
        finish(true);
        return;
    }
    open_ = true;
    panel_->show();
}

GVQuickProcessRun::~GVQuickProcessRun() {
    end();
}

GVQuickProcessRun::LayerSnapshot GVQuickProcessRun::snapshotOf(const std::shared_ptr<GVShapeLayer> &layer) {
    LayerSnapshot snapshot;
    snapshot.layer = layer;
    for (const GVGraphicPtr &graphic : layer->graphics()) {
        snapshot.graphics.push_back(graphic);
        snapshot.states.push_back(graphic->propertyListRepresentation());
    }
    for (const GVGraphicPtr &graphic : layer->selectedGraphics())
        if (const std::ptrdiff_t index = layer->indexOfGraphic(graphic.get()); index >= 0)
            snapshot.selected.push_back(size_t(index));
    for (const GVShapeProcessorPtr &processor : layer->processors())
        if (processor) {
            // A processor the registry cannot copy is kept itself rather than lost.
            GVShapeProcessorPtr copy = processor->copy();
            snapshot.processors.push_back(copy ? copy : processor);
        }
    if (const auto prototype = layer->processPrototypeGraphic())
        snapshot.prototype = std::dynamic_pointer_cast<GVProcessorPrototypeShape>(prototype->copy());
    snapshot.processing = layer->enableProcessingChain();
    return snapshot;
}

void GVQuickProcessRun::restore(const LayerSnapshot &snapshot) {
    auto layer = snapshot.layer.lock();
    if (!layer) return;
    layer->clearSelectionLight();
    layer->setGraphicsIgnoringUndo(snapshot.graphics);
    // A graphic the panel changed in place takes its archived state back.
    for (size_t i = 0; i < snapshot.graphics.size(); ++i) {
        GVGraphic &graphic = *snapshot.graphics[i];
        if (graphic.propertyListRepresentation() == snapshot.states[i]) continue;
        graphic.beginChangeTransaction();
        graphic.loadPropertyListRepresentation(snapshot.states[i], layer->document(), nullptr);
        graphic.commitChangeTransaction();
    }
    layer->setProcessingChain(snapshot.processors);
    layer->setEnableProcessingChain(snapshot.processing);
    layer->setProcessPrototypeGraphic(snapshot.prototype);
    for (const size_t index : snapshot.selected)
        if (index < snapshot.graphics.size()) layer->selectGraphic(snapshot.graphics[index]);
    layer->didChange();
}

void GVQuickProcessRun::finish(bool cancelled) {
    if (closed_) return;
    if (!cancelled) {
        closeUndo(false);
    } else {
        // The run's recordings are dropped unrun and the layers set back as they were; nothing of it
        // is recorded (the group is gone, and registration is off while restoring).
        closeUndo(true);
        // The names and marks the restoring edits give their steps land in a group of their own that
        // is dropped too, so they never rename the user's last step.
        if (undo_) {
            undo_->beginUndoGrouping();
            undo_->disableUndoRegistration();
        }
        if (auto made = madeForRun_.lock())
            if (auto parent = made->parentGroup()) parent->removeLayer(made);
        for (const LayerSnapshot &snapshot : snapshots_)
            restore(snapshot);
        if (undo_) {
            undo_->enableUndoRegistration();
            undo_->discardUndoGrouping();
        }
    }
    releasePanel();
}

void GVQuickProcessRun::end() {
    if (closed_) return;
    closeUndo(false);
    releasePanel();
}

void GVQuickProcessRun::closeUndo(bool discard) {
    if (closed_) return;
    closed_ = true;
    if (!undo_) return;
    // Groups the panel left open inside the run's group become part of it.
    while (undo_->groupingLevel() > groupLevel_)
        undo_->endUndoGrouping();
    if (undo_->groupingLevel() == groupLevel_) {
        if (discard)
            undo_->discardUndoGrouping();
        else
            undo_->endUndoGrouping();
    }
    if (disabledUndo_)
        if (auto *commands = dynamic_cast<GVUndoManager *>(undo_.get())) commands->setUndoRedoDisabled(false);
}

void GVQuickProcessRun::releasePanel() {
    if (!panel_) return;
    // The panel is usually what calls in here: it goes once its own call has returned.
    std::shared_ptr<GVQuickProcessPanel> panel(std::move(panel_));
    ns::dispatchAsyncMain([panel] {});
}
