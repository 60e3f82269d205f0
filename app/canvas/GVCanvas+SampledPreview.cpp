// A running accessory's sampled preview (the canvas rotation's turned picture) on the 8-bit road. The
// general road renders the accessory's view image through the image engine: the turn into a buffer of
// the whole view, the blends over the checkerboard, the frame and the backdrop, the overlay, the
// encoding, each a pass over the view. Here each row of the view is made in one pass: the picture
// sampled straight from the bytes of the reduced copy the engine would read, with the engine's
// arithmetic, blended over the checkerboard, under the frame, over the backdrop and under the overlay as
// the engine blends (in linear light, or on the bytes' values without colour management), and written
// into the window's 8-bit sRGB once.

#include "canvas/GVCanvas.h"
#include "canvas/GVCanvasAccessory.h"

#include "canvas/GVCISWView.h"
#include "canvas/GVCanvasSurface.h"
#include "ci/CIBitmapSampling.h"
#include "ci/CIBuffer.h"
#include "ci/CIColorTransform.h"
#include "ci/CIContext.h"
#include "ci/CIPixelIO.h"
#include "ci/CIRect.h"
#include "foundation/GVCoreImageHelpers.h"
#include "ns/Dispatch.h"
#include "ns/UserDefaults.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

namespace {

// The pixels [first, last) whose centres lie in [lo, hi): what a crop to that range keeps.
struct Span {
    int first = 0, last = 0;
    bool contains(int i) const { return i >= first && i < last; }
    Span intersected(Span o) const { return Span{std::max(first, o.first), std::min(last, o.last)}; }
    bool empty() const { return last <= first; }
};

Span keptSpan(double lo, double hi) {
    return Span{int(std::ceil(lo - 0.5)), int(std::ceil(hi - 0.5))};
}

// Whole pixels of a rectangle that a crop keeps, as two spans.
struct Area {
    Span x, y;
    bool contains(int px, int py) const { return x.contains(px) && y.contains(py); }
};

Area keptArea(const QRectF &r) {
    return Area{keptSpan(r.x(), r.x() + r.width()), keptSpan(r.y(), r.y() + r.height())};
}

bool isWhole(double v) {
    return std::abs(v - std::round(v)) < 1e-9;
}

// The working-space pixel an image renders at one place.
void workingPixel(const ci::CIContext &context, const ci::CIImagePtr &image, QPoint at, float out[4]) {
    ci::CIBuffer buffer(QRect(at, QSize(1, 1)));
    context.renderToBuffer(image, buffer);
    std::memcpy(out, buffer.pixel(at.x(), at.y()), 4 * sizeof(float));
}

// Source over destination, in place, with the engine's arithmetic.
inline void over(const float *s, float *d) {
    const float f = 1 - s[3];
    d[0] = s[0] + d[0] * f;
    d[1] = s[1] + d[1] * f;
    d[2] = s[2] + d[2] * f;
    d[3] = s[3] + d[3] * f;
}

} // namespace

bool GVCanvas::sampledPreviewRoadIsOpen(const GVCanvasSampledPreview &preview) {
    if (forceGeneralRoad_ || !preview.picture || !(preview.zoom >= 1)) return false;
    if (ns::UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("drawUpdateRects")) ||
        std::abs(surfaceXOffset_) > double(FLT_EPSILON))
        return false;
    const ci::CIContextPtr context = swView_ ? swView_->context() : GVSharedCIContext();
    if (!context) return false;
    // The checkerboard repeats every two squares of whole pixels.
    if (!isWhole(20 * retinaScale_)) return false;
    const QPointF t = gutter_ * retinaScale_ - visibleRect().topLeft() * retinaScale_;
    return isWhole(t.x()) && isWhole(t.y());
}

namespace {

// What the engine samples for the picture's turn (and zoom, below 100 %): the reader of its bitmap and
// the transform from that bitmap to the zoomed canvas. Null when it samples no bitmap that the reader
// reads (the picture is no bitmap, or its copies are floats).
std::optional<ci::CIBitmapPixelReader> previewPixels(const GVCanvasSampledPreview &preview,
                                                     const cg::ColorSpaceRef &working, QTransform *toOutput) {
    ci::CIImage::BitmapView bitmap;
    if (!preview.picture->bitmapSampledByMergingTransform(preview.toScreen, working, &bitmap, toOutput) ||
        !toOutput->isInvertible())
        return std::nullopt;
    return ci::CIBitmapPixelReader::make(bitmap, working);
}

} // namespace

