/*
 * Checks the image, vector and histogram helpers by rendering small images whose pixels can be
 * worked out by hand. The usual path is solid() or raw bytes, then the helper, then renderf(),
 * which reads floats back with colour management off, so the numbers are not changed by a
 * conversion. Histograms come back as a float context one row high, with a pixel per bin and a
 * component per channel. The preference test writes to the process-wide user defaults and removes
 * its key again.
 */
#include "foundation/GVCoreImageHelpers.h"
#include "ci/CIContext.h"
#include "ci/CIRect.h"
#include "foundation/GVCIImageAdditions.h"
#include "foundation/GVCIVectorAdditions.h"
#include "foundation/GVNSImageAdditions.h"
#include "ns/Log.h"
#include "ns/UserDefaults.h"
#include "ns/tests/LogTestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <algorithm>
#include <vector>

using ci::CIImagePtr;

namespace {

// Null spaces, as opposed to missing keys, switch colour matching off, so a rendered component
// equals the stored byte / 255.
QVariantMap unmanaged() {
    return {{ci::kCIContextWorkingColorSpace, QVariant::fromValue(cg::ColorSpaceRef())},
            {ci::kCIContextOutputColorSpace, QVariant::fromValue(cg::ColorSpaceRef())}};
}

// The bytes are passed as premultiplied, so r, g and b must not exceed a. A half-transparent blue
// is therefore (0, 0, 128, 128). The extent starts at (0, 0).
CIImagePtr solid(int w, int h, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    QByteArray data;
    for (int i = 0; i < w * h; ++i)
        data.append(char(r)).append(char(g)).append(char(b)).append(char(a));
    return ci::CIImage::imageWithData(data, size_t(w) * 4, w, h, ci::CIFormat::RGBA8, true, nullptr);
}

// Answers four floats per pixel, the top row first; a row takes width × 16 bytes. The rectangle
// needs a whole-number size, because the buffer and the row length are both computed from it.
std::vector<float> renderf(const CIImagePtr &img, const QRectF &r) {
    std::vector<float> out(size_t(r.width() * r.height() * 4));
    ci::CIContext::context(unmanaged())
        ->render(img, out.data(), ptrdiff_t(r.width() * 16), r, ci::CIFormat::RGBAf, nullptr);
    return out;
}

} // namespace

TEST(GVCIImageAdditions, CenteringMakesASquareWithTheImageInTheMiddle) {
    CIImagePtr img = solid(40, 20, 255, 0, 0, 255)->imageByTranslating(10, 20);
    ASSERT_EQ(img->extent(), QRectF(10, 20, 40, 20));
    CIImagePtr centred = imageByCentering(img);
    EXPECT_EQ(centred->extent(), QRectF(0, 0, 40, 40));
    auto px = renderf(centred, QRectF(0, 0, 1, 40)); // one column, top row first
    // The 40 × 20 image gets a 40 × 40 square, so (40 - 20) / 2 = 10 clear rows lie below and
    // above it. Row 0 of the buffer is the top, which is y = 39.
    for (int row = 0; row < 40; ++row) {
        const int y = 39 - row;
        EXPECT_EQ(px[size_t(row) * 4 + 3], (y >= 10 && y < 30) ? 1.0f : 0.0f) << y;
    }
    // A square at the origin is answered as it is; elsewhere it is moved to the origin.
    CIImagePtr square = solid(5, 5, 1, 2, 3, 255);
    // Compares pointers: a square already in place must not gain another processing step.
    EXPECT_EQ(imageByCentering(square).get(), square.get());
    EXPECT_EQ(imageByCentering(square->imageByTranslating(3, 4))->extent(), QRectF(0, 0, 5, 5));
}

