/*
 * Renders the grid, circle, sunburst, box and constant colour generators to small pixel arrays and
 * compares them with values worked out by hand. Pixels are premultiplied RGBA floats, stored row
 * by row, so index y * width + x reaches one of them. A filter is either built directly, with its
 * inputs set before outputImage() is called, or found by name; the tests that go by name call
 * GVRegisterFilters() first. Most positions are chosen by pixel centre: pixel 4 has its centre at
 * 4.5.
 */
#include "FilterTestSupport.h"
#include "ci/CIRect.h"
#include "ci/CIVector.h"
#include "filters/GVCIConstantColorGenerator.h"
#include "filters/GVCanvasGridGenerator.h"
#include "filters/GVCirclesFilter.h"
#include "filters/GVFilterRegistry.h"
#include "filters/GVGridGenerator.h"
#include "filters/GVSunburstFilter.h"
#include "filters/KLCircleFilter.h"
#include "filters/KLStrokedBoxFilter.h"

#include <gtest/gtest.h>

using filtertest::Pixel;

namespace {

const Pixel kClear{0, 0, 0, 0};
const Pixel kBlack{0, 0, 0, 1};

// Takes any alpha above 0, so a partly covered pixel counts as well. A line smeared over two
// pixels would therefore add two, which the fractional grid distance test relies on.
int countOpaque(const std::vector<Pixel> &pixels) {
    int n = 0;
    for (const Pixel &p : pixels)
        n += p[3] > 0 ? 1 : 0;
    return n;
}

} // namespace

TEST(StrokedBox, OutlinesTheExtentWithItsBorderPixels) {
    // With neither width nor colour passed, the box gets a black border one pixel wide.
    const ci::CIImagePtr box = KLStrokedBoxFilter::strokedBoxWithExtent(QRectF(0, 0, 10, 10));
    ASSERT_TRUE(box);
    EXPECT_EQ(box->extent(), QRectF(0, 0, 10, 10));
    // The render reaches two pixels past the box on each side, so drawing outside the extent would
    // show up.
    const auto pixels = filtertest::render(box, QRectF(-2, -2, 14, 14));
    int opaque = 0;
    for (int y = 0; y < 14; ++y)
        for (int x = 0; x < 14; ++x) {
            // Array column 2 is image x 0, because the rendered rectangle starts at -2.
            const int px = x - 2, py = y - 2;
            const bool border =
                px >= 0 && px < 10 && py >= 0 && py < 10 && (px == 0 || px == 9 || py == 0 || py == 9);
            const Pixel &p = pixels[size_t(y * 14 + x)];
            EXPECT_EQ(p, border ? kBlack : kClear) << px << ", " << py;
            opaque += p[3] > 0 ? 1 : 0;
        }
    // The 10 x 10 box less its 8 x 8 inside: 100 - 64 = 36 border pixels.
    EXPECT_EQ(opaque, 36);
}

TEST(StrokedBox, WidthZeroIsEmptyAndHalfTheSideFills) {
    EXPECT_EQ(countOpaque(filtertest::render(
                  KLStrokedBoxFilter::strokedBoxWithExtent(QRectF(0, 0, 10, 10), 0.0), QRectF(0, 0, 10, 10))),
              0);
    // Bands 5 wide from opposite sides of a box 10 wide meet in the middle and leave no hole.
    const auto full = filtertest::render(KLStrokedBoxFilter::strokedBoxWithExtent(QRectF(0, 0, 10, 10), 5.0),
                                         QRectF(0, 0, 10, 10));
    for (const Pixel &p : full)
        EXPECT_EQ(p, kBlack);
    const ci::CIColor red(1, 0, 0, 1);
    EXPECT_EQ(
        filtertest::renderPixel(KLStrokedBoxFilter::strokedBoxWithExtent(QRectF(0, 0, 4, 4), red), 0, 0),
        (Pixel{1, 0, 0, 1}));
}

