/*
 * Builds images from a general kernel: applyWithExtent() wraps the function, its
 * region-of-interest callback and the inputs in a node, and the function runs only when a render
 * pass calls the node's render(). There each input's needed rectangle is worked out, fetched
 * through the pass and wrapped in a sampler, and the function then fills the output.
 * inputRegions() reports the same rectangles without rendering.
 */
#include "ci/CIKernel.h"

#include "ci/CIRect.h"
#include "ci/CIRenderPass.h"

namespace ci {

namespace {
class GeneralKernelNode final : public CIImage {
public:
    GeneralKernelNode(CIKernel::Function f, CIKernel::ROIFunction roi, const QRectF &extent,
                      std::vector<CIImagePtr> inputs, CISampler::Filter filter, bool writesWholeRegion,
                      bool readsOnlyRegionOfInterest)
        : CIImage(extent), function_(std::move(f)), roi_(std::move(roi)), inputs_(std::move(inputs)),
          filter_(filter), writesWholeRegion_(writesWholeRegion),
          readsOnlyRegionOfInterest_(readsOnlyRegionOfInterest) {}
    std::vector<CIImagePtr> inputs() const override { return inputs_; }
    const char *kind() const override { return "kernel"; }
    // Asked only for regions inside the extent, where the function is given the whole buffer.
    bool writesWholeRegion() const override { return writesWholeRegion_; }
    // Must use the same arithmetic as render(), or the regions reported would differ from those
    // fetched. Without a callback an input is needed where the output is: region (0, 0, 10, 10)
    // over an input extent of (5, 0, 20, 10) gives (5, 0, 5, 10).
    bool inputRegions(const QRect &region, std::vector<QRect> *regions) const override {
        const QRect r = region.intersected(CIRectIntegral(extent()));
        for (size_t i = 0; i < inputs_.size(); ++i) {
            if (r.isEmpty()) {
                regions->push_back(QRect());
                continue;
            }
            const QRectF want = roi_ ? roi_(int(i), QRectF(r)) : QRectF(r);
            regions->push_back(CIRectIntegral(CIRectIntersection(want, inputs_[i]->extent())));
        }
        return true;
    }

    void render(CIBuffer &out, CIRenderPass &pass) const override {
        QRect r = out.rect().intersected(CIRectIntegral(extent()));
        if (r.isEmpty()) return;
        std::vector<std::shared_ptr<const CIBuffer>> buffers;
        std::vector<CISampler> samplers;
        for (size_t i = 0; i < inputs_.size(); ++i) {
            QRectF want = roi_ ? roi_(int(i), QRectF(r)) : QRectF(r);
            QRect need = CIRectIntegral(CIRectIntersection(want, inputs_[i]->extent()));
            // An input with nothing to read is still requested, with a zero-sized rectangle, so
            // that sampler indices stay aligned with input indices.
            const QRect asked = need.isEmpty() ? QRect(r.topLeft(), QSize(0, 0)) : need;
            buffers.push_back(readsOnlyRegionOfInterest_ ? pass.inputCovering(inputs_[i], asked)
                                                         : pass.input(inputs_[i], asked));
            samplers.emplace_back(*buffers.back(), inputs_[i]->extent(), filter_);
        }
        // Where the output reaches past the extent, the function fills a buffer of only the inside
        // part, and pixels outside are left untouched.
        if (r == out.rect()) {
            function_(samplers, out);
            return;
        }
        // Not cleared first when the function writes all of it.
        CIBuffer part(r, !writesWholeRegion_);
        function_(samplers, part);
        out.copyFrom(part);
    }

private:
    CIKernel::Function function_;
    CIKernel::ROIFunction roi_;
    std::vector<CIImagePtr> inputs_;
    CISampler::Filter filter_;
    bool writesWholeRegion_;
    bool readsOnlyRegionOfInterest_;
};
} // namespace

std::shared_ptr<const CIKernel> CIKernel::kernelWithFunction(QString name, Function function) {
    if (!function) return nullptr;
    return std::make_shared<CIKernel>(std::move(name), std::move(function));
}

CIImagePtr CIKernel::applyWithExtent(const QRectF &extent, const ROIFunction &roi,
                                     const std::vector<CIImagePtr> &inputs, CISampler::Filter filter) const {
    if (CIRectIsEmpty(extent)) return CIImage::emptyImage();
    std::vector<CIImagePtr> ins;
    // Null inputs become empty images, so later inputs keep their index.
    for (const auto &i : inputs)
        ins.push_back(i ? i : CIImage::emptyImage());
    // The flags are copied here, so setting them on the kernel later does not change images
    // already made.
    return std::make_shared<GeneralKernelNode>(function_, roi, extent, ins, filter, writesWholeRegion_,
                                               readsOnlyRegionOfInterest_);
}

} // namespace ci
