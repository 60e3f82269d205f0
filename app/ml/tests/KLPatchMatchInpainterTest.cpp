// The patch-match fill: filled pixels take their colours from the known texture, known pixels keep
// their bytes, the same seed gives the same fill, and the failures name their sizes.

#include "ml/KLPatchMatchInpainter.h"
#include "ml/KLInpaintError.h"

#include <QImage>
#include <gtest/gtest.h>

#include "InpaintTestSupport.h"
#include <set>

namespace {

// A texture of a few colours repeating every 6 × 4 pixels.
KLRGBA8Image texture(int64_t w, int64_t h) {
    KLRGBA8Image image = KLRGBA8Image::make(w, h);
    static const uint8_t palette[4][4] = {
        {200, 30, 40, 255}, {20, 180, 60, 255}, {30, 50, 220, 255}, {240, 230, 20, 255}};
    for (int64_t y = 0; y < h; ++y)
        for (int64_t x = 0; x < w; ++x) {
            // Each colour fills a block of 3 by 2 pixels. At (4, 3) the column part is 4 / 3 = 1
            // and the row part 2 * (3 / 2) = 2, which picks palette entry 3.
            const uint8_t *c = palette[((x % 6) / 3) + 2 * ((y % 4) / 2)];
            std::copy_n(c, 4, image.pixel(x, y));
        }
    return image;
}

using inpaint_test::holeMapOfRect;

cg::ImageRef imageOf(const QImage &image) {
    return cg::Image::createFromQImage(image);
}

} // namespace

TEST(KLPatchMatchInpainter, FillsAHoleWithColoursOfTheKnownTextureAndKeepsKnownPixels) {
    const int64_t w = 120, h = 96;
    const KLRGBA8Image picture = texture(w, h);
    // The hole is 12 by 10 pixels, two full periods of the texture across and two and a half down,
    // so it cannot be filled by stretching one neighbouring block.
    const KLInpaintRect hole = KLInpaintRect::make(50, 40, 62, 50);
    // The hole is painted over with grey first, so that nothing of the answer is left in it.
    KLRGBA8Image damaged = picture;
    // All four bytes become 128, alpha included. The palette's alpha is 255, so a pixel left
    // unfilled is 127 away from each texture colour and counts as a miss below.
    for (int64_t y = hole.y0; y < hole.y1; ++y)
        for (int64_t x = hole.x0; x < hole.x1; ++x)
            std::fill_n(damaged.pixel(x, y), 4, uint8_t(128));
    const QByteArray map = holeMapOfRect(w, h, hole);
    // The inpainter gets the map as it was drawn and grows it itself. The test grows it the same
    // way to know which pixels may change: 16 by 14, or 224 pixels.
    const QByteArray grown = KLGrowHoleMap(map, w, h, KLInpaintOptions::defaultOptions().maskGrow);

    auto inpainter = KLPatchMatchInpainter::create();
    KLRGBA8Image result;
    ns::Error error;
    ASSERT_TRUE(inpainter->inpaint(damaged, map, KLInpaintOptions::defaultOptions(), &result, &error))
        << error.localizedDescription().toStdString();

    // The set drops duplicates, which leaves the few palette colours to search for each filled
    // pixel. The grey stays out because it lies wholly inside the grown hole.
    std::set<std::array<uint8_t, 4>> known;
    for (int64_t y = 0; y < h; ++y)
        for (int64_t x = 0; x < w; ++x)
            if (!grown[qsizetype(y * w + x)]) {
                const uint8_t *p = damaged.pixel(x, y);
                known.insert({p[0], p[1], p[2], p[3]});
            }
    int filled = 0, close = 0;
    for (int64_t y = 0; y < h; ++y)
        for (int64_t x = 0; x < w; ++x) {
            const uint8_t *before = damaged.pixel(x, y), *after = result.pixel(x, y);
            if (!grown[qsizetype(y * w + x)]) {
                // Known pixels are compared byte for byte with no tolerance: the fill may blend
                // inside the grown hole but must not touch anything outside it.
                ASSERT_TRUE(std::equal(before, before + 4, after))
                    << "known pixel " << x << "," << y << " changed";
                continue;
            }
            ++filled;
            // A start value above any possible distance, since two bytes differ by at most 255.
            int nearest = 1 << 30;
            for (const auto &c : known) {
                // The distance of two colours is their largest difference in any one channel, so a
                // single wrong channel is enough to make a pixel a miss.
                int d = 0;
                for (int i = 0; i < 4; ++i)
                    d = std::max(d, std::abs(int(c[size_t(i)]) - int(after[i])));
                nearest = std::min(nearest, d);
            }
            close += nearest <= 3;
        }
    // A periodic texture is matched exactly almost everywhere; a few seam pixels may blend.
    EXPECT_GE(close * 100, filled * 95) << close << " of " << filled << " filled pixels are texture colours";
    const KLInpaintRect changed = inpainter->changedRect();
    EXPECT_FALSE(changed.isEmpty());
    // Growing by 2 is the furthest the change may reach beyond the hole that was drawn.
    EXPECT_GE(changed.x0, hole.x0 - 2);
    EXPECT_LE(changed.x1, hole.x1 + 2);
    // The changed rectangle counts rows from the top, the changed bounds from the bottom. A
    // rectangle ending at row 52 of 96 therefore starts at 96 - 52 = 44.
    EXPECT_EQ(inpainter->changedBounds(), QRectF(double(changed.x0), double(h - changed.y1),
                                                 double(changed.width()), double(changed.height())));
}

