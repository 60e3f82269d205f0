/*
 * Renders recipe nodes for one tile while avoiding repeated work on nodes that several readers
 * share. CIRenderJob::analyse finds those nodes, plan works out one region that serves all their
 * readers, and covering renders that region once and caches it. Both input and rows go through
 * covering, and rendering a node may call back into the pass for its inputs. The job must be
 * analysed before plan, which does nothing without shared nodes. The cache and the plan are keyed
 * by node address, so the recipe has to outlive the pass.
 */
#include "ci/CIRenderPass.h"
#include "ci/CIRect.h"

#include <climits>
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
        // A node is expanded on its first visit alone. A kernel with two readers is therefore
        // counted once, and the nodes below a shared one are not marked shared merely because it
        // is.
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
    // Nothing is written when the extent misses the buffer, so the caller must supply a buffer
    // whose initial contents are already right for that case.
    if (ext.intersected(out.rect()).isEmpty()) return;
    image->render(out, *this);
}

void CIRenderPass::plan(const CIImagePtr &image, const QRect &region) {
    planned_.clear();
    if (!image || job_.sharedNodes.empty()) return;
    // Readers per node, then the nodes in an order where every reader comes before what it reads.
    std::unordered_map<const CIImage *, int> readers;
    std::vector<const CIImage *> stack{image.get()};
    readers[image.get()] = 0;
    while (!stack.empty()) {
        const CIImage *node = stack.back();
        stack.pop_back();
        for (const auto &in : node->inputs()) {
            if (!in) continue;
            auto [it, first] = readers.try_emplace(in.get(), 0);
            // Counts edges, not distinct readers: a node listing the same input twice adds two,
            // and the loop below takes both off again.
            ++it->second;
            if (first) stack.push_back(in.get());
        }
    }
    struct Asked {
        QRect region;   // the union of what the readers ask
        qint64 sum = 0; // the sum of their areas
        bool known = true;
    };
    std::unordered_map<const CIImage *, Asked> asked;
    asked[image.get()].region = region;
    std::vector<const CIImage *> ready{image.get()};
    std::vector<QRect> regions;
    // A node becomes ready when its last reader has been handled, so its region is final before it
    // is passed on to its inputs.
    while (!ready.empty()) {
        const CIImage *node = ready.back();
        ready.pop_back();
        const Asked here = asked[node];
        const std::vector<CIImagePtr> inputs = node->inputs();
        regions.clear();
        // An unknown region, a refusal or a wrong number of regions makes every input unknown, and
        // that carries on down to whatever they read.
        const bool told =
            here.known && node->inputRegions(here.region, &regions) && regions.size() == inputs.size();
        for (size_t i = 0; i < inputs.size(); ++i) {
            // Null inputs are skipped here and not removed beforehand, because regions[i] belongs
            // to inputs[i].
            if (!inputs[i]) continue;
            Asked &a = asked[inputs[i].get()];
            if (!told)
                a.known = false;
            else if (!regions[i].isEmpty()) {
                a.region = a.region.isEmpty() ? regions[i] : a.region.united(regions[i]);
                a.sum += qint64(regions[i].width()) * regions[i].height();
            }
            if (--readers[inputs[i].get()] == 0) ready.push_back(inputs[i].get());
        }
    }
    // Not where the readers ask for far-apart parts: their union would be mostly waste.
    for (const CIImage *node : job_.sharedNodes) {
        auto it = asked.find(node);
        if (it == asked.end() || !it->second.known || it->second.region.isEmpty()) continue;
        const QRect &u = it->second.region;
        // Requests of (0, 0, 10, 10) and (0, 0, 12, 12) give a union of 144 against 2 * 244, so it
        // is planned. Two 10 by 10 squares at x 0 and x 90 give 1000 against 2 * 200, so each is
        // rendered as asked. The 64-bit products keep large areas from overflowing int.
        if (qint64(u.width()) * u.height() <= 2 * it->second.sum) planned_[node] = u;
    }
}

namespace {
// The part of a buffer that covers `region`.
std::shared_ptr<const CIBuffer> partOf(const std::shared_ptr<const CIBuffer> &buffer, const QRect &region) {
    // An exact match is handed on without a copy, so the result may be the very buffer the cache
    // holds.
    if (buffer->rect() == region) return buffer;
    auto part = std::make_shared<CIBuffer>(region, false);
    part->copyFrom(*buffer);
    return part;
}
} // namespace

