#pragma once

#include "cg/ColorSpace.h"
#include "ci/CIBuffer.h"
#include "ci/CIImage.h"

#include <QRect>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace ci {

// What all tiles of one render share: the working colour space and the nodes of the recipe that
// more than one consumer reads (their regions are rendered once per tile and reused).
struct CIRenderJob {
    cg::ColorSpaceRef workingSpace; // null: no colour management
    std::unordered_set<const CIImage *> sharedNodes;
    // Kernels reading a neighbourhood of each pixel (general kernels), each path counted once.
    int neighbourhoodKernels = 0;

    // Walks the recipe and records the nodes reached along more than one path and the general kernels.
    void analyse(const CIImagePtr &root);
};

// The pixels of a recipe over a region, one row at a time: row(y) answers region.width() premultiplied
// working pixels starting at region.x(), transparent outside the recipe's extent, for any y of the
// region. The row stays valid until the next call.
class CIRowReader {
public:
    virtual ~CIRowReader() = default;
    virtual const float *row(int y) = 0;
    // The buffer the rows are read from, when they come from one that is already rendered (so that a
    // reader can look at all of them before asking for any): its pixels over the region are the rows.
    virtual const CIBuffer *buffer() const { return nullptr; }
    // True when the reader knows that the row it answered last is opaque throughout (alpha exactly 1),
    // so that a reader above it need not look.
    virtual bool lastRowOpaque() const { return false; }
};

// The state of rendering one tile: nodes ask it for their inputs' pixels.
class CIRenderPass {
public:
    explicit CIRenderPass(const CIRenderJob &job) : job_(job) {}

    const CIRenderJob &job() const { return job_; }
    const cg::ColorSpaceRef &workingSpace() const { return job_.workingSpace; }

    // Works out, before `image` renders over `region`, which region each node read by several others
    // will be asked for in all (the union of what its readers ask, through CIImage::inputRegions), so
    // that input() renders such a node once over that union and gives each reader its part: a filter
    // that reads its input both directly and blurred (sharpening, shadows) then no longer renders the
    // chain below it twice, once per reach. Nodes below one that does not tell its regions render as
    // they are asked.
    void plan(const CIImagePtr &image, const QRect &region);
    // The pixels of `image` over `region` (whole pixels, y-up), transparent outside its extent.
    std::shared_ptr<const CIBuffer> input(const CIImagePtr &image, const QRect &region);
    // The pixels of `image` over `region` in a buffer that contains it, addressed by absolute coordinates,
    // whose pixels outside `region` may be anything: the buffer a node keeps (CIImage::keptBuffer) or
    // renders for all its readers, without copying the part asked for out of it.
    std::shared_ptr<const CIBuffer> inputCovering(const CIImagePtr &image, const QRect &region) {
        return covering(image, region);
    }
    // The pixels of `image` over `region` a row at a time: computed row by row when the recipe can
    // (CIImage::rowReader) and no other node reads it, else the rows of input(image, region).
    std::unique_ptr<CIRowReader> rows(const CIImagePtr &image, const QRect &region);
    // Renders `image` over out.rect() into `out` (which is zeroed first).
    void renderInto(const CIImagePtr &image, CIBuffer &out);

private:
    // The pixels of `image` over a region that contains `region`: a node read by several others
    // answers the buffer of everything its readers ask, which readers of rows read without a copy.
    std::shared_ptr<const CIBuffer> covering(const CIImagePtr &image, const QRect &region);

    const CIRenderJob &job_;
    std::map<std::pair<const CIImage *, std::array<int, 4>>, std::shared_ptr<const CIBuffer>> cache_;
    std::unordered_map<const CIImage *, QRect> planned_;
};

// The weights of a linear sample's four taps, in the order (x0, y0), (x1, y0), (x0, y1), (x1, y1), from
// the column weights wx and the row weights wy: the products, except that the last takes up what
// rounding leaves of 1 (never below 0; 0 where its column or row weighs nothing), so that a constant
// (an opaque area's alpha) samples exactly to itself where the four taps count.
inline void CILinearWeights(const float wx[2], const float wy[2], float w[4]) {
    w[0] = wx[0] * wy[0];
    w[1] = wx[1] * wy[0];
    w[2] = wx[0] * wy[1];
    const float rest = 1 - ((w[0] + w[1]) + w[2]);
    w[3] = wx[1] == 0 || wy[1] == 0 ? 0.0f : std::max(0.0f, rest);
}

// Bilinear sample of a buffer at a point in pixel space (pixel centres at +0.5); transparent
// outside the buffer.
void CISampleLinear(const CIBuffer &buffer, double x, double y, float out[4]);
// The same over the pixels `read(x, y, float[4])` answers, transparent outside `bounds`: a transform
// reading straight from a bitmap gives the values it would give over the bitmap's rendered buffer.
template <typename Read>
void CISampleLinearFrom(const QRect &bounds, const Read &read, double x, double y, float out[4]) {
    const double u = x - 0.5, v = y - 0.5;
    const double fu = std::floor(u), fv = std::floor(v);
    const int i0 = int(fu), j0 = int(fv);
    const float ax = float(u - fu), ay = float(v - fv);
    const int bx0 = bounds.x(), by0 = bounds.y(), bx1 = bounds.x() + bounds.width(),
              by1 = bounds.y() + bounds.height();
    float acc[4] = {0, 0, 0, 0};
    const float wx[2] = {1 - ax, ax}, wy[2] = {1 - ay, ay};
    float weights[4];
    CILinearWeights(wx, wy, weights);
    float p[4];
    for (int dj = 0; dj < 2; ++dj) {
        const int j = j0 + dj;
        if (j < by0 || j >= by1 || wy[dj] == 0) continue;
        for (int di = 0; di < 2; ++di) {
            const int i = i0 + di;
            if (i < bx0 || i >= bx1 || wx[di] == 0) continue;
            read(i, j, p);
            const float w = weights[dj * 2 + di];
            for (int c = 0; c < 4; ++c)
                acc[c] += p[c] * w;
        }
    }
    std::memcpy(out, acc, sizeof acc);
}
// Nearest-neighbour sample: the pixel containing the point.
void CISampleNearest(const CIBuffer &buffer, double x, double y, float out[4]);

} // namespace ci
