/*
 * Reads an input buffer for a kernel, by filter at a point or pixel by pixel.
 */
#include "ci/CISampler.h"

#include "ci/CIRenderPass.h"

#include <cstring>

namespace ci {

void CISampler::sample(double x, double y, float out[4]) const {
    if (filter_ == Filter::Nearest)
        CISampleNearest(*buffer_, x, y, out);
    else
        CISampleLinear(*buffer_, x, y, out);
}

void CISampler::pixel(int x, int y, float out[4]) const {
    const CIBuffer &b = *buffer_;
    // Upper bounds are exclusive: x() = 0 with width 4 accepts 0 to 3.
    if (x < b.x() || y < b.y() || x >= b.x() + b.width() || y >= b.y() + b.height()) {
        out[0] = out[1] = out[2] = out[3] = 0;
        return;
    }
    std::memcpy(out, b.pixel(x, y), 4 * sizeof(float));
}

} // namespace ci
