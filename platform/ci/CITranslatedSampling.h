#pragma once

#include "ci/CIBuffer.h"

#include <QTransform>

namespace ci {

// Fills `out` with `in` sampled linearly through `inverse` (output pixel centres to input points) when
// `inverse` is a pure translation: every pixel gets the value CISampleLinear gives at its point, the
// same taps and weights added in the same order, but the weights and taps of a row and a column are
// worked out once rather than for every pixel (a drop shadow moved by a fraction of a pixel, as a
// scaled copy of its offset gives). False, leaving `out` alone, for every other transform.
bool CISampleTranslatedLinear(const CIBuffer &in, const QTransform &inverse, CIBuffer &out);

} // namespace ci
