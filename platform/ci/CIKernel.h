#pragma once

#include "ci/CIImage.h"
#include "ci/CISampler.h"

#include <QRectF>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace ci {

// A general kernel: it fills a region of the output from samplers over its inputs, reading any
// pixels it asked for through its region-of-interest function (input index, destination rect →
// input rect it needs).
class CIKernel {
public:
    using Function = std::function<void(const std::vector<CISampler> &samplers, CIBuffer &out)>;
    using ROIFunction = std::function<QRectF(int index, const QRectF &destination)>;

    static std::shared_ptr<const CIKernel> kernelWithFunction(QString name, Function function);
    CIImagePtr applyWithExtent(const QRectF &extent, const ROIFunction &roi,
                               const std::vector<CIImagePtr> &inputs,
                               CISampler::Filter filter = CISampler::Filter::Linear) const;

    const QString &name() const { return name_; }
    const Function &function() const { return function_; }
    CIKernel(QString name, Function function) : name_(std::move(name)), function_(std::move(function)) {}

    // Declares that the function writes every pixel of the buffer it is given, so that the buffers
    // of the images the kernel makes need not be cleared first. False unless set.
    void setWritesWholeRegion(bool writes) { writesWholeRegion_ = writes; }
    bool writesWholeRegion() const { return writesWholeRegion_; }
    // Declares that the function reads its inputs' buffers only over what the region-of-interest
    // function asks for (through CISampler::buffer, by absolute coordinates), so that it may be given
    // buffers reaching beyond that, whose other pixels are not the input's: pixels a node keeps are
    // then read where they lie (CIRenderPass::inputCovering). False unless set.
    void setReadsOnlyRegionOfInterest(bool reads) { readsOnlyRegionOfInterest_ = reads; }
    bool readsOnlyRegionOfInterest() const { return readsOnlyRegionOfInterest_; }

private:
    QString name_;
    Function function_;
    bool writesWholeRegion_ = false;
    bool readsOnlyRegionOfInterest_ = false;
};

} // namespace ci
