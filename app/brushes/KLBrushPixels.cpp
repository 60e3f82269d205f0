// Rows of the accepted pixel formats to premultiplied RGBA floats and back.

#include "brushes/KLBrushPixels.h"

#include "brushes/KLMetalBrushRows.h"
#include "layers/GVIOSurface.h"

#include <algorithm>
#include <cstring>

namespace {

// Converts rows between stored pixels and RGBA floats by switching on the format code, with
// loading and storing mirroring each other case by case. The row helpers count components, not
// pixels, hence 4 * pixels.
constexpr uint32_t kBGRA = GVFourCC("BGRA");
constexpr uint32_t kRGBA = GVFourCC("RGBA");
constexpr uint32_t kRGhA = GVFourCC("RGhA");
constexpr uint32_t kRGfA = GVFourCC("RGfA");

// Clamping first keeps the cast in range, and the added half turns its truncation into rounding:
// 0.5 gives 127.5 + 0.5 = 128.
uint8_t toByte(float v) {
    return uint8_t(std::clamp(v, 0.0f, 1.0f) * 255 + 0.5f);
}

} // namespace

void KLBrushLoadPixels(uint32_t format, const uint8_t *in, float *out, size_t pixels) {
    switch (format) {
    case kRGBA:
        KLBrushLoadBytes(in, out, 4 * pixels);
        break;
    case kBGRA:
        // Blue comes first in memory, so components 0 and 2 trade places while green and alpha
        // stay.
        for (size_t p = 0; p < pixels; ++p, in += 4, out += 4) {
            out[0] = in[2] * (1.0f / 255);
            out[1] = in[1] * (1.0f / 255);
            out[2] = in[0] * (1.0f / 255);
            out[3] = in[3] * (1.0f / 255);
        }
        break;
    case kRGhA:
        KLBrushLoadHalves(in, out, 4 * pixels);
        break;
    case kRGfA:
        std::memcpy(out, in, 16 * pixels);
        break;
    default:
        break;
    }
}

void KLBrushStorePixels(uint32_t format, const float *in, uint8_t *out, size_t pixels) {
    switch (format) {
    case kRGBA:
        KLBrushStoreBytes(in, out, 4 * pixels);
        break;
    case kBGRA:
        for (size_t p = 0; p < pixels; ++p, in += 4, out += 4) {
            out[0] = toByte(in[2]);
            out[1] = toByte(in[1]);
            out[2] = toByte(in[0]);
            out[3] = toByte(in[3]);
        }
        break;
    case kRGhA:
        KLBrushStoreHalves(in, out, 4 * pixels);
        break;
    case kRGfA:
        // Four floats of 4 bytes make 16 per pixel; values outside 0 … 1 pass through unclamped.
        std::memcpy(out, in, 16 * pixels);
        break;
    default:
        break;
    }
}
