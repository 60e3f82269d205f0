#pragma once

#include "filters/GVFilterFrame.h"

// "Selection Expand": Expands the white areas of a selection mask. Use in Quick Mask mode to expand the
// selection.
class GVSelectionExpandFilter : public GVImageFilter {
public:
    GVSelectionExpandFilter();
    // A new instance; the name is ignored.
    static std::shared_ptr<GVSelectionExpandFilter> filterWithName(const QString &name = {});
    ci::CIImagePtr outputImage() const override;
};
