#include "cg/BitmapContext.h"

#include <QPainterPath>
#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

using namespace cg;

namespace {

const BitmapInfo kRGBA8 = AlphaInfo::PremultipliedLast | kBitmapByteOrder32Big;

BitmapContextRef rgba(size_t w, size_t h) {
    return BitmapContext::create(nullptr, w, h, 8, 0, ColorSpace::sRGB(), kRGBA8);
}

// The four bytes of pixel (x, y) counted from the bottom-left.
std::array<int, 4> at(const BitmapContextRef &ctx, size_t x, size_t y) {
    const uint8_t *p = ctx->constData() + (ctx->height() - 1 - y) * ctx->bytesPerRow() + x * 4;
    return {p[0], p[1], p[2], p[3]};
}

// A 2 × 2 image: top row red, green; bottom row blue, white.
ImageRef quadrants() {
    const uint8_t pixels[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    return Image::create(BitmapFormat::make(2, 2, 8, kRGBA8, ColorSpace::sRGB(), 8), pixels);
}

} // namespace

TEST(Drawing, ImagesKeepTheirTopRowOnTop) {
    const auto ctx = rgba(2, 2);
    ctx->setInterpolationQuality(InterpolationQuality::None);
    ctx->drawImage(QRectF(0, 0, 2, 2), quadrants());
    EXPECT_EQ(at(ctx, 0, 1), (std::array<int, 4>{255, 0, 0, 255})); // top-left red
    EXPECT_EQ(at(ctx, 1, 1), (std::array<int, 4>{0, 255, 0, 255}));
    EXPECT_EQ(at(ctx, 0, 0), (std::array<int, 4>{0, 0, 255, 255})); // bottom-left blue
    // The snapshot lays its rows out top first, like the memory.
    const ImageRef snapshot = ctx->createImage();
    EXPECT_EQ(snapshot->constData()[0], 255);
}

TEST(Drawing, CropAndRetag) {
    const ImageRef image = quadrants();
    const ImageRef topRight = Image::createWithImageInRect(image, QRectF(1, 0, 1, 1));
    ASSERT_TRUE(topRight);
    EXPECT_EQ(topRight->width(), 1u);
    EXPECT_EQ(topRight->constData()[1], 255) << "green";
    EXPECT_FALSE(Image::createWithImageInRect(image, QRectF(5, 5, 1, 1)));
    const ImageRef p3 = Image::createCopyWithColorSpace(image, ColorSpace::displayP3());
    ASSERT_TRUE(p3);
    EXPECT_EQ(p3->constData(), image->constData()) << "retagging keeps the pixels";
    EXPECT_TRUE(ColorSpace::equal(p3->colorSpace(), ColorSpace::displayP3()));
    EXPECT_FALSE(Image::createCopyWithColorSpace(image, ColorSpace::deviceGray()));
    // Drawn into an sRGB context, the retagged image is colour-matched: P3 red is outside sRGB.
    const auto ctx = rgba(2, 2);
    ctx->drawImage(QRectF(0, 0, 2, 2), p3);
    EXPECT_EQ(at(ctx, 0, 1)[0], 255);
    EXPECT_EQ(at(ctx, 1, 0), (std::array<int, 4>{255, 255, 255, 255}));
}

TEST(Drawing, ClipToMaskWeightsByCoverage) {
    // A grey mask: left half white (paint), right half black (no paint).
    const uint8_t maskPixels[4] = {255, 0, 255, 0};
    const ImageRef mask = Image::create(
        BitmapFormat::make(2, 2, 8, AlphaInfo::None | kBitmapByteOrderDefault, ColorSpace::deviceGray(), 2),
        maskPixels, false);
    const auto ctx = rgba(4, 4);
    ctx->saveGState();
    ctx->clipToMask(QRectF(0, 0, 4, 4), mask);
    ctx->setFillColor(Color::rgb(1, 0, 0));
    ctx->fillRect(QRectF(0, 0, 4, 4));
    ctx->restoreGState();
    EXPECT_EQ(at(ctx, 0, 0), (std::array<int, 4>{255, 0, 0, 255}));
    EXPECT_EQ(at(ctx, 3, 3), (std::array<int, 4>{0, 0, 0, 0}));
    // After the restore the clip is gone.
    ctx->fillRect(QRectF(0, 0, 4, 4));
    EXPECT_EQ(at(ctx, 3, 3)[3], 255);
}

TEST(Drawing, ImageMasksAndTheInvertingDecode) {
    const uint8_t samples[2] = {0, 255}; // left sample 0, right sample 255
    for (bool inverted : {false, true}) {
        SCOPED_TRACE(inverted);
        const ImageRef mask = Image::createMask(2, 1, 8, 8, 2, samples,
                                                inverted ? std::vector<double>{1, 0} : std::vector<double>{});
        ASSERT_TRUE(mask);
        const auto ctx = rgba(2, 1);
        ctx->setFillColor(Color::rgb(0, 0, 1));
        ctx->setInterpolationQuality(InterpolationQuality::None);
        ctx->drawImage(QRectF(0, 0, 2, 1), mask);
        // Sample 0 paints unless the decode inverts it.
        EXPECT_EQ(at(ctx, 0, 0)[3], inverted ? 0 : 255);
        EXPECT_EQ(at(ctx, 1, 0)[3], inverted ? 255 : 0);
    }
}

TEST(Drawing, TransparencyLayerCompositesOnceWithTheAlpha) {
    const auto ctx = rgba(2, 1);
    ctx->setAlpha(0.5);
    ctx->beginTransparencyLayer();
    ctx->setFillColor(Color::rgb(1, 0, 0));
    ctx->fillRect(QRectF(0, 0, 2, 1));
    ctx->fillRect(QRectF(0, 0, 2, 1)); // overlapping fills inside the layer do not add up
    ctx->endTransparencyLayer();
    EXPECT_NEAR(at(ctx, 0, 0)[3], 128, 1);
    EXPECT_NEAR(at(ctx, 0, 0)[0], 128, 1);
}

TEST(Drawing, BlendModesIncludingOwnOnes) {
    const auto ctx = rgba(1, 1);
    ctx->setFillColor(Color::rgb(0.5, 0.5, 0.5));
    ctx->fillRect(QRectF(0, 0, 1, 1));
    ctx->setBlendMode(BlendMode::Multiply);
    ctx->fillRect(QRectF(0, 0, 1, 1));
    EXPECT_NEAR(at(ctx, 0, 0)[0], 64, 1);
    // Luminosity (not in QPainter): grey destination takes the source's luminosity.
    ctx->setBlendMode(BlendMode::Luminosity);
    ctx->setFillColor(Color::rgb(1, 1, 1));
    ctx->fillRect(QRectF(0, 0, 1, 1));
    EXPECT_EQ(at(ctx, 0, 0), (std::array<int, 4>{255, 255, 255, 255}));
    ctx->setBlendMode(BlendMode::Copy);
    ctx->setFillColor(Color::rgb(0, 0, 0, 0));
    ctx->fillRect(QRectF(0, 0, 1, 1));
    EXPECT_EQ(at(ctx, 0, 0)[3], 0);
}

TEST(Drawing, GreyCMYKAndFloatContexts) {
    const auto grey = BitmapContext::create(nullptr, 2, 2, 8, 0, ColorSpace::deviceGray(),
                                            static_cast<BitmapInfo>(AlphaInfo::PremultipliedLast));
    ASSERT_TRUE(grey);
    grey->setFillColor(std::vector<double>{0.5, 1.0});
    grey->fillRect(QRectF(0, 0, 1, 2));
    EXPECT_NEAR(grey->constData()[0], 128, 1);
    EXPECT_EQ(grey->constData()[1], 255);
    EXPECT_EQ(grey->constData()[3], 0);

    const auto cmyk = BitmapContext::create(nullptr, 2, 2, 8, 0, ColorSpace::genericCMYK(),
                                            static_cast<BitmapInfo>(AlphaInfo::None));
    ASSERT_TRUE(cmyk);
    cmyk->setFillColor(std::vector<double>{0.1, 0.2, 0.3, 0.4, 1.0});
    cmyk->fillRect(QRectF(0, 0, 2, 2));
    const uint8_t *p = cmyk->constData();
    EXPECT_NEAR(p[0], 26, 1);
    EXPECT_NEAR(p[1], 51, 1);
    EXPECT_NEAR(p[2], 77, 1);
    EXPECT_NEAR(p[3], 102, 1);

    const auto hdr = BitmapContext::create(nullptr, 1, 1, 32, 0, ColorSpace::extendedLinearSRGB(),
                                           AlphaInfo::PremultipliedLast | kBitmapByteOrder32Little |
                                               kBitmapFloatComponents);
    ASSERT_TRUE(hdr);
    hdr->setFillColor(std::vector<double>{2.0, -0.25, 0.5, 1.0});
    hdr->fillRect(QRectF(0, 0, 1, 1));
    const float *f = reinterpret_cast<const float *>(hdr->constData());
    EXPECT_FLOAT_EQ(f[0], 2.0f);
    EXPECT_FLOAT_EQ(f[1], -0.25f);
    EXPECT_FLOAT_EQ(f[3], 1.0f);
}

TEST(Drawing, GStateSaveAndRestore) {
    const auto ctx = rgba(4, 4);
    ctx->saveGState();
    ctx->translateCTM(2, 0);
    ctx->clipToRect(QRectF(0, 0, 1, 1));
    ctx->setAlpha(0.25);
    ctx->restoreGState();
    EXPECT_EQ(ctx->getCTM(), QTransform());
    ctx->setFillColor(Color::rgb(0, 1, 0));
    ctx->fillRect(QRectF(0, 0, 4, 4));
    EXPECT_EQ(at(ctx, 3, 3), (std::array<int, 4>{0, 255, 0, 255}));
    EXPECT_EQ(ctx->clipBoundingBox(), QRectF(0, 0, 4, 4));
}

TEST(Drawing, MemoryWritesBetweenDrawingsSurvive) {
    // A layout QPainter cannot paint on: drawing works on a copy of only the pixels it touches and
    // writes them back at once, so writes through the data pointer are never overwritten.
    const auto grey = BitmapContext::create(nullptr, 4, 1, 8, 0, ColorSpace::deviceGray(),
                                            static_cast<BitmapInfo>(AlphaInfo::None));
    uint8_t *memory = grey->data();
    grey->setFillColor(std::vector<double>{1.0, 1.0});
    grey->fillRect(QRectF(0, 0, 1, 1));
    memory[3] = 77;
    grey->fillRect(QRectF(1, 0, 1, 1));
    EXPECT_EQ(grey->constData()[0], 255);
    EXPECT_EQ(grey->constData()[1], 255);
    EXPECT_EQ(grey->constData()[3], 77);
    EXPECT_EQ(grey->constData()[2], 0);
}

TEST(Drawing, StrokesAndClipPaths) {
    const auto ctx = BitmapContext::create(nullptr, 10, 10, 8, 0, ColorSpace::deviceGray(),
                                           static_cast<BitmapInfo>(AlphaInfo::PremultipliedLast));
    ctx->setStrokeColor(std::vector<double>{1.0, 1.0});
    ctx->setLineWidth(2);
    ctx->setShouldAntialias(false);
    ctx->saveGState();
    ctx->clipToRect(QRectF(0, 0, 5, 10));
    ctx->moveToPoint(0, 5);
    ctx->addLineToPoint(10, 5);
    ctx->strokePath();
    ctx->restoreGState();
    EXPECT_TRUE(ctx->isPathEmpty());
    // Row y = 5 from the bottom is memory row 4; 2 bytes per pixel.
    const uint8_t *row = ctx->constData() + 4 * ctx->bytesPerRow();
    EXPECT_EQ(row[2 * 2 + 1], 255) << "inside the clip";
    EXPECT_EQ(row[7 * 2 + 1], 0) << "outside the clip";
}

TEST(Drawing, FloatFillsKeepFullPrecision) {
    const auto ctx = BitmapContext::create(nullptr, 2, 2, 32, 0, ColorSpace::sRGB(),
                                           AlphaInfo::PremultipliedLast | kBitmapByteOrder32Little |
                                               kBitmapFloatComponents);
    ctx->setFillColor(std::vector<double>{0.3, 0.123456, 0.9, 0.7});
    ctx->fillRect(QRectF(0, 0, 2, 2));
    const float *p = reinterpret_cast<const float *>(ctx->constData());
    EXPECT_NEAR(p[0], 0.3f * 0.7f, 1e-7);
    EXPECT_NEAR(p[1], 0.123456f * 0.7f, 1e-7);
    EXPECT_NEAR(p[3], 0.7f, 1e-7);
}

TEST(Drawing, InterpolationQuality) {
    // A black and a white pixel stretched over 8 pixels: hard edges without interpolation, a ramp
    // with it.
    const uint8_t pixels[8] = {0, 0, 0, 255, 255, 255, 255, 255};
    const ImageRef image = Image::create(BitmapFormat::make(2, 1, 8, kRGBA8, ColorSpace::sRGB(), 8), pixels);
    const auto sharp = rgba(8, 1), smooth = rgba(8, 1);
    sharp->setInterpolationQuality(InterpolationQuality::None);
    sharp->drawImage(QRectF(0, 0, 8, 1), image);
    smooth->setInterpolationQuality(InterpolationQuality::High);
    smooth->drawImage(QRectF(0, 0, 8, 1), image);
    EXPECT_EQ(at(sharp, 3, 0)[0], 0);
    EXPECT_EQ(at(sharp, 4, 0)[0], 255);
    EXPECT_GT(at(smooth, 3, 0)[0], 0);
    EXPECT_LT(at(smooth, 4, 0)[0], 255);
}

TEST(Drawing, AlphaOnlyContexts) {
    const auto ctx =
        BitmapContext::create(nullptr, 2, 1, 8, 0, nullptr, static_cast<BitmapInfo>(AlphaInfo::Only));
    ASSERT_TRUE(ctx);
    EXPECT_EQ(ctx->bitsPerPixel(), 8u);
    ctx->setFillColor(Color::rgb(1, 0, 0, 0.5));
    ctx->fillRect(QRectF(0, 0, 1, 1));
    ctx->setFillColor(Color::rgb(1, 0, 0, 1));
    ctx->drawImage(QRectF(1, 0, 1, 1), quadrants());
    EXPECT_NEAR(ctx->constData()[0], 128, 1);
    EXPECT_EQ(ctx->constData()[1], 255);
}

TEST(Drawing, SameLayoutImagesCopyExactly) {
    for (const bool half : {true, false}) {
        SCOPED_TRACE(half);
        const BitmapInfo info =
            half ? AlphaInfo::PremultipliedLast | kBitmapByteOrder16Little | kBitmapFloatComponents
                 : AlphaInfo::PremultipliedLast | kBitmapByteOrder32Little | kBitmapFloatComponents;
        const size_t bpc = half ? 16 : 32;
        const auto source =
            BitmapContext::create(nullptr, 3, 2, bpc, 0, ColorSpace::extendedLinearSRGB(), info);
        source->setFillColor(std::vector<double>{1.75, -0.125, 0.3, 0.5});
        source->fillRect(QRectF(0, 0, 3, 2));
        const auto target =
            BitmapContext::create(nullptr, 3, 2, bpc, 0, ColorSpace::extendedLinearSRGB(), info);
        target->setBlendMode(BlendMode::Copy);
        target->drawImage(QRectF(0, 0, 3, 2), source->createImage());
        EXPECT_EQ(std::memcmp(source->constData(), target->constData(), source->bytesPerRow() * 2), 0);
    }
}

TEST(Drawing, FillsOnEightBitRGBAGiveWhatTheGeneralRoadGives) {
    // Plain fills of 8-bit RGBA memory paint it as 32-bit words; a clip reaching half a pixel past the
    // whole bitmap keeps a second context on the general road, which must give the same bytes. A clip
    // to a rectangle of whole pixels keeps the fast road too: it gives what the same rectangle as a
    // clip of eight points (the general road) gives. Over translucent and opaque pixels, in opaque,
    // translucent, black and white colours, filled and stroked.
    const size_t w = 97, h = 61;
    const auto fast = rgba(w, h), general = rgba(w, h), rectangle = rgba(w, h), polygon = rgba(w, h);
    uint32_t seed = 12345;
    const auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    for (size_t y = 0; y < h; ++y)
        for (size_t x = 0; x < w; ++x) {
            const uint8_t a = (x / 16 + y / 16) % 3 == 0 ? 255 : uint8_t(next() >> 24);
            uint8_t px[4] = {0, 0, 0, a};
            for (int c = 0; c < 3; ++c)
                px[c] = uint8_t((next() >> 24) % (unsigned(a) + 1));
            for (const auto &ctx : {fast, general, rectangle, polygon})
                std::memcpy(ctx->data() + y * ctx->bytesPerRow() + x * 4, px, 4);
        }
    general->clipToRect(QRectF(-0.5, -0.5, w + 1, h + 1));
    const QRectF box(11, 6, 63, 41);
    rectangle->clipToRect(box);
    QPainterPath eightPoints(box.topLeft());
    for (const QPointF &p :
         {QPointF(box.center().x(), box.top()), box.topRight(), QPointF(box.right(), box.center().y()),
          box.bottomRight(), QPointF(box.center().x(), box.bottom()), box.bottomLeft(),
          QPointF(box.left(), box.center().y())})
        eightPoints.lineTo(p);
    eightPoints.closeSubpath();
    polygon->addPath(eightPoints);
    polygon->clip();
    const Color colours[] = {Color::rgb(0.8, 0.3, 0.1), Color::rgb(0.2, 0.6, 0.9, 0.45), Color::rgb(0, 0, 0),
                             Color::rgb(1, 1, 1), Color::rgb(0.05, 0.95, 0.5, 0.8)};
    int step = 0;
    for (const Color &colour : colours) {
        for (const auto &ctx : {fast, general, rectangle, polygon}) {
            ctx->setFillColor(colour);
            ctx->setStrokeColor(colour);
            ctx->addEllipseInRect(QRectF(3.3 + step, 4.7, 41.2, 23.9));
            ctx->fillPath();
            ctx->addRect(QRectF(50.25, 10.5 + step, 30.5, 7.75));
            ctx->fillPath();
            QPainterPath wave;
            wave.moveTo(5, 50);
            wave.cubicTo(30, 10 + step * 3, 60, 70, 90, 30);
            wave.closeSubpath();
            ctx->addPath(wave);
            ctx->eoFillPath();
            ctx->setLineWidth(2.5);
            ctx->addEllipseInRect(QRectF(60.5, 35.2 - step, 20, 14));
            ctx->strokePath();
        }
        ++step;
    }
    for (size_t y = 0; y < h; ++y) {
        ASSERT_EQ(std::memcmp(fast->constData() + y * fast->bytesPerRow(),
                              general->constData() + y * general->bytesPerRow(), w * 4),
                  0)
            << "row " << y;
        ASSERT_EQ(std::memcmp(rectangle->constData() + y * rectangle->bytesPerRow(),
                              polygon->constData() + y * polygon->bytesPerRow(), w * 4),
                  0)
            << "row " << y;
    }
    // The clipped contexts drew inside the rectangle only.
    EXPECT_NE(std::memcmp(rectangle->constData() + 30 * rectangle->bytesPerRow(),
                          fast->constData() + 30 * fast->bytesPerRow(), w * 4),
              0);
}

namespace {

// The area of a convex polygon clipped to another convex polygon (both counter-clockwise).
using Polygon = std::vector<QPointF>;
double signedArea(const Polygon &p) {
    double sum = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        const QPointF &a = p[i], &b = p[(i + 1) % p.size()];
        sum += a.x() * b.y() - b.x() * a.y();
    }
    return sum / 2;
}
Polygon counterClockwise(Polygon p) {
    if (signedArea(p) < 0) std::reverse(p.begin(), p.end());
    return p;
}
Polygon clipConvex(const Polygon &subject, const Polygon &clip) {
    Polygon out = subject;
    for (size_t i = 0; i < clip.size() && !out.empty(); ++i) {
        const QPointF a = clip[i], b = clip[(i + 1) % clip.size()];
        const auto side = [&](const QPointF &p) {
            return (b.x() - a.x()) * (p.y() - a.y()) - (b.y() - a.y()) * (p.x() - a.x());
        };
        Polygon in = std::move(out);
        out.clear();
        for (size_t j = 0; j < in.size(); ++j) {
            const QPointF p = in[j], q = in[(j + 1) % in.size()];
            const double sp = side(p), sq = side(q);
            if (sp >= 0) out.push_back(p);
            if ((sp >= 0) != (sq >= 0)) out.push_back(p + (q - p) * (sp / (sp - sq)));
        }
    }
    return out;
}
Polygon intersectAll(const std::vector<Polygon> &polygons, const Polygon &pixel, unsigned subset) {
    Polygon region = pixel;
    for (size_t i = 0; i < polygons.size(); ++i)
        if (subset & (1u << i)) region = clipConvex(region, polygons[i]);
    return region;
}

} // namespace

