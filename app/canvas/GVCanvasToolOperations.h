#pragma once

#include "canvas/GVAction.h"
#include "canvas/GVCanvasFrameMove.h"
#include "canvas/GVEvent.h"
#include "ci/CIImage.h"
#include "ns/Cursor.h"

#include <QCursor>
#include <QRectF>
#include <optional>
#include <utility>

#include <functional>
#include <memory>
#include <vector>

class GVCanvas;
class GVCanvasAccessory;
class GVLayer;
class GVBitmapLayer;
class GVSelectionMask;
namespace cg {
class Path;
}

// The canvas operations the tools supply: the selection, moving and nudging loops, the canvas
// actions 3–9, the clone source and the makers of the clone and live-text accessories. The canvas
// reaches them through this interface only; until the tools install theirs (setToolOperations) every
// operation does nothing and answers no. Tests install recording fakes. Main thread.
class GVCanvasToolOperations {
public:
    virtual ~GVCanvasToolOperations() = default;

    // ---- The canvas actions 3–9 ----
    virtual void beginZoomSelectionWithAction(const GVActionPtr &) {}
    virtual void beginScrubbyZoomWithAction(const GVActionPtr &) {}
    virtual void beginCroppingWithAction(const GVActionPtr &) {}
    virtual void beginPerspectiveCroppingWithAction(const GVActionPtr &) {}
    virtual void beginHandScrollWithAction(const GVActionPtr &) {}
    virtual void beginToggleSelectedLayerFiltersVisibilityWithAction(const GVActionPtr &) {}
    virtual void beginRulerPlacementOrModificationWithAction(const GVActionPtr &) {}

    // ---- Selection loops ----
    virtual void beginMakingBoxSelectionWithEvent(GVCanvas *, const GVEventPtr &, bool /*isOval*/) {}
    virtual void beginFreeSelectionWithEvent(GVCanvas *, const GVEventPtr &) {}
    virtual void beginMagicWandSelectionWithEvent(GVCanvas *, const GVEventPtr &) {}
    virtual void beginPolySelectionWithEvent(GVCanvas *, const GVEventPtr &) {}
    virtual void commitPolySelection(GVCanvas *) {}
    // The points of the polygonal selection being drawn (canvas coordinates), and its rubber band to
    // the next point (closing it on the first point when `closes`).
    virtual std::vector<QPointF> polySelectionPoints(const GVCanvas *) const { return {}; }
    virtual void showPolySelectionRubberBand(GVCanvas *, QPointF /*next*/, bool /*closes*/) {}
    virtual void clearPolySelection(GVCanvas *) {}
    virtual void transformSelection(GVCanvas *) {}

    // ---- Moving ----
    virtual void beginMovingSelectedPixelsWithMouse(GVCanvas *, const GVEventPtr &) {}
    virtual void beginMovingMarqueWithMouse(GVCanvas *, const GVEventPtr &) {}
    virtual void beginMovingLayers(GVCanvas *, const std::vector<std::shared_ptr<GVLayer>> &,
                                   const GVEventPtr &) {}
    // Arrow keys: move the selected pixels, or the selection outline; true when the key was one.
    virtual bool nudgeSelectionWithEvent(GVCanvas *, const GVEventPtr &) { return false; }
    virtual bool nudgeMarqueWithEvent(GVCanvas *, const GVEventPtr &) { return false; }
    // A polygonal selection is being drawn.
    virtual bool inPolySelection(const GVCanvas *) const { return false; }
    // Drags the current layer out of the canvas (to other documents or the desktop).
    virtual void startDragWithLayer(GVCanvas *, const std::shared_ptr<GVLayer> &, const GVEventPtr &) {}

    // Starts the free canvas rotation (it installs its accessory); false when unavailable.
    virtual bool performFreeRotate(GVCanvas *) { return false; }

    // ---- The brush designer's current brush ----
    virtual double brushSize() const { return 0; }
    virtual void setBrushSize(double) {}

