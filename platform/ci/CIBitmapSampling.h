#pragma once

#include "ci/CIColorTransform.h"
#include "ci/CIImage.h"
#include "ci/CIPixelIO.h"

#include <QRect>
#include <QTransform>
#include <cstdint>
#include <memory>
#include <optional>

namespace ci {

// One premultiplied 8-bit sRGB pixel as premultiplied linear floats, in one pass: unpremultiply,
// decode, premultiply (opaque pixels straight from the table).
[[gnu::always_inline]] inline void CILoadSRGB8PixelAsLinear(const uint8_t *src, float *dst) {
    if (src[3] == 255) {
        dst[0] = gSRGB8ToLinear[src[0]];
        dst[1] = gSRGB8ToLinear[src[1]];
        dst[2] = gSRGB8ToLinear[src[2]];
        dst[3] = 1.0f;
        return;
    }
    const float a = src[3] * (1.0f / 255.0f);
    const float inv = src[3] ? 1.0f / src[3] : 0.0f;
    dst[0] = CISRGBToLinear(src[0] * inv) * a;
    dst[1] = CISRGBToLinear(src[1] * inv) * a;
    dst[2] = CISRGBToLinear(src[2] * inv) * a;
    dst[3] = a;
}

// Reads single pixels of an 8-bit bitmap straight from its memory, with the values its bitmap node
// renders (working-space premultiplied floats), so that a transform sampling a small part of a large
// bitmap converts only the pixels it reads. Only for the layouts converted without a colour transform,
// by the sRGB-to-linear curve alone or by the tables of a tone-curve-and-matrix transform.
class CIBitmapPixelReader {
public:
    static std::optional<CIBitmapPixelReader> make(const CIImage::BitmapView &view,
                                                   const cg::ColorSpaceRef &working);
    const QRect &valid() const { return view_.valid; }
    // The pixel (x, y) of the image's space, which lies inside valid().
    void read(int x, int y, float *dst) const {
        const uint8_t *src = address(x, y);
        if (curve_) {
            CILoadSRGB8PixelAsLinear(src, dst);
            return;
        }
        readOther(src, dst);
    }

    // Bilinear samples of the bitmap for the output pixels (x0 + i, y), 0 <= i < n, of a transform
    // whose inverse is `inverse`: each the value CISampleLinearFrom gives at the inverse of the pixel's
    // centre over the pixels of `bounds` (inside valid()), transparent beyond them; `out` takes n
    // premultiplied working-space pixels. The four taps of a sample inside `bounds` are read without a
    // test each, and 8-bit sRGB pixels are decoded inline.
    void sampleRow(const QRect &bounds, const QTransform &inverse, int x0, int y, int n, float *out) const;
    // The same over the output pixels of `area`: row y (bottom first) at out + (y - area.y()) * stride
    // floats. In squares of 32 pixels, so that the bitmap rows a turned square reads stay in the nearest
    // caches for all of its rows (row after row, a turned picture would be read from fresh memory at
    // nearly every sample).
    void sampleArea(const QRect &bounds, const QTransform &inverse, const QRect &area, float *out,
                    size_t stride) const;

private:
    CIBitmapPixelReader(const CIImage::BitmapView &view, bool curve,
                        std::shared_ptr<const CIColorTransform> transform)
        : view_(view), curve_(curve), transform_(std::move(transform)) {}
    const uint8_t *address(int x, int y) const {
        const int bx = x - view_.origin.x(), by = y - view_.origin.y();
        return view_.memory + size_t(view_.height - 1 - by) * view_.bytesPerRow + size_t(bx) * 4;
    }
    // How the bytes become working values: by the sRGB curve, as they are (no colour management,
    // premultiplied), or otherwise (a table transform, or premultiplying first).
    enum class Decoding { Curve, Raw, Other };
    void readOther(const uint8_t *src, float *dst) const;
    template <Decoding D> [[gnu::always_inline]] void load(const uint8_t *src, float *dst) const {
        if constexpr (D == Decoding::Curve) {
            CILoadSRGB8PixelAsLinear(src, dst);
        } else if constexpr (D == Decoding::Raw) {
            // CILoadPixels's arithmetic.
            for (int c = 0; c < 4; ++c)
                dst[c] = src[c] * (1.0f / 255.0f);
        } else {
            readOther(src, dst);
        }
    }
    template <Decoding D>
    void sampleRowWith(const QRect &bounds, const QTransform &inverse, int x0, int y, int n,
                       float *out) const;

    CIImage::BitmapView view_;
    bool curve_;
    std::shared_ptr<const CIColorTransform> transform_;
};

} // namespace ci
