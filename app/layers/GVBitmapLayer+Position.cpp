/*
 * Keeps the layer's position on the canvas, as a stored value and a live one used during a change
 * transaction. drawDelta() picks between them, so coordinate conversions follow the live move.
 * Committing passes the live value to setDrawDelta(), which makes it whole and undoable.
 */
#include "foundation/GVGeometry.h"
#include "foundation/KLEventAdditions.h"
#include "layers/GVBitmapLayer.h"

#include <cmath>

QPointF GVBitmapLayer::drawDelta() const {
    return inChangeTransaction() ? directDrawDelta_ : drawDelta_;
}

void GVBitmapLayer::setDrawDelta(QPointF delta) {
    const QPointF floored(std::floor(delta.x()), std::floor(delta.y()));
    // Compared after flooring: 12.7 over a stored 12 registers no undo and redraws nothing.
    if (floored == drawDelta_) return;
    const QPointF old = drawDelta_;
    registerUndo([old](GVLayer &layer) { static_cast<GVBitmapLayer &>(layer).setDrawDelta(old); });
    const QRectF before = frame();
    drawDelta_ = floored;
    didChangeInRect(GVUnionRect(before, frame()));
}

void GVBitmapLayer::setDrawDeltas(const QString &text) {
    setDrawDelta(GVBitmapLayerPointFromString(text));
}

void GVBitmapLayer::beginChangeTransaction() {
    // A nested begin must not reset the live position.
    if (!inChangeTransaction()) directDrawDelta_ = drawDelta_;
    GVLayer::beginChangeTransaction();
}

void GVBitmapLayer::moveByDirectDelta(QPointF offset) {
    // A linked mask follows the layer; the base moves it and asks the compositor to redraw.
    if (mask() && maskIsLinked())
        if (auto maskLayer = std::dynamic_pointer_cast<GVBitmapLayer>(mask()))
            maskLayer->moveByDirectDelta(offset);
    setCanvasNeedsDisplayInRect(frame());
    // The offset counts from the stored position, not the last call: from 10, offsets 3 then 5
    // give 15, not 18.
    directDrawDelta_ = drawDelta_ + offset;
    setCanvasNeedsDisplayInRect(QRectF(directDrawDelta_, size()));
}

void GVBitmapLayer::commitChangeTransaction() {
    if (inChangeTransaction() && directDrawDelta_ != drawDelta_) {
        const QPointF live = directDrawDelta_;
        // The stored position is read while the transaction closes, so that the move is one step.
        setDrawDelta(live);
    }
    GVLayer::commitChangeTransaction();
}

void GVBitmapLayer::setNeedsDisplayInRect(const QRectF &layerRect) {
    setCanvasNeedsDisplayInRect(translateLayerRectToCanvasRect(GVExpandRect(layerRect, 1)));
}

bool GVBitmapLayer::shouldDrawResizeRects() const {
    const GVBitmapLayerDocument &document = services();
    return !document.canvasSelectionMaskImage() && document.selectedToolTag() == 16 &&
           !KLEventAdditions::mouseIsDown();
}
