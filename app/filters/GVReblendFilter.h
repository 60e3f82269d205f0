#pragma once

#include "filters/GVFilterFrame.h"

#include <functional>

// The filter-chain snapshot of the calling thread's drawing context, as the layer model hands it.
struct GVFilterChainSnapshot {
    bool hasDrawingContext = false; // false: no drawing context, the filter passes its input through
    ci::CIImagePtr image;           // the snapshot image, or null when none was stored
};

// "Snapshot Reblend": Replays the last snapshot and blends it with the input image as a mask.
class GVReblendFilter : public GVImageFilter {
public:
    GVReblendFilter();
    // A new instance; the name is ignored.
    static std::shared_ptr<GVReblendFilter> filterWithName(const QString &name = {});
    ci::CIImagePtr outputImage() const override;
    // The layer model hands the filter the current drawing context's filter-chain snapshot through
    // this provider (no provider: no drawing context).
    static void setSnapshotProvider(std::function<GVFilterChainSnapshot()> provider);
};
