#pragma once

#include "cg/ColorSpace.h"

#include <memory>

namespace ci {

// Converts unpremultiplied float RGBA pixels from one colour space into another (alpha untouched).
// Spaces of the sRGB family (sRGB, linear sRGB and their extended forms) convert with the exact
// transfer functions, extended to negative values and values above 1 by symmetry; anything else
// goes through LittleCMS in float, unclamped. Grey spaces read and write red = green = blue.
// A null space on either side means no conversion.
class CIColorTransform {
public:
    // The shared transform for the pair (created once, usable from any thread); nullptr when no
    // conversion is needed.
    static std::shared_ptr<const CIColorTransform> transform(const cg::ColorSpaceRef &source,
                                                             const cg::ColorSpaceRef &destination);
    ~CIColorTransform();

    void apply(float *rgba, int count) const;
    // True, with the row-major 3 × 3 matrix, when the transform is a matrix alone (between linear
    // RGB spaces), so that callers can fuse it into their own loops.
    bool matrixOnly(float matrix[9]) const;
    // True for the sRGB-to-linear curve alone (sources take a fused path for it).
    bool isSRGBToLinear() const { return fast_ && from_ == Curve::SRGB; }

    enum class Curve { Linear, SRGB };
    CIColorTransform(Curve from, Curve to);
    CIColorTransform(void *lcmsTransform, bool sourceGrey, bool destinationGrey);
    // Between two RGB matrix-shaper profiles: tone curve, 3 × 3 matrix, inverse tone curve.
    struct MatrixShaper;
    explicit CIColorTransform(std::shared_ptr<const MatrixShaper> shaper);

private:
    bool fast_ = false;
    Curve from_ = Curve::Linear, to_ = Curve::Linear;
    void *lcms_ = nullptr;
    bool sourceGrey_ = false, destinationGrey_ = false;
    std::shared_ptr<const MatrixShaper> shaper_;
};

// The sRGB transfer functions, extended by symmetry. In range they read tables with linear
// interpolation (error below 1e-7); outside they compute.
namespace detail {
constexpr int kSRGBDecodeTableSize = 1 << 12;
constexpr int kSRGBEncodeTableSize = 1 << 14;
extern const float *const gSRGBDecodeTable; // kSRGBDecodeTableSize + 2 entries
extern const float *const gSRGBEncodeTable; // kSRGBEncodeTableSize + 2 entries
float sRGBToLinearExact(float v);
float linearToSRGBExact(float v);
} // namespace detail

inline float CISRGBToLinear(float v) {
    if (v >= 0.04045f && v <= 1) {
        const float x = v * detail::kSRGBDecodeTableSize;
        const int i = int(x);
        const float *t = detail::gSRGBDecodeTable;
        return t[i] + (t[i + 1] - t[i]) * (x - float(i));
    }
    return detail::sRGBToLinearExact(v);
}

inline float CILinearToSRGB(float v) {
    if (v > 0.0031308f && v <= 1) {
        const float x = v * detail::kSRGBEncodeTableSize;
        const int i = int(x);
        const float *t = detail::gSRGBEncodeTable;
        return t[i] + (t[i + 1] - t[i]) * (x - float(i));
    }
    if (v >= 0 && v <= 0.0031308f) return v * 12.92f;
    return detail::linearToSRGBExact(v);
}

} // namespace ci
