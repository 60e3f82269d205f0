#pragma once

#include "filters/GVFilterFrame.h"

// Softens the stair-stepped edge of a selection mask from each pixel and its four direct neighbours.
class GVContiguousWandSelectionMaskSmootherFilter : public GVImageFilter {
public:
    GVContiguousWandSelectionMaskSmootherFilter();
    // A new instance; the name is ignored.
    static std::shared_ptr<GVContiguousWandSelectionMaskSmootherFilter>
    filterWithName(const QString &name = {});
    ci::CIImagePtr outputImage() const override;
};
