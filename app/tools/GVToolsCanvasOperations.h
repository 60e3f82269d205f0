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
    // Scale and rotate of one layer (its pixels or its selected pixels), of several layers together,
    // or of the selection mask itself (GVScaleAndRotateAccessory).
    std::shared_ptr<GVCanvasAccessory>
    makeScaleAndRotateAccessory(GVCanvas *canvas, const TransformedLayer &primary,
                                const std::vector<TransformedLayer> &others) override;
    std::shared_ptr<GVCanvasAccessory>
    makeSelectionScaleAndRotateAccessory(GVCanvas *canvas, const std::shared_ptr<GVSelectionMask> &mask,
                                         const ci::CIImagePtr &image) override;
    // Stroking (and filling) the selection's outline on the bitmap layer (GVStrokeSelectionAccessory).
    std::shared_ptr<GVCanvasAccessory>
    makeStrokeSelectionAccessory(GVCanvas *canvas, const std::shared_ptr<GVBitmapLayer> &layer,
                                 const cg::Path &path) override;
    // The keystone transform of the layer's pixels in the frame (GVKeystoneTransformAccessory).
    std::shared_ptr<GVCanvasAccessory>
    makePerspectiveTransformAccessory(GVCanvas *canvas, const QRectF &frame, const ci::CIImagePtr &image,
                                      const std::shared_ptr<GVBitmapLayer> &layer) override;
    // The Move tool's double click on a bitmap layer: scale and rotate of the selected layers.
    void transformSelection(GVCanvas *canvas) override;
    // Live text over the document's picture (GVLiveTextAccessory).
    std::shared_ptr<GVCanvasAccessory> makeLiveTextAccessory(GVCanvas *canvas) override;
    std::shared_ptr<GVCanvasAccessory> makeCloneAccessory(GVCanvas *canvas) override;
    // Offset and wrap of the bitmap layer (GVOffsetTransformAccessoryView).
    std::shared_ptr<GVCanvasAccessory>
    makeOffsetAccessory(GVCanvas *canvas, const std::shared_ptr<GVBitmapLayer> &layer) override;
    // The free rotation of the whole image (its accessory installed on the canvas).
    bool performFreeRotate(GVCanvas *canvas) override;
    // "\" held: the layer styles are hidden until the key is released; no undo step is left.
    void beginToggleSelectedLayerFiltersVisibilityWithAction(const GVActionPtr &action) override;

    // ---- The transform box's knobs for other folders' rectangles (GVToolsCanvasOperations+Box.cpp) ----
    std::vector<std::pair<int, QPointF>> transformBoxHandleLocations(const QRectF &frame) const override;
    ns::CursorPtr transformBoxCursorForKnob(int knob, QPointF location, const QRectF &frame) const override;
    QRectF trackResizeKnobWithEvent(
        GVCanvas *canvas, const QRectF &frame, int knob, QPointF downPoint, bool shiftHeld, bool optionHeld,
        const GVFrameMoveEventSource &nextEvent,
        const std::function<bool(const GVFrameMoveEvent &, const QRectF &)> &callback) override;

    // ---- Selection tools (GVToolsSelectionOperations.cpp) ----
    void beginMakingBoxSelectionWithEvent(GVCanvas *canvas, const GVEventPtr &event, bool isOval) override;
    // The free-hand lasso: a line to every dragged point; the space bar draws a straight segment to
    // where it is released; Escape abandons; a click without a drag clears the selection.
    void beginFreeSelectionWithEvent(GVCanvas *canvas, const GVEventPtr &event) override;
    // The magic wand: the pixels of the current bitmap layer like the clicked one become the
    // selection; dragging away from the click raises the tolerance for this click only.
    void beginMagicWandSelectionWithEvent(GVCanvas *canvas, const GVEventPtr &event) override;
    void beginMagicWandSelectionWithEvent(GVCanvas *canvas, const GVEventPtr &event, int mode);
    // The polygonal lasso: each press adds the vertex under the rubber band; a double click or a press
    // on the first vertex closes it. Return commits it, Escape or "." abandon it (the canvas's keys).
    void beginPolySelectionWithEvent(GVCanvas *canvas, const GVEventPtr &event) override;
    void commitPolySelection(GVCanvas *canvas) override;
    void clearPolySelection(GVCanvas *canvas) override;
    bool inPolySelection(const GVCanvas *canvas) const override;
    std::vector<QPointF> polySelectionPoints(const GVCanvas *canvas) const override;
    void showPolySelectionRubberBand(GVCanvas *canvas, QPointF next, bool closes) override;

    // ---- Moving and nudging (GVToolsMovingOperations.cpp) ----
    // Drags the selected pixels as floating pixels (Alt leaves a copy, Shift keeps a line, Meta turns
    // snapping off): one undo step "Move Selection".
    void beginMovingSelectedPixelsWithMouse(GVCanvas *canvas, const GVEventPtr &event) override;
    // Moves the selected pixels of every selected layer by the delta, then the outline; with commit a
    // copy of the floating pixels is placed first.
    void nudgeSelectionByDelta(GVCanvas *canvas, QPointF delta, bool shouldCommitCurrentSelection);
    bool nudgeSelectionWithEvent(GVCanvas *canvas, const GVEventPtr &event) override;
    // Drags the outline alone; a click without a move deselects.
    void beginMovingMarqueWithMouse(GVCanvas *canvas, const GVEventPtr &event) override;
    bool nudgeMarqueWithEvent(GVCanvas *canvas, const GVEventPtr &event) override;
    // The Move tool with several selected layers: all move as one; a locked one stops the move.
    void beginMovingLayers(GVCanvas *canvas, const std::vector<std::shared_ptr<GVLayer>> &layers,
                           const GVEventPtr &event) override;
    // Feeds every drag (exact canvas points) to the callback until the release or a false answer.
    void trackMouseDragWithEvent(GVCanvas *canvas, const GVEventPtr &event,
                                 const std::function<bool(const GVEventPtr &, QPointF)> &callback);

    // The marquee's tracking loop: the callback sees every drag with the event, the rectangle and the
    // previous one. True when it ended with the mouse-up, false when Escape cancelled it.
    bool makeBoxedSelectionStartingWithEvent(
        GVCanvas *canvas, const GVEventPtr &event, bool keepInCanvas,
        const std::function<void(const GVEventPtr &, const QRectF &, const QRectF &)> &block);
};

// The zoom slider's value for a scale and back: k^(1/8) − 1 above 1, k − 1 otherwise.
double GVZoomSliderValueForScale(double scale);
double GVZoomScaleForSliderValue(double value);
