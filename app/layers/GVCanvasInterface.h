#pragma once

#include <QRectF>
#include <QVariantMap>
#include <memory>

class GVSnapShapeInterface;
class KLDatabase;

// What the layers ask of the canvas that shows their document: redraws, render-farm rebuilds and the
// zoom. The canvas view implements it; layers reach it through their document (GVDocumentInterface),
// which answers none while the document has no window.
class GVCanvasInterface {
public:
    virtual ~GVCanvasInterface() = default;

    // Redraw a rectangle in canvas coordinates.
    virtual void setCanvasNeedsDisplayInRect(const QRectF &canvasRect) = 0;
    // Redraw the whole canvas.
    virtual void setNeedsDisplay() = 0;
    // The compositing of the layers changed (visibility, opacity, blend mode).
    virtual void rebuildRF() = 0;
    // Redraw the overlay surface.
    virtual void setSurfaceNeedsDisplay() = 0;
    virtual void appendSurfaceNeedsDisplayInCanvasRect(const QRectF &canvasRect) = 0;
    virtual void commitSurfaceNeedsDisplayInCanvasWithRect(const QRectF &canvasRect) = 0;
    // The zoom: 1 is one screen point per canvas pixel.
    virtual double scale() const = 0;

    // ---- What the document's settings ask of the canvas (canvases without these do nothing) ----
    // Redraw a rectangle of the overlay surface given in view coordinates.
    virtual void setSurfaceNeedsDisplayInViewRect(const QRectF &) {}
    // The view area that moving a guide between two canvas locations touches: each location's line
    // stretched across the view, united and grown by 4 points. Empty when the canvas cannot tell.
    virtual QRectF updateRectForGuideMove(qint64 /*from*/, qint64 /*to*/, bool /*vertical*/) const {
        return {};
    }
    // The document's colour space, working space or depth changed: make the drawing context anew.
    virtual void rebuildDrawingContext() {}
    // The options of a colour-profile preview (its output space under
    // "kestrelloom.previewContextOutputColorSpace"); empty when no preview is shown.
    virtual void setPreviewOptions(const QVariantMap &) {}
    // A new snapping object for one drag; none when the canvas does not snap.
    virtual std::shared_ptr<GVSnapShapeInterface> newSnapShape() { return nullptr; }

    // ---- The border rulers along the canvas ----
    virtual bool rulersVisible() const { return false; }
    // Shows the rulers when hidden and hides them when shown.
    virtual void toggleRuler() {}

    // ---- The measuring rulers the canvas keeps for its document (stored with the image) ----
    virtual void readMeasuringRulersFromDatabase(KLDatabase &) {}
    // False when the rulers could not be written (the stored ones are kept).
    virtual bool writeMeasuringRulersToDatabase(KLDatabase &) { return true; }
};