TEST(GVCIImageAdditions, RotationAroundTheCentreLandsOnWholePixels) {
    // Even at angle 0 the centre is moved to a whole pixel: for 3 × 3 it goes from 1.5 to 2, which
    // shifts the extent by 0.5. For 4 × 4 it is at 2 already.
    EXPECT_EQ(imageByRotatingAroundCenterWithAngle(solid(3, 3, 0, 0, 0, 255), 0)->extent(),
              QRectF(0.5, 0.5, 3, 3));
    EXPECT_EQ(imageByRotatingAroundCenterWithAngle(solid(4, 4, 0, 0, 0, 255), 0)->extent(),
              QRectF(0, 0, 4, 4));
    const QRectF r = imageByRotatingAroundCenterWithAngle(solid(4, 2, 0, 0, 0, 255), 90)->extent();
    // A quarter turn swaps the sides, with a tolerance because the rotation is computed in
    // floating point.
    EXPECT_NEAR(r.width(), 2, 1e-9);
    EXPECT_NEAR(r.height(), 4, 1e-9);
    EXPECT_EQ(imageByFlatRotate(solid(4, 2, 0, 0, 0, 255), 90)->extent().topLeft(), QPointF(0, 0));
}

TEST(GVCIImageAdditions, OpacityFlipsExtentsAndFlattening) {
    CIImagePtr img = solid(2, 1, 255, 0, 0, 255);
    EXPECT_EQ(imageWithOpacity(img, 1.0).get(), img.get());
    // An opacity this close to 1 counts as opaque and returns the same object.
    EXPECT_EQ(imageWithOpacity(img, 0.9999999).get(), img.get());
    auto half = renderf(imageWithOpacity(img, 0.5), QRectF(0, 0, 1, 1));
    // Opacity scales all four components, which keeps the pixel premultiplied: red drops to 0.5
    // together with alpha.
    EXPECT_FLOAT_EQ(half[0], 0.5f);
    EXPECT_FLOAT_EQ(half[3], 0.5f);

    // Left pixel red, right pixel blue: flipping swaps them and keeps the extent at the origin.
    QByteArray data("\xff\x00\x00\xff\x00\x00\xff\xff", 8);
    CIImagePtr two = ci::CIImage::imageWithData(data, 8, 2, 1, ci::CIFormat::RGBA8, true, nullptr);
    CIImagePtr flipped = imageByFlippingHorizontal(two);
    EXPECT_EQ(flipped->extent(), QRectF(0, 0, 2, 1));
    // Component 2 is blue, so the pixel that was on the right is now on the left.
    EXPECT_FLOAT_EQ(renderf(flipped, QRectF(0, 0, 1, 1))[2], 1.0f);
    EXPECT_EQ(imageByFlippingVertical(two)->extent(), QRectF(0, 0, 2, 1));

    // The union runs from x = -3 to the image's right edge at 2, which makes it 5 wide.
    EXPECT_EQ(klImageByUnionWithExtent(img, QRectF(-3, 0, 1, 1))->extent(), QRectF(-3, 0, 5, 1));
    EXPECT_EQ(imageByReassigningExtent(img, QRectF(1, 0, 4, 4))->extent(), QRectF(1, 0, 4, 4));
    // The clear image has no bounds, so it needs a crop before it can be rendered to a buffer.
    EXPECT_TRUE(ci::CIRectIsInfinite(klClearImage()->extent()));
    EXPECT_EQ(klImageByCropingToRect(klClearImage(), QRectF(0, 0, 3, 3))->extent(), QRectF(0, 0, 3, 3));
    EXPECT_EQ(imageByApplyingImageAtopWhiteWithExtent(img, QRectF(0, 0, 5, 5))->extent(), QRectF(0, 0, 5, 5));

    CIImagePtr flat = imageByFlatteningWithFormat(imageWithOpacity(img, 0.5), ci::CIFormat::RGBA8);
    // 128 / 255 and not 0.5 shows that the image really went through eight bits: 0.5 × 255 = 127.5
    // was rounded to 128.
    EXPECT_NEAR(renderf(flat, QRectF(0, 0, 1, 1))[0], 128 / 255.0f, 1e-6);
    LogCapture log;
    CIImagePtr infinite = klClearImage();
    // An infinite extent cannot be drawn into a bitmap, so the input itself comes back. The log
    // gets two lines, the first naming the function.
    EXPECT_EQ(imageByFlatteningWithFormat(infinite, ci::CIFormat::RGBA8).get(), infinite.get());
    ASSERT_EQ(log.lines.size(), 2);
    EXPECT_TRUE(log.lines[0].startsWith(QStringLiteral("imageByFlatteningWithFormat:")));
    EXPECT_TRUE(log.lines[1].startsWith(QStringLiteral("Invalid extent for flattening: ")));
}

