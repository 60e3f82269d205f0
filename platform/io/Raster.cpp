/*
 * Bounds, allocates and converts the plain pixel buffers that decoders fill and encoders read. A
 * size goes through checkRasterSize, which reads the process-wide byte limit, before allocate
 * reserves any memory. Conversion between layouts runs pixel by pixel through four straight
 * floats: readPixel widens any layout to r, g, b, a and writePixel narrows that to the target, so
 * no pair of formats needs code of its own. Two shortcuts in converted avoid the floats.
 */
#include "io/Raster.h"

#include "cg/Image.h"
#include "io/ImageIOError.h"

#include <QtNumeric>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <qfloat16.h>

namespace io {

int bytesPerSample(SampleFormat format) {
    switch (format) {
    case SampleFormat::UInt8:
        return 1;
    case SampleFormat::UInt16:
    case SampleFormat::Half:
        return 2;
    case SampleFormat::Float:
        return 4;
    }
    return 1;
}

namespace {
// Relaxed access is enough because the limit is a lone number: no other data is published through
// it.
std::atomic<int64_t> decodeLimit{kMaxBytes};
} // namespace

int64_t maximumDecodeBytes() {
    return decodeLimit.load(std::memory_order_relaxed);
}

void setMaximumDecodeBytes(int64_t bytes) {
    // Zero, negative and oversized values all end up as kMaxBytes, so the limit can be lowered but
    // never raised above 4 GiB.
    decodeLimit.store(bytes > 0 && bytes < kMaxBytes ? bytes : kMaxBytes, std::memory_order_relaxed);
}

bool checkRasterSize(int64_t width, int64_t height, int64_t bytesPerPixel, ns::Error *error) {
    if (width <= 0 || height <= 0)
        return fail(
            error, ErrorCorruptData,
            QStringLiteral("The image has an invalid size of %1 by %2 pixels").arg(width).arg(height));
    // The order matters: once both sides are at most 65535 their product fits easily in 64 bits,
    // and the bytes are computed only for at most 900,000,000 pixels. A 30000 by 30000 image
    // passes at 4 bytes per pixel (3.6 billion bytes) but not at 8 (7.2 billion) under the default
    // limit.
    if (width > kMaxDimension || height > kMaxDimension || width * height > kMaxPixels ||
        width * height * bytesPerPixel > maximumDecodeBytes())
        return fail(
            error, ErrorTooLarge,
            QStringLiteral("The image of %1 by %2 pixels is too large to open").arg(width).arg(height));
    return true;
}

bool Raster::allocate(int w, int h, int ch, SampleFormat f, ns::Error *error) {
    if (ch < 1 || ch > 4) return fail(error, ErrorUnsupported, QStringLiteral("Unsupported channel count"));
    const int64_t bpp = int64_t(ch) * bytesPerSample(f);
    if (!checkRasterSize(w, h, bpp, error)) return false;
    const int64_t bytes = bpp * w * h;
    // Matters where qsizetype is 32 bits: a size within the limits could still overflow byteCount.
    if (bytes > std::numeric_limits<qsizetype>::max())
        return fail(error, ErrorTooLarge, QStringLiteral("The image is too large to open"));
    auto *memory = static_cast<uint8_t *>(calloc(size_t(bytes), 1));
    if (!memory) return fail(error, ErrorTooLarge, QStringLiteral("Not enough memory to open the image"));
    cg::adviseLargePixelMemory(memory, size_t(bytes));
    // The deleter must be free, to match calloc. Members are assigned only from here on, so a
    // failed call leaves the raster as it was.
    pixels = std::shared_ptr<uint8_t>(memory, free);
    byteCount = qsizetype(bytes);
    width = w;
    height = h;
    channels = ch;
    format = f;
    rowBytes = qsizetype(bpp * w);
    return true;
}

namespace {

inline float loadSample(const uint8_t *p, SampleFormat f) {
    switch (f) {
    case SampleFormat::UInt8:
        return *p / 255.0f;
    case SampleFormat::UInt16: {
        // Samples are copied out with memcpy, which needs no alignment of the address and breaks
        // no aliasing rule.
        uint16_t v;
        memcpy(&v, p, 2);
        return v / 65535.0f;
    }
    case SampleFormat::Half: {
        qfloat16 v;
        memcpy(&v, p, 2);
        return float(v);
    }
    case SampleFormat::Float: {
        float v;
        memcpy(&v, p, 4);
        return v;
    }
    }
    return 0;
}

// Integer formats replace NaN with 0 before clamping, since clamp would let it through to lround;
// then they round to nearest, so 0.5 becomes 128 in 8 bits. Half and Float keep values outside
// 0…1.
inline void storeSample(uint8_t *p, SampleFormat f, float v) {
    switch (f) {
    case SampleFormat::UInt8:
        *p = uint8_t(std::lround(std::clamp(qIsNaN(v) ? 0.0f : v, 0.0f, 1.0f) * 255.0f));
        break;
    case SampleFormat::UInt16: {
        const uint16_t s = uint16_t(std::lround(std::clamp(qIsNaN(v) ? 0.0f : v, 0.0f, 1.0f) * 65535.0f));
        memcpy(p, &s, 2);
        break;
    }
    case SampleFormat::Half: {
        const qfloat16 s(v);
        memcpy(p, &s, 2);
        break;
    }
    case SampleFormat::Float:
        memcpy(p, &v, 4);
        break;
    }
}

} // namespace

void Raster::readPixel(int x, int y, float rgba[4]) const {
    const int bs = bytesPerSample(format);
    const uint8_t *p = row(y) + qsizetype(x) * channels * bs;
    float c[4] = {};
    for (int i = 0; i < channels; ++i)
        c[i] = loadSample(p + i * bs, format);
    switch (channels) {
    case 1:
        rgba[0] = rgba[1] = rgba[2] = c[0], rgba[3] = 1;
        break;
    case 2:
        rgba[0] = rgba[1] = rgba[2] = c[0], rgba[3] = c[1];
        break;
    case 3:
        rgba[0] = c[0], rgba[1] = c[1], rgba[2] = c[2], rgba[3] = 1;
        break;
    default:
        rgba[0] = c[0], rgba[1] = c[1], rgba[2] = c[2], rgba[3] = c[3];
        break;
    }
    // Zero alpha is skipped to avoid dividing by zero, leaving the colour as stored. For example,
    // a stored 64 with alpha 128 reads back as 0.5.
    if (premultiplied && hasAlpha() && rgba[3] > 0 && rgba[3] != 1) {
        for (int i = 0; i < 3; ++i)
            rgba[i] /= rgba[3];
    }
}

void Raster::writePixel(int x, int y, const float in[4]) {
    const int bs = bytesPerSample(format);
    uint8_t *p = row(y) + qsizetype(x) * channels * bs;
    float rgba[4] = {in[0], in[1], in[2], in[3]};
    if (premultiplied && hasAlpha()) {
        for (int i = 0; i < 3; ++i)
            rgba[i] *= rgba[3];
    }
    if (channels <= 2) {
        const float grey = 0.2126f * rgba[0] + 0.7152f * rgba[1] + 0.0722f * rgba[2];
        // Equal components are stored directly, so that a grey pixel is not shifted by rounding in
        // the weighted sum. Pure red gives 0.2126, stored as 54 in 8 bits.
        storeSample(p, format, (rgba[0] == rgba[1] && rgba[1] == rgba[2]) ? rgba[0] : grey);
        if (channels == 2) storeSample(p + bs, format, rgba[3]);
        return;
    }
    for (int i = 0; i < 3; ++i)
        storeSample(p + i * bs, format, rgba[i]);
    if (channels == 4) storeSample(p + 3 * bs, format, rgba[3]);
}

Raster Raster::converted(int ch, SampleFormat f, bool premul) const {
    if (isNull()) return {};
    // Without alpha in the source the premultiplied request makes no difference, so it must not
    // prevent sharing.
    const bool sameAlphaState = premul == premultiplied || !hasAlpha();
    // The returned raster points at the same pixel memory, so writing through one is seen through
    // the other.
    if (ch == channels && f == format && sameAlphaState) return *this;
    Raster out;
    if (!out.allocate(width, height, ch, f, nullptr)) return {};
    out.premultiplied = premul && out.hasAlpha();
    out.iccProfile = iccProfile;
    out.colorSpaceName = colorSpaceName;
    // Dropping the alpha of straight 8-bit RGBA (what every 8-bit encoder without alpha asks for) is a
    // copy of bytes: no sample goes through floats.
    if (format == SampleFormat::UInt8 && f == SampleFormat::UInt8 && channels == 4 && ch == 3 &&
        !premultiplied) {
        // Rows are stepped through row() because the source may have padding after its pixels,
        // while the new raster is tightly packed.
        for (int y = 0; y < height; ++y) {
            const uint8_t *from = row(y);
            uint8_t *to = out.row(y);
            for (int x = 0; x < width; ++x, from += 4, to += 3)
                to[0] = from[0], to[1] = from[1], to[2] = from[2];
        }
        return out;
    }
    float px[4];
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Going through straight values lets the two rasters differ in alpha state: readPixel
            // divides by the source's alpha and writePixel multiplies for the target's.
            readPixel(x, y, px);
            out.writePixel(x, y, px);
        }
    return out;
}

} // namespace io