// A stroke covers each pixel by the exact area of its outline within the pixel: the 7 degree corner
// mitred at limit 160 (the polygons: the two segments' rectangles and the mitre between their outer
// edges) against the areas of the union of the polygons in every pixel, by inclusion and exclusion.
TEST(Drawing, ASharpMitresCoverageIsTheExactAreaOfItsOutline) {
    const double a = 7 * M_PI / 180, half = 1.5;
    const QPointF p0(110, 60), p1(30, 60), p2(30 + 80 * std::cos(a), 60 + 80 * std::sin(a));
    const auto body = [&](QPointF from, QPointF to) {
        const QPointF d = to - from;
        const QPointF n = QPointF(-d.y(), d.x()) * (half / std::hypot(d.x(), d.y()));
        return counterClockwise({from + n, to + n, to - n, from - n});
    };
    // The mitre's tip lies on the bisector of the outer angle, half the width over sin(a / 2) away.
    const QPointF tip = p1 + QPointF(-std::cos(a / 2), -std::sin(a / 2)) * (half / std::sin(a / 2));
    const QPointF slantedNormal(-std::sin(a) * half, std::cos(a) * half);
    const std::vector<Polygon> polygons = {
        body(p0, p1), body(p1, p2), counterClockwise({p1, p1 - QPointF(0, half), tip, p1 + slantedNormal})};
    const auto ctx = rgba(120, 120);
    ctx->setStrokeColor(Color::rgb(0, 0, 0));
    ctx->setLineWidth(2 * half);
    ctx->setLineJoin(LineJoin::Miter);
    ctx->setMiterLimit(160);
    ctx->moveToPoint(p0.x(), p0.y());
    ctx->addLineToPoint(p1.x(), p1.y());
    ctx->addLineToPoint(p2.x(), p2.y());
    ctx->strokePath();
    double sum = 0, worst = 0;
    int covered = 0;
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 120; ++x) {
            const Polygon pixel = {QPointF(x, y), QPointF(x + 1, y), QPointF(x + 1, y + 1),
                                   QPointF(x, y + 1)};
            double area = 0;
            for (unsigned subset = 1; subset < 8; ++subset) {
                const int sign = std::popcount(subset) % 2 ? 1 : -1;
                area += sign * signedArea(intersectAll(polygons, pixel, subset));
            }
            const int alpha = at(ctx, size_t(x), size_t(y))[3];
            if (alpha == 0 && area < 1e-9) continue;
            ++covered;
            const double error = std::fabs(alpha - 255 * area);
            sum += error;
            worst = std::max(worst, error);
        }
    ASSERT_GT(covered, 500);
    EXPECT_LT(sum / covered, 0.5) << "mean difference from the exact coverage, of 255";
    EXPECT_LT(worst, 3.0) << "largest difference from the exact coverage, of 255";
}

