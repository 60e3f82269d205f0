/*
 * Feeds small images to filters for scaling, masks, selections, strokes and layer styles and
 * checks extents, single pixels or whole renderings. The helper numbered gives each pixel its own
 * colour so that a misplaced one shows, and discTile supplies the shape for the layer styles,
 * which one test lays side by side in a strip and compares with a stored picture. Filters are
 * either constructed directly or made by name after GVRegisterFilters. The reblend test installs a
 * drawing context hook and must clear it again at its end.
 */
#include "filters/GVCanvasZoomFilter.h"
#include "filters/GVColorOverlayFilter.h"
#include "filters/GVContiguousWandSelectionMaskSmootherFilter.h"
#include "filters/GVEdgeStrokeFilter.h"
#include "filters/GVFilterDrawingContext.h"
#include "filters/GVFuzzStrokeFilter.h"
#include "filters/GVGrayscaleFilter.h"
#include "filters/GVInnerShadowFilter.h"
#include "filters/GVMaskToAlphaFilter.h"
#include "filters/GVMatteColorFilter.h"
#include "filters/GVMonotoneFilter.h"
#include "filters/GVNNScaleFilter.h"
#include "filters/GVNonContiguousWandSelectionMaskFilter.h"
#include "filters/GVPencilFilter.h"
#include "filters/GVQuickMaskFilter.h"
#include "filters/GVRGBMultiplierFilter.h"
#include "filters/GVReblendFilter.h"
#include "filters/GVSelectionExpandFilter.h"
#include "filters/GVTableReflectFilter.h"

#include "FilterTestSupport.h"
#include "ci/CIRect.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace filtertest;

namespace {

QVariant img(const ci::CIImagePtr &image) {
    return QVariant::fromValue(image);
}

// A w × h image whose pixel (x, y) is a distinct opaque colour.
ci::CIImagePtr numbered(int w, int h) {
    // Rows are filled from y = 0 with x running fastest, so pixel (x, y) sits at y * w + x, the
    // order the tests also use to index rendered output. In a 10 × 10 image pixel (3, 7) is {0.3,
    // 0.7, 0.5, 1}.
    std::vector<Pixel> pixels;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            pixels.push_back({float(x) / w, float(y) / h, 0.5f, 1});
    return floatImage(w, h, pixels);
}

} // namespace

// ---- Scaling and geometry ----

TEST(GVNNScaleFilter, RepeatsEachSourcePixelWithoutBlending) {
    GVRegisterFilters();
    const ci::CIImagePtr source = numbered(10, 10);
    const ci::CIImagePtr doubled = GVNNScaleFilter::processImage(source, 2);
    ASSERT_TRUE(doubled);
    EXPECT_EQ(doubled->extent(), QRectF(0, 0, 20, 20));
    const auto in = render(source, QRectF(0, 0, 10, 10)), out = render(doubled, QRectF(0, 0, 20, 20));
    // Integer division maps each output pixel to its source: (7, 5) comes from (3, 2), which is
    // in[2 * 10 + 3]. The exact compare leaves no room for blending at block edges.
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            ASSERT_EQ(out[size_t(y * 20 + x)], in[size_t(y / 2 * 10 + x / 2)]) << x << "," << y;

    GVNNScaleFilter wide;
    wide.setValue(img(source), "inputImage");
    wide.setValue(3.0, "inputXScale");
    wide.setValue(1.0, "inputYScale");
    EXPECT_EQ(wide.outputImage()->extent(), QRectF(0, 0, 30, 10));
}

TEST(GVCanvasZoomFilter, UsesOneScaleForBothDirections) {
    GVRegisterFilters();
    const ci::CIImagePtr source = numbered(5, 4);
    GVCanvasZoomFilter zoom;
    zoom.setValue(img(source), "inputImage");
    zoom.setInputScale(4);
    zoom.setValue(1.0, "inputYScale"); // ignored
    const ci::CIImagePtr out = zoom.outputImage();
    ASSERT_TRUE(out);
    // Had the y scale of 1 been used, the height would be 4; 16 shows that the scale of 4 drives
    // both axes.
    EXPECT_EQ(out->extent(), QRectF(0, 0, 20, 16));
    const auto in = render(source, QRectF(0, 0, 5, 4)), zoomed = render(out, QRectF(0, 0, 20, 16));
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 20; ++x)
            ASSERT_EQ(zoomed[size_t(y * 20 + x)], in[size_t(y / 4 * 5 + x / 4)]);
}

