#pragma once

#include <QRectF>

// The snapping object of one drag on the canvas: layers add the rectangles whose edges and centres
// others snap to (canvas coordinates). The canvas's snap shape implements it.
class GVSnapShapeInterface {
public:
    virtual ~GVSnapShapeInterface() = default;

    virtual void addSnapRect(const QRectF &canvasRect) = 0;

    // The targets of the drag, set by the document that asks for the object.
    bool snapToGrid() const { return snapToGrid_; }
    void setSnapToGrid(bool flag) { snapToGrid_ = flag; }
    bool snapToCanvasBounds() const { return snapToCanvasBounds_; }
    void setSnapToCanvasBounds(bool flag) { snapToCanvasBounds_ = flag; }
    bool snapToGuides() const { return snapToGuides_; }
    void setSnapToGuides(bool flag) { snapToGuides_ = flag; }
    bool snapToLayerBounds() const { return snapToLayerBounds_; }
    void setSnapToLayerBounds(bool flag) { snapToLayerBounds_ = flag; }
    bool snapToShapes() const { return snapToShapes_; }
    void setSnapToShapes(bool flag) { snapToShapes_ = flag; }
    bool snapToSelection() const { return snapToSelection_; }
    void setSnapToSelection(bool flag) { snapToSelection_ = flag; }
    bool snapToCanvasRulers() const { return snapToCanvasRulers_; }
    void setSnapToCanvasRulers(bool flag) { snapToCanvasRulers_ = flag; }

private:
    bool snapToGrid_ = false;
    bool snapToCanvasBounds_ = false;
    bool snapToGuides_ = false;
    bool snapToLayerBounds_ = false;
    bool snapToShapes_ = false;
    bool snapToSelection_ = false;
    bool snapToCanvasRulers_ = false;
};