// Antialiased edges count each pixel's coverage once: a stroke whose pieces overlap (the inner side of
// a sharp mitred corner) covers an edge pixel as much as its outline does, and a plus-lighter fill
// clipped to the outside of a curve adds up with the curve filled to an opaque pixel all along it.
TEST(Drawing, AntialiasedEdgesCountEachPixelsCoverageOnce) {
    {
        const auto ctx = rgba(120, 120);
        const double a = 7 * M_PI / 180;
        ctx->setStrokeColor(Color::rgb(0, 0, 0));
        ctx->setLineWidth(3);
        ctx->setLineJoin(LineJoin::Miter);
        ctx->setMiterLimit(160);
        ctx->moveToPoint(110, 60);
        ctx->addLineToPoint(30, 60);
        ctx->addLineToPoint(30 + 80 * std::cos(a), 60 + 80 * std::sin(a));
        ctx->strokePath();
        // Pixel (30, 61): the horizontal piece covers its lower half, the slanted piece overlaps it
        // there and reaches a little above: 57 % covered (it drew fully covered before).
        EXPECT_NEAR(at(ctx, 30, 61)[3], 146, 6);
        EXPECT_NEAR(at(ctx, 32, 61)[3], 209, 6);
        EXPECT_NEAR(at(ctx, 80, 61)[3], 128, 2) << "a half-covered row of the straight piece";
    }
    {
        const auto ctx = rgba(60, 60);
        QPainterPath circle;
        circle.addEllipse(QRectF(10.3, 10.7, 38.9, 37.6));
        ctx->setFillColor(Color::rgb(1, 0, 0));
        ctx->fillPath(circle, Qt::WindingFill);
        QPainterPath outside;
        outside.addRect(QRectF(0, 0, 60, 60));
        outside.addPath(circle);
        ctx->saveGState();
        ctx->clipToPath(outside, Qt::OddEvenFill);
        ctx->setBlendMode(BlendMode::PlusLighter);
        ctx->setFillColor(Color::rgb(0, 0, 1));
        ctx->fillRect(QRectF(0, 0, 60, 60));
        ctx->restoreGState();
        int lowest = 255;
        for (size_t y = 0; y < 60; ++y)
            for (size_t x = 0; x < 60; ++x)
                lowest = std::min(lowest, at(ctx, x, y)[3]);
        EXPECT_GE(lowest, 253) << "no seam along the circle";
        // Where the two meet, the colours share the pixel.
        const auto edge = at(ctx, 10, 29);
        EXPECT_GT(edge[0], 30);
        EXPECT_GT(edge[2], 30);
    }
}

