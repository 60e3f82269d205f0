#pragma once

#include "filters/GVFilterFrame.h"

// Tints the unselected area of a selection mask ("inputMask") in quick-mask mode with red at alpha 0.4.
class GVQuickMaskFilter : public GVImageFilter {
public:
    GVQuickMaskFilter();
    // A new instance; the name is ignored.
    static std::shared_ptr<GVQuickMaskFilter> filterWithName(const QString &name = {});
    ci::CIImagePtr outputImage() const override;
    // The one process-wide tint: red 1, green 0, blue 0, alpha 0.4.
    static const ci::CIColor &quickMaskColor();
};
