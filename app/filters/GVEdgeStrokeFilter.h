#pragma once

#include "filters/GVFilterFrame.h"

// "Edge Stroke": Adds a stroke around the transparent edges of your image.
class GVEdgeStrokeFilter : public GVImageFilter {
public:
    GVEdgeStrokeFilter();
    // A new instance; the name is ignored.
    static std::shared_ptr<GVEdgeStrokeFilter> filterWithName(const QString &name = {});
    ci::CIImagePtr outputImage() const override;
};
