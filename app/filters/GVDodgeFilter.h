#pragma once

#include "filters/GVFilterFrame.h"

// Lightens one tone range of "inputImage" ("inputRange" 0 shadows, 1 midtones, 2 highlights) by an
// amount growing with "inputExposure" (0 … 1). Internal: the dodge brush makes it by class (`create`);
// it is never registered. A range outside 0 … 2 leaves the image unchanged.
class GVDodgeFilter : public GVImageFilter {
public:
    // A new filter, or null when one of its three kernels is missing.
    static std::shared_ptr<GVDodgeFilter> create();
    GVDodgeFilter();
    QVariantMap customAttributes() const override;
    ci::CIImagePtr outputImage() const override;
};