TEST(KLPatchMatchInpainter, TheSameSeedGivesTheSameFill) {
    const int64_t w = 90, h = 70;
    KLRGBA8Image picture = texture(w, h);
    // The green channel gets a ramp that breaks the short period of the texture. With many equally
    // perfect matches, two different searches could give the same picture and the test would prove
    // little.
    for (int64_t y = 0; y < h; ++y)
        for (int64_t x = 0; x < w; ++x)
            picture.pixel(x, y)[1] = uint8_t((x * 7 + y * 13) % 200);
    const QByteArray map = holeMapOfRect(w, h, KLInpaintRect::make(30, 20, 52, 41));
    KLRGBA8Image first, second;
    // Two separate inpainters with the same default options, so neither can profit from what the
    // other has computed.
    ASSERT_TRUE(KLPatchMatchInpainter::create()->inpaint(picture, map, {}, &first));
    ASSERT_TRUE(KLPatchMatchInpainter::create()->inpaint(picture, map, {}, &second));
    EXPECT_EQ(first.pixels, second.pixels);
}

TEST(KLPatchMatchInpainter, AMaskWithoutAHoleGivesThePictureAndNoChangedBounds) {
    QImage picture(40, 30, QImage::Format_RGBA8888_Premultiplied);
    picture.fill(QColor(10, 120, 200));
    QImage mask(40, 30, QImage::Format_RGBA8888_Premultiplied);
    mask.fill(QColor(255, 255, 255, 100)); // partly transparent everywhere: below half, no hole
    auto inpainter = KLPatchMatchInpainter::create();
    // Passing no error pointer is allowed here, as the call is expected to succeed.
    const cg::ImageRef result = inpainter->inpaintImage(imageOf(picture), imageOf(mask), {}, nullptr);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->toQImage(QImage::Format_RGBA8888_Premultiplied), picture);
    EXPECT_TRUE(inpainter->changedBounds().isEmpty());
}

TEST(KLPatchMatchInpainter, AMaskOfAnotherSizeFailsNamingBothSizes) {
    QImage picture(40, 30, QImage::Format_RGBA8888_Premultiplied);
    picture.fill(Qt::white);
    // The mask differs by a single column, so the check has to compare the sizes exactly.
    QImage mask(41, 30, QImage::Format_RGBA8888_Premultiplied);
    mask.fill(Qt::white);
    ns::Error error;
    EXPECT_FALSE(KLPatchMatchInpainter::create()->inpaintImage(imageOf(picture), imageOf(mask), {}, &error));
    EXPECT_EQ(error.domain(), KLInpaintErrorDomain);
    EXPECT_EQ(error.code(), KLInpaintErrorSizeMismatch);
    EXPECT_EQ(error.localizedDescription(), QStringLiteral("The mask is 41x30 but the image is 40x30"));
}

// A mask with transparency is read by its alpha and one without by its lightness. The two halves
// of the test cover one kind each.
TEST(KLHoleMapFromCGImage, TransparencyMarksTheOpaqueHalfAndAnOpaqueMaskItsLightHalf) {
    QImage alpha(6, 4, QImage::Format_RGBA8888_Premultiplied);
    alpha.fill(Qt::transparent);
    // Black at alpha 128 counts as a hole, while white at alpha 127 below does not. This fixes the
    // threshold and shows that colour plays no part once there is transparency.
    alpha.setPixelColor(1, 1, QColor(0, 0, 0, 128));
    alpha.setPixelColor(2, 1, QColor(255, 255, 255, 127));
    const QByteArray fromAlpha = KLHoleMapFromCGImage(imageOf(alpha));
    // Stops the test on a wrong size, because the loop below indexes all 24 bytes.
    ASSERT_EQ(fromAlpha.size(), 24);
    // The only hole is at row 1, column 1, index 7. A map that came out upside down would have it
    // in row 2.
    for (int i = 0; i < 24; ++i)
        EXPECT_EQ(int(fromAlpha[i]), i == 1 * 6 + 1 ? 1 : 0) << i;

    // This format carries no alpha channel, so the mask must be read by lightness.
    QImage grey(6, 4, QImage::Format_RGB32);
    grey.fill(Qt::black);
    for (int y = 1; y < 3; ++y)
        for (int x = 3; x < 5; ++x)
            grey.setPixelColor(x, y, Qt::white);
    const QByteArray fromGrey = KLHoleMapFromCGImage(imageOf(grey));
    ASSERT_EQ(fromGrey.size(), 24);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(int(fromGrey[y * 6 + x]), (y >= 1 && y < 3 && x >= 3 && x < 5) ? 1 : 0)
                << x << "," << y;
}
