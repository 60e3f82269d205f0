/*
 * Checks filters that change tone and colour, the 5 × 5 convolutions, the area reductions, and the
 * parsing of vectors from text. Most tests build a tiny image with image(), run one named filter
 * through apply() and compare what renderf() reads back with values worked out by hand. Pixels are
 * premultiplied going in and coming out, so expected colours carry the alpha factor. The white
 * point functions are also called directly, as a round trip.
 */
#include "CITestSupport.h"
#include "ci/CIContext.h"
#include "ci/CIFilter.h"
#include "ci/CIRect.h"
#include "ci/CIWhiteBalance.h"

#include <cmath>
#include <gtest/gtest.h>
#include <vector>

using namespace ci;

namespace {

// A w × h image of float pixels (premultiplied), given top row first.
CIImagePtr image(int w, int h, const std::vector<float> &px) {
    // This QByteArray constructor copies the bytes, so the caller's vector may be a temporary.
    QByteArray data(reinterpret_cast<const char *>(px.data()), qsizetype(px.size() * 4));
    return CIImage::imageWithData(data, size_t(w) * 16, w, h, CIFormat::RGBAf, true, nullptr);
}

// Sets the input image first and then the parameters by key; inputs not named in the map keep the
// filter's defaults. An unknown filter name records a failure and returns null, because the ASSERT
// macros cannot be used in a function that returns a value.
CIImagePtr apply(const char *name, const CIImagePtr &in, const QVariantMap &params = {}) {
    CIFilterPtr f = CIFilter::filterWithName(QString::fromLatin1(name));
    EXPECT_TRUE(f) << name;
    if (!f) return nullptr;
    f->setValue(QVariant::fromValue(in), kCIInputImageKey);
    for (auto it = params.begin(); it != params.end(); ++it)
        f->setValue(it.value(), it.key());
    return f->outputImage();
}

} // namespace

