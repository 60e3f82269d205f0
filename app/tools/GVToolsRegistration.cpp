#include "tools/GVToolsRegistration.h"

#include "canvas/GVCanvasFrameMove.h"
#include "tools/GVCanvasTransformingBox.h"
#include "tools/GVSeedFillCPU.h"

void GVToolsRegister() {
    GVCanvasFrameMoveHook() =
        [](const QRectF &frame, QPointF downPoint, bool shiftHeld, const GVFrameMoveEventSource &nextEvent,
           const std::function<bool(const GVFrameMoveEvent &, const QRectF &)> &callback) {
            auto box = GVCanvasTransformingBox::transformingBoxWithFrame(frame);
            box->trackFrameMove(downPoint, shiftHeld, nextEvent, [&](const GVFrameMoveEvent &event) {
                return !callback || callback(event, box->transformedFrame());
            });
            return box->transformedFrame();
        };
    // The region finder of the bitmap layers' flood fill and instant alpha.
    GVSeedFillCPU::install();
}
