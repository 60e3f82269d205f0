// Two more built-in filters: CIAffineTile (the input's extent repeated over the plane through a
// transform) and CIRandomGenerator (uniform noise that is a fixed function of the pixel position, so
// that every render of the same region gives the same values).

#include "ci/CIFilter.h"
#include "ci/CIFilterDefinition.h"
#include "ci/CIKernel.h"
#include "ci/CIRect.h"

#include <QCoreApplication>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace ci {

namespace {

using builtin::define;
using builtin::tr;

// x wrapped into [0, n).
inline int wrap(long long x, int n) {
    // The remainder takes the sign of x, so negative positions need n added: -1 % 4 is -1, which
    // becomes 3. n must be positive.
    const long long r = x % n;
    return int(r < 0 ? r + n : r);
}

// A 32-bit hash of a pixel position and channel (a few rounds of integer mixing).
inline uint32_t mix(uint32_t x, uint32_t y, uint32_t c) {
    // Unsigned arithmetic wraps modulo 2^32, so negative coordinates cast to uint32_t and
    // overflowing products are well defined and repeatable.
    uint32_t h = x * 0x8da6b343u ^ y * 0xd8163841u ^ c * 0xcb1ab31fu;
    h ^= h >> 16;
    h *= 0x7feb352du;
    h ^= h >> 15;
    h *= 0x846ca68bu;
    h ^= h >> 16;
    return h;
}

CIImagePtr affineTile(const CIImagePtr &image, const QTransform &transform) {
    if (!image) return nullptr;
    const QRectF extent = image->extent();
    // An empty extent has nothing to repeat and an infinite one has no period, so the image is
    // returned as it is.
    if (extent.isEmpty() || CIRectIsInfinite(extent)) return image;
    // The period is a whole number of pixels, because wrap works on integer positions.
    const QRect tile = CIRectIntegral(extent);
    bool invertible = false;
    const QTransform inverse = transform.inverted(&invertible);
    // The kernel walks output pixels and maps them back to the source, which a singular transform
    // does not allow.
    if (!invertible) return CIImage::emptyImage();
    // When the translation is by whole pixels, an output pixel equals exactly one source pixel, so
    // rows can be copied without interpolation.
    const bool translationOnly = transform.type() <= QTransform::TxTranslate &&
                                 transform.dx() == std::round(transform.dx()) &&
                                 transform.dy() == std::round(transform.dy());
    CIKernel kernel(QStringLiteral("affineTile"), [tile, inverse, translationOnly](
                                                      const std::vector<CISampler> &s, CIBuffer &out) {
        // Reads the buffer directly, since the sampler would give transparent pixels beyond the
        // tile instead of repeating it. This relies on roi below asking for the pixels that the
        // wrapped positions reach.
        const CIBuffer &in = s[0].buffer();
        const int w = tile.width(), h = tile.height();
        auto source = [&](long long x, long long y) {
            return in.pixel(tile.x() + wrap(x - tile.x(), w), tile.y() + wrap(y - tile.y(), h));
        };
        if (translationOnly) {
            // Whole runs of a source row at a time.
            const long long shiftX = (long long)inverse.dx(), shiftY = (long long)inverse.dy();
            for (int y = out.y(); y < out.y() + out.height(); ++y) {
                float *o = out.row(y);
                int x = out.x();
                const int end = out.x() + out.width();
                while (x < end) {
                    const int sx = wrap(x + shiftX - tile.x(), w);
                    // A run ends at the end of the output row or at the tile's right edge,
                    // whichever comes first. With a tile 4 wide at 0, no shift and output -1 to 5,
                    // the runs are 1, 4 and 2 pixels long.
                    const int run = std::min(end - x, w - sx);
                    // 16 bytes are the four floats of a pixel.
                    std::memcpy(o, in.pixel(tile.x() + sx, tile.y() + wrap(y + shiftY - tile.y(), h)),
                                size_t(run) * 16);
                    o += size_t(run) * 4;
                    x += run;
                }
            }
            return;
        }
        for (int y = out.y(); y < out.y() + out.height(); ++y) {
            float *o = out.row(y);
            for (int x = out.x(); x < out.x() + out.width(); ++x, o += 4) {
                // Bilinear between the four wrapped neighbours of the source point.
                const QPointF p = inverse.map(QPointF(x + 0.5, y + 0.5));
                // Pixel centres lie at +0.5, so taking 0.5 away turns the point into a position
                // between pixel indices.
                const double fx = p.x() - 0.5, fy = p.y() - 0.5;
                // floor is needed because a plain cast rounds towards zero: -0.25 must give index
                // -1 with weight 0.75, not index 0.
                const long long x0 = (long long)std::floor(fx), y0 = (long long)std::floor(fy);
                const float ax = float(fx - x0), ay = float(fy - y0);
                // The four neighbours wrap separately, so the last column blends with the first
                // and the repeats join without an edge.
                const float *p00 = source(x0, y0), *p10 = source(x0 + 1, y0);
                const float *p01 = source(x0, y0 + 1), *p11 = source(x0 + 1, y0 + 1);
                for (int c = 0; c < 4; ++c) {
                    const float top = p00[c] + (p10[c] - p00[c]) * ax;
                    const float bottom = p01[c] + (p11[c] - p01[c]) * ax;
                    o[c] = top + (bottom - top) * ay;
                }
            }
        }
    });
    // The part of the tile a region reads: for a whole-pixel translation only the wrapped span of each
    // axis when it does not wrap around, else the whole tile.
    const QTransform inv = inverse;
    auto roi = [tile, inv, translationOnly](int, const QRectF &destination) {
        // Under other transforms the neighbours of a region may fall anywhere in the tile, so the
        // whole of it is requested.
        if (!translationOnly || CIRectIsInfinite(destination)) return QRectF(tile);
        const QRect d = CIRectIntegral(destination);
        auto span = [](long long from, int length, int origin, int size, int *start, int *count) {
            *start = origin;
            *count = size;
            // A region at least as long as the tile touches its full length on this axis.
            if (length >= size) return;
            // For a tile of size 100 at 0, a span of 20 from 130 wraps to 30 and reads 30 to 49.
            // From 90 it would pass the edge (90 + 20 > 100), so the full axis set above stays.
            const int s = wrap(from - origin, size);
            if (s + length <= size) {
                *start = origin + s;
                *count = length;
            }
        };
        int x, w, y, h;
        span(d.x() + (long long)inv.dx(), d.width(), tile.x(), tile.width(), &x, &w);
        span(d.y() + (long long)inv.dy(), d.height(), tile.y(), tile.height(), &y, &h);
        return QRectF(x, y, w, h);
    };
    return kernel.applyWithExtent(CIRectInfinite(), roi, {image});
}

} // namespace