// A stroke drawn through a small clip gives inside it the pixels of the same stroke drawn whole (within
// the rasteriser's rounding): what
// lies beyond the stroke's reach of the clip is left out before stroking (sharp mitres, caps, dashes,
// closed outlines and curves whose ends or joins would fall inside otherwise).
TEST(Drawing, AStrokeThroughASmallClipGivesThePixelsOfTheWholeStroke) {
    const auto draw = [](const BitmapContextRef &ctx) {
        ctx->setStrokeColor(Color::rgb(0.1, 0.2, 0.8, 0.9));
        const struct {
            double width;
            LineJoin join;
            LineCap cap;
            std::vector<double> dashes;
        } styles[] = {{3, LineJoin::Miter, LineCap::Butt, {}},
                      {7, LineJoin::Round, LineCap::Round, {}},
                      {5, LineJoin::Bevel, LineCap::Square, {9, 4}},
                      {9, LineJoin::Miter, LineCap::Square, {}}};
        for (size_t i = 0; i < std::size(styles); ++i) {
            const auto &style = styles[i];
            ctx->setLineWidth(style.width);
            ctx->setLineJoin(style.join);
            ctx->setLineCap(style.cap);
            ctx->setMiterLimit(160);
            ctx->setLineDash(0, style.dashes);
            const double o = 13.0 * double(i);
            QPainterPath p;
            // A sharp corner whose mitre reaches far, a closed star and a curve.
            p.moveTo(150, 40 + o);
            p.lineTo(20 + o, 70);
            p.lineTo(150, 78 + o);
            for (int k = 0; k < 5; ++k) {
                const double t = M_PI / 2 + k * 4 * M_PI / 5;
                const QPointF q(100 + o + 55 * std::cos(t), 90 + 55 * std::sin(t));
                if (k == 0)
                    p.moveTo(q);
                else
                    p.lineTo(q);
            }
            p.closeSubpath();
            p.moveTo(10, 150 - o);
            p.cubicTo(60, 10 + o, 140, 190, 190, 20 + o);
            ctx->addPath(p);
            ctx->strokePath();
        }
    };
    const auto whole = rgba(200, 200);
    draw(whole);
    for (const QRectF clip :
         {QRectF(40, 60, 30, 20), QRectF(0, 100, 200, 12), QRectF(120, 30, 9, 90), QRectF(2, 64, 14, 12)}) {
        SCOPED_TRACE(clip.x());
        const auto part = rgba(200, 200);
        part->clipToRect(clip);
        draw(part);
        int worst = 0, painted = 0;
        for (int y = int(clip.top()); y < int(clip.bottom()); ++y)
            for (int x = int(clip.left()); x < int(clip.right()); ++x) {
                const auto a = at(whole, size_t(x), size_t(y)), b = at(part, size_t(x), size_t(y));
                for (int c = 0; c < 4; ++c)
                    worst = std::max(worst, std::abs(a[c] - b[c]));
                painted += a[3] != 0;
            }
        // The toolkit's rasteriser splits a complex outline into bands where its cell memory runs
        // out and cuts edges there, so a shorter outline may round a pixel a level or two apart.
        EXPECT_LE(worst, 2);
        EXPECT_GT(painted, 8);
    }
}

