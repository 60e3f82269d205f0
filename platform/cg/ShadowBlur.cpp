/*
 * Blurs a coverage plane in place with two one-dimensional Gaussian passes, rows into a temporary
 * plane and then columns back, each spread over the rows by dispatchApply. The vertical pass reads
 * neighbouring rows of tmp, so it depends on the horizontal one having finished.
 */
#include "cg/ShadowBlur.h"

#include "ns/Dispatch.h"

#include <cmath>
#include <cstddef>

namespace cg {

// The plane must hold at least width × height values. A sigma of zero, below zero or NaN leaves it
// unchanged.
void gaussianBlurCoverage(std::vector<float> &coverage, int width, int height, double sigma) {
    if (!(sigma > 0) || width <= 0 || height <= 0) return;
    // Three deviations hold nearly all the weight: sigma 2 gives radius 6 and 13 weights.
    const int radius = int(std::ceil(sigma * 3));
    std::vector<float> kernel(size_t(2 * radius + 1));
    float sum = 0;
    for (int i = -radius; i <= radius; ++i) {
        kernel[size_t(i + radius)] = float(std::exp(-(i * i) / (2 * sigma * sigma)));
        sum += kernel[size_t(i + radius)];
    }
    for (float &k : kernel)
        k /= sum;
    const size_t w = size_t(width);
    std::vector<float> tmp(coverage.size());
    ns::dispatchApply(size_t(height), [&](size_t y) {
        for (int x = 0; x < width; ++x) {
            float s = 0;
            for (int k = -radius; k <= radius; ++k) {
                const int sx = x + k;
                if (sx >= 0 && sx < width) s += coverage[y * w + size_t(sx)] * kernel[size_t(k + radius)];
            }
            tmp[y * w + size_t(x)] = s;
        }
    });
    ns::dispatchApply(size_t(height), [&](size_t y) {
        for (int x = 0; x < width; ++x) {
            float s = 0;
            for (int k = -radius; k <= radius; ++k) {
                const int sy = int(y) + k;
                if (sy >= 0 && sy < height) s += tmp[size_t(sy) * w + size_t(x)] * kernel[size_t(k + radius)];
            }
            coverage[y * w + size_t(x)] = s;
        }
    });
}

} // namespace cg