TEST(GVCIImageAdditions, CompositingHelpersPutTheArgumentOnTop) {
    CIImagePtr red = solid(1, 1, 255, 0, 0, 255), halfBlue = solid(1, 1, 0, 0, 128, 128);
    auto over = renderf(imageByApplyingImageSourceOver(red, halfBlue), QRectF(0, 0, 1, 1));
    // Source-over leaves 1 - alpha of what lies below: red keeps 1 - 128 / 255, and the
    // premultiplied blue is added as it is.
    EXPECT_NEAR(over[0], 1 - 128 / 255.0f, 1e-6);
    EXPECT_NEAR(over[2], 128 / 255.0f, 1e-6);
    auto multiply = renderf(imageByApplyingBlendWithCGBlendMode(red, 1, solid(1, 1, 128, 255, 255, 255)),
                            QRectF(0, 0, 1, 1));
    EXPECT_NEAR(multiply[0], 128 / 255.0f, 1e-6);
    auto unknownMode = renderf(imageByApplyingBlendWithCGBlendMode(red, 9999, halfBlue), QRectF(0, 0, 1, 1));
    // A blend mode that is not known falls back to source-over, hence the comparison with the
    // first result.
    EXPECT_NEAR(unknownMode[0], over[0], 1e-6);
    auto in = renderf(imageByApplyingDestinationIn(red, halfBlue), QRectF(0, 0, 1, 1));
    // Destination-in keeps the lower image, scaled by the alpha of the argument; the argument's
    // blue does not show.
    EXPECT_NEAR(in[0], 128 / 255.0f, 1e-6);
    auto inverted = renderf(imageByInvertingColors(red), QRectF(0, 0, 1, 1));
    EXPECT_EQ(inverted[0], 0.0f);
    EXPECT_EQ(inverted[1], 1.0f);
}

TEST(GVCIImageAdditions, ClampedLanczosScaleCropsToTheScaledIntegralRect) {
    CIImagePtr img = solid(10, 6, 50, 100, 150, 255)->imageByTranslating(7, 3);
    CIImagePtr scaled = imageByApplyingClampedLancozsScale(img, 0.25);
    // 10 × 6 at a quarter is 2.5 × 1.5, rounded outwards to 3 × 2. The translation by (7, 3) is
    // dropped and the result starts at the origin.
    EXPECT_EQ(scaled->extent(), QRectF(0, 0, 3, 2));
    auto px = renderf(scaled, scaled->extent());
    // Edge pixels are included: without the clamp the filter would mix in the transparent
    // surroundings there and darken them.
    for (size_t i = 0; i < px.size(); i += 4)
        EXPECT_NEAR(px[i + 1], 100 / 255.0f, 1e-4);
}