void CIRegisterTileAndRandomFilters() {
    define(QStringLiteral("CIAffineTile"), tr("Affine Tile"), {kCICategoryTileEffect, kCICategoryVideo},
           {builtin::imageInput(kCIInputImageKey, tr("Image")),
            {kCIInputTransformKey,
             CIFilterInputAttributes(QStringLiteral("NSAffineTransform"), kCIAttributeTypeTransform,
                                     QVariant::fromValue(QTransform()), {}, {}, {}, {},
                                     QVariant::fromValue(QTransform()), tr("Transform"))}},
           [](const CIFilter &f) {
               return affineTile(f.imageValue(kCIInputImageKey), f.transformValue(kCIInputTransformKey));
           });
    define(QStringLiteral("CIRandomGenerator"), tr("Random Generator"), {kCICategoryGenerator}, {},
           [](const CIFilter &) {
               CIKernel kernel(QStringLiteral("randomGenerator"),
                               [](const std::vector<CISampler> &, CIBuffer &out) {
                                   // x and y are absolute pixel positions rather than offsets into
                                   // the buffer, so buffers that overlap agree on their shared
                                   // pixels.
                                   for (int y = out.y(); y < out.y() + out.height(); ++y) {
                                       float *o = out.row(y);
                                       for (int x = out.x(); x < out.x() + out.width(); ++x, o += 4) {
                                           // Two hashes give the four channels 16 bits each.
                                           const uint32_t a = mix(uint32_t(x), uint32_t(y), 0),
                                                          b = mix(uint32_t(x), uint32_t(y), 1);
                                           // Dividing a 16-bit value by 65536 is exact in a float
                                           // and gives values from 0 up to 65535/65536, so 1 is
                                           // not reached.
                                           o[0] = float(a & 0xffff) * (1.0f / 65536.0f);
                                           o[1] = float(a >> 16) * (1.0f / 65536.0f);
                                           o[2] = float(b & 0xffff) * (1.0f / 65536.0f);
                                           o[3] = float(b >> 16) * (1.0f / 65536.0f);
                                       }
                                   }
                               });
               // The noise depends on position alone, so there are no inputs and no region of
               // interest to supply.
               return kernel.applyWithExtent(CIRectInfinite(), {}, {});
           });
}

} // namespace ci
