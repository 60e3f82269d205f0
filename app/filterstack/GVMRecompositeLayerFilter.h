#pragma once

#include "filters/GVFilterFrame.h"

// "Redraw Layer": the layer's own unfiltered image (the chain's input image of the current drawing
// context) drawn over the filter's input; without a chain input image, the input passes through. The
// chain wraps it in its blendable entry, which draws that image over what the filters before it made.
class GVMRecompositeLayerFilter : public GVImageFilter {
public:
    GVMRecompositeLayerFilter();
    // A new instance; the name is ignored.
    static std::shared_ptr<GVMRecompositeLayerFilter> filterWithName(const QString &name = {});

    bool isBlendableZaredaFilter() const override { return true; }
    ci::CIImagePtr outputImage() const override;
};
