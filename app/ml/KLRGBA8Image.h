#pragma once

#include "cg/BitmapContext.h"
#include "cg/ColorSpace.h"
#include "cg/Image.h"

#include <QByteArray>
#include <cstdint>

// The picture the repair fill reads and writes: width × height pixels of R, G, B, A bytes, colour
// premultiplied by alpha, rows top-down, zero-filled at creation, with the colour space the bytes are
// in (sRGB when none was given). A plain copyable value.
struct KLRGBA8Image {
    QByteArray pixels;
    int64_t width = 0;
    int64_t height = 0;
    cg::ColorSpaceRef colorSpace;

    static KLRGBA8Image make(int64_t width, int64_t height, cg::ColorSpaceRef space = {});
    uint8_t *pixel(int64_t x, int64_t y) {
        return reinterpret_cast<uint8_t *>(pixels.data()) + (y * width + x) * 4;
    }
    const uint8_t *pixel(int64_t x, int64_t y) const {
        return reinterpret_cast<const uint8_t *>(pixels.constData()) + (y * width + x) * 4;
    }
};

// The image drawn (copy blend mode) into a new picture of its size, in the image's own colour space
// when that is an RGB space, else in sRGB (also when no context can be made in the chosen space).
KLRGBA8Image KLImageFromCGImage(const cg::ImageRef &image);
// A bitmap context over the picture's bytes (8 bits, premultiplied alpha last, its colour space);
// null when none can be made. Drawing into it writes the picture.
cg::BitmapContextRef KLCreateRGBA8Context(KLRGBA8Image &image);
// An image of the picture's pixels (copied), or null.
cg::ImageRef KLCreateCGImageFromRGBA8(const KLRGBA8Image &image);
