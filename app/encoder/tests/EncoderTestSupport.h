#pragma once

// Pictures and read-backs shared by the encoder's tests (spinUntil is the document tests').

#include "../../document/tests/DocumentTestSupport.h"
#include "cg/BitmapContext.h"
#include "cg/ColorSpace.h"
#include "io/ImageSource.h"
#include "io/Raster.h"
#include "io/RasterConversion.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QString>
#include <array>
#include <cmath>
#include <functional>

namespace encodertest {

// The format of a context of the depth: 8-bit integers, 16-bit half floats or 32-bit floats, RGBA
// premultiplied, as the document's three depths.
inline cg::BitmapContextRef context(size_t width, size_t height, size_t bits,
                                    cg::ColorSpaceRef space = cg::ColorSpace::sRGB()) {
    cg::BitmapInfo info = static_cast<cg::BitmapInfo>(cg::AlphaInfo::PremultipliedLast);
    if (bits == 16) info |= cg::kBitmapFloatComponents | cg::kBitmapByteOrder16Little;
    if (bits == 32) info |= cg::kBitmapFloatComponents | cg::kBitmapByteOrder32Little;
    if (bits == 8) info |= cg::kBitmapByteOrder32Big;
    return cg::BitmapContext::create(nullptr, width, height, bits, 0, std::move(space), info);
}

// A picture whose every pixel is a plain function of its place: red across, green down, blue fixed;
// `translucentHalf` makes the right half half transparent.
inline cg::BitmapContextRef gradientContext(size_t width, size_t height, size_t bits, bool translucentHalf,
                                            cg::ColorSpaceRef space = cg::ColorSpace::sRGB()) {
    auto c = context(width, height, bits, std::move(space));
    for (size_t y = 0; y < height; ++y)
        for (size_t x = 0; x < width; ++x) {
            const double a = translucentHalf && x >= width / 2 ? 0.5 : 1.0;
            c->setFillColor(
                cg::Color::rgb(double(x % 256) / 255.0, double(y % 256) / 255.0, 0.25, a, c->colorSpace()));
            c->setBlendMode(cg::BlendMode::Copy);
            c->fillRect(QRectF(double(x), double(height - 1 - y), 1, 1));
        }
    c->setBlendMode(cg::BlendMode::Normal);
    return c;
}

inline cg::BitmapContextRef solidContext(size_t width, size_t height, double r, double g, double b,
                                         double a = 1, size_t bits = 8) {
    auto c = context(width, height, bits);
    c->setFillColor(cg::Color::rgb(r, g, b, a));
    c->setBlendMode(cg::BlendMode::Copy);
    c->fillRect(QRectF(0, 0, double(width), double(height)));
    c->setBlendMode(cg::BlendMode::Normal);
    return c;
}

// Straight RGBA of pixel (x, y from the top) of the first image of the data, in sRGB.
inline std::array<float, 4> pixelOf(const QByteArray &data, int x, int y) {
    std::array<float, 4> px{-1, -1, -1, -1};
    const auto source = io::ImageSource::createWithData(data);
    if (!source) return px;
    io::Raster raster;
    if (!io::rasterFromImage(source->createImageAtIndex(0), raster, nullptr, cg::ColorSpace::sRGB()))
        return px;
    raster.readPixel(x, y, px.data());
    return px;
}

inline std::array<float, 4> pixelOf(const cg::ImageRef &image, int x, int y) {
    std::array<float, 4> px{-1, -1, -1, -1};
    io::Raster raster;
    if (!io::rasterFromImage(image, raster, nullptr, cg::ColorSpace::sRGB())) return px;
    raster.readPixel(x, y, px.data());
    return px;
}

} // namespace encodertest
