#pragma once

#include "filters/GVFilterFrame.h"

// "Color Overlay": Overlay a color while preserving transparency.
class GVColorOverlayFilter : public GVImageFilter {
public:
    GVColorOverlayFilter();
    // A new instance; the name is ignored.
    static std::shared_ptr<GVColorOverlayFilter> filterWithName(const QString &name = {});
    ci::CIImagePtr outputImage() const override;
};