    // ---- Clone source and accessories ----
    virtual bool cloneSourceHasSourceLayer() const { return false; }
    // Tracks to the mouse-up and records the clone source point on the layer.
    virtual void setupCloneSourceLocationWithEvent(GVCanvas *, const GVEventPtr &,
                                                   const std::shared_ptr<GVLayer> &) {}
    virtual std::shared_ptr<GVCanvasAccessory> makeCloneAccessory(GVCanvas *) { return nullptr; }
    virtual std::shared_ptr<GVCanvasAccessory> makeLiveTextAccessory(GVCanvas *) { return nullptr; }

    // ---- Accessory makers (each answers none until its accessory exists) ----
    // Strokes the selection's outline (canvas coordinates) on the bitmap layer.
    virtual std::shared_ptr<GVCanvasAccessory>
    makeStrokeSelectionAccessory(GVCanvas *, const std::shared_ptr<GVBitmapLayer> &, const cg::Path &) {
        return nullptr;
    }
    virtual std::shared_ptr<GVCanvasAccessory> makeOffsetAccessory(GVCanvas *,
                                                                   const std::shared_ptr<GVBitmapLayer> &) {
        return nullptr;
    }
    // The data-merge palette is made by the maker its folder installs (it lives above the canvas).
    using DataMergeAccessoryMaker =
        std::function<std::shared_ptr<GVCanvasAccessory>(GVCanvas *, const std::shared_ptr<GVLayer> &)>;
    static DataMergeAccessoryMaker &dataMergeAccessoryMaker() {
        static DataMergeAccessoryMaker maker;
        return maker;
    }
    virtual std::shared_ptr<GVCanvasAccessory> makeDataMergeAccessory(GVCanvas *canvas,
                                                                      const std::shared_ptr<GVLayer> &layer) {
        const DataMergeAccessoryMaker &maker = dataMergeAccessoryMaker();
        return maker ? maker(canvas, layer) : nullptr;
    }
    // The smart-export frame and palette of a layer, made by the maker the export folder installs.
    static DataMergeAccessoryMaker &smartLayerExportAccessoryMaker() {
        static DataMergeAccessoryMaker maker;
        return maker;
    }
    virtual std::shared_ptr<GVCanvasAccessory>
    makeSmartLayerExportAccessory(GVCanvas *canvas, const std::shared_ptr<GVLayer> &layer) {
        const DataMergeAccessoryMaker &maker = smartLayerExportAccessoryMaker();
        return maker ? maker(canvas, layer) : nullptr;
    }
    // Scale and rotate of the selection mask itself, with the mask's image.
    virtual std::shared_ptr<GVCanvasAccessory>
    makeSelectionScaleAndRotateAccessory(GVCanvas *, const std::shared_ptr<GVSelectionMask> &,
                                         const ci::CIImagePtr &) {
        return nullptr;
    }
    // A layer a transform moves, with the image it starts from.
    struct TransformedLayer {
        std::shared_ptr<GVBitmapLayer> layer;
        ci::CIImagePtr image;
    };
    // Scale and rotate of the primary layer and the others together.
    virtual std::shared_ptr<GVCanvasAccessory>
    makeScaleAndRotateAccessory(GVCanvas *, const TransformedLayer &, const std::vector<TransformedLayer> &) {
        return nullptr;
    }
    // Perspective transform of the image in the frame (canvas coordinates) of the layer.
    virtual std::shared_ptr<GVCanvasAccessory>
    makePerspectiveTransformAccessory(GVCanvas *, const QRectF &, const ci::CIImagePtr &,
                                      const std::shared_ptr<GVBitmapLayer> &) {
        return nullptr;
    }

    // The crop tool's accessory with a crop frame (canvas coordinates).
    virtual std::shared_ptr<GVCanvasAccessory> makeCropAccessory(GVCanvas *, const QRectF &) {
        return nullptr;
    }
    // The perspective crop with its starting corners (the frame's, canvas coordinates).
    virtual std::shared_ptr<GVCanvasAccessory> makePerspectiveCropAccessory(GVCanvas *, const QRectF &) {
        return nullptr;
    }

