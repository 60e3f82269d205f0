/*
 * Checks linear and radial multi-stop gradients from archived stops to rendered pixels. A test
 * archives a gradient config, sets it on a filter together with the points or radii, and renders
 * small areas inside and beyond the ramp. Interpolation code 6 is compared with directly
 * configured OKLab filters, whose ramp samples are in turn checked against a double-precision
 * calculation kept here. Stops must be set before an image is asked for, because a filter without
 * usable stops gives null. The log capture replaces the current sink and puts it back when it goes
 * out of scope.
 */
#include "filters/GVLinearMultistopGradient.h"
#include "filters/GVRadialMultistopGradient.h"
#include "filters/KLOKLabLinearGradientFilter.h"
#include "filters/KLOKLabRadialGradientFilter.h"

#include "FilterTestSupport.h"
#include "ns/Log.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace filtertest;
using cg::Color;

namespace {

// The log lines of the gradient filters (other lines, such as the default profile's, are ignored).
struct LogLines {
    QStringList lines;
    ns::LogSink previous;
    LogLines() {
        // The sink keeps this object's address, so the object must not be copied or moved while it
        // is installed.
        previous = ns::setLogSink([this](const QString &line) {
            if (line.contains("MultistopGradient")) lines << line;
        });
    }
    // The saved sink can be moved because nothing uses it after this point.
    ~LogLines() { ns::setLogSink(std::move(previous)); }
};

// Filters take their values as variants, so the vector is wrapped here for use with setValue.
QVariant vec(double x, double y) {
    return QVariant::fromValue(ci::CIVector::vectorWithX(x, y));
}

// Pairs are colour first, location second, and are added in the given order without sorting. Type
// 0 is linear and 1 is radial. An empty list still produces archived data, which is how the tests
// reach the case of a config without stops.
QByteArray stops(const std::vector<std::pair<Color, double>> &list, qint64 type = 0) {
    const GVGradientConfigPtr g = GVGradientConfig::gradientConfig();
    for (const auto &[color, location] : list)
        g->addColor(color, location);
    g->setGradientType(type);
    return g->archivedData();
}

void expectPixel(const Pixel &p, const Pixel &expected, float tolerance, const char *what) {
    for (int c = 0; c < 4; ++c)
        EXPECT_NEAR(p[c], expected[c], tolerance) << what << " channel " << c;
}

// The published OKLab transforms in double precision, for reference values.
double lin(double v) {
    // Decodes an sRGB value to linear light: 0.5 becomes about 0.214.
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}
double enc(double v) {
    // Slightly negative results of the matrix take the straight part, so pow is not given a
    // negative base with a fractional exponent.
    return v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
}
// Expects encoded sRGB and linearises it first. The weights of each cone row add up to 1, so a
// grey has equal l, m and s and ends with a and b at practically 0; white gets L = 1.
std::array<double, 3> toLab(double r, double g, double b) {
    r = lin(r), g = lin(g), b = lin(b);
    const double l = std::cbrt(0.4122214708 * r + 0.5363325363 * g + 0.0514459929 * b);
    const double m = std::cbrt(0.2119034982 * r + 0.6806995451 * g + 0.1073969566 * b);
    const double s = std::cbrt(0.0883024619 * r + 0.2817188376 * g + 0.6299787005 * b);
    return {0.2104542553 * l + 0.7936177850 * m - 0.0040720468 * s,
            1.9779984951 * l - 2.4285922050 * m + 0.4505937099 * s,
            0.0259040371 * l + 0.7827717662 * m - 0.8086757660 * s};
}
// Reverses toLab: cubing undoes the cube roots, the matrix leads back to linear RGB and enc
// encodes it. Nothing is clamped, so colours outside sRGB come back outside 0 to 1.
std::array<double, 3> fromLab(double L, double a, double b) {
    const double l = std::pow(L + 0.3963377774 * a + 0.2158037573 * b, 3);
    const double m = std::pow(L - 0.1055613458 * a - 0.0638541728 * b, 3);
    const double s = std::pow(L - 0.0894841775 * a - 1.2914855480 * b, 3);
    return {enc(4.0767416621 * l - 3.3077115913 * m + 0.2309699292 * s),
            enc(-1.2684380046 * l + 2.6097574011 * m - 0.3413193965 * s),
            enc(-0.0041960863 * l - 0.7034186147 * m + 1.7076147010 * s)};
}

// Puts the stops and the count through their clean-up steps before sampling, so the tests see how
// odd locations, colours and counts are treated. The result holds four floats per sample: red,
// green, blue, alpha.
std::vector<float> ramp(const std::vector<OKLabColorStop> &list, qint64 count) {
    return OKLabRampSamples(OKLabNormalizedStops(list), OKLabSampleCount(count));
}

} // namespace

