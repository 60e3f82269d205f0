#pragma once

#include "ns/Error.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>

namespace io {

// How one sample of a raster is stored.
enum class SampleFormat { UInt8, UInt16, Half, Float };

// Bytes of one sample of the format.
int bytesPerSample(SampleFormat format);

// The decoder limits: no raster wider or taller than this, nor with more pixels than kMaxPixels,
// nor needing more than kMaxBytes of memory. Every codec checks the sizes read from a header against
// these before it allocates anything, so a crafted header never forces a huge allocation.
constexpr int64_t kMaxDimension = 65535;
constexpr int64_t kMaxPixels = int64_t(30000) * 30000;
constexpr int64_t kMaxBytes = int64_t(4) << 30;
// The memory one decoded image may take: kMaxBytes unless lowered for the process (fuzzing and tests
// lower it, so that a crafted header is refused long before it could exhaust memory).
int64_t maximumDecodeBytes();
// Sets that limit; 0 (or anything not below kMaxBytes) restores kMaxBytes.
void setMaximumDecodeBytes(int64_t bytes);

// A plain pixel buffer, the currency between the codecs and the image objects: width × height pixels
// of 1 (grey), 2 (grey, alpha), 3 (RGB) or 4 (RGBA) channels, samples in native byte order, alpha last
// and not premultiplied unless `premultiplied` says so, rows `rowBytes` apart. `iccProfile` holds the
// embedded colour profile, empty when the pixels are untagged.
struct Raster {
    int width = 0;
    int height = 0;
    int channels = 0;
    SampleFormat format = SampleFormat::UInt8;
    bool premultiplied = false;
    qsizetype rowBytes = 0;
    // The pixel memory, shared between copies of the raster: zero-filled on allocation by the
    // system's lazily committed pages, so that a decoder stopping early commits only what it wrote.
    std::shared_ptr<uint8_t> pixels;
    qsizetype byteCount = 0;
    QByteArray iccProfile;
    // The four channels are cyan, magenta, yellow and black (no alpha), 8 or 16 bits, 0 meaning no ink.
    // Only the TIFF and JPEG encoders take such rasters (see rasterFromCMYKImage).
    bool cmyk = false;
    // The system colour space of untagged pixels whose space the format defines (OpenEXR: extended
    // linear sRGB); empty for the default.
    QString colorSpaceName;

    bool isNull() const { return width <= 0 || height <= 0 || !pixels; }
    uint8_t *data() { return pixels.get(); }
    const uint8_t *data() const { return pixels.get(); }
    bool hasAlpha() const { return channels == 2 || channels == 4; }
    int colorChannels() const { return channels >= 3 ? 3 : 1; }
    int bitsPerComponent() const { return bytesPerSample(format) * 8; }
    bool isFloat() const { return format == SampleFormat::Half || format == SampleFormat::Float; }
    qsizetype bytesPerPixel() const { return qsizetype(channels) * bytesPerSample(format); }

    uint8_t *row(int y) { return pixels.get() + qsizetype(y) * rowBytes; }
    const uint8_t *row(int y) const { return pixels.get() + qsizetype(y) * rowBytes; }

    // Sizes and allocates tightly packed, zeroed pixels after checking the limits above; false with
    // an error (nothing allocated) when the size is out of bounds or memory is short.
    bool allocate(int width, int height, int channels, SampleFormat format, ns::Error *error);

    // Reads pixel (x, y) as four floats r, g, b, a in 0…1 (float formats may exceed it), with the
    // alpha undone when the raster is premultiplied; grey fills r, g and b alike.
    void readPixel(int x, int y, float rgba[4]) const;
    // Writes pixel (x, y) from straight r, g, b, a floats, premultiplying when the raster is.
    void writePixel(int x, int y, const float rgba[4]);

    // A copy in another layout: grey becomes RGB by repetition, RGB becomes grey by luminance, a
    // missing alpha is opaque, integer samples are rounded and clamped. A copy in the same layout
    // shares the pixels. Null when the copy cannot be allocated.
    Raster converted(int channels, SampleFormat format, bool premultiplied = false) const;
};

// Checks that a width × height raster of that many bytes per pixel lies within the limits; fills
// the error with a clear message when not.
bool checkRasterSize(int64_t width, int64_t height, int64_t bytesPerPixel, ns::Error *error);

} // namespace io
