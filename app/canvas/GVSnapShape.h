#pragma once

#include "canvas/GVCanvasSurface.h"
#include "layers/GVSnapShapeInterface.h"

#include <QPointF>
#include <QRectF>
#include <QString>
#include <memory>
#include <set>
#include <vector>

class GVCanvas;
class GVGroupLayer;
class GVLayer;

// One snapped line on the canvas's overlay: a thin yellow bar along the axis that snapped. At most
// one of each orientation is shown; it fades out over 0.15 s when its axis stops snapping.
class GVSnapHighlight : public GVCanvasSurfaceOrnament {
public:
    GVSnapHighlight();

    // Fills the line in the overlay's coordinates (the canvas scale applied, 2 surface units thick);
    // false without a canvas.
    bool drawRectInSurface(const QRectF &rect, GVCanvasSurface &surface, GVCanvas *canvas);
    // Fades the line out over 0.15 s (whatever time is passed) and then removes it; a second call
    // while a fade runs changes nothing.
    void fadeOut() { fadeOutWithTime(0.15); }
    void fadeOutWithTime(double seconds);
    void fadeOutQuick() { remove(); }
    // Takes the line out of its canvas's ornaments and redraws where it was.
    void remove();

    bool isVertical() const { return isVertical_; }
    void setIsVertical(bool flag) { isVertical_ = flag; }
    bool inAnimation() const { return inAnimation_; }
    double locationInCanvas() const { return locationInCanvas_; }
    void setLocationInCanvas(double location) { locationInCanvas_ = location; }
    QRectF snapRectInCanvasSpace() const { return snapRectInCanvasSpace_; }
    void setSnapRectInCanvasSpace(const QRectF &rect) { snapRectInCanvasSpace_ = rect; }

private:
    bool isVertical_ = false;
    bool inAnimation_ = false;
    double locationInCanvas_ = 0;
    QRectF snapRectInCanvasSpace_;
};

// The snapper of one gesture on the canvas. It collects its targets once (canvas edges, guides,
// selection bounds, measuring rulers, layer and shape bounds, in that priority order), pulls points
// and rectangles onto the nearest lines within the snap tolerance (then onto the grid), shows a line
// for each axis that snapped and gives feedback when the lines shown change. Main thread.
class GVSnapShape : public GVSnapShapeInterface {
public:
    static std::shared_ptr<GVSnapShape> shape() { return std::make_shared<GVSnapShape>(); }

    // A point request: true when an axis snapped; the answer is snappedCanvasLocation().
    bool snapPoint(QPointF point, GVCanvas *canvas);
    // A rectangle request: true when an axis snapped; the answer is snappedBounds() (and snapDelta()).
    bool snapRect(const QRectF &rect, GVCanvas *canvas);
    QPointF snapDelta() const { return snappedBounds_.topLeft() - bounds_.topLeft(); }
    // Ends the gesture: ignore flags cleared, lines faded out.
    void cleanupInCanvas(GVCanvas *canvas);
    void clearOrnamentsInCanvas(GVCanvas *canvas);
    void ignoreLayerRectsForSnapping(const std::shared_ptr<GVLayer> &layer);
    void addSnapRect(const QRectF &rect) override { snapRects_.push_back(rect); }

    bool foundVerticalLine() const { return foundVerticalLine_; }
    bool foundHorizontalLine() const { return foundHorizontalLine_; }
    bool ignoreVertical() const { return ignoreVertical_; }
    void setIgnoreVertical(bool flag) { ignoreVertical_ = flag; }
    bool ignoreHorizontal() const { return ignoreHorizontal_; }
    void setIgnoreHorizontal(bool flag) { ignoreHorizontal_ = flag; }
    bool snappingBounds() const { return snappingBounds_; }
    bool loadedShapeInfo() const { return loadedShapeInfo_; }
    const std::vector<QRectF> &snapRects() const { return snapRects_; }
    std::shared_ptr<GVSnapHighlight> vOrnament() const { return vOrnament_; }
    std::shared_ptr<GVSnapHighlight> hOrnament() const { return hOrnament_; }
    QString lastSnapHash() const { return lastSnapHash_; }
    QPointF snappedCanvasLocation() const { return snappedCanvasLocation_; }
    QRectF bounds() const { return bounds_; }
    QRectF snappedBounds() const { return snappedBounds_; }

    // The steps behind the requests.
    bool snapRect(const QRectF &rect, QPointF point, GVCanvas *canvas, bool isRect);
    void loadShapeInfoInCanvas(GVCanvas *canvas);
    void addRectsInLayerGroup(const std::shared_ptr<GVGroupLayer> &group);
    void snapPointToLoadedRects(GVCanvas *canvas);
    void snapRectToLoadedRects(GVCanvas *canvas);
    void snapPointToRect(QPointF point, const QRectF &target, GVCanvas *canvas);
    void snapRectToRect(const QRectF &rect, const QRectF &target, GVCanvas *canvas);
    QRectF highlightRectInCanvas(GVCanvas *canvas, double location, bool isVertical) const;
    void addSurfaceHighlightOrnamentInCanvas(GVCanvas *canvas, double location, bool isVertical,
                                             bool fullBounds, double min = kNoSpan, double max = kNoSpan);
    QString currentSnapHashInCanvas(GVCanvas *canvas) const;
    void provideSnapFeedbackForCanvas(GVCanvas *canvas);

    // The "no span" marker of a highlight line.
    static constexpr double kNoSpan = -3.141592653589793;
    // Feedback given (tests): how often the lines shown changed with a rectangle request.
    int feedbackCount() const { return feedbackCount_; }

private:
    void placeOnGrid(GVCanvas *canvas, bool isRect);
    double pointTolerance(GVCanvas *canvas) const;
    double rectTolerance(GVCanvas *canvas) const;

    bool foundVerticalLine_ = false;
    bool foundHorizontalLine_ = false;
    bool ignoreVertical_ = false;
    bool ignoreHorizontal_ = false;
    bool snappingBounds_ = false;
    bool loadedShapeInfo_ = false;
    std::vector<QRectF> snapRects_;
    std::shared_ptr<GVSnapHighlight> vOrnament_;
    std::shared_ptr<GVSnapHighlight> hOrnament_;
    std::set<const GVLayer *> ignoreLayersForSnapping_;
    QString lastSnapHash_;
    QPointF snappedCanvasLocation_;
    QRectF bounds_;
    QRectF snappedBounds_;
    int feedbackCount_ = 0;
};
