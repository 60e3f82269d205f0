#pragma once

#include "ci/CIContext.h"
#include "ci/CIImage.h"

#include <QByteArray>
#include <QImage>
#include <array>
#include <cstring>
#include <vector>

// Images made from pixel values and rendered back with colour management off, so that the filters'
// arithmetic can be checked exactly.
namespace filtertest {

using Pixel = std::array<float, 4>;

// A w × h image at the origin of premultiplied float pixels given bottom row first (y-up).
inline ci::CIImagePtr floatImage(int w, int h, const std::vector<Pixel> &pixelsBottomUp) {
    QByteArray bytes(w * h * 16, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            std::memcpy(bytes.data() + ((h - 1 - y) * w + x) * 16, pixelsBottomUp[size_t(y * w + x)].data(),
                        16);
    return ci::CIImage::imageWithData(bytes, size_t(w) * 16, w, h, ci::CIFormat::RGBAf, true, nullptr);
}

inline ci::CIImagePtr solid(const Pixel &p, int w = 1, int h = 1) {
    return floatImage(w, h, std::vector<Pixel>(size_t(w * h), p));
}

// An 8-bit image of one premultiplied pixel.
inline ci::CIImagePtr pixel8(const std::array<uint8_t, 4> &p) {
    QByteArray bytes(reinterpret_cast<const char *>(p.data()), 4);
    return ci::CIImage::imageWithData(bytes, 4, 1, 1, ci::CIFormat::RGBA8, true, nullptr);
}

inline ci::CIContextPtr rawContext() {
    return ci::CIContext::context(
        {{ci::kCIContextWorkingColorSpace, QVariant()}, {ci::kCIContextOutputColorSpace, QVariant()}});
}

// The pixels of `rect` (whole pixels), bottom row first.
inline std::vector<Pixel> render(const ci::CIImagePtr &image, const QRectF &rect) {
    const int w = int(rect.width()), h = int(rect.height());
    std::vector<float> data(size_t(w * h * 4), -1.0f);
    rawContext()->render(image, data.data(), w * 16, rect, ci::CIFormat::RGBAf, nullptr);
    std::vector<Pixel> out(size_t(w * h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            std::memcpy(out[size_t(y * w + x)].data(), &data[size_t(((h - 1 - y) * w + x) * 4)], 16);
    return out;
}

inline Pixel renderPixel(const ci::CIImagePtr &image, double x = 0, double y = 0) {
    return render(image, QRectF(x, y, 1, 1))[0];
}

inline std::array<uint8_t, 4> renderPixel8(const ci::CIImagePtr &image) {
    std::array<uint8_t, 4> out{};
    rawContext()->render(image, out.data(), 4, QRectF(0, 0, 1, 1), ci::CIFormat::RGBA8, nullptr);
    return out;
}

// An sRGB 8-bit picture of the image over `rect`, for comparing with stored pictures.
inline QImage renderQImage(const ci::CIImagePtr &image, const QRectF &rect) {
    QImage q(int(rect.width()), int(rect.height()), QImage::Format_RGBA8888_Premultiplied);
    q.fill(0);
    ci::CIContext::context()->render(image, q.bits(), q.bytesPerLine(), rect, ci::CIFormat::RGBA8,
                                     cg::ColorSpace::sRGB());
    return q;
}

} // namespace filtertest
