/*
 * Wraps an image in a node that, when rendered, asks a function where in the input each output
 * pixel comes from. applyWithExtent only builds the node; the function and the input are used
 * later, in render, which first turns the output area into the input area to request.
 */
#include "ci/CIWarpKernel.h"

#include "ci/CIRect.h"
#include "ci/CIRenderPass.h"

namespace ci {

namespace {
class WarpNode final : public CIImage {
public:
    WarpNode(CIWarpKernel::Function f, CIWarpKernel::ROIFunction roi, const QRectF &extent, CIImagePtr input,
             bool nearest)
        : CIImage(extent), function_(std::move(f)), roi_(std::move(roi)), input_(std::move(input)),
          nearest_(nearest) {}
    std::vector<CIImagePtr> inputs() const override { return {input_}; }
    const char *kind() const override { return "warpkernel"; }

    void render(CIBuffer &out, CIRenderPass &pass) const override {
        QRect r = out.rect().intersected(CIRectIntegral(extent()));
        if (r.isEmpty()) return;
        // Without a region function the whole input extent is requested. With one, its rectangle
        // has to cover the points function_ answers for r, since pixels outside it are not asked
        // for.
        QRectF want = roi_ ? roi_(QRectF(r)) : CIRectInfinite();
        QRect need = CIRectIntegral(CIRectIntersection(want, input_->extent()));
        if (need.isEmpty()) return;
        auto in = pass.input(input_, need);
        for (int y = r.y(); y <= r.bottom(); ++y) {
            float *dst = out.pixel(r.x(), y);
            for (int x = r.x(); x <= r.right(); ++x, dst += 4) {
                QPointF p = function_(QPointF(x + 0.5, y + 0.5));
                if (nearest_)
                    CISampleNearest(*in, p.x(), p.y(), dst);
                else
                    CISampleLinear(*in, p.x(), p.y(), dst);
            }
        }
    }

private:
    CIWarpKernel::Function function_;
    CIWarpKernel::ROIFunction roi_;
    CIImagePtr input_;
    bool nearest_;
};
} // namespace

std::shared_ptr<const CIWarpKernel> CIWarpKernel::kernelWithFunction(QString name, Function function) {
    // An empty std::function throws std::bad_function_call when it is called, which would happen
    // only in render, so no kernel is made from one.
    if (!function) return nullptr;
    return std::make_shared<CIWarpKernel>(std::move(name), std::move(function));
}

CIImagePtr CIWarpKernel::applyWithExtent(const QRectF &extent, const ROIFunction &roi,
                                         const CIImagePtr &image, bool nearest) const {
    if (!image || CIRectIsEmpty(extent)) return CIImage::emptyImage();
    return std::make_shared<WarpNode>(function_, roi, extent, image, nearest);
}

} // namespace ci