TEST(GVCIVectorAdditions, RelativeForms) {
    const QRectF r(100, 0, 100, 100);
    // Positions are stored relative to the rectangle: (150 - 100) / 100 = 0.5 and (50 - 0) / 100 =
    // 0.5. A float holds 0.5 exactly, so the way back can be compared without a tolerance.
    QVariantMap rel = vector2dValue(ci::CIVector::vectorWithX(150, 50), r);
    EXPECT_EQ(rel.value(QStringLiteral("X")).toFloat(), 0.5f);
    EXPECT_EQ(rel.value(QStringLiteral("Y")).toFloat(), 0.5f);
    EXPECT_EQ(vector2dWithValue(rel, r), ci::CIVector::vectorWithX(150, 50));
    // A map without Y is incomplete and gives a zero vector. In the other direction, a vector with
    // one component gives an empty map.
    EXPECT_EQ(vectorWithValue({{QStringLiteral("X"), 1}}, r), ci::CIVector::vectorWithX(0, 0, 0, 0));
    EXPECT_TRUE(vectorValue(ci::CIVector::vectorWithX(3), r).isEmpty());
    QVariantMap four = vectorValue(ci::CIVector::vectorWithX(150, 50, 20, 10), r);
    // In the four-component form the last two are a size, which is divided by the rectangle's size
    // without subtracting its origin: 20 / 100 and 10 / 100 = 0.1, read back as a rectangle below.
    EXPECT_EQ(four.value(QStringLiteral("W")).toFloat(), 0.2f);
    const QRectF back = vectorWithValue(four, r).rectValue();
    EXPECT_EQ(back.topLeft(), QPointF(150, 50));
    EXPECT_NEAR(back.width(), 20, 1e-5); // stored in single precision
    EXPECT_NEAR(back.height(), 10, 1e-5);
    QVariantMap three = vectorValue(ci::CIVector::vectorWithX(150, 50, 7), r);
    // With three components Z is no length in the rectangle and passes through unscaled, unlike Z
    // in the four-component form.
    EXPECT_EQ(three.value(QStringLiteral("Z")).toFloat(), 7.0f);
    EXPECT_EQ(vectorWithValue(three, r).Z(), 7.0);
    EXPECT_EQ(multiply(ci::CIVector::vectorWithX(1, 2, 3), 2), ci::CIVector::vectorWithX(2, 4, 6));
}

TEST(GVCoreImageHelpers, HistogramOfARedAndAClearPixel) {
    // The length is given because the data contains zero bytes, at which a plain C string would
    // end.
    QByteArray data("\xff\x00\x00\xff\x00\x00\x00\x00", 8);
    CIImagePtr img =
        ci::CIImage::imageWithData(data, 8, 2, 1, ci::CIFormat::RGBA8, true, cg::ColorSpace::sRGB());
    cg::BitmapContextRef bins = GVCGBitmapDataFloatContextHistogramFromCIImageCreate(img, false);
    ASSERT_TRUE(bins);
    EXPECT_EQ(bins->width(), 256u);
    EXPECT_EQ(bins->height(), 1u);
    const auto *b = reinterpret_cast<const float *>(bins->constData());
    // Bin k of channel c is at k × 4 + c. Each of the two pixels weighs 1 / 2, so the red one puts
    // 0.5 into red bin 255 and into bin 0 of green and blue.
    EXPECT_FLOAT_EQ(b[255 * 4 + 0], 0.5f);
    EXPECT_FLOAT_EQ(b[0 * 4 + 1], 0.5f);
    EXPECT_FLOAT_EQ(b[0 * 4 + 2], 0.5f);
    EXPECT_FLOAT_EQ(b[0 * 4 + 0], 0.0f);
    float total = 0;
    for (int i = 0; i < 256; ++i)
        total += b[i * 4];
    EXPECT_FLOAT_EQ(total, 0.5f); // the clear pixel counts in N but in no bin

    LogCapture log;
    EXPECT_EQ(GVCGBitmapDataFloatContextHistogramFromCIImageCreate(nullptr, false), nullptr);
    // A crop half a pixel wide holds no whole pixel, so there is nothing to count. Like the null
    // image, it answers null and logs two lines.
    EXPECT_EQ(GVCGBitmapDataFloatContextHistogramFromCIImageCreate(
                  img->imageByCroppingToRect(QRectF(0, 0, 0.5, 1)), false),
              nullptr);
    ASSERT_EQ(log.lines.size(), 4);
    EXPECT_TRUE(log.lines[1].startsWith(QStringLiteral("Invalid extent for ")));
}