TEST(StrokedBox, RoundedBoxesComeFromThePlatformGenerators) {
    const ci::CIColor white(1, 1, 1, 1);
    const ci::CIImagePtr filled =
        KLStrokedBoxFilter::filledRoundedBoxWithExtent(QRectF(0, 0, 20, 20), white, 5);
    ASSERT_TRUE(filled);
    EXPECT_EQ(filled->extent(), QRectF(0, 0, 20, 20));
    const auto f = filtertest::render(filled, QRectF(0, 0, 20, 20));
    EXPECT_EQ(f[size_t(10 * 20 + 10)][3], 1.0f); // centre
    // The centre of this pixel, (0.5, 0.5), is about 6.4 away from the corner arc's centre at (5,
    // 5), which is more than the radius of 5.
    EXPECT_EQ(f[0][3], 0.0f);                    // the rounded-off corner
    EXPECT_EQ(f[size_t(10 * 20)][3], 1.0f);      // the middle of the left edge

    const ci::CIImagePtr stroked =
        KLStrokedBoxFilter::strokedRoundedBoxWithExtent(QRectF(0, 0, 20, 20), white, 2, 5);
    ASSERT_TRUE(stroked);
    const auto s = filtertest::render(stroked, QRectF(0, 0, 20, 20));
    EXPECT_EQ(s[size_t(10 * 20 + 10)][3], 0.0f); // hollow inside
    EXPECT_EQ(s[size_t(10 * 20)][3], 1.0f);      // on the outline
    EXPECT_EQ(s[size_t(10 * 20 + 1)][3], 1.0f);
    // The stroke lies wholly inside the extent: with width 2 it covers columns 0 and 1, and column
    // 2 is already clear.
    EXPECT_EQ(s[size_t(10 * 20 + 2)][3], 0.0f);
}

TEST(CircleFilter, CropsToTheIntegralSquareGrownByOne) {
    const ci::CIImagePtr circle =
        KLCircleFilter::circleAtPoint(QPointF(10.5, 10.5), 2, ci::CIColor(0, 0, 1, 1));
    ASSERT_TRUE(circle);
    // The circle spans 8.5 to 12.5, which rounds outwards to 8 to 13 and grows by one to 7 to 14,
    // a side of 7.
    EXPECT_EQ(circle->extent(), QRectF(7, 7, 7, 7));
    EXPECT_EQ(filtertest::renderPixel(circle, 10, 10), (Pixel{0, 0, 1, 1}));
    // This corner is inside the extent but outside the circle, so it must be clear rather than
    // filled by the crop.
    EXPECT_EQ(filtertest::renderPixel(circle, 7, 7), kClear);
    // The rim is antialiased: a pixel the edge crosses is partly covered.
    const float rim = filtertest::renderPixel(circle, 12, 10)[3];
    // The centre of pixel 12 is 12.5, exactly the radius of 2 away from 10.5, so the edge runs
    // through the pixel.
    EXPECT_GT(rim, 0.0f);
    EXPECT_LT(rim, 1.0f);
}