TEST(GVLinearMultistopGradient, RampRunsBetweenThePointsAndExtendsBeyond) {
    GVLinearMultistopGradient filter;
    filter.setValue(stops({{Color::rgb(0, 0, 0), 0}, {Color::rgb(1, 1, 1), 1}}),
                    kGVInputGradientConfigDataKey);
    filter.setValue(vec(0, 0), "inputPoint0");
    filter.setValue(vec(100, 0), "inputPoint1");
    const ci::CIImagePtr out = filter.outputImage();
    ASSERT_TRUE(out);
    // The area starts at x = −10, so row[i] is column i − 10 and row[10] is the column at the
    // first point.
    const std::vector<Pixel> row = render(out, QRectF(-10, 3, 120, 1));
    // The end columns must carry the pure end colours. Sampling at the pixel centre, 0.5 / 100 =
    // 0.005, would miss this tolerance by far.
    expectPixel(row[10], {0, 0, 0, 1}, 1e-6f, "ramp column 0");
    expectPixel(row[109], {1, 1, 1, 1}, 1e-6f, "ramp column 99");
    expectPixel(row[0], {0, 0, 0, 1}, 1e-6f, "left of x 0");
    expectPixel(row[119], {1, 1, 1, 1}, 1e-6f, "right of x 100");
    // Only the direction is checked here: the later column, x = 50, is brighter than x = 30.
    EXPECT_GT(row[60][0], row[40][0]);
    // Every line across the axis has one colour.
    expectPixel(renderPixel(out, 30, -200), row[40], 1e-6f, "across the axis");
}

TEST(GVLinearMultistopGradient, RotatedAxisAndEqualPoints) {
    GVLinearMultistopGradient filter;
    filter.setValue(stops({{Color::rgb(1, 0, 0), 0}, {Color::rgb(0, 0, 1), 1}}),
                    kGVInputGradientConfigDataKey);
    filter.setValue(vec(10, 10), "inputPoint0");
    filter.setValue(vec(10, 60), "inputPoint1");
    // The axis runs upwards from y = 10 to y = 60, so x has no influence: y = 0 lies before the
    // start and y = 80 after the end.
    expectPixel(renderPixel(filter.outputImage(), 40, 0), {1, 0, 0, 1}, 1e-6f, "below the start");
    expectPixel(renderPixel(filter.outputImage(), -40, 80), {0, 0, 1, 1}, 1e-6f, "above the end");
    // Equal points: the colour at the largest location over the whole plane.
    filter.setValue(stops({{Color::rgb(0, 1, 0), 0.7}, {Color::rgb(1, 0, 0), 0.2}}),
                    kGVInputGradientConfigDataKey);
    filter.setValue(vec(50, 50), "inputPoint0");
    filter.setValue(vec(50, 50), "inputPoint1");
    // Two equal points give no direction to project on. The green stop at 0.7 is listed first, so
    // the winner is found by location and not by its place in the list.
    for (const QPointF p : {QPointF(-300, 10), QPointF(50, 50), QPointF(500, -80)})
        expectPixel(renderPixel(filter.outputImage(), p.x(), p.y()), {0, 1, 0, 1}, 1e-6f, "equal points");
}

TEST(GVLinearMultistopGradient, MissingOrEmptyDataGivesNoImage) {
    GVLinearMultistopGradient filter;
    filter.setValue(QVariant(), kGVInputGradientConfigDataKey);
    EXPECT_EQ(filter.outputImage(), nullptr);
    // Starts after the check with a null value, so the counts below say nothing about what that
    // case logs.
    LogLines log;
    filter.setValue(stops({}), kGVInputGradientConfigDataKey);
    // The archive is valid but holds no stops, which gives null and one log line.
    EXPECT_EQ(filter.outputImage(), nullptr);
    EXPECT_EQ(log.lines.size(), 1);
    GVRadialMultistopGradient radial;
    radial.setValue(stops({}, 1), kGVInputGradientConfigDataKey);
    EXPECT_EQ(radial.outputImage(), nullptr);
    radial.setValue(QByteArray("undecodable"), kGVInputGradientConfigDataKey);
    EXPECT_EQ(radial.outputImage(), nullptr);
    // The count is cumulative: one line each for the empty linear config, the empty radial config
    // and the undecodable bytes.
    EXPECT_EQ(log.lines.size(), 3);
}