TEST(GVTableReflectFilter, MirrorsBelowTheStartLineAndFades) {
    GVRegisterFilters();
    // 4 × 8 image, start line at y = 4, end line at the bottom.
    const ci::CIImagePtr source = numbered(4, 8);
    const ci::CIFilterPtr reflect = ci::CIFilter::filterWithName("GVTableReflectFilter");
    ASSERT_TRUE(reflect);
    reflect->setValue(img(source), "inputImage");
    reflect->setValue(QVariant::fromValue(ci::CIVector::vectorWithX(0, 4)), "inputReflectionStart");
    reflect->setValue(QVariant::fromValue(ci::CIVector::vectorWithX(0, 0)), "inputReflectionEnd");
    const ci::CIImagePtr out = reflect->outputImage();
    ASSERT_TRUE(out);
    const auto in = render(source, QRectF(0, 0, 4, 8)), got = render(out, QRectF(0, 0, 4, 8));
    for (int y = 4; y < 8; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(got[size_t(y * 4 + x)], in[size_t(y * 4 + x)]);
    // Row 3 mirrors row 4 and is the least faded; row 0 mirrors row 7 and is almost gone.
    EXPECT_GT(got[3 * 4][3], got[0][3]);
    EXPECT_LT(got[0][3], 0.2f);
    // Fading scales colour and alpha alike, so dividing by alpha recovers the mirrored colour:
    // pixel (1, 3) must give back the red of source pixel (1, 4), which is 1 / 4 = 0.25.
    EXPECT_NEAR(got[3 * 4 + 1][0] / got[3 * 4 + 1][3], in[4 * 4 + 1][0], 1e-4);
}

// ---- Alpha and mask ----

TEST(GVSelectionExpandFilter, RadiusRules) {
    GVRegisterFilters();
    const ci::CIImagePtr mask = solid({1, 1, 1, 1}, 4, 4);
    const ci::CIFilterPtr expand = ci::CIFilter::filterWithName("GVSelectionExpandFilter");
    ASSERT_TRUE(expand);
    expand->setValue(img(mask), "inputImage");
    for (double r : {0.0, -2.0}) {
        expand->setValue(r, "inputRadius");
        EXPECT_EQ(expand->outputImage(), mask) << r;
    }
    expand->setValue(2.5, "inputRadius");
    const ci::CIImagePtr grown = expand->outputImage();
    ASSERT_TRUE(grown);
    // The radius of 2.5 is rounded up to 3 whole pixels per side, so each side measures 4 + 2 * 3
    // = 10.
    EXPECT_EQ(grown->extent(), QRectF(-3, -3, 10, 10));
    EXPECT_GT(renderPixel(grown, -2, 1)[3], 0.9f); // the white area grew outward
    // The corner pixel's centre is at (-2.5, -2.5), about 3.5 from the nearest corner of the mask
    // and so beyond the radius of 2.5, while the pixel checked above is 1.5 from the edge.
    EXPECT_EQ(renderPixel(grown, -3, -3)[3], 0.0f);
}

TEST(GVMaskToAlphaFilter, InvertsBeforeAndAfter) {
    GVRegisterFilters();
    // 0.25 and its inverse 0.75 differ, so the alpha tells whether the inversion took place before
    // the grey became alpha.
    const ci::CIImagePtr grey = solid({0.25f, 0.25f, 0.25f, 1});
    GVMaskToAlphaFilter filter;
    filter.setDefaults();
    filter.setValue(img(grey), "inputImage");
    const Pixel plain = renderPixel(filter.outputImage());
    EXPECT_NEAR(plain[3], 0.25f, 1e-5); // white masked by the grey value
    EXPECT_NEAR(plain[0], 0.25f, 1e-5);
    filter.setValue(true, "inputInvertColors");
    const Pixel inverted = renderPixel(filter.outputImage());
    // Inverted first: alpha 0.75; the white then inverted to black, alpha kept.
    EXPECT_NEAR(inverted[3], 0.75f, 1e-5);
    EXPECT_NEAR(inverted[0], 0.0f, 1e-5);
}

TEST(GVReblendFilter, OutsideAChainRenderPassesThrough) {
    GVRegisterFilters();
    const ci::CIImagePtr image = solid({0, 0, 1, 1});
    const ci::CIFilterPtr reblend = ci::CIFilter::filterWithName("GVReblendFilter");
    reblend->setValue(img(image), "inputImage");
    // With no hook installed there is no drawing context, and the very same input object must come
    // back.
    EXPECT_EQ(reblend->outputImage(), image);

    // Inside a chain with no snapshot stored, an empty image is blended: the input shows.
    GVFilterDrawingContextService::install([] {
        GVFilterDrawingContextState state;
        state.hasDrawingContext = true;
        return state;
    });
    EXPECT_EQ(renderPixel(reblend->outputImage()), (Pixel{0, 0, 1, 1}));
    // A stored snapshot is laid over the input at the opacity.
    GVFilterDrawingContextService::install([] {
        GVFilterDrawingContextState state;
        state.hasDrawingContext = true;
        state.filterChainSnapshot = solid({1, 0, 0, 1});
        return state;
    });
    reblend->setValue(0.5, "inputOpacity");
    const Pixel mixed = renderPixel(reblend->outputImage());
    EXPECT_NEAR(mixed[0], 0.5f, 1e-6);
    EXPECT_NEAR(mixed[2], 0.5f, 1e-6);
    // Clears the hook so that later tests start without a context. The checks above are EXPECT and
    // not ASSERT, so a failure there does not return early and skip this line.
    GVFilterDrawingContextService::install({});
}

TEST(GVPencilFilter, DabFillsTheSquareFromTheOrigin) {
    GVRegisterFilters();
    GVPencilFilter pencil;
    pencil.setValue(QVariant::fromValue(ci::CIVector::vectorWithX(3, 3)), "inputCenterPoint");
    pencil.setValue(3.0, "inputRadius");
    pencil.setValue(QVariant::fromValue(ci::CIColor(0, 1, 0, 1)), "inputColor");
    pencil.setValue(false, "inputAntiAlias");
    const ci::CIImagePtr dab = pencil.outputImage();
    ASSERT_TRUE(dab);
    EXPECT_EQ(dab->extent(), QRectF(0, 0, 6, 6));
    EXPECT_EQ(renderPixel(dab, 3, 3), (Pixel{0, 1, 0, 1}));
    // The extent is the full square but the dab inside it is round: the centre of this corner
    // pixel, (0.5, 0.5), is about 3.5 from (3, 3), outside the radius of 3.
    EXPECT_EQ(renderPixel(dab, 0, 0)[3], 0.0f);
}

// ---- Selection and mask ----

TEST(GVSelectionFilters, WandToleranceAndSmoother) {
    GVRegisterFilters();
    GVNonContiguousWandSelectionMaskFilter wand;
    wand.setValue(255, "inputTolerance");
    // At both ends of the input range the kernel tolerance equals the input divided by 255 plus
    // 0.0001: 255 / 255 + 0.0001 = 1.0001, and 0 gives 0.0001, so an input of zero still leaves a
    // small margin.
    EXPECT_NEAR(wand.kernelTolerance(), 1.0001, 1e-12);
    wand.setValue(0, "inputTolerance");
    EXPECT_NEAR(wand.kernelTolerance(), 0.0001, 1e-12);
    // The tolerance is still 0 here, so only the pixel that matches the colour is selected: red
    // gets alpha 1 and blue gets 0.
    wand.setValue(img(floatImage(2, 1, {{1, 0, 0, 1}, {0, 0, 1, 1}})), "inputImage");
    wand.setValue(QVariant::fromValue(ci::CIColor(1, 0, 0, 1, nullptr)), "inputColor");
    const auto selected = render(wand.outputImage(), QRectF(0, 0, 2, 1));
    EXPECT_EQ(selected[0][3], 1.0f);
    EXPECT_EQ(selected[1][3], 0.0f);

    GVContiguousWandSelectionMaskSmootherFilter smoother;
    EXPECT_EQ(smoother.outputImage(), nullptr);
    // Shifting the mask off the origin makes the extent check cover position as well as size.
    const ci::CIImagePtr mask = solid({1, 1, 1, 1}, 5, 3)->imageByTranslating(2, 7);
    smoother.setValue(img(mask), "inputImage");
    EXPECT_EQ(smoother.outputImage()->extent(), mask->extent());

    EXPECT_EQ(GVQuickMaskFilter::quickMaskColor(), ci::CIColor(1, 0, 0, 0.4));
}

TEST(GVGrayscaleFilter, IntensityAndWeights) {
    GVRegisterFilters();
    const ci::CIImagePtr colour = solid({1, 0, 0, 1});
    const ci::CIFilterPtr grey = ci::CIFilter::filterWithName("GVGrayscaleFilter");
    grey->setValue(img(colour), "inputImage");
    const Pixel full = renderPixel(grey->outputImage());
    EXPECT_NEAR(full[0], 0.3f, 1e-6);
    EXPECT_NEAR(full[1], 0.3f, 1e-6);
    grey->setValue(0.0, "inputIntensity");
    EXPECT_EQ(renderPixel(grey->outputImage()), (Pixel{1, 0, 0, 1})); // the input over its grey version
}

// ---- Layer styles ----

namespace {

// The fixture: a 24 × 24 tile with an opaque orange disc of radius 7 at its centre, sRGB.
ci::CIImagePtr discTile() {
    QImage q(24, 24, QImage::Format_RGBA8888_Premultiplied);
    q.fill(Qt::transparent);
    // Distances are taken from pixel centres, which gives a hard edge with no partly covered
    // pixels: (12, 5) is about 6.5 from the middle and is painted, (12, 4) is about 7.5 away and
    // stays clear.
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x)
            if (std::hypot(x + 0.5 - 12, y + 0.5 - 12) <= 7) q.setPixelColor(x, y, QColor(240, 150, 30));
    return ci::CIImage::imageWithCGImage(cg::Image::createFromQImage(q));
}

ci::CIImagePtr styled(const QString &name, const QVariantMap &inputs) {
    const ci::CIFilterPtr filter = ci::CIFilter::filterWithName(name);
    // Null for an unknown name lets the caller's assertion report which style failed instead of
    // crashing here.
    if (!filter) return nullptr;
    filter->setValue(img(discTile()), "inputImage");
    for (auto it = inputs.begin(); it != inputs.end(); ++it)
        filter->setValue(it.value(), it.key());
    return filter->outputImage();
}

} // namespace