TEST(GeneratorFilters, RegisterWithTheirAttributes) {
    GVRegisterFilters();
    auto circles = ci::CIFilter::filterWithName(QStringLiteral("GVCirclesFilter"));
    ASSERT_TRUE(circles);
    EXPECT_EQ(circles->inputKeys(),
              (QStringList{"inputCenter", "inputColor0", "inputDistance", "inputWidth"}));
    EXPECT_EQ(circles->attributes().value(ci::kCIAttributeFilterDisplayName).toString(), "Circles");
    EXPECT_EQ(circles->doubleValue("inputDistance"), 8);
    const auto circlesCustom = std::dynamic_pointer_cast<GVImageFilter>(circles)->customAttributes();
    EXPECT_EQ(circlesCustom.value(ci::kCIAttributeFilterCategories).toStringList(),
              QStringList{ci::kCICategoryColorAdjustment});

    auto grid = ci::CIFilter::filterWithName(QStringLiteral("GVGridGenerator"));
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->inputKeys(), (QStringList{"inputCenter", "inputColor", "inputDistance", "inputWidth"}));
    grid->setValue(QVariant::fromValue(ci::CIVector::vectorWithX(70, 80)), "inputCenter");
    std::dynamic_pointer_cast<GVImageFilter>(grid)->applyDefaultsForOrviaCanvas(QSize(300, 200));
    // The canvas defaults replace the centre set above, and they put it at the origin, not in the
    // middle of the 300 x 200 canvas at (150, 100).
    EXPECT_EQ(grid->vectorValue("inputCenter").pointValue(), QPointF(0, 0));

    auto sunburst = ci::CIFilter::filterWithName(QStringLiteral("GVSunburstFilter"));
    ASSERT_TRUE(sunburst);
    // This minimum is not enforced on the input: PatternsAndConstantColour below renders with a
    // count of 2.
    EXPECT_EQ(sunburst->attributes().value("inputCount").toMap().value(ci::kCIAttributeMin).toDouble(), 4);
    EXPECT_TRUE(
        std::dynamic_pointer_cast<GVImageFilter>(sunburst)->customAttributes().contains("outputImage"));

    auto canvasGrid = ci::CIFilter::filterWithName(QStringLiteral("GVCanvasGridGenerator"));
    ASSERT_TRUE(canvasGrid);
    EXPECT_EQ(canvasGrid->attributes().value(ci::kCIAttributeFilterDisplayName).toString(), "Canvas Grid");
    EXPECT_EQ(canvasGrid->inputKeys(), (QStringList{"inputCenter", "inputColor", "inputDistance"}));
}

TEST(GeneratorFilters, CanvasGridDrawsOnePixelLinesEveryDistance) {
    GVCanvasGridGenerator grid;
    grid.setValue(QVariant::fromValue(ci::CIVector::vectorWithX(0, 0)), "inputCenter");
    grid.setValue(8.0, "inputDistance");
    grid.setValue(QVariant::fromValue(ci::CIColor(0, 0, 0, 1)), "inputColor");
    // Row 3 lies between two horizontal lines, so just the vertical ones at x 0, 8 and 16 can show
    // up in it.
    const auto row = filtertest::render(grid.outputImage(), QRectF(0, 3, 20, 1));
    for (int x = 0; x < 20; ++x)
        EXPECT_EQ(row[size_t(x)][3], x % 8 == 0 ? 1.0f : 0.0f) << x;
    // A fractional distance still gives one line per step, never a two-pixel one.
    grid.setValue(8.5, "inputDistance");
    // Lines fall at 0, 8.5, 17 and 25.5; the next one, at 34, is just past the 34 pixels rendered.
    // A line split over two pixels would raise the count above 4.
    EXPECT_EQ(countOpaque(filtertest::render(grid.outputImage(), QRectF(0, 3, 34, 1))), 4);
}

// The grid's colour is matched into the working space like any colour: on an sRGB picture a line of
// grey 0.1 reads 26, as a constant colour of that grey does, and the space between stays clear.
TEST(GeneratorFilters, CanvasGridColourIsColourMatched) {
    GVCanvasGridGenerator grid;
    grid.setValue(QVariant::fromValue(ci::CIVector::vectorWithX(0, 0)), "inputCenter");
    grid.setValue(4.0, "inputDistance");
    grid.setValue(QVariant::fromValue(ci::CIColor(0.1, 0.1, 0.1, 1)), "inputColor");
    const QImage picture = filtertest::renderQImage(grid.outputImage(), QRectF(0, 0, 8, 8));
    // The reference takes the same route to a QImage, so both colours go through the same matching
    // and can be compared exactly.
    const QImage constant = filtertest::renderQImage(
        ci::CIImage::imageWithColor(ci::CIColor(0.1, 0.1, 0.1, 1)), QRectF(0, 0, 1, 1));
    EXPECT_EQ(picture.pixel(0, 1), constant.pixel(0, 0));
    EXPECT_NEAR(qRed(picture.pixel(0, 1)), 26, 1);
    EXPECT_EQ(qAlpha(picture.pixel(1, 1)), 0);
}