std::shared_ptr<const CIBuffer> CIRenderPass::input(const CIImagePtr &image, const QRect &region) {
    return partOf(covering(image, region), region);
}

// Tries, in order, a cached buffer, the node's own kept buffer and a fresh render. The result can
// be larger than region, so callers must address it by absolute coordinates or cut it down as
// input does.
std::shared_ptr<const CIBuffer> CIRenderPass::covering(const CIImagePtr &image, const QRect &region) {
    const bool shared = image && job_.sharedNodes.count(image.get());
    QRect target = region;
    if (shared) {
        // A region rendered before that covers this one.
        for (auto it = cache_.lower_bound({image.get(), {INT_MIN, INT_MIN, INT_MIN, INT_MIN}});
             it != cache_.end() && it->first.first == image.get(); ++it)
            if (it->second->rect().contains(region)) return it->second;
        auto p = planned_.find(image.get());
        // A request reaching outside the planned region is rendered for itself alone.
        if (p != planned_.end() && p->second.contains(region)) target = p->second;
    }
    // Not kept in the cache: its rectangle is more than what is rendered of it.
    if (image && !target.isEmpty())
        if (std::shared_ptr<const CIBuffer> kept = image->keptBuffer(target, *this)) return kept;
    // The constructor's second argument is false only when the node states that it writes its
    // whole region and its extent contains the target. In that case renderInto cannot return early
    // for a non-empty target either.
    const bool covered =
        image && image->writesWholeRegion() && CIRectIntegral(image->extent()).contains(target);
    auto buffer = std::make_shared<CIBuffer>(target, !covered);
    renderInto(image, *buffer);
    // Stored after rendering, so nested requests made meanwhile never find a half-filled buffer.
    if (shared && !target.isEmpty())
        cache_[{image.get(), {target.x(), target.y(), target.width(), target.height()}}] = buffer;
    return buffer;
}

namespace {
// The rows of a rendered buffer.
class BufferRowReader final : public CIRowReader {
public:
    // Holding the shared pointer keeps the returned row pointers valid for the reader's lifetime.
    // The buffer may start left of the region, so x_ shifts each row to the region's first pixel.
    BufferRowReader(std::shared_ptr<const CIBuffer> buffer, const QRect &region)
        : buffer_(std::move(buffer)), x_(region.x()) {}
    const float *row(int y) override { return buffer_->pixel(x_, y); }
    const CIBuffer *buffer() const override { return buffer_.get(); }

private:
    std::shared_ptr<const CIBuffer> buffer_;
    int x_;
};
} // namespace

std::unique_ptr<CIRowReader> CIRenderPass::rows(const CIImagePtr &image, const QRect &region) {
    // A shared node skips its row reader, since each reader would then compute the same rows
    // again. A null row reader falls back to the buffer as well.
    if (image && !job_.sharedNodes.count(image.get()))
        if (auto reader = image->rowReader(region, *this)) return reader;
    return std::make_unique<BufferRowReader>(covering(image, region), region);
}

void CISampleNearest(const CIBuffer &b, double x, double y, float out[4]) {
    // Rounding down rather than towards zero matters left of the origin: -0.3 becomes pixel -1,
    // not pixel 0.
    int ix = int(std::floor(x)), iy = int(std::floor(y));
    if (ix < b.x() || iy < b.y() || ix >= b.x() + b.width() || iy >= b.y() + b.height()) {
        out[0] = out[1] = out[2] = out[3] = 0;
        return;
    }
    std::memcpy(out, b.pixel(ix, iy), 4 * sizeof(float));
}

void CISampleLinear(const CIBuffer &b, double x, double y, float out[4]) {
    // The lambda needs no bounds check, because taps outside the rectangle are skipped before it
    // is called. At x = 3.0 the taps are columns 2 and 3, each weighing one half.
    CISampleLinearFrom(
        b.rect(), [&b](int i, int j, float *p) { std::memcpy(p, b.pixel(i, j), 4 * sizeof(float)); }, x, y,
        out);
}

} // namespace ci
