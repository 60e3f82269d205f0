#pragma once

// The levels map over a row of n premultiplied working pixels (four floats each), on the widest
// vectors the running processor has: on each unpremultiplied channel v, t = clamp((v − inBlack) ×
// scale, 0, 1) (a value that is not a number gives 0), or with `threshold` t = 1 where v ≥ inBlack
// and 0 elsewhere; then (outBlack + t × span) × alpha. Alpha is kept; pixels without coverage become
// transparent.
void GVLevelsRow(const float *in, float *out, int n, float inBlack, float scale, bool threshold,
                 float outBlack, float span);
