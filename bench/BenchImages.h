#pragma once

// Pictures the benchmarks share.

#include "cg/Image.h"

#include <cstdint>
#include <random>
#include <vector>

// An opaque 8-bit sRGB picture of smooth gradients with some noise, which compresses as photographs
// do; the seed shifts the gradients so that layers differ.
inline cg::ImageRef benchPhotoLikeImage(size_t width, size_t height, unsigned seed) {
    const cg::BitmapFormat format = cg::BitmapFormat::make(
        width, height, 8, cg::AlphaInfo::PremultipliedLast | cg::kBitmapByteOrderDefault,
        cg::ColorSpace::sRGB(), width * 4);
    std::vector<uint8_t> pixels(format.byteCount());
    std::mt19937 random(seed);
    for (size_t y = 0; y < height; ++y)
        for (size_t x = 0; x < width; ++x) {
            uint8_t *p = pixels.data() + y * format.bytesPerRow + x * 4;
            const unsigned noise = random() & 7;
            p[0] = uint8_t((x * 255 / width + seed * 20 + noise) & 255);
            p[1] = uint8_t((y * 255 / height + noise) & 255);
            p[2] = uint8_t(((x + y) * 255 / (width + height) + seed * 7) & 255);
            p[3] = 255;
        }
    return cg::Image::create(format, pixels.data());
}