TEST(GVLinearMultistopGradient, RampCacheFollowsContentNotIdentity) {
    GVLinearMultistopGradient filter;
    filter.setValue(vec(0, 0), "inputPoint0");
    filter.setValue(vec(20, 0), "inputPoint1");
    filter.setValue(stops({{Color::rgb(1, 0, 0), 0}, {Color::rgb(0, 0, 1), 1}}),
                    kGVInputGradientConfigDataKey);
    ASSERT_TRUE(filter.outputImage());
    // A new data object with the same bytes reuses the ramp.
    filter.setValue(stops({{Color::rgb(1, 0, 0), 0}, {Color::rgb(0, 0, 1), 1}}),
                    kGVInputGradientConfigDataKey);
    ASSERT_TRUE(filter.outputImage());
    // Two images were requested so far, but the second found its ramp by comparing content.
    EXPECT_EQ(filter.rampsDrawn(), 1);
    // Other colours, or other points, draw a new one.
    filter.setValue(stops({{Color::rgb(0, 1, 0), 0}, {Color::rgb(0, 0, 1), 1}}),
                    kGVInputGradientConfigDataKey);
    expectPixel(renderPixel(filter.outputImage(), 0, 0), {0, 1, 0, 1}, 1e-6f, "new colours");
    // Only the length of the axis changes, from 20 to 30, and that alone must make the stored ramp
    // unusable.
    filter.setValue(vec(30, 0), "inputPoint1");
    ASSERT_TRUE(filter.outputImage());
    // One ramp for the first colours, one for the new colours and one for the new point.
    EXPECT_EQ(filter.rampsDrawn(), 3);
}

TEST(GVRadialMultistopGradient, RingsFromTheFirstToTheSecondRadius) {
    GVRadialMultistopGradient filter;
    filter.setValue(stops({{Color::rgb(0, 0, 0), 0}, {Color::rgb(1, 1, 1), 1}}, 1),
                    kGVInputGradientConfigDataKey);
    filter.setValue(vec(50, 50), "inputCenter");
    filter.setValue(10.0, "inputRadius0");
    filter.setValue(40.0, "inputRadius1");
    const ci::CIImagePtr out = filter.outputImage();
    ASSERT_TRUE(out);
    // The ramp is a half-float image of 1024 entries sampled at their centres: ends within 1e-3.
    expectPixel(renderPixel(out, 50, 50), {0, 0, 0, 1}, 1e-3f, "inside radius 0");
    // The distance from the centre is about 5.5, still below radius 0, so the first colour applies
    // and not a blend.
    expectPixel(renderPixel(out, 55, 50), {0, 0, 0, 1}, 1e-3f, "inside radius 0");
    expectPixel(renderPixel(out, 100, 90), {1, 1, 1, 1}, 1e-3f, "beyond radius 1");
    // The two pixels mirror each other across the diagonal through the centre and so lie equally
    // far from it, at about 24.5. That is (24.5 − 10) / 30 = 0.48 of the way between the radii,
    // well clear of both ends.
    const Pixel east = renderPixel(out, 74, 49), north = renderPixel(out, 49, 74);
    EXPECT_NEAR(east[0], north[0], 1e-4);
    EXPECT_GT(east[0], 0.05f);
    EXPECT_LT(east[0], 0.95f);
    // Code 3 renders as code 1: only 6 changes the radial output.
    filter.setValue(1, kGVInputColorInterpolationKey);
    const Pixel document = renderPixel(filter.outputImage(), 74, 49);
    filter.setValue(3, kGVInputColorInterpolationKey);
    // Compared without tolerance, as both codes must lead to the same ramp.
    EXPECT_EQ(renderPixel(filter.outputImage(), 74, 49), document);
}

