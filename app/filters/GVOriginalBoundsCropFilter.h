#pragma once

#include "filters/GVFilterFrame.h"

// "Crop to Original Bounds": the input clamped to its extent and cropped to the extent of the
// unfiltered image of the layer whose filter chain is rendering (GVFilterDrawingContextService).
// Without one it logs and passes the input.
class GVOriginalBoundsCropFilter : public GVImageFilter {
public:
    GVOriginalBoundsCropFilter();
    ci::CIImagePtr outputImage() const override;
    // The rectangle of output a change of the input rectangle can reach: the same rectangle.
    std::optional<QRectF> zaredaFilterSwellForRect(const QRectF &rect) const override { return rect; }
};

void GVRegisterOriginalBoundsCropFilter();
