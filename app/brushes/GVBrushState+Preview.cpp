// The brush's wide preview: the sample S-stroke of the stroke worker painted with the brush into a
// small buffer, kept until a setting changes or another scale is asked for.

#include "brushes/GVBrushState.h"

#include "brushes/KLVelocityBrushWorker.h"
#include "cg/ColorSpace.h"

#include <cmath>

cg::ImageRef GVBrushState::newWidePreviewWithScale(double scale) {
    const double s = scale > 0 ? scale : 1;
    GVImageAccumulator::Ptr buffer =
        GVImageAccumulator::initWithExtent(QRectF(0, 0, std::round(200 * s), std::round(32 * s)),
                                           ci::CIFormat::RGBA8, cg::ColorSpace::sRGB(), {}, true);
    if (!buffer) return nullptr;
    KLVelocityBrushWorker::drawVelocityPreviewInImageAccumulator(buffer, *this);
    return buffer->CGImage();
}

cg::ImageRef GVBrushState::retinaWidePreviewForScale(double scale) {
    if (!retinaWidePreview_ || std::fabs(scale - lastRetinaWidePreviewScale_) > 1e-6) {
        retinaWidePreview_ = newWidePreviewWithScale(scale);
        lastRetinaWidePreviewScale_ = scale;
    }
    return retinaWidePreview_;
}
