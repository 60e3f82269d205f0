#pragma once

#include "ci/CIBuffer.h"
#include "ci/CIColor.h"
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
// every side. Given a `tint` (four premultiplied floats), only alpha is blurred, and each output pixel
// is the tint times the blurred alpha (a quarter of the work, for shadows and glows).
void CIBlurSeparable(const CIBuffer &source, CIBuffer &out, const float *w, int k,
                     const float *tint = nullptr);

// The Gaussian blur of CIGaussianBlur: standard deviation `sigma`, weights to 3·sigma.
CIImagePtr CIGaussianBlurImage(const CIImagePtr &image, double sigma);
// The same blur of the image's coverage alone, in `color`: the colour (matched to the working space as
// a constant image is) times the blurred alpha, which is the blur of the coverage tinted first.
CIImagePtr CIGaussianBlurCoverage(const CIImagePtr &image, double sigma, const CIColor &color);

} // namespace ci