TEST(GVCoreImageHelpers, HistogramCountsBitmapsAsTheirUnpremultipliedRender) {
    // Bitmaps are counted in place, on all cores; the counts must be those of the 8-bit
    // unpremultiplied render, for translucent premultiplied pixels too, and for a bitmap moved and
    // cropped by whole pixels.
    const int w = 301, h = 67;
    for (bool premultiplied : {true, false}) {
        QByteArray data(w * h * 4, Qt::Uninitialized);
        auto *p = reinterpret_cast<uint8_t *>(data.data());
        for (int i = 0; i < w * h; ++i, p += 4) {
            // Every fifth pixel is opaque and the others run through the alpha values, 0 included:
            // i = 256 gives 256 × 37 mod 256 = 0. This covers the pixels that must be left out of
            // the bins.
            p[3] = uint8_t(i % 5 == 0 ? 255 : (i * 37) % 256);
            for (int c = 0; c < 3; ++c)
                p[c] = uint8_t((i * (c + 3) * 11) % 256);
            // A premultiplied colour may not exceed its alpha, so it is capped in that round; the
            // straight round keeps the full range.
            if (premultiplied)
                for (int c = 0; c < 3; ++c)
                    p[c] = std::min(p[c], p[3]);
        }
        const CIImagePtr base = ci::CIImage::imageWithData(data, size_t(w) * 4, w, h, ci::CIFormat::RGBA8,
                                                           premultiplied, cg::ColorSpace::sRGB());
        // Moved by (-7, 3), the bitmap spans x from -7 to 294 and y from 3 to 70, so the crop lies
        // wholly inside. It starts at source column 7, which shows up any count that ignores the
        // offset.
        for (const CIImagePtr &img :
             {base, base->imageByTranslating(-7, 3)->imageByCroppingToRect(QRectF(0, 10, 250, 50))}) {
            const QRectF e = img->extent();
            std::vector<uint8_t> px(size_t(e.width() * e.height() * 4));
            // The reference is rendered without colour matching and with straight colours, so its
            // bytes are directly the bin numbers.
            ci::CIContext::context(
                {{ci::kCIContextOutputColorSpace, QVariant::fromValue(cg::ColorSpaceRef())},
                 {ci::kCIContextWorkingColorSpace, QVariant::fromValue(cg::ColorSpaceRef())},
                 {ci::kCIContextOutputPremultiplied, false}})
                ->render(img, px.data(), ptrdiff_t(e.width() * 4), e, ci::CIFormat::RGBA8, nullptr);
            // Three runs of 256 counts, one for each channel, unlike the interleaved bins they are
            // compared with. Pixels with alpha 0 are skipped here but stay in the divisor n below.
            std::vector<double> expected(256 * 3, 0.0);
            for (size_t i = 0; i < px.size(); i += 4)
                if (px[i + 3])
                    for (size_t c = 0; c < 3; ++c)
                        expected[c * 256 + px[i + c]] += 1;
            cg::BitmapContextRef bins = GVCGBitmapDataFloatContextHistogramFromCIImageCreate(img, true);
            ASSERT_TRUE(bins);
            const auto *b = reinterpret_cast<const float *>(bins->constData());
            const double n = e.width() * e.height();
            // Fatal checks, so that one wrong count does not print up to 768 failures per image.
            for (size_t k = 0; k < 256; ++k)
                for (size_t c = 0; c < 3; ++c)
                    ASSERT_FLOAT_EQ(b[k * 4 + c], float(expected[c * 256 + k] / n))
                        << premultiplied << k << c;
        }
    }
}

TEST(GVCoreImageHelpers, LargeHistogramsAreMeasuredScaledDown) {
    CIImagePtr big = solid(1024, 256, 0, 255, 0, 255);
    cg::BitmapContextRef bins = GVCGBitmapDataFloatContextHistogramFromCIImageCreate(big, false);
    ASSERT_TRUE(bins);
    const auto *b = reinterpret_cast<const float *>(bins->constData());
    // All pixels of the 512 × 128 version are green 255.
    EXPECT_NEAR(b[255 * 4 + 1], 1.0f, 1e-4);
    // The maxima leave out the last three bins, 255 among them.
    auto max = GVCGBitmapDataFloatContextMaxValuesInContextF(bins);
    // Every green value is 255, which lies in the skipped bins, so the green maximum is 0 although
    // the bin itself is full.
    EXPECT_EQ(max[1], 0.0f);
    EXPECT_NEAR(max[0], 1.0f, 1e-4); // bin[0].red holds every pixel
}

