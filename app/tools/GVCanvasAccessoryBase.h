#pragma once

#include "canvas/GVCanvasAccessory.h"
#include "layers/GVLayerCanvasServices.h"

#include <QPointer>
#include <QString>
#include <memory>

class GVBitmapLayer;
class GVCanvas;
class GVDocument;
class GVToolPaletteController;
namespace ns {
class UndoManager;
}

// The base of every modal on-canvas operation (crop, perspective crop, canvas rotation, …): the life
// cycle (install, commit, cancel with its tear-down), the keys (Return and Enter commit, Escape
// cancels, the arrows move, digits reach the window, Delete beeps), the "Apply Operation?" question,
// the install's undo step, the layer preview and selection cut-outs, and saving and restoring the
// selected tool and option palette. Subclasses override what they do differently. The canvas holds
// the accessory; the layer refers back to it weakly as its draw handler. Main thread.
class GVCanvasAccessoryBase : public GVCanvasAccessory {
public:
    ~GVCanvasAccessoryBase() override;

    // Binds the accessory to its canvas and layer and makes it the layer's draw handler; call right
    // after making the shared object. The layer may be none (a canvas-wide operation).
    void initWithLayer(const std::shared_ptr<GVLayer> &layer, GVCanvas *canvas);

    GVCanvas *canvas() const { return canvas_; }
    std::shared_ptr<GVLayer> layer() const { return layer_.lock(); }
    std::shared_ptr<GVBitmapLayer> bitmapLayer() const;
    std::shared_ptr<GVDocument> document() const;
    ns::UndoManager *undoManager() const;
    // The identity under which the accessory's undo actions are registered (and removed).
    const void *undoTarget() const { return static_cast<const GVCanvasAccessory *>(this); }
    // Registers an inverse on the document's undo manager with the accessory as target.
    void registerUndo(std::function<void()> inverse);
    GVToolPaletteController *paletteController() const;

    // ---- The protocol's answers ----
    bool persistsBetweenDocuments() const override { return true; }
    bool canChangeToLayer(const std::shared_ptr<GVLayer> &layer) override;
    bool needsToFinish() const override { return true; }
    bool acceptsMouseDownInCanvas(GVCanvas *) override { return true; }
    bool keyDown(const GVEventPtr &event, GVCanvas *canvas) override;
    QRectF boundsForImageScalingInCanvas(GVCanvas *canvas) override;
    bool toolPaletteShouldEnableTool(QObject *, qint64 tag) const override { return tag == toolTag(); }
    bool canUseTool(qint64 tag) const override { return tag == toolTag(); }
    void wasPutInCanvas(GVCanvas *canvas) override;
    QString localizedName() const override { return QStringLiteral("GVCanvasAccessoryBase"); }
    void cancelOperation(GVCanvas *) override { cancelOperationWithSender(nullptr); }
    void commitOperation(GVCanvas *) override { commitOperationWithSender(nullptr); }
    void askToCancelOrCommitOperation(GVCanvas *) override {
        askToCancelOrCommitOperationWithSender(nullptr);
    }
    bool askToCancelOrCommitOperationForAction(GVCanvas *) override {
        return askToCancelOrCommitOperationWithSender(nullptr) != 0;
    }
    void setEndingAction(const QString &action) override { endingAction_ = action; }
    QString endingAction() const override { return endingAction_; }
    bool providesLayerPreview() const override { return providesLayerPreview_; }
    void setProvidesLayerPreview(bool flag) override { providesLayerPreview_ = flag; }
    bool usesUndo() const override { return usesUndo_; }
    void setUsesUndo(bool flag) override { usesUndo_ = flag; }

    // ---- Commit, cancel, the question ----
    // The common tear-down: undo actions removed, the draw handler and preview cleared, the accessory
    // off the canvas, the previous tool back. A second call does nothing.
    virtual void cancelOperationWithSender(const void *sender);
    // The base commits by clearing the selection; subclasses apply their result, then leave.
    virtual void commitOperationWithSender(const void *sender) { commitOperation(sender, true); }
    void commitOperation(const void *sender, bool clearingSelection);
    // 1 applied, 2 discarded, 0 stop (the accessory stays).
    virtual unsigned askToCancelOrCommitOperationWithSender(const void *sender);
    virtual bool shouldCancelOperationBasedOnEndingAction() const;
    bool committingOperation() const { return committingOperation_; }
    void setCommittingOperation(bool flag) { committingOperation_ = flag; }
    bool alreadyCalledCancel() const { return alreadyCalledCancel_; }
    // The install's undo step, and Undo while it is the last step: both cancel.
    void undoAccessoryView() { cancelOperationWithSender(nullptr); }
    void undo(const void *) { cancelOperationWithSender(this); }

    // The arrows' target (canvas pixels, y up); the base does nothing.
    virtual void moveByOffset(QPointF) {}

    // ---- Tool and palette ----
    virtual void saveCurrentToolTag();
    virtual void restoreToolTag();
    qint64 previouslySelectedToolTag() const { return previouslySelectedToolTag_; }
    void setPreviouslySelectedToolTag(qint64 tag) { previouslySelectedToolTag_ = tag; }
    QWidget *previousPalette() const { return previousPalette_; }

    // ---- Layer preview ----
    ci::CIImagePtr selectionCutOutImageForLayer(const std::shared_ptr<GVBitmapLayer> &layer) const;
    ci::CIImagePtr selectionCutOutMaskImageForLayer(const std::shared_ptr<GVLayer> &layer) const;
    // Takes the cut-outs and hides the layer's own pixels behind the empty base image.
    void setupLayerPreview();
    ci::CIImagePtr layerCutOutImage() const { return layerCutOutImage_; }
    ci::CIImagePtr layerCutOutMaskImage() const { return layerCutOutMaskImage_; }
    ci::CIImagePtr image;
    ci::CIImagePtr layerImage;

    // A cursor region's click that applies the operation on a double click and otherwise hands the
    // press to `track` (the box and keystone bodies, the area around the box).
    GVLayerCanvasServices::CursorRectBlock
    applyOnDoubleClickElse(std::function<void(const GVEventPtr &)> track);

    // ---- Redisplay ----
    virtual int updateRectBuffer() const { return 0; }
    virtual bool changesSurfaceOnly() const { return true; }
    void setSurfaceNeedsDisplayInRect(const QRectF &canvasRect);
    void setCanvasNeedsDisplayInRect(const QRectF &canvasRect);

    // The "Apply Operation?" question's runner: answers 1000, 1001 or 1002 for the three buttons.
    // Replaceable in tests; the default runs the modal alert.
    using AlertRunner =
        std::function<int(const QString &message, const QString &informative, const QStringList &buttons)>;
    static AlertRunner &alertRunner();
    static int runAlert(const QString &message, const QString &informative, const QStringList &buttons);

protected:
    GVCanvasAccessoryBase() = default;

private:
    bool alreadyCalledCancel_ = false;
    bool committingOperation_ = false;
    bool providesLayerPreview_ = true;
    bool usesUndo_ = true;
    ci::CIImagePtr layerCutOutImage_;
    ci::CIImagePtr layerCutOutMaskImage_;
    QPointer<GVCanvas> canvas_;
    std::weak_ptr<GVLayer> layer_;
    QString endingAction_;
    qint64 previouslySelectedToolTag_ = 0;
    QPointer<QWidget> previousPalette_;
};
