/*
 * Creates bitmap contexts in four pixel depths and writes their stored pixels directly, bypassing
 * any drawing code. makeContext picks the format, setPixel encodes a colour for it at the place
 * pixelAddress finds, and setAlpha and fill build on setPixel. bruteForceBounds gives a slow but
 * simple reference result to compare a faster scan with.
 */
#pragma once

#include "cg/BitmapContext.h"

#include <QFloat16>
#include <QRectF>
#include <cmath>
#include <cstring>
#include <functional>

// Contexts of the four scanned depths and direct access to their stored pixels, for the pixel-scan
// tests. Coordinates are y-up (y from the bottom edge) as in the scans.
namespace pixeltest {

enum class Depth { D8, D16U, D16F, D32F };

inline const char *depthName(Depth d) {
    switch (d) {
    case Depth::D8:
        return "8";
    case Depth::D16U:
        return "16U";
    case Depth::D16F:
        return "16F";
    case Depth::D32F:
        return "32F";
    }
    // Reached only by a value outside the enumeration.
    return "?";
}

inline cg::BitmapContextRef makeContext(Depth depth, size_t w, size_t h,
                                        cg::ColorSpaceRef space = cg::ColorSpace::sRGB()) {
    // Alpha is stored last and the colours are already multiplied by it, the layout setPixel
    // writes.
    const auto premul = static_cast<cg::BitmapInfo>(cg::AlphaInfo::PremultipliedLast);
    switch (depth) {
    case Depth::D8:
        return cg::BitmapContext::create(nullptr, w, h, 8, 0, space, premul);
    case Depth::D16U:
        return cg::BitmapContext::create(nullptr, w, h, 16, 0, space, premul | cg::kBitmapByteOrder16Host);
    case Depth::D16F:
        return cg::BitmapContext::create(nullptr, w, h, 16, 0, space,
                                         premul | cg::kBitmapByteOrder16Host | cg::kBitmapFloatComponents);
    case Depth::D32F:
        return cg::BitmapContext::create(nullptr, w, h, 32, 0, space,
                                         premul | cg::kBitmapByteOrder32Host | cg::kBitmapFloatComponents);
    }
    return nullptr;
}

inline uint8_t *pixelAddress(cg::BitmapContext &c, size_t x, size_t y) {
    const size_t pixelBytes = c.bitsPerPixel() / 8;
    // Rows are stored from the top, so y is flipped: in a context 10 high, y = 0 is row 9. Both
    // coordinates must lie inside the context, as nothing here checks them.
    return c.data() + (c.height() - 1 - y) * c.bytesPerRow() + x * pixelBytes;
}

// Stores (r, g, b, a) given from 0 to 1 (already premultiplied) in the context's depth.
inline void setPixel(cg::BitmapContext &c, size_t x, size_t y, float r, float g, float b, float a) {
    uint8_t *p = pixelAddress(c, x, y);
    const float v[4] = {r, g, b, a};
    for (int i = 0; i < 4; ++i) {
        if (c.bitsPerComponent() == 8) {
            // Rounds to nearest, so 0.5 becomes 128 (from 127.5). Values must stay within 0 to 1,
            // because there is no clamping.
            p[i] = uint8_t(std::lround(v[i] * 255));
        } else if (c.bitsPerComponent() == 32) {
            // Copying bytes avoids a misaligned or wrongly typed store through the byte pointer.
            std::memcpy(p + 4 * i, &v[i], 4);
        } else if (cg::isFloatInfo(c.bitmapInfo())) {
            // Both remaining formats use 16 bits, so only the float flag tells them apart.
            const qfloat16 h(v[i]);
            std::memcpy(p + 2 * i, &h, 2);
        } else {
            const uint16_t u = uint16_t(std::lround(v[i] * 65535));
            std::memcpy(p + 2 * i, &u, 2);
        }
    }
}

inline void setAlpha(cg::BitmapContext &c, size_t x, size_t y, float a) {
    // With premultiplied colour, black is valid at any alpha.
    setPixel(c, x, y, 0, 0, 0, a);
}

inline void fill(cg::BitmapContext &c, float r, float g, float b, float a) {
    for (size_t y = 0; y < c.height(); ++y)
        for (size_t x = 0; x < c.width(); ++x)
            setPixel(c, x, y, r, g, b, a);
}

// The smallest rectangle of the pixels for which `counts(x, y)` holds, by visiting every pixel.
inline QRectF bruteForceBounds(size_t w, size_t h, const std::function<bool(size_t, size_t)> &counts) {
    // The minimums start past the far edge and the maximums at -1, so the first counted pixel sets
    // all four.
    long minX = long(w), minY = long(h), maxX = -1, maxY = -1;
    for (size_t y = 0; y < h; ++y) {
        for (size_t x = 0; x < w; ++x) {
            if (!counts(x, y)) continue;
            minX = std::min(minX, long(x));
            maxX = std::max(maxX, long(x));
            minY = std::min(minY, long(y));
            maxY = std::max(maxY, long(y));
        }
    }
    // No pixel counted, so the answer is an empty rectangle.
    if (maxX < 0) return {};
    // A pixel covers a whole unit, hence the + 1: a lone pixel at (3, 5) gives a 1 by 1 rectangle
    // there.
    return QRectF(double(minX), double(minY), double(maxX - minX + 1), double(maxY - minY + 1));
}

} // namespace pixeltest
