#pragma once

#include "filters/GVFilterFrame.h"

// "Snapshot Reblend": Replays the last snapshot and blends it with the input image as a mask.
class GVReblendFilter : public GVImageFilter {
public:
    GVReblendFilter();
    // A new instance; the name is ignored.
    static std::shared_ptr<GVReblendFilter> filterWithName(const QString &name = {});
    // Outside a drawing context the input passes through; inside one, the context's filter-chain
    // snapshot (GVFilterDrawingContextService) is blended over it.
    ci::CIImagePtr outputImage() const override;
};
