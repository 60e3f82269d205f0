#include "ci/CIBitmapSampling.h"

#include "ci/CIFormat.h"
#include "ci/CIRenderPass.h"

#include <cstring>

namespace ci {

namespace {

// std::floor for the values a sample coordinate takes (well inside the range of int), without the
// library call.
inline int floorToInt(double v) {
    const int t = int(v);
    return t - (double(t) > v ? 1 : 0);
}

// Sample coordinates beyond this lie outside every bitmap: the sample is transparent.
constexpr double kFar = 1e9;
// How many samples ahead sampleRow asks for the memory of the taps.
constexpr int kAhead = 12;

} // namespace

std::optional<CIBitmapPixelReader> CIBitmapPixelReader::make(const CIImage::BitmapView &view,
                                                             const cg::ColorSpaceRef &working) {
    if (!view.memory || view.format != CIFormat::RGBA8) return std::nullopt;
    auto transform = CIColorTransform::transform(view.colorSpace, working);
    const bool curve = transform && view.premultiplied && transform->isSRGBToLinear();
    if (transform && !curve && !transform->loadsRGBA8ByTable()) return std::nullopt;
    return CIBitmapPixelReader(view, curve, curve ? nullptr : std::move(transform));
}

void CIBitmapPixelReader::readOther(const uint8_t *src, float *dst) const {
    if (transform_) {
        transform_->loadRGBA8(src, dst, 1, view_.premultiplied);
        return;
    }
    CILoadPixels(src, CIFormat::RGBA8, dst, 1);
    if (!view_.premultiplied) CIPremultiply(dst, 1);
}

void CIBitmapPixelReader::sampleRow(const QRect &bounds, const QTransform &inverse, int x0, int y, int n,
                                    float *out) const {
    if (curve_)
        sampleRowWith<Decoding::Curve>(bounds, inverse, x0, y, n, out);
    else if (!transform_ && view_.premultiplied)
        sampleRowWith<Decoding::Raw>(bounds, inverse, x0, y, n, out);
    else
        sampleRowWith<Decoding::Other>(bounds, inverse, x0, y, n, out);
}

void CIBitmapPixelReader::sampleArea(const QRect &bounds, const QTransform &inverse, const QRect &area,
                                     float *out, size_t stride) const {
    constexpr int kBlock = 32;
    const int x0 = area.x(), x1 = area.x() + area.width(), y0 = area.y(), y1 = area.y() + area.height();
    for (int by = y0; by < y1; by += kBlock)
        for (int bx = x0; bx < x1; bx += kBlock)
            for (int y = by; y < std::min(by + kBlock, y1); ++y)
                sampleRow(bounds, inverse, bx, y, std::min(kBlock, x1 - bx),
                          out + size_t(y - y0) * stride + size_t(bx - x0) * 4);
}

// The arithmetic of CISampleLinearFrom, step for step (the same coordinates, weights and order of the
// sums), so that the samples are those of the transform's general road.
template <CIBitmapPixelReader::Decoding D>
void CIBitmapPixelReader::sampleRowWith(const QRect &bounds, const QTransform &inverse, int x0, int y, int n,
                                        float *out) const {
    const int bx0 = bounds.x(), by0 = bounds.y(), bx1 = bounds.x() + bounds.width(),
              by1 = bounds.y() + bounds.height();
    const double cy = y + 0.5;
    const double m11 = inverse.m11(), m12 = inverse.m12(), dx = inverse.dx(), dy = inverse.dy();
    const double rowX = inverse.m21() * cy, rowY = inverse.m22() * cy;
    const ptrdiff_t up = -ptrdiff_t(view_.bytesPerRow);
    for (int i = 0; i < n; ++i, out += 4) {
        const double cx = (x0 + i) + 0.5;
        const double u = m11 * cx + rowX + dx - 0.5, v = m12 * cx + rowY + dy - 0.5;
        if (!(u > -kFar && u < kFar && v > -kFar && v < kFar)) {
            out[0] = out[1] = out[2] = out[3] = 0;
            continue;
        }
        const int i0 = floorToInt(u), j0 = floorToInt(v);
        // The taps of a sample some pixels on are asked for now: a turned picture is read along a
        // slant, which the processor does not foresee, and waiting for each tap's memory would cost
        // more than all the arithmetic.
        if (const double au = u + kAhead * m11, av = v + kAhead * m12;
            i + kAhead < n && au > -kFar && au < kFar && av > -kFar && av < kFar) {
            const int ia = floorToInt(au), ja = floorToInt(av);
            if (ia >= bx0 && ia + 1 < bx1 && ja >= by0 && ja + 1 < by1) {
                const uint8_t *ahead = address(ia, ja);
                __builtin_prefetch(ahead);
                __builtin_prefetch(ahead + up);
            }
        }
        const float ax = float(u - double(i0)), ay = float(v - double(j0));
        const float wx[2] = {1 - ax, ax}, wy[2] = {1 - ay, ay};
        float weights[4];
        CILinearWeights(wx, wy, weights);
        if (i0 >= bx0 && i0 + 1 < bx1 && j0 >= by0 && j0 + 1 < by1) {
            // All four taps inside: a zero weight adds nothing, as the general form's skip does, and
            // the sums run in its order.
            const uint8_t *row = address(i0, j0);
            float p00[4], p10[4], p01[4], p11[4];
            load<D>(row, p00);
            load<D>(row + 4, p10);
            load<D>(row + up, p01);
            load<D>(row + up + 4, p11);
            const float w00 = weights[0], w10 = weights[1], w01 = weights[2], w11 = weights[3];
            for (int c = 0; c < 4; ++c)
                out[c] = p00[c] * w00 + p10[c] * w10 + p01[c] * w01 + p11[c] * w11;
            continue;
        }
        float acc[4] = {0, 0, 0, 0};
        float p[4];
        {
            for (int dj = 0; dj < 2; ++dj) {
                const int j = j0 + dj;
                if (j < by0 || j >= by1 || wy[dj] == 0) continue;
                for (int di = 0; di < 2; ++di) {
                    const int ii = i0 + di;
                    if (ii < bx0 || ii >= bx1 || wx[di] == 0) continue;
                    load<D>(address(ii, j), p);
                    const float w = weights[dj * 2 + di];
                    for (int c = 0; c < 4; ++c)
                        acc[c] += p[c] * w;
                }
            }
        }
        std::memcpy(out, acc, sizeof acc);
    }
}

} // namespace ci
