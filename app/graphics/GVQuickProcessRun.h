#pragma once

#include "graphics/GVGraphic.h"
#include "graphics/GVShapeProcessor.h"

#include <QVariantMap>
#include <functional>
#include <memory>
#include <vector>

class GVGroupLayer;
class GVLayer;
class GVLayerCanvasServices;
class GVProcessorPrototypeShape;
class GVShapeLayer;
namespace ns {
class UndoManager;
}

// The quick-process panel as the shape layer sees it. The filter stack's panel installs a maker; until
// one is installed the layer opens nothing.
class GVQuickProcessPanel {
public:
    virtual ~GVQuickProcessPanel() = default;
    virtual void show() = 0;
    // The user closed the panel with Cancel.
    virtual bool didCancel() const = 0;
};

struct GVQuickProcessPanelRequest {
    // The layer the panel works on (the current one, or one cut from a partial selection for the run).
    std::shared_ptr<GVShapeLayer> layer;
    GVLayerCanvasServices *canvas = nullptr;
    // The layer is not the one that opened the panel: its graphics were taken out of that one.
    bool shouldReMergeOnCancel = false;
    // The panel calls it once when it closes; the panel may be destroyed after it returns.
    std::function<void()> finished;
};
using GVQuickProcessPanelMaker =
    std::function<std::unique_ptr<GVQuickProcessPanel>(const GVQuickProcessPanelRequest &request)>;
void GVSetQuickProcessPanelMaker(GVQuickProcessPanelMaker maker);
const GVQuickProcessPanelMaker &GVInstalledQuickProcessPanelMaker();

// One run of the quick-process panel, from its opening to its end. While it lasts the document's undo
// and redo commands are off and one undo group is open, so that the whole run is one undo step.
//
// The run owns that state: it closes the group and switches undo and redo on again when the panel
// finishes, when the document closes and when the run is destroyed for any other reason. Cancelling
// does not undo blindly (which undid the user's previous action when the panel had registered
// nothing): the layers go back to a snapshot of their graphics, processors and selection taken when
// the run began, a layer made for the run leaves the document, and the run's group is dropped, all
// without an undo step.
class GVQuickProcessRun {
public:
    // Opens the run for the layer: clears the canvas highlight, opens the group, asks the canvas for
    // the layer to process and opens the panel on it. `isOpen` is false when nothing could be opened
    // (no panel maker, no document); nothing is left changed then.
    GVQuickProcessRun(GVShapeLayer &layer, GVLayerCanvasServices *canvas, std::function<void()> finished);
    ~GVQuickProcessRun();
    GVQuickProcessRun(const GVQuickProcessRun &) = delete;
    GVQuickProcessRun &operator=(const GVQuickProcessRun &) = delete;

    bool isOpen() const { return open_; }
    // The panel's end: keeps its work as one step, or restores the snapshot when it was cancelled.
    void finish(bool cancelled);
    // The document is closing: the group closes and undo comes back on; the panel is let go.
    void end();
    const std::shared_ptr<GVShapeLayer> &layerToProcess() const { return processed_; }
    GVQuickProcessPanel *panel() const { return panel_.get(); }

private:
    struct LayerSnapshot {
        std::weak_ptr<GVShapeLayer> layer;
        // The graphics themselves (the user's earlier undo steps name them) with their archived state.
        std::vector<GVGraphicPtr> graphics;
        std::vector<QVariantMap> states;
        std::vector<size_t> selected;
        std::vector<GVShapeProcessorPtr> processors;
        std::shared_ptr<GVProcessorPrototypeShape> prototype;
        bool processing = true;
    };
    static LayerSnapshot snapshotOf(const std::shared_ptr<GVShapeLayer> &layer);
    static void restore(const LayerSnapshot &snapshot);
    void closeUndo(bool discard);
    void releasePanel();

    bool open_ = false;
    bool closed_ = false;
    std::weak_ptr<GVLayer> owner_;
    std::shared_ptr<GVShapeLayer> processed_;
    // The layer the canvas made for the run (none when the run works on an existing layer).
    std::weak_ptr<GVLayer> madeForRun_;
    std::vector<LayerSnapshot> snapshots_;
    std::shared_ptr<ns::UndoManager> undo_;
    int groupLevel_ = 0;
    bool disabledUndo_ = false;
    std::unique_ptr<GVQuickProcessPanel> panel_;
};