TEST(GVRadialMultistopGradient, PerceptualHandsOverWithTheSampleCountOfTheDistance) {
    GVRadialMultistopGradient filter;
    filter.setValue(stops({{Color::rgb(1, 0, 0), 0}, {Color::rgb(0, 1, 0), 1}}, 1),
                    kGVInputGradientConfigDataKey);
    filter.setValue(6, kGVInputColorInterpolationKey);
    filter.setValue(vec(0, 0), "inputCenter");
    filter.setValue(10.0, "inputRadius0");
    filter.setValue(10.9, "inputRadius1");
    KLOKLabRadialGradientFilter reference;
    reference.setInputCenter(ci::CIVector::vectorWithX(0, 0));
    reference.setInputRadius0(10);
    reference.setInputRadius1(10.9);
    // The radii are 0.9 apart, less than one sample step, and a ramp needs two samples at the
    // least for its end colours.
    reference.setInputRampSampleCount(2);
    // These stops are written location first, the reverse of the pairs given to stops().
    reference.setInputColorStops({{0, Color::rgb(1, 0, 0)}, {1, Color::rgb(0, 1, 0)}});
    const QRectF area(0, 0, 16, 4);
    // Exact equality is possible although the OKLab filters dither, because their dither repeats
    // from render to render. The area covers pixels inside, between and beyond the radii.
    EXPECT_EQ(render(filter.outputImage(), area), render(reference.outputImage(), area));

    GVLinearMultistopGradient linear;
    linear.setValue(stops({{Color::rgb(1, 0, 0), 0}, {Color::rgb(0, 1, 0), 1}}),
                    kGVInputGradientConfigDataKey);
    linear.setValue(6, kGVInputColorInterpolationKey);
    linear.setValue(vec(0, 0), "inputPoint0");
    linear.setValue(vec(40.2, 0), "inputPoint1");
    KLOKLabLinearGradientFilter linearReference;
    linearReference.setInputPoint0(ci::CIVector::vectorWithX(0, 0));
    linearReference.setInputPoint1(ci::CIVector::vectorWithX(40.2, 0));
    // The length of 40.2 rounded up to whole samples.
    linearReference.setInputRampSampleCount(41);
    linearReference.setInputColorStops({{0, Color::rgb(1, 0, 0)}, {1, Color::rgb(0, 1, 0)}});
    // The area is 48 wide and so runs past the end at 40.2, which compares the extension beyond
    // the second point too.
    EXPECT_EQ(render(linear.outputImage(), QRectF(0, 0, 48, 2)),
              render(linearReference.outputImage(), QRectF(0, 0, 48, 2)));
}

