#pragma once

#include <QPointF>
#include <array>

namespace ci {

// White points as (temperature in kelvin, tint) pairs, as the temperature-and-tint filter takes its
// neutral and target. A pair names a CIE 1931 chromaticity: the CIE daylight locus from 4000 K up
// (with the usual correction of the radiation constant, so that 6500 K names D65), the Planckian
// locus below 4000 K, and the tint as an offset along the isotherm through that point in the CIE 1960
// uv plane, 1/3000 of a uv unit per tint unit, positive towards green. Temperatures are limited to
// 1667 K … 50000 K.
QPointF CIWhitePointForTemperatureAndTint(double kelvin, double tint);

// The inverse: the temperature (correlated along the same isotherms) and tint whose white point is
// the chromaticity. False, leaving the outputs alone, for a chromaticity that is not finite or has
// y ≤ 0.
bool CITemperatureAndTintForWhitePoint(QPointF xy, double *kelvin, double *tint);

// The chromatic adaptation (Bradford) that takes colours seen under the white point `from` to how
// they look under `to`, as a row-major 3 × 3 matrix on linear sRGB: the matrix the
// temperature-and-tint filter applies.
std::array<double, 9> CIWhiteAdaptationMatrix(QPointF from, QPointF to);

} // namespace ci
