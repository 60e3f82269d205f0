#pragma once

#include "cg/ColorSpace.h"
#include "ci/CIBuffer.h"
#include "ci/CIImage.h"

#include <QRect>
#include <array>
#include <map>
#include <memory>
#include <unordered_set>
#include <utility>

namespace ci {

// What all tiles of one render share: the working colour space and the nodes of the recipe that
// more than one consumer reads (their regions are rendered once per tile and reused).
struct CIRenderJob {
    cg::ColorSpaceRef workingSpace; // null: no colour management
    std::unordered_set<const CIImage *> sharedNodes;

    // Walks the recipe and records the nodes reached along more than one path.
    void analyse(const CIImagePtr &root);
};

// The state of rendering one tile: nodes ask it for their inputs' pixels.
class CIRenderPass {
public:
    explicit CIRenderPass(const CIRenderJob &job) : job_(job) {}

    const CIRenderJob &job() const { return job_; }
    const cg::ColorSpaceRef &workingSpace() const { return job_.workingSpace; }

    // The pixels of `image` over `region` (whole pixels, y-up), transparent outside its extent.
    std::shared_ptr<const CIBuffer> input(const CIImagePtr &image, const QRect &region);
    // Renders `image` over out.rect() into `out` (which is zeroed first).
    void renderInto(const CIImagePtr &image, CIBuffer &out);

private:
    const CIRenderJob &job_;
    std::map<std::pair<const CIImage *, std::array<int, 4>>, std::shared_ptr<const CIBuffer>> cache_;
};

// Bilinear sample of a buffer at a point in pixel space (pixel centres at +0.5); transparent
// outside the buffer.
void CISampleLinear(const CIBuffer &buffer, double x, double y, float out[4]);
// Nearest-neighbour sample: the pixel containing the point.
void CISampleNearest(const CIBuffer &buffer, double x, double y, float out[4]);

} // namespace ci
