#pragma once

#include "cg/ColorSpace.h"

#include <cstdint>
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
    // Reads `count` 8-bit RGBA pixels (colour premultiplied or not) into premultiplied floats of the
    // destination space: the very values of CILoadPixels, unpremultiplying, apply() and
    // premultiplying, in one pass. Between two tone-curve-and-matrix spaces the curves of opaque
    // pixels come from tables of the 256 codes of each channel, made with the same curve evaluation.
    void loadRGBA8(const uint8_t *rgba8, float *rgba, int count, bool premultiplied) const;
    // True when loadRGBA8 converts by table (cheap enough for single pixels).
    bool loadsRGBA8ByTable() const { return shaper_ != nullptr; }
    // True, with the row-major 3 × 3 matrix, when the transform is a matrix alone (between linear
    // RGB spaces), so that callers can fuse it into their own loops.
    bool matrixOnly(float matrix[9]) const;
    // True for the sRGB-to-linear curve alone (sources take a fused path for it).
    bool isSRGBToLinear() const { return fast_ && from_ == Curve::SRGB; }
    // True for the linear-to-sRGB curve alone (8-bit outputs take a fused path for it).
    bool isLinearToSRGB() const { return fast_ && from_ == Curve::Linear && to_ == Curve::SRGB; }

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
// The 8-bit encoding: linear values cut into kSRGB8Cells cells (a power of two, so that finding the
// cell is exact), the code at each cell's start, and the smallest linear value of each code, with
// infinity after the last; a cell holds at most one code boundary.
constexpr int kSRGB8Cells = 1 << 16;
extern const uint8_t *const gSRGB8CellCode; // kSRGB8Cells entries
extern const float *const gSRGB8Threshold;  // 257 entries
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

// The linear value of each 8-bit sRGB code, as CISRGBToLinear gives it (a table of 256).
extern const float *const gSRGB8ToLinear;

// The 8-bit sRGB code of a linear value: exactly the rounding of CILinearToSRGB(v) clamped to 0 … 1
// times 255, by table (NaN gives 0).
inline uint8_t CILinearToSRGB8(float v, const uint8_t *cells = detail::gSRGB8CellCode,
                               const float *thresholds = detail::gSRGB8Threshold) {
    if (!(v > 0)) return 0;
    if (v >= 1) return 255;
    const int k = cells[int(v * float(detail::kSRGB8Cells))];
    return uint8_t(k + (v >= thresholds[k + 1] ? 1 : 0));
}

} // namespace ci
