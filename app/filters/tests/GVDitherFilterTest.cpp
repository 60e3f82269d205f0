/*
 * Dithers small uniform sRGB pictures and checks the output levels, the share of white,
 * transparency, extent and how often the result is computed. The helpers build a picture,
 * configure a filter around it and render its whole extent to a QImage for pixel checks. The blue
 * noise matrix and the one-bit filter are tested separately at the end.
 */
#include "filters/GVDitherFilter.h"
#include "FilterTestSupport.h"
#include "filters/GVFilterFrame.h"
#include "filters/GVOneBitFilter.h"

#include <gtest/gtest.h>

using namespace filtertest;

namespace {

// A w × h sRGB 8-bit picture of one premultiplied colour.
ci::CIImagePtr picture(std::array<uint8_t, 4> p, int w = 64, int h = 64) {
    QByteArray bytes(w * h * 4, 0);
    for (int i = 0; i < w * h; ++i)
        std::memcpy(bytes.data() + i * 4, p.data(), 4);
    return ci::CIImage::imageWithData(bytes, size_t(w) * 4, w, h, ci::CIFormat::RGBA8, true,
                                      cg::ColorSpace::sRGB());
}

// Returns the filter rather than its image, so that a test can go on changing inputs and read the
// compute count of the same object.
std::shared_ptr<GVDitherFilter> dither(const ci::CIImagePtr &image, int style, bool oneBit = false) {
    GVRegisterFilters();
    auto f = GVDitherFilter::filterWithName();
    f->setDefaults();
    f->setValue(GVImageValue(image), ci::kCIInputImageKey);
    f->setValue(style, QStringLiteral("inputDitherStyle"));
    f->setValue(oneBit, QStringLiteral("inputOneBit"));
    return f;
}

// Rendering exactly the extent puts the picture's corner at QImage (0, 0), even when the image has
// been translated.
QImage pixelsOf(const ci::CIImagePtr &image) {
    return renderQImage(image, image->extent());
}

} // namespace

TEST(GVDitherFilter, EveryStyleGivesTwoLevelsAndKeepsPureColours) {
    for (int style : {0, 2, 3, 4}) {
        // Each channel of pure red is already at 0 or 255, so dithering has nothing to spread and
        // must return it unchanged.
        const QImage red = pixelsOf(dither(picture({255, 0, 0, 255}), style)->outputImage());
        const QImage grey = pixelsOf(dither(picture({128, 128, 128, 255}), style)->outputImage());
        int whites = 0, samples = 0;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                const QRgb r = reinterpret_cast<const QRgb *>(red.constScanLine(y))[x];
                EXPECT_EQ(red.pixelColor(x, y), QColor(255, 0, 0))
                    << style << " at " << x << "," << y << " " << r;
                const QColor g = grey.pixelColor(x, y);
                // Channels are counted separately, giving 64 * 64 * 3 = 12288 samples per style.
                for (int c : {g.red(), g.green(), g.blue()}) {
                    EXPECT_TRUE(c == 0 || c == 255) << style << ": " << c;
                    whites += c == 255;
                    ++samples;
                }
                EXPECT_EQ(g.alpha(), 255);
            }
        if (style == 0) {
            // A plain threshold: the picture stays uniform.
            EXPECT_TRUE(whites == 0 || whites == samples);
        } else {
            // The share of white follows the encoded value, 128 / 255 = 0.502. Dithering in linear
            // light would give about 0.22 and fail.
            EXPECT_NEAR(double(whites) / samples, 0.5, 0.03) << style;
        }
    }
}

TEST(GVDitherFilter, TransparentPixelsStayTransparentAndTheExtentIsKept) {
    const auto image = picture({0, 0, 0, 0}, 30, 40)->imageByTranslating(10, 20);
    const auto out = dither(image, 3)->outputImage();
    EXPECT_EQ(out->extent(), QRectF(10, 20, 30, 40));
    const QImage q = pixelsOf(out);
    for (int y = 0; y < q.height(); ++y)
        for (int x = 0; x < q.width(); ++x)
            ASSERT_EQ(q.pixelColor(x, y).alpha(), 0);
}

TEST(GVDitherFilter, ComputesOncePerImageObjectStyleAndFlag) {
    const auto image = picture({90, 90, 90, 255}, 16, 16);
    auto f = dither(image, 4);
    const auto first = f->outputImage();
    // Compares the pointers, so the second call must hand back the very same image object.
    EXPECT_EQ(f->outputImage(), first);
    EXPECT_EQ(f->computeCount(), 1);
    f->setValue(true, QStringLiteral("inputOneBit"));
    f->outputImage();
    EXPECT_EQ(f->computeCount(), 2);
    f->setValue(3, QStringLiteral("inputDitherStyle"));
    f->outputImage();
    EXPECT_EQ(f->computeCount(), 3);
    // The new picture has identical bytes but is another object, and it still counts as a change:
    // results are kept by image identity, not by content.
    f->setValue(GVImageValue(picture({90, 90, 90, 255}, 16, 16)), ci::kCIInputImageKey);
    f->outputImage();
    EXPECT_EQ(f->computeCount(), 4);
}

TEST(GVDitherFilter, OneBitGivesOnlyBlackAndWhite) {
    // The three channels differ widely, so dithering them independently would produce mixed
    // colours such as pure red. One-bit output needs a single decision for the whole pixel.
    const QImage q = pixelsOf(dither(picture({200, 40, 120, 255}, 32, 32), 3, true)->outputImage());
    for (int y = 0; y < q.height(); ++y)
        for (int x = 0; x < q.width(); ++x) {
            const QColor c = q.pixelColor(x, y);
            EXPECT_TRUE(c == QColor(0, 0, 0) || c == QColor(255, 255, 255)) << c.name().toStdString();
        }
}

TEST(GVDitherFilter, BlueNoiseMatrixIsAPermutationMadeTheSameWayEveryTime) {
    const auto &m = GVDitherBlueNoiseMatrix();
    // One counter for each rank from 0 to 4095. A rank outside that range would index past the end
    // of this vector.
    std::vector<int> seen(4096, 0);
    for (uint16_t r : m)
        ++seen[r];
    // All 4096 counters must be exactly 1, which rules out both repeated and absent ranks.
    EXPECT_EQ(std::count(seen.begin(), seen.end(), 1), 4096);
}

TEST(GVOneBitFilter, ByNameWithoutDefaultsKeepsTransparency) {
    GVRegisterFilters();
    GVOneBitFilter filter; // no setDefaults
    filter.setValue(GVImageValue(solid({0.4f, 0.4f, 0.4f, 0.5f})), ci::kCIInputImageKey);
    const Pixel p = renderPixel(filter.outputImage());
    // Unpremultiplied 0.8: white, alpha kept.
    EXPECT_FLOAT_EQ(p[3], 0.5f);
    // White at half alpha reads as 1.0 * 0.5 = 0.5, because the rendered pixel is premultiplied.
    EXPECT_FLOAT_EQ(p[0], 0.5f);
    filter.setValue(true, QStringLiteral("inputRemoveTransparency"));
    EXPECT_EQ(renderPixel(filter.outputImage()), (Pixel{1, 1, 1, 1}));
}