    // ---- The transform box's knobs (on-canvas rectangles of other folders, such as filter inputs) ----
    // The knob locations of a box made for the frame (canvas coordinates, y up), with their knob
    // numbers (1 top left … 8 bottom right, top being the greater y), in the order 1, 2, 3, 5, 8, 7, 6, 4.
    virtual std::vector<std::pair<int, QPointF>> transformBoxHandleLocations(const QRectF &frame) const {
        const double l = frame.left(), r = frame.right(), b = frame.top(), t = frame.bottom();
        const double cx = frame.center().x(), cy = frame.center().y();
        return {{1, {l, t}}, {2, {cx, t}}, {3, {r, t}}, {5, {r, cy}},
                {8, {r, b}}, {7, {cx, b}}, {6, {l, b}}, {4, {l, cy}}};
    }
    // The cursor of a knob at its location on the frame.
    virtual ns::CursorPtr transformBoxCursorForKnob(int knob, QPointF, const QRectF &) const {
        const Qt::CursorShape shape = knob == 2 || knob == 7   ? Qt::SizeVerCursor
                                      : knob == 4 || knob == 5 ? Qt::SizeHorCursor
                                      : knob == 1 || knob == 8 ? Qt::SizeFDiagCursor
                                                               : Qt::SizeBDiagCursor;
        return std::make_shared<ns::Cursor>(QCursor(shape));
    }
    // Resizes `frame` by dragging knob `knob` from the press at `downPoint`; the callback sees every
    // step with the live frame and answers false to stop. Answers the frame reached. The tools' box
    // when they registered theirs (kept ratio, mirroring, centre), else the knob's edges follow the drag.
    virtual QRectF
    trackResizeKnobWithEvent(GVCanvas *, const QRectF &frame, int knob, QPointF downPoint, bool /*shiftHeld*/,
                             bool /*optionHeld*/, const GVFrameMoveEventSource &nextEvent,
                             const std::function<bool(const GVFrameMoveEvent &, const QRectF &)> &callback) {
        QRectF live = frame;
        while (nextEvent) {
            const std::optional<GVFrameMoveEvent> event = nextEvent();
            if (!event || event->type == GVFrameMoveEvent::Up) break;
            if (event->type == GVFrameMoveEvent::FlagsChanged) continue;
            const QPointF d = event->canvasPoint - downPoint;
            QRectF moved = frame;
            if (knob == 1 || knob == 4 || knob == 6) moved.setLeft(frame.left() + d.x());
            if (knob == 3 || knob == 5 || knob == 8) moved.setRight(frame.right() + d.x());
            if (knob == 6 || knob == 7 || knob == 8) moved.setTop(frame.top() + d.y());
            if (knob == 1 || knob == 2 || knob == 3) moved.setBottom(frame.bottom() + d.y());
            live = moved.normalized();
            if (callback && !callback(*event, live)) break;
        }
        return live;
    }

    // ---- The transform box's frame move (measuring rulers move whole with it) ----
    // Moves `frame` from the press at `downPoint` with the drag's events; the callback sees every step
    // with the moved frame and answers false to stop. Answers the frame reached. The tools' box when
    // they registered it, else a plain offset by the drag.
    virtual QRectF
    trackFrameMoveWithEvent(GVCanvas *, const QRectF &frame, QPointF downPoint, bool shiftHeld,
                            const GVFrameMoveEventSource &nextEvent,
                            const std::function<bool(const GVFrameMoveEvent &, const QRectF &)> &callback) {
        if (auto &move = GVCanvasFrameMoveHook())
            return move(frame, downPoint, shiftHeld, nextEvent, callback);
        QRectF moved = frame;
        while (nextEvent) {
            const std::optional<GVFrameMoveEvent> event = nextEvent();
            if (!event || event->type == GVFrameMoveEvent::Up) break;
            if (event->type == GVFrameMoveEvent::FlagsChanged) continue;
            moved = frame.translated(event->canvasPoint - downPoint);
            if (callback && !callback(*event, moved)) break;
        }
        return moved;
    }
};