TEST(GVLayerStyles, PictureMatchesTheStoredFixture) {
    GVRegisterFilters();
    // The order here is the order of the tiles in the stored picture, so adding, removing or
    // moving a style calls for writing that picture anew.
    const std::vector<std::pair<QString, QVariantMap>> styles = {
        {"GVInnerShadowFilter", {{"inputShadowRadius", 1.5}}},
        {"GVCIBevelFilter", {{"inputSize", 3.0}, {"inputScale", 6.0}}},
        {"GVColorOverlayFilter",
         {{"inputColor", QVariant::fromValue(ci::CIColor(0.2, 0.4, 1, 1))}, {"inputOpacity", 0.5}}},
        {"GVEdgeStrokeFilter", {{"inputWidth", 2.0}}},
        {"GVFuzzStrokeFilter", {{"inputRadius", 3.0}}},
        {"GVMonotoneFilter", {{"inputColor", QVariant::fromValue(ci::CIColor(0.1, 0.6, 0.3, 1))}}},
        {"GVMatteColorFilter", {}},
        {"GVRGBMultiplierFilter", {{"inputRedBias", 0.5}, {"inputBlueBias", 4.0}, {"inputAlphaBias", 0.5}}},
    };
    QImage strip(24 * int(styles.size()), 24, QImage::Format_RGBA8888_Premultiplied);
    strip.fill(Qt::transparent);
    for (size_t i = 0; i < styles.size(); ++i) {
        const ci::CIImagePtr out = styled(styles[i].first, styles[i].second);
        ASSERT_TRUE(out) << styles[i].first.toStdString();
        // Only the tile's own square is kept; what a stroke draws beyond it, such as the 2 pixel
        // margin of GVEdgeStrokeFilter, does not reach the strip.
        const QImage tile = renderQImage(out, QRectF(0, 0, 24, 24));
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 24; ++x)
                strip.setPixel(int(i) * 24 + x, y, tile.pixel(x, y));
    }
    const QString path = QStringLiteral(ORVIA_TEST_DATA_DIR "/layer-styles.png");
    // With the variable set, the current strip is written first and then read back, so such a run
    // updates the picture and compares the strip with its own saved copy.
    if (qEnvironmentVariableIsSet("ORVIA_WRITE_TEST_DATA")) {
        QDir().mkpath(QStringLiteral(ORVIA_TEST_DATA_DIR));
        ASSERT_TRUE(strip.save(path));
    }
    QImage stored(path);
    ASSERT_FALSE(stored.isNull()) << "missing " << path.toStdString();
    stored = stored.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    ASSERT_EQ(stored.size(), strip.size());
    int worst = 0;
    for (int y = 0; y < strip.height(); ++y) {
        for (int x = 0; x < strip.width(); ++x) {
            const QRgb a = strip.pixel(x, y), b = stored.pixel(x, y);
            // Keeps the largest difference of any one channel over the whole strip, so a single
            // bad pixel counts in full and is not averaged away.
            worst = std::max({worst, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                              std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
        }
    }
    EXPECT_LE(worst, 3);
}

TEST(GVLayerStyles, EdgeCases) {
    GVRegisterFilters();
    const ci::CIImagePtr tile = discTile();
    // Edge stroke with no width to speak of returns the input itself.
    for (double width : {0.0, -1.0}) {
        GVEdgeStrokeFilter stroke;
        stroke.setValue(img(tile), "inputImage");
        stroke.setValue(width, "inputWidth");
        EXPECT_EQ(stroke.outputImage(), tile);
    }
    GVEdgeStrokeFilter stroke;
    EXPECT_EQ(stroke.outputImage(), nullptr);
    stroke.setValue(img(tile), "inputImage");
    // The stroke's own default width of 2 applies, as none was set: 24 + 2 + 2 = 28 with the
    // origin at -2.
    EXPECT_EQ(stroke.outputImage()->extent(), QRectF(-2, -2, 28, 28));
    // An infinite input keeps an infinite work rectangle.
    stroke.setValue(img(ci::CIImage::imageWithColor(ci::CIColor(1, 1, 1, 1))), "inputImage");
    EXPECT_TRUE(ci::CIRectIsInfinite(stroke.outputImage()->extent()));

    // Inner shadow without a shadow colour gives nothing.
    GVInnerShadowFilter shadow;
    shadow.setValue(img(tile), "inputImage");
    EXPECT_EQ(shadow.outputImage(), nullptr);
    shadow.setValue(QVariant::fromValue(ci::CIColor(0, 0, 0, 1)), "inputShadowColor");
    shadow.setBlendFilterName("CIMultiplyBlendMode");
    EXPECT_EQ(shadow.blendFilterName(), "CIMultiplyBlendMode");
    EXPECT_TRUE(shadow.outputImage());

    // Fuzz stroke: softness 0 counts as 0.000001, a half-transparent colour is drawn opaque, and two
    // outputs in a row are the same picture.
    GVFuzzStrokeFilter fuzz;
    fuzz.setDefaults();
    fuzz.setValue(img(tile), "inputImage");
    fuzz.setValue(0.0, "inputSoftness");
    fuzz.setValue(QVariant::fromValue(ci::CIColor(1, 0, 0, 0.3)), "inputColor");
    const auto first = render(fuzz.outputImage(), QRectF(0, 0, 24, 24));
    const auto second = render(fuzz.outputImage(), QRectF(0, 0, 24, 24));
    EXPECT_EQ(first, second);
    // Index 12 * 24 + 3 is pixel (3, 12), whose centre is about 8.5 from the middle of the disc of
    // radius 7. Alpha 1 there means the 0.3 of the colour was not used.
    EXPECT_NEAR(first[size_t(12 * 24 + 3)][3], 1.0f, 1e-4); // just outside the disc: the opaque stroke

    // Colour overlay without a blend code composites the colour over the image (source-over).
    GVColorOverlayFilter overlay;
    overlay.setDefaults();
    overlay.setValue(img(solid({0, 0, 1, 1})), "inputImage");
    // Only the image was set by hand, so the red comes from the default colour, which covers the
    // blue completely.
    EXPECT_EQ(renderPixel(overlay.outputImage()), (Pixel{1, 0, 0, 1}));
}
