#pragma once

#include "cg/BitmapFormat.h"

namespace cg {

// Converts whole bitmaps between any two valid formats of the same size: layout, depth, alpha
// placement and premultiplication, and colour space (LittleCMS float transforms, so extended
// spaces keep values outside 0...1). Rows run in parallel bands on all cores.
class ColorConverter {
public:
    // Converts `from` pixels at src into `to` pixels at dst (the two must not overlap unless they are
    // the same memory with the same format). Returns false when a format is not valid, the sizes
    // differ or no transform between the spaces can be made.
    static bool convert(const BitmapFormat &from, const void *src, const BitmapFormat &to, void *dst,
                        RenderingIntent intent = RenderingIntent::Default);

    // Converts `count` straight float pixels (colour components then alpha each) from one space to
    // another in place of `out`; in and out may be the same buffer when the component counts match.
    static bool convertFloatPixels(const ColorSpaceRef &from, const float *in, const ColorSpaceRef &to,
                                   float *out, size_t count,
                                   RenderingIntent intent = RenderingIntent::Default);

    // Undoes the premultiplication of `count` 8-bit RGBA pixels (alpha last) from in to out, exactly
    // as convert() does between those two formats: for encoders that take premultiplied rows one at a
    // time instead of a straight copy of the whole picture.
    static void unpremultiplyRGBA8(const uint8_t *in, uint8_t *out, size_t count);
    // Multiplies the alpha into `count` 8-bit RGBA pixels the same way (in may be out): for decoders
    // that premultiply each row while it is at hand.
    static void premultiplyRGBA8(const uint8_t *in, uint8_t *out, size_t count);
};

} // namespace cg
