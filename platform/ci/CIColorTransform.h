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

    enum class Curve { Linear, SRGB };
    CIColorTransform(Curve from, Curve to);
    CIColorTransform(void *lcmsTransform, bool sourceGrey, bool destinationGrey);

private:
    bool fast_ = false;
    Curve from_ = Curve::Linear, to_ = Curve::Linear;
    void *lcms_ = nullptr;
    bool sourceGrey_ = false, destinationGrey_ = false;
};

// The sRGB transfer functions, extended by symmetry.
float CISRGBToLinear(float v);
float CILinearToSRGB(float v);

} // namespace ci
