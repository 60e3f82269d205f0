#pragma once

#include "filters/GVFilterFrame.h"

#include <functional>

// The animated outline of a selection: a dashed line along the mask's edge whose dashes move with
// "timeDelta" and scale with "inputScale".
class GVMarchingAntsFilter : public GVImageFilter {
public:
    GVMarchingAntsFilter();
    // A new instance; the name is ignored.
    static std::shared_ptr<GVMarchingAntsFilter> filterWithName(const QString &name = {});
    ci::CIImagePtr outputImage() const override;
    // The colour of the dashes (the application's highlight colour); settable for callers that own it.
    static ci::CIColor highlightColor();
    static void setHighlightColorProvider(std::function<ci::CIColor()> provider);
};
