#include "ci/CIColorKernel.h"

#include "ci/CIRect.h"
#include "ci/CIRenderPass.h"

namespace ci {

namespace {
class ColorKernelNode final : public CIImage {
public:
    ColorKernelNode(std::shared_ptr<const CIColorKernel> kernel, const QRectF &extent,
                    std::vector<CIImagePtr> inputs)
        : CIImage(extent), kernel_(std::move(kernel)), inputs_(std::move(inputs)) {}
    std::vector<CIImagePtr> inputs() const override { return inputs_; }
    const char *kind() const override { return "colorkernel"; }

    // The kernel over its inputs shrunk the same way, cut to the shrunk extent (the pixels whose
    // centres map into the extent, which are those the shrink of the whole would sample inside it).
    CIImagePtr shrunkNearestFromInputs(const QTransform &transform) const override {
        if (!kernel_->pointwise() || CIRectIsInfinite(extent())) return nullptr;
        std::vector<CIImagePtr> shrunk;
        shrunk.reserve(inputs_.size());
        for (const auto &in : inputs_)
            shrunk.push_back(in->imageByApplyingTransformNearest(transform));
        const QRectF e = CIRectApplyTransform(extent(), transform);
        return kernel_->applyWithExtent(e, shrunk)->imageByCroppingToRect(e);
    }
    bool writesWholeRegion() const override { return true; }
    bool inputRegions(const QRect &region, std::vector<QRect> *regions) const override {
        const QRect r = region.intersected(CIRectIntegral(extent()));
        regions->assign(inputs_.size(), r.isEmpty() ? QRect() : r);
        return true;
    }

    void render(CIBuffer &out, CIRenderPass &pass) const override {
        QRect r = out.rect().intersected(CIRectIntegral(extent()));
        if (r.isEmpty()) return;
        std::vector<std::shared_ptr<const CIBuffer>> buffers;
        buffers.reserve(inputs_.size());
        for (const auto &in : inputs_)
            buffers.push_back(pass.input(in, r));
        std::vector<const float *> rows(inputs_.size());
        for (int y = r.y(); y <= r.bottom(); ++y) {
            for (size_t i = 0; i < buffers.size(); ++i)
                rows[i] = buffers[i]->pixel(r.x(), y);
            kernel_->function()(rows.data(), out.pixel(r.x(), y), r.width(), r.x(), y);
        }
    }

private:
    std::shared_ptr<const CIColorKernel> kernel_;
    std::vector<CIImagePtr> inputs_;
};
} // namespace

std::shared_ptr<const CIColorKernel> CIColorKernel::kernelWithFunction(QString name, Function function) {
    if (!function) return nullptr;
    return std::make_shared<CIColorKernel>(std::move(name), std::move(function));
}

CIImagePtr CIColorKernel::applyWithExtent(const QRectF &extent, const std::vector<CIImagePtr> &inputs) const {
    std::vector<CIImagePtr> ins;
    for (const auto &i : inputs)
        ins.push_back(i ? i : CIImage::emptyImage());
    if (CIRectIsEmpty(extent)) return CIImage::emptyImage();
    auto kernel = std::make_shared<CIColorKernel>(name_, function_);
    kernel->setPointwise(pointwise_);
    return std::make_shared<ColorKernelNode>(std::move(kernel), extent, ins);
}

} // namespace ci