TEST(GVCoreImageHelpers, HighFidelityHistogramsOfMillionsOfPixelsKeepCounting) {
    // A float bin fed 1/N per pixel stops growing long before N pixels; the shares must stay exact.
    CIImagePtr big = solid(2000, 2000, 0, 255, 0, 255);
    cg::BitmapContextRef bins = GVCGBitmapDataFloatContextHistogramFromCIImageCreate(big, true);
    ASSERT_TRUE(bins);
    const auto *b = reinterpret_cast<const float *>(bins->constData());
    EXPECT_FLOAT_EQ(b[255 * 4 + 1], 1.0f);
    // Red is 0 in every pixel, so bin 0 holds the full share as well.
    EXPECT_FLOAT_EQ(b[0 * 4 + 0], 1.0f);
}

TEST(GVCoreImageHelpers, MaxValuesSkipTheLastThreePixels) {
    auto ctx = cg::BitmapContext::create(nullptr, 5, 1, 32, 0, cg::ColorSpace::linearSRGB(),
                                         cg::AlphaInfo::PremultipliedLast |
                                             (cg::kBitmapByteOrder32Little | cg::kBitmapFloatComponents));
    ASSERT_TRUE(ctx);
    auto *p = reinterpret_cast<float *>(ctx->data());
    // Only the first two pixels count; the 9s would win if one of the last three were read. The
    // maximum is taken per component, so the result mixes pixels: red and green come from the
    // second, blue and alpha from the first.
    const float values[5][4] = {
        {0.1f, -1, 0.2f, 1}, {0.3f, 0.1f, 0, 0.5f}, {9, 9, 9, 9}, {9, 9, 9, 9}, {9, 9, 9, 9}};
    std::memcpy(p, values, sizeof values);
    auto max = GVCGBitmapDataFloatContextMaxValuesInContextF(ctx);
    EXPECT_EQ(max, (std::array<float, 4>{0.3f, 0.1f, 0.2f, 1}));
    // With exactly three pixels nothing is left to read, and the result must be zeros; the count
    // of pixels to visit must not go below zero for such widths.
    auto narrow = cg::BitmapContext::create(nullptr, 3, 1, 32, 0, cg::ColorSpace::linearSRGB(),
                                            cg::AlphaInfo::PremultipliedLast |
                                                (cg::kBitmapByteOrder32Little | cg::kBitmapFloatComponents));
    EXPECT_EQ(GVCGBitmapDataFloatContextMaxValuesInContextF(narrow), (std::array<float, 4>{0, 0, 0, 0}));
}

TEST(GVCoreImageHelpers, FloatReadBackAndSharedContext) {
    CIImagePtr img = solid(3, 2, 255, 255, 255, 255);
    cg::BitmapContextRef f = GVCGBitmapDataFloatContextFromCIImageCreate(img);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->width(), 3u);
    EXPECT_EQ(f->bitsPerComponent(), 32u);
    EXPECT_NEAR(reinterpret_cast<const float *>(f->constData())[0], 1.0f, 1e-6);

    EXPECT_TRUE(GVCIContextSetupDefaultCPUOptions().contains(ci::kCIContextOutputColorSpace));
    ci::CIContextPtr shared = GVSharedCIContext();
    // Asked after the first call, which is what guarantees that a shared context exists. The
    // second call must return the same object.
    EXPECT_TRUE(GVSharedCIContextExists());
    EXPECT_EQ(GVSharedCIContext().get(), shared.get());
}

