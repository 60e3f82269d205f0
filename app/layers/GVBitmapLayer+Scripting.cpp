// The script forms of two layer operations and the developer checks of the two pixel buffers: after
// every commit the main buffer and the committed copy hold the same pixels, so a difference shows a
// change that bypassed the commit.

#include "ci/CIContext.h"
#include "foundation/GVDebug.h"
#include "foundation/GVLog.h"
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
    if (a == b) return true;
    // A difference shows a change that bypassed the commit: both pictures are shown.
    GVLog(QStringLiteral("The committed copy and the main buffer of %1 differ").arg(description()));
    GVViewCGImage(committed, QStringLiteral("undo image"));
    GVViewCGImage(main, QStringLiteral("acc image"));
    return false;
}

void GVBitmapLayer::viewAccImage() {
    GVViewCIImage(drawableAccumulator()->image(), nullptr, QStringLiteral("acc image"));
}

void GVBitmapLayer::viewUndoContext() {
    willUseUndoAccumulator();
    readOnlyAccumulator()->readCGContextWithBlock(
        [](const cg::BitmapContextRef &context) { GVViewCGContext(context); });
}
