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
    QRectF zaredaFilterSwellForRect(const QRectF &rect) const { return rect; }
};

void GVRegisterOriginalBoundsCropFilter();
