#pragma once

#include "canvas/GVCanvasToolOperations.h"

// The canvas operations the tools supply today: hand scrolling, the zoom box and the scrubby zoom,
// the start of cropping, dragging the current layer out of the canvas and the crop accessory. What the tools
// do not have yet keeps the interface's neutral answer (nothing done, "no"). GVToolsRegister() installs it
// for every canvas. Main thread.
class GVToolsCanvasOperations : public GVCanvasToolOperations {
public:
    void beginHandScrollWithAction(const GVActionPtr &action) override;
    void beginZoomSelectionWithAction(const GVActionPtr &action) override;
    void beginScrubbyZoomWithAction(const GVActionPtr &action) override;
    void startDragWithLayer(GVCanvas *canvas, const std::shared_ptr<GVLayer> &layer,
                            const GVEventPtr &event) override;
    // The shared clone source (GVCloneSource).
    bool cloneSourceHasSourceLayer() const override;
    void setupCloneSourceLocationWithEvent(GVCanvas *canvas, const GVEventPtr &event,
                                           const std::shared_ptr<GVLayer> &layer) override;
    // The crop tool's press: selects Crop, installs a crop accessory unless one runs, and drags out a
    // new rectangle from the press.
    void beginCroppingWithAction(const GVActionPtr &action) override;
    std::shared_ptr<GVCanvasAccessory> makeCropAccessory(GVCanvas *canvas, const QRectF &frame) override;
    // The perspective crop (tool 44): the same start with its own accessory.
    void beginPerspectiveCroppingWithAction(const GVActionPtr &action) override;
    std::shared_ptr<GVCanvasAccessory> makePerspectiveCropAccessory(GVCanvas *canvas,
                                                                    const QRectF &frame) override;
    // The free rotation of the whole image (its accessory installed on the canvas).
    bool performFreeRotate(GVCanvas *canvas) override;
    // "\" held: the layer styles are hidden until the key is released; no undo step is left.
    void beginToggleSelectedLayerFiltersVisibilityWithAction(const GVActionPtr &action) override;

    // ---- Selection tools (GVToolsSelectionOperations.cpp) ----
    void beginMakingBoxSelectionWithEvent(GVCanvas *canvas, const GVEventPtr &event, bool isOval) override;
    // The free-hand lasso: a line to every dragged point; the space bar draws a straight segment to
    // where it is released; Escape abandons; a click without a drag clears the selection.
    void beginFreeSelectionWithEvent(GVCanvas *canvas, const GVEventPtr &event) override;
    // The magic wand: the pixels of the current bitmap layer like the clicked one become the
    // selection; dragging away from the click raises the tolerance for this click only.
    void beginMagicWandSelectionWithEvent(GVCanvas *canvas, const GVEventPtr &event) override;
    void beginMagicWandSelectionWithEvent(GVCanvas *canvas, const GVEventPtr &event, int mode);
    // The marquee's tracking loop: the callback sees every drag with the event, the rectangle and the
    // previous one. True when it ended with the mouse-up, false when Escape cancelled it.
    bool makeBoxedSelectionStartingWithEvent(
        GVCanvas *canvas, const GVEventPtr &event, bool keepInCanvas,
        const std::function<void(const GVEventPtr &, const QRectF &, const QRectF &)> &block);
};

// The zoom slider's value for a scale and back: k^(1/8) − 1 above 1, k − 1 otherwise.
double GVZoomSliderValueForScale(double scale);
double GVZoomScaleForSliderValue(double value);