bool GVCanvas::previewTakesEightBitRoad() {
    const auto accessory = currentAccessory();
    GVCanvasSampledPreview preview;
    if (!accessory || accessory->shouldDrawLayers() || !accessory->sampledPreview(&preview) ||
        !sampledPreviewRoadIsOpen(preview))
        return false;
    const ci::CIContextPtr context = swView_ ? swView_->context() : GVSharedCIContext();
    QTransform toOutput;
    return previewPixels(preview, context->workingColorSpace(), &toOutput).has_value();
}

bool GVCanvas::drawFrameSampledPreview(const QRectF &u, QImage &target,
                                       const GVCanvasSampledPreview &preview) {
    const ci::CIContextPtr context = swView_ ? swView_->context() : GVSharedCIContext();
    const cg::ColorSpaceRef &working = context->workingColorSpace();
    // Without colour management (the default) the working values are the bytes' and are written as
    // they are; else they are encoded into the window's sRGB as the engine encodes them (by table for
    // linear sRGB).
    const std::shared_ptr<const ci::CIColorTransform> encoding =
        working ? ci::CIColorTransform::transform(working, cg::ColorSpace::sRGB()) : nullptr;
    const bool linear = encoding && encoding->isLinearToSRGB();
    QTransform toOutput;
    const std::optional<ci::CIBitmapPixelReader> reader = previewPixels(preview, working, &toOutput);
    if (!reader || target.format() != QImage::Format_ARGB32_Premultiplied)
        return drawFrameGeneral(u, target, CIImageForScreen());

    const QPointF f = visibleRect().topLeft() * retinaScale_;
    const QPointF g = gutter_ * retinaScale_;
    const bool overlay = redrawSurfaceForFrame(g, f);
    const int height = target.height();
    const QRectF pixels = QRectF(QPointF(std::floor(u.x() * retinaScale_), std::floor(u.y() * retinaScale_)),
                                 QPointF(std::ceil((u.x() + u.width()) * retinaScale_),
                                         std::ceil((u.y() + u.height()) * retinaScale_)))
                              .intersected(QRectF(0, 0, target.width(), height));
    if (pixels.width() < 1 || pixels.height() < 1) return false;
    const int tx = int(std::lround(g.x() - f.x())), ty = int(std::lround(g.y() - f.y()));
    const int x0 = int(pixels.x()), x1 = int(pixels.x() + pixels.width());
    const int y0 = int(pixels.y()), y1 = int(pixels.y() + pixels.height());

    // The constant colours as the engine's working pixels.
    float backdrop[4], checker[2][4];
    workingPixel(*context, canvasBackground(), QPoint(0, 0), backdrop);
    const double square = retinaScale_ * 10;
    const ci::CIImagePtr board = checkerboardImage();
    // The square of a pixel along either axis, as the generator counts them (from 0 at the origin).
    auto parity = [square](int i) { return int(std::floor((i + 0.5) / square)) & 1; };
    workingPixel(*context, board, QPoint(0, 0), checker[0]);
    workingPixel(*context, board, QPoint(int(std::ceil(square)), 0), checker[1]);
    const float black[4] = {0, 0, 0, 1};

    const Area checkerArea = keptArea(preview.checkerArea);
    const QRect frame = preview.frame.toAlignedRect();
    const Area frameOuter{Span{frame.left(), frame.left() + frame.width()},
                          Span{frame.top(), frame.top() + frame.height()}};
    const Area frameInner{Span{frameOuter.x.first + 1, frameOuter.x.last - 1},
                          Span{frameOuter.y.first + 1, frameOuter.y.last - 1}};
    // Where the picture can have pixels: its turned bitmap, a pixel more for the linear filter (beyond,
    // every sample is transparent), within the crop.
    const QRect source = reader->valid();
    const QTransform zoom = QTransform::fromScale(preview.zoom, preview.zoom);
    const QRect reach = ci::CIRectIntegral(ci::CIRectApplyTransform(QRectF(source), toOutput * zoom))
                            .adjusted(-int(std::ceil(preview.zoom)), -int(std::ceil(preview.zoom)),
                                      int(std::ceil(preview.zoom)), int(std::ceil(preview.zoom)));
    Area pictureArea{Span{reach.left(), reach.left() + reach.width()},
                     Span{reach.top(), reach.top() + reach.height()}};
    if (!preview.crop.isNull()) {
        const Area crop = keptArea(preview.crop);
        pictureArea = Area{pictureArea.x.intersected(crop.x), pictureArea.y.intersected(crop.y)};
    }
    const QTransform inverse = toOutput.inverted();
    const bool zoomed = preview.zoom != 1;
    const QTransform unzoom = zoom.inverted();

    QImage surface;
    int surfaceH = 0;
    Span overX, overY;
    std::shared_ptr<const ci::CIColorTransform> overlayDecoding;
    if (overlay) {
        overlayDecoding =
            working ? ci::CIColorTransform::transform(HUDSurface().colorSpace(), working) : nullptr;
        surface = HUDSurface().qImage();
        surfaceH = surface.height();
        const QRect drawn = HUDSurface().drawnBounds().toAlignedRect();
        overX = Span{std::max(x0, drawn.left()),
                     std::min({x1, int(surface.width()), drawn.left() + drawn.width()})};
        overY = Span{drawn.top(), std::min(surfaceH, drawn.top() + drawn.height())};
    }
    // Checker parity of every column in view.
    std::vector<uint8_t> columnParity(size_t(x1 - x0));
    for (int x = x0; x < x1; ++x)
        columnParity[size_t(x - x0)] = uint8_t(parity(x - tx));

    // Working rows of one band of the view.
    struct Scratch {
        std::vector<float> band, row, picture, turned, overValues;
        std::vector<uint8_t> overBytes;
    };
    const Span pictureColumns = pictureArea.x.intersected(Span{x0 - tx, x1 - tx});
    const int pictureWidth = pictureColumns.empty() ? 0 : pictureColumns.last - pictureColumns.first;
    // Row y of the view; `sampled` holds its picture pixels when they were sampled with the band's.
    auto drawRow = [&](int y, const float *sampled, Scratch &scratch) {
        std::vector<float> &row = scratch.row;
        const int sy = y - ty;
        const int n = x1 - x0;
        const bool checkerRow = checkerArea.y.contains(sy);
        const int rowParity = parity(sy);
        const bool frameRow = frameOuter.y.contains(sy);
        const bool frameEdgeRow = frameRow && !frameInner.y.contains(sy);
        // The picture's pixels of this row.
        Span pic{0, 0};
        const float *picture = sampled;
        if (pictureArea.y.contains(sy) && pictureWidth > 0) {
            pic = pictureColumns;
            if (zoomed) {
                // Each pixel shows the nearest pixel of the turned picture (CISampleNearest's
                // arithmetic), which the turn samples once for the row.
                scratch.picture.resize(size_t(pictureWidth) * 4);
                const double cy = sy + 0.5;
                auto turnedAt = [&](int sx) {
                    const double cx = sx + 0.5;
                    return QPoint(int(std::floor(unzoom.m11() * cx + unzoom.m21() * cy + unzoom.dx())),
                                  int(std::floor(unzoom.m12() * cx + unzoom.m22() * cy + unzoom.dy())));
                };
                const QPoint first = turnedAt(pic.first), last = turnedAt(pic.last - 1);
                const int count = last.x() - first.x() + 1;
                scratch.turned.resize(size_t(std::max(count, 0)) * 4);
                if (count > 0)
                    reader->sampleRow(source, inverse, first.x(), first.y(), count, scratch.turned.data());
                for (int sx = pic.first; sx < pic.last; ++sx) {
                    const int i = turnedAt(sx).x() - first.x();
                    float *p = &scratch.picture[size_t(sx - pic.first) * 4];
                    if (i >= 0 && i < count)
                        std::memcpy(p, &scratch.turned[size_t(i) * 4], 4 * sizeof(float));
                    else
                        p[0] = p[1] = p[2] = p[3] = 0;
                }
                picture = scratch.picture.data();
            }
        }
        row.resize(size_t(n) * 4);
        for (int i = 0; i < n; ++i) {
            const int sx = x0 + i - tx;
            float *v = &row[size_t(i) * 4];
            const bool onFrame =
                frameRow && frameOuter.x.contains(sx) && (frameEdgeRow || !frameInner.x.contains(sx));
            const float *p = pic.contains(sx) ? &picture[size_t(sx - pic.first) * 4] : nullptr;
            if (onFrame) {
                std::memcpy(v, black, sizeof black);
            } else if (p && p[3] == 1.0f) {
                // An opaque picture pixel covers what lies below: the blends give it unchanged.
                std::memcpy(v, p, 4 * sizeof(float));
                continue;
            } else {
                if (checkerRow && checkerArea.x.contains(sx))
                    std::memcpy(v, checker[(columnParity[size_t(i)] + rowParity) & 1], 4 * sizeof(float));
                else
                    v[0] = v[1] = v[2] = v[3] = 0;
                if (p) over(p, v);
            }
            float out[4] = {backdrop[0], backdrop[1], backdrop[2], backdrop[3]};
            over(v, out);
            std::memcpy(v, out, sizeof out);
        }
        std::vector<uint8_t> &overBytes = scratch.overBytes;
        std::vector<float> &overValues = scratch.overValues;
        if (overlay && overY.contains(y) && !overX.empty()) {
            // The overlay's drawn part of the row, decoded a run of pixels that are not clear at a time
            // (clear pixels add nothing).
            const auto *o = reinterpret_cast<const uint32_t *>(surface.constScanLine(surfaceH - 1 - y));
            for (int x = overX.first; x < overX.last;) {
                if (!(o[x] >> 24)) {
                    ++x;
                    continue;
                }
                int end = x;
                while (end < overX.last && (o[end] >> 24))
                    ++end;
                const int m = end - x;
                overBytes.resize(size_t(m) * 4);
                overValues.resize(size_t(m) * 4);
                for (int i = 0; i < m; ++i) {
                    const uint32_t argb = o[x + i];
                    uint8_t *b = &overBytes[size_t(i) * 4];
                    b[0] = uint8_t(argb >> 16), b[1] = uint8_t(argb >> 8), b[2] = uint8_t(argb),
                    b[3] = uint8_t(argb >> 24);
                }
                if (!overlayDecoding)
                    ci::CILoadPixels(overBytes.data(), ci::CIFormat::RGBA8, overValues.data(), m);
                else if (overlayDecoding->isSRGBToLinear())
                    for (int i = 0; i < m; ++i)
                        ci::CILoadSRGB8PixelAsLinear(&overBytes[size_t(i) * 4], &overValues[size_t(i) * 4]);
                else
                    overlayDecoding->loadRGBA8(overBytes.data(), overValues.data(), m, true);
                for (int i = 0; i < m; ++i)
                    over(&overValues[size_t(i) * 4], &row[size_t(x + i - x0) * 4]);
                x = end;
            }
        }
        auto *line = reinterpret_cast<uint32_t *>(target.scanLine(height - 1 - y)) + x0;
        if (!linear) {
            // CIContext::render's last steps.
            if (encoding) {
                ci::CIUnpremultiply(row.data(), n);
                encoding->apply(row.data(), n);
                ci::CIPremultiply(row.data(), n);
            }
            // CIStorePixels's bytes in the window's order.
            for (int i = 0; i < n; ++i) {
                const float *v = &row[size_t(i) * 4];
                line[i] = uint32_t(ci::CIUnitToByte(v[3])) << 24 | uint32_t(ci::CIUnitToByte(v[0])) << 16 |
                          uint32_t(ci::CIUnitToByte(v[1])) << 8 | uint32_t(ci::CIUnitToByte(v[2]));
            }
            return;
        }
        // Opaque everywhere (the backdrop is): encoded straight, as unpremultiplying changes nothing.
        for (int i = 0; i < n; ++i) {
            const float *v = &row[size_t(i) * 4];
            const float a = v[3];
            if (a >= 1) {
                line[i] = 0xff000000u | uint32_t(ci::CILinearToSRGB8(v[0])) << 16 |
                          uint32_t(ci::CILinearToSRGB8(v[1])) << 8 | uint32_t(ci::CILinearToSRGB8(v[2]));
                continue;
            }
            const uint32_t alpha = uint32_t(std::lround(std::clamp(a, 0.0f, 1.0f) * 255));
            auto channel = [a](float c) {
                return a > 0 ? uint32_t(
                                   std::lround(ci::CILinearToSRGB(std::clamp(c / a, 0.0f, 1.0f)) * a * 255))
                             : 0u;
            };
            line[i] = alpha << 24 | channel(v[0]) << 16 | channel(v[1]) << 8 | channel(v[2]);
        }
    };
    const int rows = y1 - y0;
    const int bands = std::clamp(rows / 32, 1, 64);
    const int perBand = (rows + bands - 1) / bands;
    ns::dispatchApply(size_t(bands), [&](size_t band) {
        Scratch scratch;
        const int first = y0 + int(band) * perBand, last = std::min(y1, first + perBand);
        // The picture of a few rows at a time, sampled in squares (CIBitmapPixelReader::sampleArea).
        constexpr int kRows = 16;
        for (int y = first; y < last; y += kRows) {
            const int end = std::min(last, y + kRows);
            const Span sampledRows =
                zoomed || pictureWidth == 0 ? Span{0, 0} : Span{y - ty, end - ty}.intersected(pictureArea.y);
            const size_t stride = size_t(pictureWidth) * 4;
            if (!sampledRows.empty()) {
                scratch.band.resize(stride * size_t(sampledRows.last - sampledRows.first));
                reader->sampleArea(source, inverse,
                                   QRect(pictureColumns.first, sampledRows.first, pictureWidth,
                                         sampledRows.last - sampledRows.first),
                                   scratch.band.data(), stride);
            }
            for (int row = y; row < end; ++row) {
                const int sy = row - ty;
                drawRow(row,
                        sampledRows.contains(sy)
                            ? scratch.band.data() + size_t(sy - sampledRows.first) * stride
                            : nullptr,
                        scratch);
            }
        }
    });
    return true;
}