TEST(GVMultistopGradient, RegisteredWithTheirAttributes) {
    GVRegisterFilters();
    EXPECT_TRUE(
        ci::CIFilter::filterNamesInCategory(ci::kCICategoryGradient).contains("GVLinearMultistopGradient"));
    EXPECT_TRUE(
        ci::CIFilter::filterNamesInCategory(ci::kCICategoryGradient).contains("GVRadialMultistopGradient"));
    const ci::CIFilterPtr linear = ci::CIFilter::filterWithName("GVLinearMultistopGradient");
    const ci::CIFilterPtr radial = ci::CIFilter::filterWithName("GVRadialMultistopGradient");
    // Both pointers are dereferenced below, so a missing registration ends the test here.
    ASSERT_TRUE(linear && radial);
    EXPECT_EQ(linear->inputKeys(), (QStringList{"inputGradientConfigData", "inputColorInterpolation",
                                                "inputPoint0", "inputPoint1"}));
    EXPECT_EQ(radial->inputKeys(), (QStringList{"inputGradientConfigData", "inputColorInterpolation",
                                                "inputCenter", "inputRadius0", "inputRadius1"}));
    EXPECT_EQ(linear->attributes().value(ci::kCIAttributeFilterDisplayName).toString(),
              "Linear Multi-Stop Gradient");
    const QVariantMap interpolation = linear->attributes().value("inputColorInterpolation").toMap();
    EXPECT_EQ(interpolation.value(ci::kCIAttributeDisplayName).toString(), "Interpolation");
    QStringList labels;
    QList<int> values;
    // Each menu entry is itself a list with the label at index 0 and the code at index 1.
    for (const QVariant &option : interpolation.value(GVMenuOptionsAndValues).toList()) {
        labels << option.toList().value(0).toString();
        values << option.toList().value(1).toInt();
    }
    EXPECT_EQ(labels, (QStringList{"Document", "sRGB", "Perceptual (Oklab)", "Linear"}));
    // The codes do not follow the menu order: Perceptual is third with 6 and Linear is last with
    // 3. A position in the menu therefore cannot stand in for a code.
    EXPECT_EQ(values, (QList<int>{1, 2, 6, 3}));
    EXPECT_TRUE(radial->attributes()
                    .value("inputGradientConfigData")
                    .toMap()
                    .value(GVShouldDrawRadialGradient)
                    .toBool());
    // The linear filter must lack the key altogether; a stored false would fail this check.
    EXPECT_FALSE(
        linear->attributes().value("inputGradientConfigData").toMap().contains(GVShouldDrawRadialGradient));
    EXPECT_EQ(radial->attributes().value("inputRadius1").toMap().value(ci::kCIAttributeDefault).toDouble(),
              100);
    // The default data is a black-to-white gradient of the filter's type.
    const GVGradientConfigPtr defaults = GVGradientConfig::gradientConfigWithArchivedData(
        radial->valueForKey("inputGradientConfigData").toByteArray(), nullptr);
    // Decoding gives null on failure, so this guards the calls that follow.
    ASSERT_TRUE(defaults);
    EXPECT_EQ(defaults->gradientType(), 1);
    EXPECT_EQ(defaults->colors().size(), 2u);

    GVLinearMultistopGradient reset;
    reset.resetFilterWithStartColor(Color::rgb(1, 0, 0), Color::rgb(0, 0, 1));
    const GVGradientConfigPtr two = GVGradientConfig::gradientConfigWithArchivedData(
        reset.valueForKey("inputGradientConfigData").toByteArray(), nullptr);
    ASSERT_TRUE(two);
    // The reset spreads its two colours over the full range and writes a linear config. The
    // interpolation stored in it is 0, which is none of the menu's codes.
    EXPECT_EQ(two->locations(), (std::vector<double>{0, 1}));
    EXPECT_EQ(two->colors()[0].components(), (std::vector<double>{1, 0, 0, 1}));
    EXPECT_EQ(two->gradientType(), 0);
    EXPECT_EQ(two->colorInterpolation(), 0u);
}

TEST(OKLabGradient, RampSamplesInterpolateInOKLab) {
    // Red to lime at 3 samples: the middle is the OKLab midpoint, not the sRGB average.
    std::vector<float> samples = ramp({{0, Color::rgb(1, 0, 0)}, {1, Color::rgb(0, 1, 0)}}, 3);
    ASSERT_EQ(samples.size(), 12u);
    const auto a = toLab(1, 0, 0), b = toLab(0, 1, 0);
    // Averaging L, a and b and converting back gives about 0.82 red and 0.66 green, against 0.5
    // and 0.5 for the average of the encoded values.
    const auto mid = fromLab((a[0] + b[0]) / 2, (a[1] + b[1]) / 2, (a[2] + b[2]) / 2);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(samples[4 + size_t(c)], mid[size_t(c)], 2e-4) << c;
    // Rules out the plain sRGB average: the expected middle is off by about 0.32 + 0.16 = 0.48 in
    // total, while that average would give 0.
    EXPECT_GT(std::fabs(samples[4] - 0.5f) + std::fabs(samples[5] - 0.5f), 0.1f);
    EXPECT_NEAR(samples[0], 1, 1e-4);
    // Index 9 is 2 × 4 + 1, the green of the third sample.
    EXPECT_NEAR(samples[9], 1, 1e-4);

    // A single stop fills every sample.
    samples = ramp({{0.3, Color::rgb(0.2, 0.4, 0.6, 0.5)}}, 5);
    for (int j = 0; j < 5; ++j) {
        // Green stays at 0.4 with alpha 0.5, so the samples are not premultiplied; otherwise it
        // would be 0.2.
        EXPECT_NEAR(samples[size_t(j) * 4 + 1], 0.4, 1e-4);
        EXPECT_NEAR(samples[size_t(j) * 4 + 3], 0.5, 1e-6);
    }
    // Stops at −0.5 and 2 act as 0 and 1.
    EXPECT_EQ(ramp({{-0.5, Color::rgb(1, 0, 0)}, {2, Color::rgb(0, 0, 1)}}, 9),
              ramp({{0, Color::rgb(1, 0, 0)}, {1, Color::rgb(0, 0, 1)}}, 9));
    // Sample counts 0, 1 and 2 give two samples: the end colours.
    for (qint64 n : {0, 1, 2}) {
        samples = ramp({{0, Color::rgb(1, 0, 0)}, {1, Color::rgb(0, 0, 1)}}, n);
        ASSERT_EQ(samples.size(), 8u) << n;
        EXPECT_NEAR(samples[0], 1, 1e-4);
        // Index 6 is 4 + 2, the blue of the second sample, so the last colour is reached even when
        // a count of 0 was asked for.
        EXPECT_NEAR(samples[6], 1, 1e-4);
    }
    // A colour that does not convert is skipped; no usable stop, no ramp.
    EXPECT_EQ(ramp({{0, Color()}, {1, Color::rgb(0, 0, 1)}}, 4).size(), 16u);
    // Its single stop has a colour that does not convert, so nothing remains to draw and the image
    // is null, just as for a filter that was given no stops.
    KLOKLabLinearGradientFilter none;
    none.setInputColorStops({{0, Color()}});
    EXPECT_EQ(none.outputImage(), nullptr);
    EXPECT_EQ(KLOKLabLinearGradientFilter().outputImage(), nullptr);
}

