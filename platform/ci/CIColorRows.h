#pragma once

namespace ci {

// Rows of colour kernels on premultiplied working pixels (n pixels, four floats each), on the widest
// vectors the running processor has. Each computes what its per-pixel formula computes, pixel by
// pixel, with the same operations in the same order.

// CIColorControls on the unpremultiplied channels: l = 0.2125·r + 0.7154·g + 0.0721·b, then for each
// channel ((l + (c − l)·saturation + brightness) − 0.5)·contrast + 0.5; alpha kept. Pixels without
// coverage stay transparent.
void CIColorControlsRow(const float *in, float *out, int n, float saturation, float brightness,
                        float contrast);

} // namespace ci
