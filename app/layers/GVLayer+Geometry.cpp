// The geometry every layer shares and the neutral answers of the base class to the document's
// transforms and the canvas's events: the mask, the filter chain's positions and the smart-layer
// export frame follow the document's crops, flips and scaling here; the kinds do their content.

#include "foundation/GVGeometry.h"
#include "foundation/KLLocalizedString.h"
#include "layers/GVBitmapLayer.h"
#include "layers/GVDocumentInterface.h"
#include "layers/GVLayer.h"

#include <QApplication>
#include <QColor>

namespace {

const QString smartExportFrameKey = QStringLiteral("frame");

} // namespace

QRectF GVLayer::unionWithCanvasFrame() {
    return document_ ? document_->canvasBounds() : QRectF();
}

QRectF GVLayer::opaqueBoundsWithLayerStyleExpansion() {
    return expandUpdateRectToCoverLayerStyles(opaqueFrame());
}

bool GVLayer::hitTestCanvasPoint(QPointF point) {
    const std::optional<QColor> color = colorAtCanvasPoint(point);
    return color && color->alphaF() > 0;
}

void GVLayer::cropToRect(const QRectF &canvasRect) {
    if (mask_) mask_->cropToRect(canvasRect);
    setThumbnail(nullptr);
    const QPointF delta = -canvasRect.topLeft();
    moveStyleChainLocationsByDelta(delta);
    offsetSmartLayerExportFrameBy(delta);
}

void GVLayer::cropLayerToRect(const QRectF &rect) {
    if (mask_) mask_->cropLayerToRect(rect);
    setThumbnail(nullptr);
}

void GVLayer::canvasRotate(int) {
    registerUndo([](GVLayer &layer) { layer.setThumbnail(nullptr); });
    setThumbnail(nullptr);
}

void GVLayer::rotate(double angle) {
    const QRectF bounds = document_ ? document_->canvasBounds() : QRectF();
    rotate(angle, bounds.center(), {});
    // The export frame turns with the layer about the canvas centre.
    rotateSmartLayerExportFrameBy(angle);
}

void GVLayer::flipCanvasVertical() {
    const QRectF frame = smartExportFrame();
    if (frame.isNull()) return;
    const double canvasHeight = document_ ? document_->canvasBounds().height() : 0;
    setSmartExportFrame(
        QRectF(frame.x(), canvasHeight - (frame.y() + frame.height()), frame.width(), frame.height()));
}

void GVLayer::flipCanvasHorizontal() {
    const QRectF frame = smartExportFrame();
    if (frame.isNull()) return;
    const double canvasWidth = document_ ? document_->canvasBounds().width() : 0;
    setSmartExportFrame(
        QRectF(canvasWidth - (frame.x() + frame.width()), frame.y(), frame.width(), frame.height()));
}

void GVLayer::scaleXBy(double x, double y, QSizeF, int) {
    if (!styleChain_.empty()) {
        // One factor for every distance: the larger of the two.
        const double factor = y > x ? y : x;
        GVLayerFilterChain scaledChain;
        for (const auto &filter : styleChain_)
            if (filter) {
                // An entry that cannot be copied stays as it is rather than being lost.
                auto copy = filter->copyWithScale(factor);
                scaledChain.push_back(copy ? copy : filter);
            }
        setStyleChain(std::move(scaledChain));
        postNotification(GVLayerStyleFilterCountDidChangeNotification);
    }
    scaleSmartLayerExportFrameBy(x, y);
}

void GVLayer::moveByDirectDelta(QPointF offset) {
    if (mask_ && maskIsLinked_) mask_->moveByDirectDelta(offset);
    // The render-farm node redraws through the layer's canvas path.
    setNeedsDisplayInCanvas();
}

void GVLayer::cut() {
    copyAction();
    deleteAction();
    if (document_) document_->setUndoActionName(KLLocalizedString("Cut"));
}

void GVLayer::pasteLayerOnTop() {
    QApplication::beep();
}

QRectF GVLayer::smartExportFrame() const {
    const QString text = smartLayerExportSettings_.value(smartExportFrameKey).toString();
    return text.isEmpty() ? QRectF() : GVBitmapLayerRectFromString(text);
}

void GVLayer::setSmartExportFrame(const QRectF &frame) {
    // Through the setter, so that the change is undoable.
    QVariantMap settings = smartLayerExportSettings_;
    settings.insert(smartExportFrameKey, GVBitmapLayerRectString(frame));
    setSmartLayerExportSettings(settings);
}

void GVLayer::offsetSmartLayerExportFrameBy(QPointF delta) {
    const QRectF frame = smartExportFrame();
    if (!frame.isNull()) setSmartExportFrame(frame.translated(delta));
}

void GVLayer::scaleSmartLayerExportFrameBy(double x, double y) {
    const QRectF frame = smartExportFrame();
    if (frame.isNull() || (x == 0 && y == 0)) return;
    // Rounded outwards to whole pixels.
    setSmartExportFrame(
        GVIntegralRect(QRectF(frame.x() * x, frame.y() * y, frame.width() * x, frame.height() * y)));
}
