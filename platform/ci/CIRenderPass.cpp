#include "ci/CIRenderPass.h"
#include "ci/CIRect.h"

#include <cmath>
#include <cstring>
#include <unordered_map>

namespace ci {

void CIRenderJob::analyse(const CIImagePtr &root) {
    std::unordered_map<const CIImage *, int> visits;
    std::vector<const CIImage *> stack;
    if (root) stack.push_back(root.get());
    while (!stack.empty()) {
        const CIImage *node = stack.back();
        stack.pop_back();
        if (++visits[node] > 1) {
            sharedNodes.insert(node);
            continue;
        }
        if (std::strcmp(node->kind(), "kernel") == 0) ++neighbourhoodKernels;
        for (const auto &in : node->inputs())
            if (in) stack.push_back(in.get());
    }
}

void CIRenderPass::renderInto(const CIImagePtr &image, CIBuffer &out) {
    if (out.isEmpty() || !image) return;
    QRect ext = CIRectIntegral(image->extent());
    if (ext.intersected(out.rect()).isEmpty()) return;
    image->render(out, *this);
}

std::shared_ptr<const CIBuffer> CIRenderPass::input(const CIImagePtr &image, const QRect &region) {
    const bool shared = image && job_.sharedNodes.count(image.get());
    std::pair<const CIImage *, std::array<int, 4>> key{
        image.get(), {region.x(), region.y(), region.width(), region.height()}};
    if (shared) {
        auto it = cache_.find(key);
        if (it != cache_.end()) return it->second;
    }
    const bool covered =
        image && image->writesWholeRegion() && CIRectIntegral(image->extent()).contains(region);
    auto buffer = std::make_shared<CIBuffer>(region, !covered);
    renderInto(image, *buffer);
    if (shared) cache_[key] = buffer;
    return buffer;
}

void CISampleNearest(const CIBuffer &b, double x, double y, float out[4]) {
    int ix = int(std::floor(x)), iy = int(std::floor(y));
    if (ix < b.x() || iy < b.y() || ix >= b.x() + b.width() || iy >= b.y() + b.height()) {
        out[0] = out[1] = out[2] = out[3] = 0;
        return;
    }
    std::memcpy(out, b.pixel(ix, iy), 4 * sizeof(float));
}

void CISampleLinear(const CIBuffer &b, double x, double y, float out[4]) {
    CISampleLinearFrom(
        b.rect(), [&b](int i, int j, float *p) { std::memcpy(p, b.pixel(i, j), 4 * sizeof(float)); }, x, y,
        out);
}

} // namespace ci
