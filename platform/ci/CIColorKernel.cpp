/*
 * Turns a function over rows into an image node that computes nothing until it is rendered.
 * applyWithExtent wraps a copy of the kernel and its inputs in the node; render() and the row
 * reader then both go through Rows, which fetches row y of each input and passes the pointers to
 * the function in one call. The region is cut to the extent beforehand, so the function runs only
 * on pixels inside it.
 */
#include "ci/CIColorKernel.h"

#include "ci/CIRect.h"
#include "ci/CIRenderPass.h"

#include <cstring>
#include <optional>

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
        // A kernel not marked pointwise may read x and y, which would be positions in the shrunk
        // image, so null declines the shortcut.
        if (!kernel_->pointwise() || CIRectIsInfinite(extent())) return nullptr;
        std::vector<CIImagePtr> shrunk;
        shrunk.reserve(inputs_.size());
        for (const auto &in : inputs_)
            shrunk.push_back(in->imageByApplyingTransformNearest(transform));
        const QRectF e = CIRectApplyTransform(extent(), transform);
        // For an empty e applyWithExtent gives the empty image, not null, so its result can be
        // cropped directly.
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
        Rows rows(*this, r, pass);
        for (int y = r.y(); y <= r.bottom(); ++y)
            rows.compute(y, out.pixel(r.x(), y));
    }

    std::unique_ptr<CIRowReader> rowReader(const QRect &region, CIRenderPass &pass) const override {
        return std::make_unique<Reader>(*this, region, pass);
    }

private:
    // The kernel over the inputs' rows of `r`, which lies inside the extent.
    class Rows {
    public:
        Rows(const ColorKernelNode &node, const QRect &r, CIRenderPass &pass)
            : node_(node), r_(r), rows_(node.inputs_.size()) {
            readers_.reserve(node.inputs_.size());
            for (const auto &in : node.inputs_)
                readers_.push_back(pass.rows(in, r));
        }
        void compute(int y, float *out) {
            for (size_t i = 0; i < readers_.size(); ++i)
                rows_[i] = readers_[i]->row(y);
            node_.kernel_->function()(rows_.data(), out, r_.width(), r_.x(), y);
        }

    private:
        // Borrowed: the node must outlive its Rows and any Reader holding them.
        const ColorKernelNode &node_;
        QRect r_;
        std::vector<std::unique_ptr<CIRowReader>> readers_;
        std::vector<const float *> rows_;
    };

    // Rows of a region, transparent outside the extent.
    class Reader final : public CIRowReader {
    public:
        // The offset counts floats: a region from x 10 over an extent from x 14 gives 4 * 4 = 16.
        // The buffer starts zeroed and columns outside the extent are never written, so they stay
        // transparent.
        Reader(const ColorKernelNode &node, const QRect &region, CIRenderPass &pass)
            : inside_(region.intersected(CIRectIntegral(node.extent()))),
              offset_(inside_.isEmpty() ? 0 : size_t(inside_.x() - region.x()) * 4),
              row_(std::make_unique<float[]>(size_t(region.width()) * 4)) {
            if (!inside_.isEmpty()) rows_.emplace(node, inside_, pass);
        }
        const float *row(int y) override {
            // With no overlap inside_ is QRect(), whose bottom is above its top, so every row
            // returns here and the empty rows_ is not touched.
            if (y < inside_.y() || y > inside_.bottom()) {
                // Only the inside columns can hold an earlier row, so a run of outside rows clears
                // them once.
                if (dirty_) std::memset(row_.get() + offset_, 0, size_t(inside_.width()) * 4 * sizeof(float));
                dirty_ = false;
                return row_.get();
            }
            rows_->compute(y, row_.get() + offset_);
            dirty_ = true;
            return row_.get();
        }

    private:
        QRect inside_;
        size_t offset_;
        std::unique_ptr<float[]> row_;
        std::optional<Rows> rows_;
        bool dirty_ = false;
    };

    std::shared_ptr<const CIColorKernel> kernel_;
    std::vector<CIImagePtr> inputs_;
};
} // namespace

std::shared_ptr<const CIColorKernel> CIColorKernel::kernelWithFunction(QString name, Function function) {
    // Calling an empty std::function would throw during rendering, so it is turned down here.
    if (!function) return nullptr;
    return std::make_shared<CIColorKernel>(std::move(name), std::move(function));
}

CIImagePtr CIColorKernel::applyWithExtent(const QRectF &extent, const std::vector<CIImagePtr> &inputs) const {
    std::vector<CIImagePtr> ins;
    // A null input is replaced, not dropped, so that the function's input indices keep their
    // meaning.
    for (const auto &i : inputs)
        ins.push_back(i ? i : CIImage::emptyImage());
    if (CIRectIsEmpty(extent)) return CIImage::emptyImage();
    // The node owns its own kernel, so this one may go away first; the constructor does not take
    // the pointwise flag, so it is copied separately.
    auto kernel = std::make_shared<CIColorKernel>(name_, function_);
    kernel->setPointwise(pointwise_);
    return std::make_shared<ColorKernelNode>(std::move(kernel), extent, ins);
}

} // namespace ci