TEST(GVCoreImageHelpers, ContextOptionOverridesFromPreferences) {
    auto &defaults = ns::UserDefaults::standardUserDefaults();
    const QString pref = QStringLiteral("testkCIContextWorkingColorSpace");
    const QString key = ci::kCIContextWorkingColorSpace;
    // Stores the preference and then applies it to a copy of the options, so start stays the same
    // from one check to the next.
    auto apply = [&](const QVariant &value, QVariantMap options) {
        defaults.setObject(value, pref);
        GVSetContextColorSpaceOptionInDictionary(pref, key, options);
        return options;
    };
    QVariantMap start{{key, QVariant::fromValue(cg::ColorSpace::displayP3())}};
    defaults.removeObjectForKey(pref);
    GVSetContextColorSpaceOptionInDictionary(pref, key, start);
    EXPECT_TRUE(start.contains(key)); // no preference: unchanged
    EXPECT_EQ(apply(QStringLiteral("sRGB"), start).value(key).value<cg::ColorSpaceRef>()->name(),
              cg::ColorSpaceName::SRGB);
    EXPECT_EQ(apply(QStringLiteral("P3"), {}).value(key).value<cg::ColorSpaceRef>()->name(),
              cg::ColorSpaceName::DisplayP3);
    EXPECT_EQ(apply(QStringLiteral("genericRGBLinear"), {}).value(key).value<cg::ColorSpaceRef>()->name(),
              cg::ColorSpaceName::GenericRGBLinear);
    // "document" keeps whatever the options hold, here the very same object, and adds nothing when
    // the key is absent.
    EXPECT_EQ(apply(QStringLiteral("document"), start).value(key).value<cg::ColorSpaceRef>().get(),
              start.value(key).value<cg::ColorSpaceRef>().get());
    EXPECT_FALSE(apply(QStringLiteral("document"), {}).contains(key));
    QVariantMap off = apply(QStringLiteral("NSNull"), start);
    // The key has to be there with a null space: that turns colour matching off, while a missing
    // key would leave the choice to the context. The context built below confirms it.
    ASSERT_TRUE(off.contains(key));
    EXPECT_EQ(off.value(key).value<cg::ColorSpaceRef>(), nullptr);
    EXPECT_EQ(ci::CIContext::context(off)->workingColorSpace(), nullptr);
    // Values that are no colour space go in under the same key: a format name becomes its number,
    // and YES and NO become booleans.
    EXPECT_EQ(apply(QStringLiteral("RGBAh"), {}).value(key).toInt(), int(ci::CIFormat::RGBAh));
    EXPECT_EQ(apply(QStringLiteral("YES"), {}).value(key), QVariant(true));
    EXPECT_EQ(apply(QStringLiteral("NO"), {}).value(key), QVariant(false));
    EXPECT_FALSE(apply(QStringLiteral("remove"), start).contains(key));
    // An unknown word acts like "remove" and drops an entry that was there before.
    EXPECT_FALSE(apply(QStringLiteral("whatever"), start).contains(key));
    // The defaults are shared by the whole process, so the key must not stay behind for other
    // tests.
    defaults.removeObjectForKey(pref);
}

TEST(GVNSImageAdditions, ConversionsAndFiles) {
    CIImagePtr img = solid(4, 3, 0, 0, 255, 255);
    QImage window = NSImage(img);
    ASSERT_FALSE(window.isNull());
    EXPECT_EQ(window.size(), QSize(4, 3));
    EXPECT_EQ(QColor::fromRgba(window.pixel(0, 0)).blue(), 255);
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
    const QString path = QDir(dir).filePath(QStringLiteral("ci-write-test.png"));
    EXPECT_TRUE(writeToURL(img, QUrl::fromLocalFile(path), QStringLiteral("public.png")));
    EXPECT_TRUE(QFile::exists(path));
    // Starts after the successful write, so the captured lines belong to the failing one.
    LogCapture log;
    // The path is the same writable one as before, so the refusal is due to the unknown type
    // identifier.
    EXPECT_FALSE(writeToURL(img, QUrl::fromLocalFile(path), QStringLiteral("public.nothing")));
    ASSERT_FALSE(log.lines.isEmpty());
    EXPECT_TRUE(log.lines.last().startsWith(QStringLiteral("Could not make an image destination to ")));
    QFile::remove(path);
    EXPECT_EQ(filterDisplayName(ci::CIFilter::filterWithName(QStringLiteral("CICrop"))->attributes()),
              QStringLiteral("Crop"));
}
