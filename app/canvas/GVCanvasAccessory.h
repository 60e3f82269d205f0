#pragma once

#include "canvas/GVEvent.h"
#include "ci/CIImage.h"
#include "layers/GVLayerAccessoryDrawHandler.h"

#include <QPointF>
#include <QRectF>
#include <QString>
#include <QTransform>
#include <memory>

class GVCanvas;
class GVCanvasSurface;
class GVLayer;
class QObject;
class QWidget;

// A view image an accessory shows in place of the whole picture (alterViewImage), told as its parts, so
// that the canvas can draw it on its 8-bit road with one pass over each row: `picture` under the merging
// transform `toScreen` (sampled bilinearly, from its reduced copies where it keeps them), then magnified
// by `zoom` with nearest sampling (1: not at all), kept to `crop` unless that is null, over the
// checkerboard within `checkerArea`, inside the one-pixel black frame whose outer edge is `frame`. Every
// rectangle is in the zoomed canvas's pixels (y up), before the view's scrolling.
struct GVCanvasSampledPreview {
    ci::CIImagePtr picture;
    QTransform toScreen;
    double zoom = 1;
    QRectF crop;
    QRectF checkerArea;
    QRectF frame;
};

// An on-canvas operation that takes over the canvas while it runs (crop, transform, clone source,
// live text, …): the canvas offers it presses, drags, moves and keys first, lets it draw into the
// overlay and alter the images shown, and asks it to commit or cancel before things change under it.
// Every hook has the answer of an accessory that does nothing, so an accessory overrides only what it
// uses. It is also the draw handler of the layer it works on. Accessories derive from
// GVCanvasAccessoryBase (app/tools), which gives every hook the answer of a modal operation. Main
// thread.
class GVCanvasAccessory : public GVLayerAccessoryDrawHandler,
                          public std::enable_shared_from_this<GVCanvasAccessory> {
public:
    ~GVCanvasAccessory() override = default;

    // ---- What the tool palette and the tool switcher ask ----
    virtual bool persistsBetweenDocuments() const { return false; }
    // While YES a tool change the accessory refuses tells the user to finish first.
    virtual bool needsToFinish() const { return false; }
    // Whether the tool button of the tag is enabled while the accessory runs (the palette controller
    // passes itself).
    virtual bool toolPaletteShouldEnableTool(QObject * /*toolPalette*/, qint64 /*tag*/) const { return true; }
    // Whether the tool switcher may switch to the tag (and the canvas's presses reach that tool).
    virtual bool canUseTool(qint64 /*tag*/) const { return false; }
    // The tool the palette selects while the accessory runs; 0 for none.
    virtual qint64 toolTag() const { return 0; }
    // The option palette shown while the accessory runs; none keeps the tool's own.
    virtual QWidget *paletteView() const { return nullptr; }
    virtual QWidget *canvasSettingsView() const { return nullptr; }
    virtual void toolDidChange(qint64 /*tag*/) {}
    // The crop accessory: its frame (canvas coordinates) and the swap of its aspect on "x".
    virtual bool isCropAccessory() const { return false; }
    virtual QRectF cropFrame() const { return QRectF(); }
    virtual void swapAspectRatio() {}

    // ---- Events ----
    // True when the accessory takes presses anywhere on the canvas (before the canvas's own actions).
    virtual bool acceptsMouseDownInCanvas(GVCanvas *) { return false; }
    virtual void mouseDown(const GVEventPtr &, GVCanvas *) {}
    virtual void mouseDragged(const GVEventPtr &, GVCanvas *, QPointF /*canvasPoint*/) {}
    virtual void mouseMoved(const GVEventPtr &, GVCanvas *) {}
    // True when the accessory handled the key.
    virtual bool keyDown(const GVEventPtr &, GVCanvas *) { return false; }
    virtual void flagsChanged(const GVEventPtr &, GVCanvas *) {}
    // True when the accessory turned with the rotation gesture.
    virtual bool rotateWithEvent(const GVEventPtr &, GVCanvas *) { return false; }
    virtual void resetCursorRectsInCanvas(GVCanvas *) {}

    // ---- Drawing ----
    virtual bool drawRect(const QRectF &, GVCanvasSurface &, GVCanvas *) { return false; }
    virtual void canvasWillUpdateCanvasRect(GVCanvas *, const QRectF &) {}
    virtual bool shouldDrawLayers() const { return true; }
    virtual ci::CIImagePtr alterViewImage(const ci::CIImagePtr &image) { return image; }
    // True with the parts of the view image when alterViewImage shows exactly such a preview.
    virtual bool sampledPreview(GVCanvasSampledPreview *) const { return false; }
    virtual ci::CIImagePtr alterScreenImage(const ci::CIImagePtr &image) { return image; }
    // While YES the canvas hands its zoom to the layers (as the "scaleAtLayersForDisplay" preference
    // does) instead of reducing the composed picture: a preview made of plain transforms then renders
    // at the view's resolution.
    virtual bool scalesLayersForScreen() const { return false; }
    // The rectangle the canvas scales its image for while the accessory runs; empty for the canvas.
    virtual QRectF boundsForImageScalingInCanvas(GVCanvas *) { return QRectF(); }

    // ---- Life ----
    // The canvas installed the accessory.
    virtual void wasPutInCanvas(GVCanvas *) {}
    virtual void cancelOperation(GVCanvas *) {}
    virtual void commitOperation(GVCanvas *) {}
    // The accessory asks the user (or decides) whether to commit or cancel before something else
    // happens (saving, another tool, another layer).
    virtual void askToCancelOrCommitOperation(GVCanvas *canvas) { commitOperation(canvas); }
    virtual bool canChangeToLayer(const std::shared_ptr<GVLayer> &) { return true; }
    // Installing the accessory is an undo step of its own; its view in the undo menu's place.
    virtual bool usesUndo() const { return false; }
    virtual void setUsesUndo(bool) {}
    virtual void setProvidesLayerPreview(bool) {}
    virtual QWidget *undoAccessoryView() const { return nullptr; }
    virtual QString localizedName() const { return QString(); }
    // The accessory is the clone source, live text, crop or scale-and-rotate tool.
    virtual bool isCloneAccessory() const { return false; }
    virtual bool isLiveTextAccessory() const { return false; }

    // ---- What the canvas's accessory commands ask ----
    // A scale-and-rotate or perspective transform (choosing the command again applies it).
    virtual bool isTransformAccessory() const { return false; }
    virtual bool isDataMergeAccessory() const { return false; }
    // Another action waits for the accessory to end: it is told the action, then asked to commit or
    // cancel (perhaps asking the user); answers whether the action may go on.
    virtual void setEndingAction(const QString &) {}
    virtual QString endingAction() const { return QString(); }
    virtual bool askToCancelOrCommitOperationForAction(GVCanvas *canvas) {
        askToCancelOrCommitOperation(canvas);
        return true;
    }
    // A transform started by a press on one of its handles tracks that handle at once.
    virtual void trackResizeKnob(int /*handle*/, const GVEventPtr &, GVCanvas *) {}
    // Select All while the accessory runs; true when the accessory took it.
    virtual bool selectAll(GVCanvas *) { return false; }
};

using GVCanvasAccessoryPtr = std::shared_ptr<GVCanvasAccessory>;