TEST(GeneratorFilters, CanvasGridColourFollowsTheZoom) {
    // Below zoom 8 there is no colour at all, which differs from zoom 8, where a colour exists
    // with alpha 0.
    EXPECT_FALSE(GVCanvasGridGenerator::canvasGridColorForZoom(7));
    struct Case {
        double zoom, alpha;
    };
    // The alphas fit a ramp of (zoom - 8) / 24 held at 1: zoom 20 gives 12 / 24 = 0.5, and 40
    // gives no more than 32.
    for (const Case c : {Case{8, 0}, Case{20, 0.5}, Case{32, 1}, Case{40, 1}}) {
        const auto color = GVCanvasGridGenerator::canvasGridColorForZoom(c.zoom);
        ASSERT_TRUE(color) << c.zoom;
        EXPECT_DOUBLE_EQ(color->red(), 0.1);
        EXPECT_DOUBLE_EQ(color->alpha(), c.alpha) << c.zoom;
    }
}

TEST(GeneratorFilters, PatternsAndConstantColour) {
    GVRegisterFilters();
    // Grid lines through the centre, the rest clear.
    const ci::CIImagePtr grid = GVApplyFilter(
        "GVGridGenerator", {{"inputCenter", QVariant::fromValue(ci::CIVector::vectorWithX(5, 5))},
                            {"inputDistance", 10.0},
                            {"inputWidth", 2.0}});
    ASSERT_TRUE(grid);
    // A line of width 2 reaches 1 to each side of x 5, and this pixel's centre, 4.5, is 0.5 away.
    // The next test hits the following line, at x 15.
    EXPECT_EQ(filtertest::renderPixel(grid, 4, 7)[3], 1.0f);
    EXPECT_EQ(filtertest::renderPixel(grid, 15, 3)[3], 1.0f);
    EXPECT_EQ(filtertest::renderPixel(grid, 8, 8)[3], 0.0f);
    // Rings: on the first ring opaque, between rings clear.
    const ci::CIImagePtr circles = GVApplyFilter(
        "GVCirclesFilter", {{"inputCenter", QVariant::fromValue(ci::CIVector::vectorWithX(0.5, 0.5))},
                            {"inputDistance", 8.0},
                            {"inputWidth", 2.0}});
    ASSERT_TRUE(circles);
    // With the centre at (0.5, 0.5), pixel 8 is exactly 8 away and sits on the first ring; pixel 4
    // is halfway to it.
    EXPECT_EQ(filtertest::renderPixel(circles, 8, 0)[3], 1.0f);
    EXPECT_EQ(filtertest::renderPixel(circles, 4, 0)[3], 0.0f);
    // Sunburst: a script's count below the editor minimum reaches the kernel unchanged (two rays).
    const ci::CIImagePtr burst = GVApplyFilter(
        "GVSunburstFilter",
        {{"inputCenter", QVariant::fromValue(ci::CIVector::vectorWithX(0, 0))}, {"inputCount", 2.0}});
    ASSERT_TRUE(burst);
    EXPECT_EQ(filtertest::renderPixel(burst, 5, 5), kBlack);
    // Row -6 has its centre at -5.5, the mirror image of row 5, so the two pixels fall in opposite
    // halves.
    EXPECT_EQ(filtertest::renderPixel(burst, 5, -6), (Pixel{1, 1, 1, 1}));

    GVCIConstantColorGenerator constant;
    constant.setValue(QVariant::fromValue(ci::CIColor(1, 0, 0, 0.5)), "inputColor");
    const ci::CIImagePtr image = constant.outputImage();
    ASSERT_TRUE(image);
    EXPECT_TRUE(ci::CIRectIsInfinite(image->extent()));
    // Red 1 at alpha 0.5 reads 0.5 because rendered pixels are premultiplied. The image has no
    // bounds, so a far-off, partly negative position must work too.
    EXPECT_EQ(filtertest::renderPixel(image, 123, -45), (Pixel{0.5f, 0, 0, 0.5f}));
}
