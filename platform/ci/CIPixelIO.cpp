/*
 * Converts runs of pixels between storage formats and four floats per pixel in RGBA order.
 * CILoadPixels() and CIStorePixels() mirror each other: RGBAf, RGBA8 and RGBAh take direct paths,
 * and other formats go component by component through the format's layout.
 * CIStoreLinearAsSRGB8Pixels() also encodes linear colour as sRGB bytes, and the last two
 * functions convert in place to and from straight alpha.
 */
#include "ci/CIPixelIO.h"

#include "ci/CIColorTransform.h"

#include <QFloat16>
#include <algorithm>
#include <cstring>

namespace ci {

namespace {

// The index counts components, not bytes, so a UInt16 at index 2 starts at byte 4. Multi-byte
// types are copied with memcpy because p need not be aligned for them. Integer types map their
// full range to 0 … 1.
inline float readComponent(const uint8_t *p, CIComponentType type, int index) {
    switch (type) {
    case CIComponentType::UInt8:
        return p[index] * (1.0f / 255.0f);
    case CIComponentType::UInt16: {
        uint16_t v;
        std::memcpy(&v, p + index * 2, 2);
        return v * (1.0f / 65535.0f);
    }
    case CIComponentType::Half: {
        qfloat16 v;
        std::memcpy(&v, p + index * 2, 2);
        return float(v);
    }
    case CIComponentType::Float: {
        float v;
        std::memcpy(&v, p + index * 4, 4);
        return v;
    }
    }
    return 0;
}

inline void writeComponent(uint8_t *p, CIComponentType type, int index, float v) {
    switch (type) {
    case CIComponentType::UInt8:
        p[index] = CIUnitToByte(v);
        break;
    case CIComponentType::UInt16: {
        uint16_t w = CIUnitToWord(v);
        std::memcpy(p + index * 2, &w, 2);
        break;
    }
    case CIComponentType::Half: {
        qfloat16 h(v);
        std::memcpy(p + index * 2, &h, 2);
        break;
    }
    case CIComponentType::Float:
        std::memcpy(p + index * 4, &v, 4);
        break;
    }
}

} // namespace

void CILoadPixels(const uint8_t *src, CIFormat format, float *dst, int count) {
    if (format == CIFormat::RGBAf) {
        std::memcpy(dst, src, size_t(count) * 16);
        return;
    }
    if (format == CIFormat::RGBA8) {
        const int n = count * 4;
        for (int i = 0; i < n; ++i)
            dst[i] = src[i] * (1.0f / 255.0f);
        return;
    }
    if (format == CIFormat::RGBAh) {
        qFloatFromFloat16(dst, reinterpret_cast<const qfloat16 *>(src), qsizetype(count) * 4);
        return;
    }
    const CIFormatLayout l = CIFormatGetLayout(format);
    const size_t bpp = CIFormatBytesPerPixel(format);
    for (int i = 0; i < count; ++i, src += bpp, dst += 4) {
        // A negative index marks a component the format lacks: colour then loads as 0 and alpha as
        // 1. A grey format spreads its single value over red, green and blue.
        if (l.red >= 0) {
            dst[0] = readComponent(src, l.type, l.red);
            dst[1] = l.grey ? dst[0] : readComponent(src, l.type, l.green);
            dst[2] = l.grey ? dst[0] : readComponent(src, l.type, l.blue);
        } else {
            dst[0] = dst[1] = dst[2] = 0;
        }
        dst[3] = l.alpha >= 0 ? readComponent(src, l.type, l.alpha) : 1.0f;
    }
}

void CIStorePixels(const float *src, CIFormat format, uint8_t *dst, int count) {
    if (format == CIFormat::RGBAf) {
        std::memcpy(dst, src, size_t(count) * 16);
        return;
    }
    if (format == CIFormat::RGBA8) {
        const int n = count * 4;
        for (int i = 0; i < n; ++i)
            dst[i] = CIUnitToByte(src[i]);
        return;
    }
    if (format == CIFormat::RGBAh) {
        qFloatToFloat16(reinterpret_cast<qfloat16 *>(dst), src, qsizetype(count) * 4);
        return;
    }
    const CIFormatLayout l = CIFormatGetLayout(format);
    const size_t bpp = CIFormatBytesPerPixel(format);
    for (int i = 0; i < count; ++i, src += 4, dst += bpp) {
        if (l.red >= 0) {
            writeComponent(dst, l.type, l.red, src[0]);
            // Grey formats keep only src[0]; green and blue are dropped, not averaged in.
            if (!l.grey) {
                writeComponent(dst, l.type, l.green, src[1]);
                writeComponent(dst, l.type, l.blue, src[2]);
            }
        }
        if (l.alpha >= 0) writeComponent(dst, l.type, l.alpha, src[3]);
        // The skipped component of the X formats is written opaque.
        if (l.alpha < 0 && l.components == 4) {
            // The four indices add up to 6, so subtracting the colour ones leaves the unused one:
            // red 2, green 1, blue 0 gives 3, and red 1, green 2, blue 3 gives 0.
            int skip = 0 + 1 + 2 + 3 - l.red - l.green - l.blue;
            writeComponent(dst, l.type, skip, 1.0f);
        }
    }
}

// Encoding applies to straight colour, so a pixel with alpha other than 1 is divided by alpha,
// encoded and, if premultiplied is set, multiplied by alpha again. With red 0.5 and alpha 0.5 the
// straight value is 1, which encodes to 1 and is stored as 0.5 premultiplied or 1 straight.
void CIStoreLinearAsSRGB8Pixels(const float *src, uint8_t *dst, int count, bool premultiplied) {
    const auto store = CIUnitToByte;
    const uint8_t *cells = detail::gSRGB8CellCode;
    const float *thresholds = detail::gSRGB8Threshold;
    for (int i = 0; i < count; ++i, src += 4, dst += 4) {
        const float a = src[3];
        if (a == 1.0f) {
            dst[0] = CILinearToSRGB8(src[0], cells, thresholds);
            dst[1] = CILinearToSRGB8(src[1], cells, thresholds);
            dst[2] = CILinearToSRGB8(src[2], cells, thresholds);
            dst[3] = 255;
            continue;
        }
        // Zero alpha gives a factor of 0 rather than a division by zero, so the colour encodes
        // from 0.
        const float inv = a != 0 ? 1.0f / a : 0.0f, m = premultiplied ? a : 1.0f;
        dst[0] = store(CILinearToSRGB(src[0] * inv) * m);
        dst[1] = store(CILinearToSRGB(src[1] * inv) * m);
        dst[2] = store(CILinearToSRGB(src[2] * inv) * m);
        dst[3] = store(a);
    }
}

// Finite colour at zero alpha becomes 0, and CIPremultiply() cannot bring it back.
void CIUnpremultiply(float *p, int count) {
    for (int i = 0; i < count; ++i, p += 4) {
        const float a = p[3];
        const float inv = a != 0 ? 1.0f / a : 0.0f;
        p[0] *= inv;
        p[1] *= inv;
        p[2] *= inv;
    }
}

void CIPremultiply(float *p, int count) {
    for (int i = 0; i < count; ++i, p += 4) {
        const float a = p[3];
        p[0] *= a;
        p[1] *= a;
        p[2] *= a;
    }
}

} // namespace ci
