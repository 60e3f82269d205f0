#pragma once

#include "cg/ColorSpace.h"
#include "cg/Image.h"
#include "io/ImageDestination.h"
#include "io/ImageSource.h"
#include "io/Raster.h"
#include "io/RasterConversion.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>

namespace iotest {

// A test picture: smooth gradients in every channel, alpha optional (a ramp from half to opaque, with
// a few fully transparent pixels whose colour a lossless format must keep).
inline io::Raster gradient(int width, int height, int channels,
                           io::SampleFormat format = io::SampleFormat::UInt8) {
    io::Raster r;
    r.allocate(width, height, channels, format, nullptr);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            float px[4] = {float(x) / float(width - 1), float(y) / float(height - 1),
                           0.5f + 0.4f * std::sin(float(x + y) * 0.2f),
                           0.5f + 0.5f * float(x) / float(width - 1)};
            r.writePixel(x, y, px);
        }
    return r;
}

inline cg::ImageRef image(const io::Raster &r) {
    return io::imageFromRaster(r);
}

inline QByteArray encode(const cg::ImageRef &img, const QString &type, const QVariantMap &properties = {},
                         ns::Error *error = nullptr) {
    QByteArray data;
    auto destination = io::ImageDestination::createWithData(&data, type, 1, error);
    if (!destination) return {};
    destination->addImage(img, properties);
    if (!destination->finalize(error)) return {};
    return data;
}

// The pixels of an image as straight 8-bit (or its own depth) values in its own space.
inline io::Raster pixels(const cg::ImageRef &img, const cg::ColorSpaceRef &space = {}) {
    io::Raster r;
    io::rasterFromImage(img, r, nullptr, space);
    return r;
}

struct Difference {
    double mean = 0;
    double max = 0;
};

// Compares two rasters of one size as floats in 0…1 over the channels both have; alpha-weighted colour
// (transparent pixels' colour does not count unless `exactTransparent`).
inline Difference compare(const io::Raster &a, const io::Raster &b, bool compareAlpha = true) {
    Difference d;
    if (a.width != b.width || a.height != b.height) return {1e9, 1e9};
    double sum = 0;
    long n = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            float pa[4], pb[4];
            a.readPixel(x, y, pa);
            b.readPixel(x, y, pb);
            for (int c = 0; c < (compareAlpha ? 4 : 3); ++c) {
                const double weight = c < 3 && compareAlpha ? std::min(pa[3], 1.0f) : 1.0;
                const double diff = std::abs(double(pa[c]) - double(pb[c])) * weight;
                sum += diff;
                d.max = std::max(d.max, diff);
                ++n;
            }
        }
    d.mean = n ? sum / double(n) : 0;
    return d;
}

inline bool identical(const io::Raster &a, const io::Raster &b) {
    if (a.width != b.width || a.height != b.height || a.channels != b.channels || a.format != b.format)
        return false;
    for (int y = 0; y < a.height; ++y)
        if (memcmp(a.row(y), b.row(y), size_t(a.bytesPerPixel() * a.width)) != 0) return false;
    return true;
}

} // namespace iotest