namespace {

// A bent, open path with a sharp turn (its stroke's pieces overlap at the join) and a curve.
QPainterPath bentPath() {
    QPainterPath path(QPointF(10, 10));
    path.lineTo(50, 40);
    path.lineTo(14, 44);
    path.cubicTo(QPointF(20, 70), QPointF(45, 70), QPointF(52, 56));
    return path;
}

std::vector<uint8_t> strokedPixels(const std::function<void(Context &)> &state, const QPainterPath &path) {
    const auto ctx = rgba(64, 80);
    ctx->setStrokeColor(Color::rgb(0, 0, 0));
    ctx->setLineWidth(4);
    state(*ctx);
    ctx->strokePath(path);
    return std::vector<uint8_t>(ctx->constData(), ctx->constData() + ctx->bytesPerRow() * ctx->height());
}

} // namespace

// Strokes drawn again reuse the outline made the first time, kept under everything it depends on: a
// stroke that differs from an earlier one in any of those gives its own pixels, and the same stroke
// again gives the first one's pixels exactly.
TEST(Drawing, AStrokeDrawnAgainWithAnyStateChangedGivesItsOwnPixels) {
    const QPainterPath path = bentPath();
    const auto plain = [](Context &) {};
    const std::vector<uint8_t> first = strokedPixels(plain, path);
    EXPECT_EQ(strokedPixels(plain, path), first);
    const std::vector<std::pair<const char *, std::function<void(Context &)>>> changes = {
        {"width", [](Context &c) { c.setLineWidth(7); }},
        {"cap", [](Context &c) { c.setLineCap(LineCap::Round); }},
        {"join", [](Context &c) { c.setLineJoin(LineJoin::Round); }},
        {"miter limit", [](Context &c) { c.setMiterLimit(1.5); }},
        {"dash",
         [](Context &c) {
             c.setLineDash(0, {6, 4});
         }},
        {"dash phase",
         [](Context &c) {
             c.setLineDash(3, {6, 4});
         }},
        {"antialiasing", [](Context &c) { c.setShouldAntialias(false); }},
        {"scale",
         [](Context &c) {
             c.scaleCTM(1.25, 1.25);
             c.setLineWidth(3.2);
         }},
    };
    std::vector<std::vector<uint8_t>> seen = {first};
    for (const auto &[name, change] : changes) {
        SCOPED_TRACE(name);
        const std::vector<uint8_t> pixels = strokedPixels(change, path);
        for (const auto &earlier : seen)
            EXPECT_NE(pixels, earlier);
        EXPECT_EQ(strokedPixels(change, path), pixels);
        seen.push_back(pixels);
    }
    // A path one point apart is a stroke of its own too.
    QPainterPath moved = path;
    moved.setElementPositionAt(1, 50, 40.5);
    EXPECT_NE(strokedPixels(plain, moved), first);
}

// The same strokes drawn on several threads at once (as the bands of a layer are) give the pixels
// one thread gives; run under ThreadSanitizer too.
TEST(Drawing, TheSameStrokesDrawnOnSeveralThreadsAtOnceGiveTheSamePixels) {
    std::vector<QPainterPath> paths;
    for (int i = 0; i < 6; ++i)
        paths.push_back(bentPath().translated(0.25 * i, 0));
    std::vector<std::vector<uint8_t>> expected;
    for (const QPainterPath &path : paths)
        expected.push_back(strokedPixels([](Context &) {}, path));
    std::vector<std::thread> threads;
    std::atomic<int> mismatches{0};
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int round = 0; round < 5; ++round)
                for (size_t i = 0; i < paths.size(); ++i)
                    if (strokedPixels([](Context &) {}, paths[i]) != expected[i]) ++mismatches;
        });
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_EQ(mismatches.load(), 0);
}
