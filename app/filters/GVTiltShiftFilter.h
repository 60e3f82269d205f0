#pragma once

#include "filters/GVFilterFrame.h"

// "Tilt Shift": a sharp, colour-boosted horizontal band of relative width "inputWidth" through
// "inputLocation", a small disc blur just outside it and a large one beyond. The filter stack gives
// it the canvas bounds before each output (`setInputCanvasExtent`); without them the image's extent
// frames the effect and the canvas size handed to the kernel is zero.
class GVTiltShiftFilter : public GVImageFilter {
public:
    GVTiltShiftFilter();
    ci::CIImagePtr outputImage() const override;

    QRectF inputCanvasExtent() const { return inputCanvasExtent_; }
    void setInputCanvasExtent(const QRectF &extent) override { inputCanvasExtent_ = extent; }

private:
    QRectF inputCanvasExtent_;
};

void GVRegisterTiltShiftFilter();
