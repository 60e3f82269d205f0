#pragma once

#include "filters/GVFilterFrame.h"

// "Snapshot": stores the input as the drawing context's filter-chain snapshot, which a snapshot
// reblend later in the chain reads, and passes the input unchanged.
class GVSnapshotFilter : public GVImageFilter {
public:
    GVSnapshotFilter();
    ci::CIImagePtr outputImage() const override;
};

void GVRegisterSnapshotFilter();