// Brackets are optional, and spaces, tabs, line breaks and commas separate the numbers. A word
// that is no number counts as 0 rather than being dropped, so later values keep their positions:
// "1 x 3" gives 1, 0, 3.
TEST(CIVectorString, ReadsBracketedAndPlainForms) {
    struct Case {
        const char *text;
        QVector<double> values;
    } cases[] = {
        {"[1 2.5 -3]", {1, 2.5, -3}}, {"0 0 1", {0, 0, 1}}, {"  [ 4\t5\n6 ] ", {4, 5, 6}}, {"[]", {}},
        {"1 x 3", {1, 0, 3}},         {"1e2,2", {100, 2}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CIVector::vectorWithString(QString::fromLatin1(c.text)).values(), c.values) << c.text;
}

// The formulas apply to the colour without its alpha, which is multiplied in again afterwards.
// With power 2, red 0.25 becomes 0.0625 and is stored as 0.03125; squaring the stored 0.125 would
// give 0.015625 instead. Exposure scales by 2 to the power of EV, and the white point multiplies
// each channel by its colour. Alpha stays 0.5 throughout, and a gamma without a power leaves the
// pixel as it was.
TEST(CIToneFilters, PerPixelAdjustmentsFollowTheirFormulas) {
    const CIImagePtr in =
        image(1, 1, {0.25f * 0.5f, 0.5f * 0.5f, 0.75f * 0.5f, 0.5f}); // colour 0.25 0.5 0.75
    struct Case {
        const char *name;
        QVariantMap params;
        float r, g, b, a; // expected premultiplied
    } cases[] = {
        {"CIGammaAdjust", {{"inputPower", 2.0}}, 0.0625f * 0.5f, 0.25f * 0.5f, 0.5625f * 0.5f, 0.5f},
        {"CIGammaAdjust", {}, 0.125f, 0.25f, 0.375f, 0.5f},
        {"CIExposureAdjust", {{"inputEV", 1.0}}, 0.25f, 0.5f, 0.75f, 0.5f},
        {"CIExposureAdjust", {{"inputEV", -1.0}}, 0.0625f, 0.125f, 0.1875f, 0.5f},
        {"CIWhitePointAdjust",
         {{"inputColor", QVariant::fromValue(CIColor(0.5, 1, 0.25, 1, nullptr))}},
         0.0625f,
         0.25f,
         0.09375f,
         0.5f},
    };
    for (const Case &c : cases) {
        const std::vector<float> px = renderf(apply(c.name, in, c.params), QRectF(0, 0, 1, 1));
        const float expected[4] = {c.r, c.g, c.b, c.a};
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(px[size_t(i)], expected[i], 1e-6) << c.name << " channel " << i;
    }
}

TEST(CIColorCurves, InterpolatesTheTablePerChannelOverTheDomain) {
    // Three entries: red inverted, green squared-ish, blue constant.
    const std::vector<float> table{1, 0, 0.5f, 0.5f, 0.25f, 0.5f, 0, 1, 0.5f};
    // Three entries of three floats take 3 × 3 × 4 = 36 bytes, with the channels of one entry side
    // by side.
    const QByteArray data(reinterpret_cast<const char *>(table.data()), 36);
    const CIImagePtr in = image(1, 1, {0.25f, 0.75f, 1, 1});
    // The null colour space keeps the lookup on the pixel values as given. Three entries span two
    // intervals, so red 0.25 falls at position 0.5 and green 0.75 at position 1.5, while blue 1
    // reads the last entry.
    const CIImagePtr out =
        apply("CIColorCurves", in,
              {{"inputCurvesData", data}, {"inputColorSpace", QVariant::fromValue(cg::ColorSpaceRef())}});
    const std::vector<float> px = renderf(out, QRectF(0, 0, 1, 1));
    EXPECT_NEAR(px[0], 0.75f, 1e-6);  // red 0.25 between entries 1 and 0.5
    EXPECT_NEAR(px[1], 0.625f, 1e-6); // green 0.75 between 0.25 and 1
    EXPECT_NEAR(px[2], 0.5f, 1e-6);
    EXPECT_EQ(px[3], 1.0f);
    // A domain of (0, 2) reads the table at half the value.
    const std::vector<float> half =
        renderf(apply("CIColorCurves", in,
                      {{"inputCurvesData", data},
                       {"inputCurvesDomain", QVariant::fromValue(CIVector::vectorWithX(0, 2))},
                       {"inputColorSpace", QVariant::fromValue(cg::ColorSpaceRef())}}),
                QRectF(0, 0, 1, 1));
    // Red 0.25 becomes 0.125 of the domain, position 0.25 in the table, and so a quarter of the
    // way from 1 to 0.5: 0.875.
    EXPECT_NEAR(half[0], 1 - 0.25f * 0.5f, 1e-6);
    // No table leaves the image alone.
    EXPECT_EQ(apply("CIColorCurves", in), in);
}

TEST(CIConvolution, WeightsRunFromTheTopLeftAndTheExtentGrows) {
    // A single opaque pixel; a weight 1 at the top-left corner moves it down-right by two.
    const CIImagePtr dot = image(1, 1, {1, 0.5f, 0.25f, 1});
    // The 25 weights run row by row, so index 0 is the top-left corner and index 12 the centre.
    QVector<double> w(25, 0.0);
    w[0] = 1;
    // The kernel reaches two pixels each way, so the 1 × 1 extent grows to 5 × 5 starting at (−2,
    // −2).
    const CIImagePtr out = apply("CIConvolution5X5", dot,
                                 {{"inputWeights", QVariant::fromValue(CIVector(w))}, {"inputBias", 0.0}});
    ASSERT_TRUE(out);
    EXPECT_EQ(out->extent(), QRectF(-2, -2, 5, 5));
    // The output (x, y) reads the input at (x − 2, y + 2): the dot shows at (2, −2).
    EXPECT_EQ(renderf(out, QRectF(2, -2, 1, 1))[0], 1.0f);
    // The dot's own place is governed by the centre weight, which is 0 here.
    EXPECT_EQ(renderf(out, QRectF(0, 0, 1, 1))[0], 0.0f);

    // The RGB form keeps alpha, the full form changes it; non-finite weights never reach a pixel.
    const CIImagePtr half = image(1, 1, {0.5f, 0.5f, 0.5f, 0.5f});
    QVector<double> twice(25, 0.0);
    // The centre weight doubles the pixel: colour goes from 0.5 to 1, and alpha to 1 in the full
    // form only. The non-finite weights must be dropped before the sum, since even 0 × NaN is NaN
    // and would spoil pixels where those weights meet nothing.
    twice[12] = 2;
    twice[0] = std::nan("");
    twice[1] = INFINITY;
    const QVariantMap p{{"inputWeights", QVariant::fromValue(CIVector(twice))}};
    const std::vector<float> rgb = renderf(apply("CIConvolutionRGB5X5", half, p), QRectF(0, 0, 1, 1));
    const std::vector<float> all = renderf(apply("CIConvolution5X5", half, p), QRectF(0, 0, 1, 1));
    EXPECT_FLOAT_EQ(rgb[0], 1.0f);
    EXPECT_FLOAT_EQ(rgb[3], 0.5f);
    EXPECT_FLOAT_EQ(all[3], 1.0f);
    // Looks at the whole grown extent, because the dot meets weights 0 and 1 at (2, −2) and (1,
    // −2), not at the centre.
    for (float v : renderf(apply("CIConvolution5X5", half, p), QRectF(-2, -2, 5, 5)))
        EXPECT_TRUE(std::isfinite(v));
}

TEST(CIAreaReductions, HistogramSharesAndMaximum) {
    // Four pixels: red 0, 0.3, 0.3, 1.
    const CIImagePtr in = image(4, 1, {0, 0, 0, 1, 0.3f, 0, 0, 1, 0.3f, 0, 0, 1, 1, 0, 0, 1});
    // A value v falls in bin floor(v × 4), with 1.0 kept in the last bin: 0.3 × 4 = 1.2 goes to
    // bin 1. Red therefore has shares 1/4, 2/4, 0 and 1/4, doubled by the scale. The output is one
    // pixel per bin, each channel counted separately.
    const CIImagePtr hist = apply("CIAreaHistogram", in,
                                  {{"inputExtent", QVariant::fromValue(CIVector::vectorWithX(0, 0, 4, 1))},
                                   {"inputCount", 4},
                                   {"inputScale", 2.0}});
    ASSERT_TRUE(hist);
    EXPECT_EQ(hist->extent(), QRectF(0, 0, 4, 1));
    const std::vector<float> h = renderf(hist, QRectF(0, 0, 4, 1));
    const float red[4] = {0.5f, 1.0f, 0, 0.5f}; // shares × 2
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(h[size_t(i) * 4], red[i]) << "bin " << i;
    EXPECT_FLOAT_EQ(h[3 * 4 + 3], 2.0f); // all alpha in the top bin

    // The extent is three pixels wide and leaves out the fourth, whose red is 1, so the maximum
    // must be 0.3.
    const CIImagePtr max =
        apply("CIAreaMaximum", in, {{"inputExtent", QVariant::fromValue(CIVector::vectorWithX(0, 0, 3, 1))}});
    ASSERT_TRUE(max);
    EXPECT_EQ(max->extent(), QRectF(0, 0, 1, 1));
    EXPECT_FLOAT_EQ(renderf(max, QRectF(0, 0, 1, 1))[0], 0.3f);
}

TEST(CITemperatureAndTint, WhitePointsAndAdaptation) {
    // 6500 K names D65; the inverse gives back the temperature and tint.
    const QPointF d65 = CIWhitePointForTemperatureAndTint(6500, 0);
    EXPECT_NEAR(d65.x(), 0.3127, 2e-4);
    EXPECT_NEAR(d65.y(), 0.3290, 2e-4);
    for (double t : {2500.0, 3999.0, 4000.0, 5000.0, 6500.0, 12000.0, 32000.0}) {
        for (double tint : {-100.0, 0.0, 60.0}) {
            // Temperature is compared as a ratio, since the range runs from 2500 to 32000. Tint is
            // compared by difference, because a tint of 0 has no relative error.
            double k = 0, n = 0;
            ASSERT_TRUE(
                CITemperatureAndTintForWhitePoint(CIWhitePointForTemperatureAndTint(t, tint), &k, &n));
            EXPECT_NEAR(k / t, 1.0, 1e-4) << t << " " << tint;
            EXPECT_NEAR(n, tint, 1e-3) << t << " " << tint;
        }
    }
    // A chromaticity with y = 0 has no temperature, as converting it would divide by y. The
    // function must report this by returning false.
    EXPECT_FALSE(CITemperatureAndTintForWhitePoint(QPointF(0.3, 0), nullptr, nullptr));

    // A lower target than the neutral warms: white turns orange.
    const CIImagePtr white = image(1, 1, {1, 1, 1, 1});
    const std::vector<float> warm =
        renderf(apply("CITemperatureAndTint", white,
                      {{"inputNeutral", QVariant::fromValue(CIVector::vectorWithX(6500, 0))},
                       {"inputTargetNeutral", QVariant::fromValue(CIVector::vectorWithX(4000, 0))}}),
                QRectF(0, 0, 1, 1));
    // Red above green above blue is the orange cast; alpha must stay untouched.
    EXPECT_GT(warm[0], warm[1]);
    EXPECT_GT(warm[1], warm[2]);
    EXPECT_EQ(warm[3], 1.0f);
    // Equal neutral and target leave the picture alone; a positive tint turns it green.
    EXPECT_EQ(apply("CITemperatureAndTint", white), white);
    // Only the target is given here, so the neutral stays at the filter's default.
    const std::vector<float> green =
        renderf(apply("CITemperatureAndTint", white,
                      {{"inputTargetNeutral", QVariant::fromValue(CIVector::vectorWithX(6500, 50))}}),
                QRectF(0, 0, 1, 1));
    EXPECT_GT(green[1], green[0]);
    EXPECT_GT(green[1], green[2]);
}
