// What the layers' own drags (the move tool on a bitmap layer or a group, the gradient tool) ask of
// the canvas: the document's snapping object and its requests, the bubble over the pointer, the
// document's user coordinates and ruler unit, the window's read-out and palette, and the drag-out.

#include "canvas/GVCanvas.h"

#include "canvas/GVCanvasWindowInterface.h"
#include "canvas/GVCursorBubble.h"
#include "canvas/GVSnapShape.h"
#include "document/GVDocument.h"
#include "document/GVLayerDragHandler.h"
#include "foundation/GVUnits.h"

// The object comes from the document, and each call marks the current layer on it again, since
// another layer may have become current since the last drag. An object that isn't a GVSnapShape is
// returned without that mark, and the result is null without a document.
std::shared_ptr<GVSnapShapeInterface> GVCanvas::snapShape() {
    auto document = this->document();
    if (!document) return nullptr;
    auto shape = document->snapShape();
    // The layer being dragged must not snap to where it was.
    if (auto snapper = std::dynamic_pointer_cast<GVSnapShape>(shape))
        snapper->ignoreLayerRectsForSnapping(document->currentLayer());
    return shape;
}

// Without a document this answers true, so a caller skips snapping instead of asking for a snap
// shape that would be null.
bool GVCanvas::shouldDisableSnapping() const {
    auto document = this->document();
    return !document || document->shouldDisableSnapping();
}

// Returns true only when the snapper accepts the rectangle. On false, snappedBounds keeps whatever
// the caller had in it, so the result must be checked before the bounds are read; a null pointer
// is fine when only the answer matters.
bool GVCanvas::snapRect(GVSnapShapeInterface &shape, const QRectF &rect, QRectF *snappedBounds) {
    auto *snapper = dynamic_cast<GVSnapShape *>(&shape);
    if (!snapper || !snapper->snapRect(rect, this)) return false;
    if (snappedBounds) *snappedBounds = snapper->snappedBounds();
    return true;
}

void GVCanvas::clearOrnamentsInCanvas(GVSnapShapeInterface &shape) {
    if (auto *snapper = dynamic_cast<GVSnapShape *>(&shape)) snapper->clearOrnamentsInCanvas(this);
}

void GVCanvas::cleanupInCanvas(GVSnapShapeInterface &shape) {
    if (auto *snapper = dynamic_cast<GVSnapShape *>(&shape)) snapper->cleanupInCanvas(this);
}

// The text is kept in lastLayerBubbleText_ as well as shown; the other bubble methods that show
// something do the same, and hiding leaves it in place.
void GVCanvas::bubbleWindowWithTextOverCursor(const QString &text) {
    lastLayerBubbleText_ = text;
    GVBubleWindowWithTextOverCursor(text, {}, retinaScale());
}

void GVCanvas::bubbleWindowWithTextOverCursor(const QString &text, const QVariantMap &options) {
    lastLayerBubbleText_ = text;
    GVBubleWindowWithTextOverCursor(text, options, retinaScale());
}

void GVCanvas::hideBubbleWindow() {
    GVHideBubbleWindow();
}

// The point arrives in canvas coordinates and is converted to the document's user coordinates. The
// kept text and the bubble get the same unit, coordinates and resolution, so change both calls
// together. A missing document or a dpi width of 0 gives a resolution of 72.
void GVCanvas::bubbleWindowWithCanvasLocationOverCursor(QPointF point) {
    auto document = this->document();
    const QPointF user = document ? document->convertPointToUserCoordinates(point) : point;
    const double resolution = document && document->dpi().width() > 0 ? document->dpi().width() : 72;
    const int unit = int(GVDocument::rulerUnit());
    lastLayerBubbleText_ = GVCanvasLocationBubbleText(unit, user.x(), user.y(), resolution);
    GVBubleWindowWithCanvasLocationOverCursor(unit, user.x(), user.y(), retinaScale(), resolution);
}

double GVCanvas::convertYOffsetToUserCoordinates(double offset) const {
    auto document = this->document();
    return document ? document->convertYOffsetToUserCoordinates(offset) : offset;
}

// The outer check replaces a dpi width of 0 or less with 72, so the formatter never gets a
// resolution it can't divide by.
QString GVCanvas::formatedStringForPixelsToUnit(long pixels) const {
    auto document = this->document();
    const double resolution = document ? document->dpi().width() : 72;
    return GVFormatedStringForPixelsToUnit2(pixels, (unsigned long)GVDocument::rulerUnit(),
                                            resolution > 0 ? resolution : 72);
}

void GVCanvas::updateCanvasSizeLabel() {
    if (window_) window_->updateCanvasSizeLabel();
}

// The handler gets the event's location already converted to canvas coordinates, not the event
// itself.
void GVCanvas::startDragWithLayer(const std::shared_ptr<GVLayer> &layer, const ns::Event &event) {
    GVLayerDragHandler::startDragWithLayer(layer, this, canvasPointForEvent(event));
}

std::shared_ptr<GVGradientConfig> GVCanvas::gradientConfig() const {
    return window_ ? window_->gradientConfig() : nullptr;
}
