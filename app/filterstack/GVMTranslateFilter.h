#pragma once

#include "filters/GVFilterFrame.h"

// "Offset": the input moved by "inputOffset" (x to the right, y upwards).
class GVMTranslateFilter : public GVImageFilter {
public:
    GVMTranslateFilter();
    // A new instance; the name is ignored.
    static std::shared_ptr<GVMTranslateFilter> filterWithName(const QString &name = {});

    ci::CIImagePtr outputImage() const override;
};

// Registers the filter stack's own image filters ("GVMRecompositeLayerFilter", "GVMTranslateFilter")
// with the filter registry. Idempotent.
void GVRegisterFilterStackFilters();
