#pragma once

#include "ci/CIBuffer.h"
#include "ci/CIImage.h"

#include <cstddef>

namespace ci {

// Separable blurs by a symmetric kernel of weights w[0 … k] (w[t] for the pixels t away), on the
// widest vectors the running processor has. Every output value is
//     c[0]·w[0] + Σ t = 1 … k (c[−t] + c[t])·w[t]
// summed in that order of t with one multiply-add per tap, along the rows and then along the
// columns: the same arithmetic wherever a pixel lies in a row, a vector or a tile, so that a region
// rendered whole and in pieces gives the same values.

// Fills `out` (its whole rectangle) from `source`, which covers that rectangle widened by k pixels on
// every side. With `coverageOnly`, only alpha is blurred, and each output pixel holds the blurred
// alpha in all four channels (a quarter of the work, for callers that want coverage alone).
void CIBlurSeparable(const CIBuffer &source, CIBuffer &out, const float *w, int k, bool coverageOnly = false);

// The Gaussian blur of CIGaussianBlur (standard deviation `sigma`, weights to 3·sigma); with
// `coverageOnly` of the image's alpha alone, written to all four channels: a coverage mask that a
// shadow or glow tints afterwards (the blur of a tinted coverage is the tint times the blurred
// coverage).
CIImagePtr CIGaussianBlurImage(const CIImagePtr &image, double sigma, bool coverageOnly = false);

} // namespace ci
