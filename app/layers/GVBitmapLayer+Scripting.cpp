// The script forms of two layer operations and the developer checks of the two pixel buffers: after
// every commit the main buffer and the committed copy hold the same pixels, so a difference shows a
// change that bypassed the commit.

#include "ci/CIContext.h"
#include "layers/GVBitmapLayer.h"

#include <cstring>

void GVBitmapLayer::setDrawDeltaX(double x, double y) {
    setDrawDelta(QPointF(x, y));
}

void GVBitmapLayer::testFillRect(const QRectF &layerRect, const QColor &color) {
    commitDelta();
    placeFloatImageAndDestroyCache(true);
    drawableAccumulator()->drawCGInContextWithBlock([&](const cg::BitmapContextRef &context) {
        context->saveGState();
        context->setFillColor(cg::Color::fromQColor(color));
        context->fillRect(layerRect);
        context->restoreGState();
    });
    commitFrameOfDrawableAccumulator(layerRect);
}

bool GVBitmapLayer::testAccVsUndoImages() {
    willUseUndoAccumulator();
    cg::ImageRef committed = readOnlyAccumulator()->CGImage();
    cg::ImageRef main = drawableAccumulator()->CGImage();
    if (!committed || !main) return committed == main;
    if (committed->width() != main->width() || committed->height() != main->height()) return false;
    const QImage a = committed->toQImage(QImage::Format_RGBA8888_Premultiplied);
    const QImage b = main->toQImage(QImage::Format_RGBA8888_Premultiplied);
    return a == b;
}
