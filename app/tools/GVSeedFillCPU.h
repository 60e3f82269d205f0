#pragma once

#include "layers/GVImageAccumulator.h"
#include "layers/GVSeedFill.h"

#include <cstdint>

// The seed fill of the bitmap tools, on the CPU: a scan-line fill over the raw pixels of the layer's
// committed copy (8-bit, 16-bit integer or 32-bit float samples) that spreads over the shared
// background pool once the fill front is wide enough. A pixel matches when each of its four
// channels, alpha included, lies within the tolerance of the start pixel's; at tolerance 0 only equal
// pixels match. Pixels connect through their left, right, lower and upper neighbours.
//
// The write mask (opaque white where chosen) and, for half-float layers, a 16-bit integer copy of
// the pixels are made by the first run and reused by later runs of the same object, which clear only
// the previous change bounds. A start outside the layer's bitmap gives an empty mask.
//
// Runs on the main thread and returns when the mask is complete.
class GVSeedFillCPU : public GVSeedFill {
public:
    GVSeedFillCPU() = default;
    ~GVSeedFillCPU() override;

    // Installs the maker of this class as the layers' seed fill.
    static void install();

    ci::CIImagePtr outputImage() override;
    // The contiguous fill, in layer coordinates; sets the change bounds.
    ci::CIImagePtr seedFillOutputImage();
    // Every matching pixel of the layer, in layer coordinates; sets the change bounds.
    ci::CIImagePtr outputImageNonContiguous();

    // ---- For tests and measurements ----
    // The number of workers of the parallel phase: ceil(0.75 × the processor count), at least 1.
    static int workerCount();
    // Overrides the worker count (0 restores the default) and the front size per worker at which
    // the parallel phase starts (0 restores 32).
    static void setWorkerCountForTesting(int count);
    static void setParallelThresholdForTesting(int seedsPerWorker);
    // The write mask of the last run (none before the first run).
    const GVImageAccumulator::Ptr &writeMask() const { return writeMask_; }
    // How many times a seed list of the last run had to grow past its first capacity.
    int listGrowthsOfLastRun() const { return listGrowths_; }

private:
    GVImageAccumulator::Ptr writeMask_;
    GVImageAccumulator::Ptr sixteenBitCopy_;
    int listGrowths_ = 0;
};
