#pragma once

#include "filters/GVNNScaleFilter.h"

// The pixel magnifier of the canvas: each source pixel shown as an s-by-s block, s = "inputXScale".
class GVCanvasZoomFilter : public GVNNScaleFilter {
public:
    GVCanvasZoomFilter();
    // A new instance; the name is ignored.
    static std::shared_ptr<GVCanvasZoomFilter> filterWithName(const QString &name = {});
    ci::CIImagePtr outputImage() const override;
    // Sets the same number as both scales.
    void setInputScale(double scale);
};
