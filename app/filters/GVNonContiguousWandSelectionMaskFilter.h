#pragma once

#include "filters/GVFilterFrame.h"

// Selects every pixel whose colour lies within "inputTolerance" (0 to 255) of "inputColor".
class GVNonContiguousWandSelectionMaskFilter : public GVImageFilter {
public:
    GVNonContiguousWandSelectionMaskFilter();
    // A new instance; the name is ignored.
    static std::shared_ptr<GVNonContiguousWandSelectionMaskFilter> filterWithName(const QString &name = {});
    ci::CIImagePtr outputImage() const override;
    // The tolerance handed to the kernel: "inputTolerance" (read as a float) ÷ 255 + 0.0001.
    double kernelTolerance() const;
};