TEST(OKLabGradient, FlatWithoutDitherAndRepeatableDitherElsewhere) {
    // Both stops have the same grey, so the ramp itself is constant and any difference between
    // pixels must come from the dither.
    const std::vector<OKLabColorStop> list{{0, Color::rgb(0.5, 0.5, 0.5)}, {1, Color::rgb(0.5, 0.5, 0.5)}};
    KLOKLabLinearGradientFilter linear;
    linear.setInputColorStops(list);
    linear.setInputPoint0(ci::CIVector::vectorWithX(5, 5));
    // With equal points the whole plane has one colour and is drawn without dither. Equal radii do
    // the same for the radial filter.
    linear.setInputPoint1(ci::CIVector::vectorWithX(5, 5));
    const std::vector<Pixel> flatLinear = render(linear.outputImage(), QRectF(-20, -20, 40, 2));
    KLOKLabRadialGradientFilter radial;
    radial.setInputColorStops(list);
    radial.setInputRadius0(20);
    radial.setInputRadius1(20);
    const std::vector<Pixel> flatRadial = render(radial.outputImage(), QRectF(300, 230, 40, 2));
    // One index runs over both results, so the two rendered areas must have the same number of
    // pixels, here 40 × 2.
    for (size_t i = 1; i < flatLinear.size(); ++i) {
        EXPECT_EQ(flatLinear[i], flatLinear[0]);
        EXPECT_EQ(flatRadial[i], flatRadial[0]);
    }
    // Elsewhere: the same grey within half an 8-bit step, the same on a second render.
    linear.setInputPoint1(ci::CIVector::vectorWithX(200, 40));
    // Separating the radii, like the points just before, leaves the flat case and brings the
    // dither in.
    radial.setInputRadius1(200);
    for (const ci::CIFilter *filter :
         {static_cast<const ci::CIFilter *>(&linear), static_cast<const ci::CIFilter *>(&radial)}) {
        const std::vector<Pixel> first = render(filter->outputImage(), QRectF(0, 0, 64, 16));
        // Asks for a new image as well as a new render, so the pattern may not depend on a counter
        // or a random seed that changes between calls.
        EXPECT_EQ(first, render(filter->outputImage(), QRectF(0, 0, 64, 16)));
        bool varies = false;
        for (const Pixel &p : first) {
            // The dither may shift a colour by up to 0.5 / 255, about 0.00196; the small addition
            // covers float rounding.
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(p[c], flatLinear[0][c], 0.5 / 255 + 1e-6);
            // Alpha has the tighter bound because the dither must leave it alone.
            EXPECT_NEAR(p[3], 1.0f, 1e-6);
            // One pixel whose red differs from the first is enough to show that dither was
            // applied.
            varies |= p[0] != first[0][0];
        }
        EXPECT_TRUE(varies);
    }
}
