#include "cg/BitmapContext.h"

#include <gtest/gtest.h>

using namespace cg;

namespace {

const BitmapInfo kRGBA8 = AlphaInfo::PremultipliedLast | kBitmapByteOrder32Big;

BitmapContextRef rgba(size_t w, size_t h) { return BitmapContext::create(nullptr, w, h, 8, 0, ColorSpace::sRGB(), kRGBA8); }

// The four bytes of pixel (x, y) counted from the bottom-left.
std::array<int, 4> at(const BitmapContextRef &ctx, size_t x, size_t y) {
    const uint8_t *p = ctx->constData() + (ctx->height() - 1 - y) * ctx->bytesPerRow() + x * 4;
    return {p[0], p[1], p[2], p[3]};
}

// A 2 × 2 image: top row red, green; bottom row blue, white.
ImageRef quadrants() {
    const uint8_t pixels[16] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    BitmapFormat f;
    f.width = f.height = 2;
    f.bitsPerComponent = 8;
    f.bitsPerPixel = 32;
    f.bytesPerRow = 8;
    f.bitmapInfo = kRGBA8;
    f.colorSpace = ColorSpace::sRGB();
    return Image::create(f, pixels);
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
    BitmapFormat f;
    f.width = f.height = 2;
    f.bitsPerComponent = 8;
    f.bitsPerPixel = 8;
    f.bytesPerRow = 2;
    f.bitmapInfo = static_cast<BitmapInfo>(AlphaInfo::None);
    f.colorSpace = ColorSpace::deviceGray();
    const ImageRef mask = Image::create(f, maskPixels, false);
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
        const ImageRef mask =
            Image::createMask(2, 1, 8, 8, 2, samples, inverted ? std::vector<double>{1, 0} : std::vector<double>{});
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
                                           AlphaInfo::PremultipliedLast | kBitmapByteOrder32Little | kBitmapFloatComponents);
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
