// What the bitmap layer's tools ask of the canvas during their loops: view locations of events,
// whether the press is synthetic, the value bubble over the pointer, drawings on the overlay in view
// coordinates, and the selection transform of a double click.

#include "canvas/GVCanvas.h"

#include "canvas/GVCanvasSurface.h"
#include "canvas/GVCanvasToolOperations.h"
#include "canvas/GVCursorBubble.h"
#include "canvas/GVEvent.h"

QPointF GVCanvas::canvasViewPointForEvent(const ns::Event &event) const {
    return translateCanvasPointToView(canvasPointForEvent(event));
}

QPointF GVCanvas::canvasViewPointForCanvasPoint(QPointF point) const {
    return translateCanvasPointToView(point);
}

bool GVCanvas::handlingSyntheticMouseDown() const {
    return pressBeingHandled_ && !pressBeingHandled_->systemEvent();
}

std::shared_ptr<void> GVCanvas::addSurfaceOrnamentWithDrawer(OrnamentDrawer drawer) {
    if (!drawer) return nullptr;
    auto ornament = GVCanvasSurfaceOrnament::ornamentWithDrawingHandler(
        [drawer = std::move(drawer)](const QRectF &, GVCanvas *canvas, GVCanvasSurface &surface,
                                     GVCanvasSurfaceOrnament &) {
            if (!canvas) return false;
            // The overlay pass draws in canvas pixels at the canvas's zoom; view points map onto them
            // by an offset and a scale.
            const QPointF origin = canvas->translateViewPointToCanvas(QPointF(0, 0)) * canvas->scale();
            const QPointF unit = canvas->translateViewPointToCanvas(QPointF(1, 1)) * canvas->scale() - origin;
            cg::Context &context = surface.CGContext();
            context.saveGState();
            context.translateCTM(origin.x(), origin.y());
            context.scaleCTM(unit.x(), unit.y());
            drawer(context);
            context.restoreGState();
            return true;
        });
    ornament->setCanvas(this);
    addSurfaceOrnament(ornament);
    return ornament;
}

void GVCanvas::removeSurfaceOrnamentWithToken(const std::shared_ptr<void> &token) {
    if (token) removeSurfaceOrnament(std::static_pointer_cast<GVCanvasSurfaceOrnament>(token));
}

void GVCanvas::transformSelection(int) {
    toolOperations().transformSelection(this);
}
