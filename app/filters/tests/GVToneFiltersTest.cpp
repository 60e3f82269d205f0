/*
 * Checks tone and colour filters by running them on tiny float pictures and comparing the rendered
 * pixels with values worked out in the tests. A test sets inputs by key, asks for outputImage and
 * renders it, so a change to an input takes effect at the next outputImage call. The curves tests
 * also follow the data path from bezier paths through archived bytes to the float table that the
 * filter applies. One curves test installs a drawing context provider shared beyond the filter
 * object and has to remove it again. The last test registers the filters before it looks them up
 * by name.
 */
#include "filters/GVColorOnlyFilter.h"
#include "filters/GVConvolutionFilter.h"
#include "filters/GVCurvesFilter.h"
#include "filters/GVFilterDrawingContext.h"
#include "filters/GVHistogramZaredaFilter.h"
#include "filters/GVLevelsZaredaFilter.h"
#include "filters/GVRemoveColorCastFilter.h"
#include "filters/GVReplaceColorFilter.h"
#include "filters/GVSimpleHistogramFilter.h"
#include "filters/GVTemperatureAndTintFilter.h"

#include "FilterTestSupport.h"
#include "ci/CIRect.h"
#include "foundation/KLFileUtilities.h"
#include "ns/Log.h"
#include "ns/tests/LogTestSupport.h"
#include "ns/tests/TypedStreamTestSupport.h"

#include <QHash>
#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

using namespace filtertest;

namespace {

QVariant img(const ci::CIImagePtr &image) {
    return QVariant::fromValue(image);
}

// A row of opaque greys of the given levels (working values).
ci::CIImagePtr greys(const std::vector<float> &levels) {
    // Alpha is 1 throughout, so premultiplied and plain values are the same here and a test can
    // compare with the level directly.
    std::vector<Pixel> px;
    for (float v : levels)
        px.push_back({v, v, v, 1});
    return floatImage(int(levels.size()), 1, px);
}

// Both pictures are rendered over the same rect, so index i means the same pixel in both. A
// failing ASSERT returns only from this helper, not from the calling test, which is why the
// message carries the caller's label.
void expectSamePixels(const ci::CIImagePtr &a, const ci::CIImagePtr &b, const QRectF &rect, float tolerance,
                      const char *what) {
    const std::vector<Pixel> pa = render(a, rect), pb = render(b, rect);
    for (size_t i = 0; i < pa.size(); ++i)
        for (int c = 0; c < 4; ++c)
            ASSERT_NEAR(pa[i][size_t(c)], pb[i][size_t(c)], tolerance)
                << what << ": pixel " << i << " channel " << c;
}

// A picture with a spread of colours and alphas.
ci::CIImagePtr sample() {
    // Colours are premultiplied: the second pixel stores 0.4 red at alpha 0.5, which is a colour
    // of 0.8. The last pixel is fully transparent and so covers the case where there is no colour
    // to divide out.
    return floatImage(
        4, 1, {{0.1f, 0.2f, 0.3f, 1}, {0.4f, 0.2f, 0.05f, 0.5f}, {0.9f, 0.8f, 0.7f, 1}, {0, 0, 0, 0}});
}

// The curve property list {"v": 1, "elements": [moveto ep, lineto ep ...]} as a typed-stream object.
void curveObject(StreamBuilder &b, const QList<QByteArray> &points) {
    // A dictionary or array is written as its entry count followed by its contents, so the 2 here
    // must match the two pairs "v" and "elements". The final end calls must balance the objects
    // opened, innermost first.
    b.text("@").object("NSDictionary").text("i").integer(2);
    b.text("@").string("v").text("@").number(1);
    b.text("@").string("elements").text("@").object("NSArray").text("i").integer(points.size());
    for (int i = 0; i < points.size(); ++i) {
        b.text("@").object("NSDictionary").text("i").integer(2);
        // Only the first point starts the path; the rest extend it. Three points therefore give
        // one moveto and two lineto elements.
        b.text("@").string("type").text("@").string(i == 0 ? "moveto" : "lineto");
        b.text("@").string("ep").text("@").string(points[i]).end();
    }
    b.end(); // elements
    b.end(); // dictionary
}

} // namespace

// ---- levels

TEST(GVLevelsZaredaFilter, GammaPositionGivesThePower) {
    // The three checked positions fit e^(5 · (0.5 − g)): 0 gives e^2.5, 0.5 gives 1 and 1 gives
    // e^−2.5, about 0.082. The middle is compared exactly because it is the default gamma and has
    // to leave the levels map linear.
    EXPECT_EQ(GVLevelsZaredaFilter::powerForGamma(0.5), 1.0);
    EXPECT_NEAR(GVLevelsZaredaFilter::powerForGamma(0), std::exp(2.5), 1e-9);
    EXPECT_NEAR(GVLevelsZaredaFilter::powerForGamma(0), 12.18, 0.01);
    EXPECT_NEAR(GVLevelsZaredaFilter::powerForGamma(1), std::exp(-2.5), 1e-9);
}

TEST(GVLevelsZaredaFilter, MapsTheRangesOnUnpremultipliedChannels) {
    std::vector<float> ramp;
    for (int i = 0; i <= 20; ++i)
        ramp.push_back(float(i) / 20);
    // 21 greys from 0 to 1 in steps of 0.05, so there are levels below, inside and above the input
    // range set further down.
    const ci::CIImagePtr in = greys(ramp);
    const QRectF all(0, 0, 21, 1);

    GVLevelsZaredaFilter filter;
    filter.setDefaults();
    filter.setValue(img(in), ci::kCIInputImageKey);
    expectSamePixels(filter.outputImage(), in, all, 1e-6f, "defaults");

    filter.setValue(0.2, "inputInBlack");
    filter.setValue(0.8, "inputInWhite");
    filter.setValue(0.1, "inputOutBlack");
    filter.setValue(0.9, "inputOutWhite");
    const std::vector<Pixel> out = render(filter.outputImage(), all);
    for (int i = 0; i <= 20; ++i) {
        const float v = ramp[size_t(i)];
        // Stretches the input range to 0 … 1, clamps, then fits the result to the output range.
        // Level 0.35 gives 0.15 / 0.6 = 0.25 and so 0.1 + 0.25 · 0.8 = 0.3; levels of 0.2 or less
        // give 0.1 and levels of 0.8 or more give 0.9. Gamma is still at its default, so no power
        // appears.
        const float expected = 0.1f + std::clamp((v - 0.2f) / (0.8f - 0.2f), 0.0f, 1.0f) * (0.9f - 0.1f);
        for (int c = 0; c < 3; ++c)
            ASSERT_NEAR(out[size_t(i)][size_t(c)], expected, 1e-5) << "level " << v << " channel " << c;
        EXPECT_EQ(out[size_t(i)][3], 1.0f);
    }
    // Half-transparent pixels map their colour, not their premultiplied value.
    filter.setValue(img(floatImage(1, 1, {{0.25f, 0.25f, 0.25f, 0.5f}})), ci::kCIInputImageKey);
    // The stored 0.25 at alpha 0.5 is a colour of 0.5, which maps to 0.1 + 0.5 · 0.8 = 0.5 and is
    // stored again as 0.25. Mapping the stored 0.25 directly would give about 0.167, so the two
    // ways can be told apart.
    const Pixel half = renderPixel(filter.outputImage());
    EXPECT_NEAR(half[0], (0.1f + (0.5f - 0.2f) / 0.6f * 0.8f) * 0.5f, 1e-6);
    EXPECT_EQ(half[3], 0.5f);
}

TEST(GVLevelsZaredaFilter, EveryPixelOfARowMapsAloneWhereverItLies) {
    // 23 pixels (whole vectors and a remainder) of distinct channels, coverage from none to full and
    // values outside 0 … 1; the map of each pixel by the formula, with the range and as a threshold.
    std::vector<Pixel> px;
    for (int i = 0; i < 23; ++i) {
        // Pixels 0, 7, 14 and 21 are fully transparent; the others step through alphas 0.2 to 1.
        // The differing periods of 7, 5, 9, 4 and 11 keep neighbouring pixels unlike each other,
        // so a value taken from the wrong pixel shows up.
        const float a = i % 7 == 0 ? 0.0f : float(i % 5 + 1) / 5;
        // Red runs from −0.2 to about 1.13 before it is multiplied by alpha, which gives values
        // beyond both ends of the range. Pixel 9, for example, has alpha 1 and red −0.2.
        px.push_back({(float(i % 9) / 6 - 0.2f) * a, float(i % 4) / 3 * a, float((i * 5) % 11) / 10 * a, a});
    }
    const ci::CIImagePtr in = floatImage(23, 1, px);
    struct Case {
        // The first case is an ordinary range. The second has equal input ends and so acts as a
        // threshold at 0.4, and the third swaps the output ends, which inverts the picture.
        double inBlack, inWhite, outBlack, outWhite;
    } cases[] = {{0.1, 0.9, 0.2, 0.7}, {0.4, 0.4, 0.1, 0.8}, {0, 1, 1, 0}};
    for (const Case &c : cases) {
        // The pixel messages below do not name the case; the input black differs in all three
        // cases, so it is enough to identify the failing one.
        SCOPED_TRACE(c.inBlack);
        GVLevelsZaredaFilter filter;
        filter.setDefaults();
        filter.setValue(img(in), ci::kCIInputImageKey);
        filter.setValue(c.inBlack, "inputInBlack");
        filter.setValue(c.inWhite, "inputInWhite");
        filter.setValue(c.outBlack, "inputOutBlack");
        filter.setValue(c.outWhite, "inputOutWhite");
        const std::vector<Pixel> out = render(filter.outputImage(), QRectF(0, 0, 23, 1));
        // The inputs are narrowed to float before the subtraction, so equal ends give a range of
        // exactly 0 and the comparison with 0 below is reliable.
        const float black = float(c.inBlack), range = float(c.inWhite) - black;
        const float outBlack = float(c.outBlack), span = float(c.outWhite) - outBlack;
        for (size_t i = 0; i < px.size(); ++i) {
            const float a = px[i][3];
            for (size_t k = 0; k < 3; ++k) {
                // A fully transparent pixel has no colour to recover, so it is expected to stay 0
                // even when the output black is above 0.
                float expected = 0;
                if (a > 0) {
                    const float v = px[i][k] / a;
                    // Divides alpha out before the map; the result is multiplied by alpha again
                    // afterwards. With both input ends at 0.4 a colour of 0.4 or more becomes 0.8
                    // and a lower one 0.1, with no division by the zero range.
                    const float t =
                        range == 0 ? (v >= black ? 1.0f : 0.0f) : std::clamp((v - black) / range, 0.0f, 1.0f);
                    expected = (outBlack + t * span) * a;
                }
                ASSERT_NEAR(out[i][k], expected, 1e-5) << "pixel " << i << " channel " << k;
            }
            EXPECT_EQ(out[i][3], a);
        }
    }
}

TEST(GVLevelsZaredaFilter, RegistrationAndCustomAttributes) {
    const QVariantMap registration = GVLevelsZaredaFilter::registrationAttributes();
    EXPECT_EQ(registration.size(), 4);
    EXPECT_EQ(registration.value(ci::kCIAttributeFilterName), "GVLevelsZaredaFilter");
    EXPECT_EQ(registration.value(ci::kCIAttributeFilterCategories).toStringList(),
              QStringList{ci::kCICategoryColorAdjustment});

    GVLevelsZaredaFilter filter;
    const QVariantMap custom = filter.customAttributes();
    EXPECT_EQ(custom.value(ci::kCIAttributeFilterDisplayName), "Levels");
    EXPECT_EQ(custom.value(ci::kCIAttributeDescription), "Adjust the levels of an image.");
    // The lists are compared in order, so moving an input in the filter's declaration order fails
    // here even if the set of names stays the same.
    EXPECT_EQ(filter.inputKeys(), (QStringList{"inputImage", "inputInBlack", "inputInWhite", "inputInGamma",
                                               "inputOutBlack", "inputOutWhite"}));
    const struct {
        const char *key, *display;
        double defaultValue;
    } inputs[] = {{"inputInBlack", "In Black", 0},
                  {"inputInWhite", "In White", 1},
                  {"inputInGamma", "Gamma", 0.5},
                  {"inputOutBlack", "Out Black", 0},
                  {"inputOutWhite", "Out White", 1}};
    for (const auto &in : inputs) {
        const QVariantMap a = custom.value(in.key).toMap();
        EXPECT_EQ(a.value(ci::kCIAttributeDisplayName), in.display) << in.key;
        EXPECT_EQ(a.value(ci::kCIAttributeName), in.key);
        EXPECT_EQ(a.value(ci::kCIAttributeDefault).toDouble(), in.defaultValue) << in.key;
        EXPECT_EQ(a.value(ci::kCIAttributeSliderMin).toDouble(), 0.0) << in.key;
        EXPECT_EQ(a.value(ci::kCIAttributeSliderMax).toDouble(), 1.0) << in.key;
        // The inputs advertise slider limits but no hard limits and no identity value, so these
        // keys must be absent, not merely empty.
        for (const QString &absent : {ci::kCIAttributeMin, ci::kCIAttributeMax, ci::kCIAttributeIdentity})
            EXPECT_FALSE(a.contains(absent)) << in.key << " " << absent.toStdString();
    }
    EXPECT_FALSE(filter.shouldScaleWithCanvas());
}

// ---- curves

TEST(GVCurvesFilter, IdentityCurvesGiveTheIdentityTableAndAreTheDefault) {
    const QByteArray identity = GVCurvesFilter::identityCurvesData();
    const QByteArray table = GVCurvesFilter::colorCurvesDataForCurvesPathData(identity);
    // 256 entries of three floats take 256 · 3 · 4 = 3072 bytes. Entry x, channel c lies at float
    // index x · 3 + c, with the channels in the order red, green, blue; the tests below rely on
    // that layout.
    ASSERT_EQ(table.size(), 3072);
    const auto *t = reinterpret_cast<const float *>(table.constData());
    for (int x = 0; x < 256; ++x)
        for (int c = 0; c < 3; ++c)
            ASSERT_NEAR(t[x * 3 + c], x / 255.0f, 0.5f / 255) << "entry " << x << " channel " << c;

    GVCurvesFilter filter;
    filter.setDefaults();
    EXPECT_EQ(filter.valueForKey("inputCurvesData").toByteArray(), identity);
    EXPECT_TRUE(filter.shouldScaleWithCanvas());
    // Without curves data the input object itself comes back.
    const ci::CIImagePtr in = sample();
    filter.setValue(img(in), ci::kCIInputImageKey);
    // An invalid QVariant takes the default curves away again, so the filter has no table to
    // apply. The comparison that follows is of pointers, not of pixels.
    filter.setValue(QVariant(), "inputCurvesData");
    EXPECT_EQ(filter.outputImage(), in);
}

TEST(GVCurvesFilter, CurvesRoundTripAndRampSmoothingHoldsTheAnchor) {
    // Curve points use a 0 … 255 scale on both axes, while the table holds 0 … 1. The anchor (128,
    // 200) thus means that entry 128 should hold 200 / 255, about 0.784.
    KLBezierPathRef lifted = KLBezierPath::bezierPath();
    lifted->moveToPoint({0, 0});
    lifted->lineToPoint({128, 200});
    lifted->lineToPoint({255, 255});
    lifted->smoothOutForRamp();
    // Only red is lifted, so green and blue show whether one channel's curve leaks into another.
    const QList<KLBezierPathRef> curves{lifted, GVCurvesFilter::basePath(), GVCurvesFilter::basePath()};
    const QByteArray data = GVCurvesFilter::dataForCurvesArray(curves);
    ASSERT_FALSE(data.isEmpty());
    const QList<KLBezierPathRef> back = GVCurvesFilter::curvesArrayForData(data);
    ASSERT_EQ(back.size(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(back[i]->isEqualToPath(*curves[i])) << "curve " << i;
    const QByteArray table = GVCurvesFilter::colorCurvesDataForCurvesPathData(data);
    const auto *t = reinterpret_cast<const float *>(table.constData());
    // Smoothing may bend the line between the anchors but has to pass through them. The smoothed
    // red curve is allowed one whole level of error, the straight green one only half a level.
    EXPECT_NEAR(t[128 * 3], 200 / 255.0f, 1.0f / 255);
    EXPECT_NEAR(t[128 * 3 + 1], 128 / 255.0f, 0.5f / 255);
}

TEST(GVCurvesFilter, BadDataIsLoggedAndMissingChannelsKeepTheIdentity) {
    LogCapture log;
    EXPECT_TRUE(GVCurvesFilter::dataForCurvesArray({GVCurvesFilter::basePath(), GVCurvesFilter::basePath()})
                    .isNull());
    EXPECT_TRUE(log.lines.contains("Wrong number of curves - got 2 expected 3"))
        << log.lines.join('\n').toStdString();

    // Clearing the earlier message lets the count below cover just the next two calls.
    log.lines.clear();
    // This is a readable archive whose root is a dictionary instead of a list; the next call
    // passes bytes that are no archive. Both must end in an empty list and the same log line.
    EXPECT_TRUE(GVCurvesFilter::curvesArrayForData(GVArchiveObject(QVariantMap{{"a", 1}})).isEmpty());
    EXPECT_TRUE(GVCurvesFilter::curvesArrayForData("not an archive").isEmpty());
    EXPECT_EQ(log.lines.count("Curves data isn't an array of rgb curves"), 2);

    // Two curves: the red one inverted, green and blue missing.
    KLBezierPathRef inverted = KLBezierPath::bezierPath();
    inverted->moveToPoint({0, 255});
    inverted->lineToPoint({255, 0});
    // The list is archived directly because dataForCurvesArray rejects two curves, as checked
    // above. The second entry is the base path, so channel 2 is the one without a curve and has to
    // fall back to the identity.
    const QByteArray two = GVArchiveObject(QVariantList{
        inverted->propertyListRepresentation(), GVCurvesFilter::basePath()->propertyListRepresentation()});
    const QByteArray table = GVCurvesFilter::colorCurvesDataForCurvesPathData(two);
    ASSERT_EQ(table.size(), 3072);
    const auto *t = reinterpret_cast<const float *>(table.constData());
    // The inverted curve starts at (0, 255), so red entry 0 is 255 / 255 = 1.
    EXPECT_NEAR(t[0], 1.0f, 0.5f / 255);
    EXPECT_NEAR(t[200 * 3 + 2], 200 / 255.0f, 0.5f / 255); // blue: identity
    // Bad data gives an identity table, never a failure.
    const QByteArray bad = GVCurvesFilter::colorCurvesDataForCurvesPathData("\x04\x0bstreamtyped broken");
    EXPECT_NEAR(reinterpret_cast<const float *>(bad.constData())[100 * 3], 100 / 255.0f, 0.5f / 255);
}

TEST(GVCurvesFilter, OldTypedStreamCurvesDecode) {
    StreamBuilder b;
    // The count of 3 must match the three curveObject calls that follow, and the last end closes
    // this array.
    b.text("@").object("NSMutableArray").text("i").integer(3);
    curveObject(b, {"{0, 0}", "{128, 64}", "{255, 255}"});
    curveObject(b, {"{0, 0}", "{255, 255}"});
    curveObject(b, {"{0, 255}", "{255, 0}"});
    b.end();
    // The same entry point that reads current archives has to accept the older typed-stream bytes,
    // whose points are strings such as "{128, 64}".
    const QList<KLBezierPathRef> curves = GVCurvesFilter::curvesArrayForData(b.data());
    ASSERT_EQ(curves.size(), 3);
    KLBezierPathRef expected = KLBezierPath::bezierPath();
    expected->moveToPoint({0, 0});
    expected->lineToPoint({128, 64});
    expected->lineToPoint({255, 255});
    EXPECT_TRUE(curves[0]->isEqualToPath(*expected));
    EXPECT_TRUE(curves[1]->isEqualToPath(*GVCurvesFilter::basePath()));
}

TEST(GVCurvesFilter, AppliesTheTableInTheDocumentsWorkingSpace) {
    KLBezierPathRef lifted = KLBezierPath::bezierPath();
    lifted->moveToPoint({0, 0});
    lifted->lineToPoint({128, 200});
    lifted->lineToPoint({255, 255});
    const QByteArray data = GVCurvesFilter::dataForCurvesArray({lifted, lifted, lifted});
    // Working values rendered without output matching, through the default linear working space.
    const ci::CIContextPtr context =
        ci::CIContext::context({{ci::kCIContextOutputColorSpace, QVariant::fromValue(cg::ColorSpaceRef())}});
    // Renders a single pixel and returns its red value. The row length of 16 bytes is four floats
    // of four bytes.
    auto red = [&context](const ci::CIImagePtr &image) {
        float px[4];
        context->render(image, px, 16, QRectF(0, 0, 1, 1), ci::CIFormat::RGBAf, nullptr);
        return px[0];
    };
    // The standard sRGB decoding curve, linear near black and a power of 2.4 above. It takes 128 /
    // 255 to about 0.216 and 200 / 255 to about 0.578.
    auto srgbToLinear = [](double v) {
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    GVCurvesFilter filter;
    filter.setValue(data, "inputCurvesData");

    // Without a document: generic linear RGB, where a grey keeps its linear value through the table.
    filter.setValue(img(greys({128 / 255.0f})), ci::kCIInputImageKey);
    EXPECT_NEAR(red(filter.outputImage()), 200 / 255.0, 0.01);

    // A document working in sRGB: the table reads and writes encoded values.
    GVFilterDrawingContextService::install([] {
        GVFilterDrawingContextState state;
        state.hasDrawingContext = state.hasDocument = true;
        state.documentWorkingColorSpace = cg::ColorSpace::sRGB();
        return state;
    });
    filter.setValue(img(greys({float(srgbToLinear(128 / 255.0))})), ci::kCIInputImageKey);
    // The output is built and rendered while the provider is still installed, since the working
    // space comes from it.
    const float out = red(filter.outputImage());
    // Removes the provider before the check, so that neither a failure nor a later test meets the
    // sRGB document.
    GVFilterDrawingContextService::install({});
    EXPECT_NEAR(out, srgbToLinear(200 / 255.0), 0.01);
}

// ---- histograms

TEST(GVHistogramZaredaFilter, PassesItsInputAndHoldsFiveEntries) {
    GVHistogramZaredaFilter filter;
    filter.setDefaults();
    const ci::CIImagePtr in = sample();
    filter.setValue(img(in), ci::kCIInputImageKey);
    // The filter hands back the very input object, so this compares pointers.
    EXPECT_EQ(filter.outputImage(), in);
    const QVariantMap attributes = GVHistogramZaredaFilter::registrationAttributes();
    EXPECT_EQ(attributes.size(), 5);
    EXPECT_EQ(attributes.value(ci::kCIAttributeFilterCategories).toStringList(), QStringList{"Misc"});
    const QVariantMap fidelity = attributes.value("inputHighFidelity").toMap();
    EXPECT_TRUE(fidelity.value(GVHideController).toBool());
    EXPECT_EQ(fidelity.value(ci::kCIAttributeDefault).toBool(), false);
    EXPECT_EQ(fidelity.value(ci::kCIAttributeType), ci::kCIAttributeTypeBoolean);
}

TEST(GVSimpleHistogramFilter, DrawsBarsScaledByTheLargestInnerBin) {
    GVSimpleHistogramFilter filter;
    filter.setValue(QVariant::fromValue(ci::CIVector::vectorWithX(256, 90)), "inputSize");
    // A plain colour picture has no bounds in Core Image, so there are no pixels to count and the
    // filter is expected to return no image.
    filter.setValue(img(ci::CIImage::imageWithColor(ci::CIColor(1, 0, 0, 1))), ci::kCIInputImageKey);
    EXPECT_FALSE(filter.outputImage());

    // One quarter at level 64, three quarters at 192.
    filter.setValue(img(greys({64 / 255.0f, 192 / 255.0f, 192 / 255.0f, 192 / 255.0f})),
                    ci::kCIInputImageKey);
    const ci::CIImagePtr out = filter.outputImage();
    ASSERT_TRUE(out);
    EXPECT_EQ(out->extent(), QRectF(0, 0, 256, 90));
    // Measures a bar by counting the bright pixels in the one-pixel column of that bin; the width
    // of 256 gives one column to each bin.
    auto barHeight = [&out](int bin) {
        const std::vector<Pixel> column = render(out, QRectF(bin, 0, 1, 90));
        int h = 0;
        for (const Pixel &p : column)
            h += p[0] > 0.5f ? 1 : 0;
        return h;
    };
    // Bin 192 holds three pixels and is the largest, so it fills the height of 90. Bin 64 holds
    // one and gets 1 / 3 · 90 = 30.
    EXPECT_EQ(barHeight(192), 90);
    EXPECT_EQ(barHeight(64), 30);
    EXPECT_EQ(barHeight(100), 0);

    // Only black and white: nothing in bins 1 to 254, the maximum counts as 1, no NaN anywhere.
    filter.setValue(img(greys({0, 1, 1, 0})), ci::kCIInputImageKey);
    for (const Pixel &p : render(filter.outputImage(), QRectF(0, 0, 256, 90)))
        for (float v : p)
            ASSERT_TRUE(std::isfinite(v));
}

// ---- colour adjustments

TEST(GVTemperatureAndTintFilter, TargetsAndNeutralVector) {
    // The slider position runs against the kelvin value: 1 means 4000, 0 means 6500 and −1 means
    // 32000. Positions beyond the ends are clamped, so 2 gives the same as 1.
    EXPECT_NEAR(GVTemperatureAndTintFilter::targetKelvin(0), 6500, 1e-6);
    EXPECT_NEAR(GVTemperatureAndTintFilter::targetKelvin(1), 4000, 1e-6);
    EXPECT_NEAR(GVTemperatureAndTintFilter::targetKelvin(-1), 32000, 1e-6);
    EXPECT_EQ(GVTemperatureAndTintFilter::targetKelvin(2), GVTemperatureAndTintFilter::targetKelvin(1));
    // Chromaticity divides by the sum of the tristimulus values, which is 0 for black, so there is
    // no result to return. A neutral grey gives the D65 white point whatever its brightness.
    EXPECT_FALSE(GVTemperatureAndTintFilter::neutralChromaticity(ci::CIColor(0, 0, 0, 1)));
    const auto grey = GVTemperatureAndTintFilter::neutralChromaticity(ci::CIColor(0.5, 0.5, 0.5, 1));
    ASSERT_TRUE(grey);
    EXPECT_NEAR(grey->x(), 0.3127, 1e-4);
    EXPECT_NEAR(grey->y(), 0.3290, 1e-4);
}

TEST(GVTemperatureAndTintFilter, DefaultsLeaveThePictureAndTemperatureWarmsOrCools) {
    GVTemperatureAndTintFilter filter;
    filter.setDefaults();
    const ci::CIImagePtr in = sample();
    filter.setValue(img(in), ci::kCIInputImageKey);
    expectSamePixels(filter.outputImage(), in, QRectF(0, 0, 4, 1), 1e-5f, "defaults");
    EXPECT_FALSE(filter.shouldScaleWithCanvas());

    const ci::CIImagePtr grey = greys({0.5f});
    filter.setValue(img(grey), ci::kCIInputImageKey);
    // Changes the one shared filter and renders it at once, so the three results taken below do
    // not depend on one another.
    auto at = [&filter](double temperature) {
        filter.setValue(temperature, "inputTargetNeutralLocation");
        return renderPixel(filter.outputImage());
    };
    const Pixel warm = at(1), cool = at(-1), beyond = at(2);
    // Warming a grey raises red and lowers blue; cooling does the opposite. The position 2 must
    // match 1 exactly because of the clamp.
    EXPECT_GT(warm[0], 0.5f);
    EXPECT_LT(warm[2], 0.5f);
    EXPECT_LT(cool[0], 0.5f);
    EXPECT_GT(cool[2], 0.5f);
    EXPECT_EQ(beyond, warm);
    // A black neutral gives no neutral vector: the platform default stays and nothing fails.
    filter.setValue(QVariant::fromValue(ci::CIColor(0, 0, 0, 1)), "inputNeutralColor");
    EXPECT_TRUE(filter.outputImage());
}

TEST(GVRemoveColorCastFilter, WhiteKeepsThePictureAndExposureScalesIt) {
    // White has no hue to turn and stays white, while red turns by half the colour circle to cyan.
    const ci::CIColor inverted = GVRemoveColorCastFilter::colorWithInvertedHue(ci::CIColor(1, 1, 1, 1));
    EXPECT_EQ(inverted, ci::CIColor(1, 1, 1, 1));
    const ci::CIColor cyan = GVRemoveColorCastFilter::colorWithInvertedHue(ci::CIColor(1, 0, 0, 1));
    EXPECT_EQ(cyan, ci::CIColor(0, 1, 1, 1));

    GVRemoveColorCastFilter filter;
    filter.setDefaults();
    const ci::CIImagePtr in = sample();
    filter.setValue(img(in), ci::kCIInputImageKey);
    expectSamePixels(filter.outputImage(), in, QRectF(0, 0, 4, 1), 1e-6f, "white, exposure 0");
    // One exposure step is a factor of 2 on the colour channels, with alpha left alone. The 0.9 in
    // the sample becomes 1.8, so the result must not be clamped to 1.
    filter.setValue(1.0, "inputEV");
    const std::vector<Pixel> doubled = render(filter.outputImage(), QRectF(0, 0, 4, 1));
    const std::vector<Pixel> original = render(in, QRectF(0, 0, 4, 1));
    for (size_t i = 0; i < original.size(); ++i) {
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(doubled[i][size_t(c)], 2 * original[i][size_t(c)], 1e-6) << i << " " << c;
        EXPECT_EQ(doubled[i][3], original[i][3]);
    }
}

TEST(GVReplaceColorFilter, ReplacesWithinTheTolerance) {
    GVReplaceColorFilter filter;
    filter.setDefaults();
    EXPECT_EQ(filter.kernelName(), "GVReplaceColorFilterFilterNoAlpha");
    EXPECT_EQ(filter.valueForKey("inputTolerance").toDouble(), 32.0);
    // Colours as working values: find a grey of 0.5, put pure red.
    filter.setValue(QVariant::fromValue(ci::CIColor(0.5, 0.5, 0.5, 1, nullptr)), "inputColor");
    filter.setValue(QVariant::fromValue(ci::CIColor(1, 0, 0, 1, nullptr)), "inputColor2");
    // A grey that is off by d in each channel lies d · √3 away in RGB. Dividing by √3 therefore
    // puts the two greys 30 and 34 levels from 0.5, at about 0.568 and 0.577, on either side of
    // the default tolerance of 32.
    const float near = 0.5f + 30.0f / 255 / std::sqrt(3.0f), far = 0.5f + 34.0f / 255 / std::sqrt(3.0f);
    filter.setValue(
        img(floatImage(3, 1, {{near, near, near, 1}, {far, far, far, 1}, {0.25f, 0.25f, 0.25f, 0.5f}})),
        ci::kCIInputImageKey);
    std::vector<Pixel> out = render(filter.outputImage(), QRectF(0, 0, 3, 1));
    EXPECT_EQ(out[0], (Pixel{1, 0, 0, 1}));
    EXPECT_NEAR(out[1][0], far, 1e-6);
    EXPECT_EQ(out[2], (Pixel{0.5f, 0, 0, 0.5f})); // the same grey at half alpha keeps its alpha
    // With alpha in the comparison the half-transparent grey is too far.
    filter.setValue(false, "inputIgnoreAlpha");
    EXPECT_EQ(filter.kernelName(), "GVReplaceColorFilterFilter");
    out = render(filter.outputImage(), QRectF(0, 0, 3, 1));
    EXPECT_EQ(out[0], (Pixel{1, 0, 0, 1}));
    EXPECT_EQ(out[2], (Pixel{0.25f, 0.25f, 0.25f, 0.5f}));
}

TEST(GVConvolutionFilter, WeightsScaleBiasAndAlpha) {
    // A 5 × 5 picture of distinct values with an alpha ramp.
    std::vector<Pixel> px;
    for (int i = 0; i < 25; ++i) {
        // Alpha depends on the column only and runs from 0.5 to 0.9. The colours below are
        // multiplied by it, as the picture expects.
        const float a = 0.5f + float(i % 5) / 10;
        px.push_back({a * float(i) / 25, a * 0.5f, a * 0.25f, a});
    }
    const ci::CIImagePtr in = floatImage(5, 5, px);
    GVConvolutionFilter filter;
    filter.setDefaults();
    filter.setValue(img(in), ci::kCIInputImageKey);
    expectSamePixels(filter.outputImage(), in, QRectF(0, 0, 5, 5), 1e-6f, "defaults");

    // Ones in the middle 3 × 3 of the 5 × 5 weights, divided by the scale of 9, make a plain
    // average. The block is symmetric, so the result does not depend on the direction in which the
    // rows are read.
    filter.setValue("0 0 0 0 0 0 1 1 1 0 0 1 1 1 0 0 1 1 1 0 0 0 0 0 0", "inputMatrixString");
    filter.setValue(9.0, "inputScale");
    const Pixel centre = renderPixel(filter.outputImage(), 2, 2);
    // The average is taken over the premultiplied reds around pixel (2, 2), which is index 2 · 5 +
    // 2 = 12. It comes to about 0.3387, while the centre itself is 0.336.
    float mean = 0;
    for (int y = 1; y <= 3; ++y)
        for (int x = 1; x <= 3; ++x)
            mean += px[size_t(y * 5 + x)][0] / 9;
    EXPECT_NEAR(centre[0], mean, 1e-6);
    EXPECT_EQ(centre[3], px[12][3]); // the RGB form keeps alpha
    filter.setValue(true, "inputIncludeAlpha");
    float meanAlpha = 0;
    for (int y = 1; y <= 3; ++y)
        for (int x = 1; x <= 3; ++x)
            meanAlpha += px[size_t(y * 5 + x)][3] / 9;
    EXPECT_NEAR(renderPixel(filter.outputImage(), 2, 2)[3], meanAlpha, 1e-6);

    // A scale of 0 counts as 1; nothing infinite or NaN reaches a pixel.
    filter.setValue(0.0, "inputScale");
    // Index 6 is the first 1 in the matrix string, at row 1 and column 1. With the scale counted
    // as 1 it stays 1 instead of becoming infinite.
    EXPECT_EQ(filter.scaledWeights().valueAtIndex(6), 1.0);
    // 1e39 is a finite double but too large for a float, so it has to be caught as well as the
    // literal nan and inf. The 1 at index 12 is the centre weight.
    filter.setValue("1e39 nan inf 0 0 0 0 0 0 0 0 0 1 0 0 0 0 0 0 0 0 0 0 0 0", "inputMatrixString");
    // The 5 × 5 weights reach two pixels each way, so the rect goes two pixels beyond the picture
    // on each side to take in the edges.
    for (const Pixel &p : render(filter.outputImage(), QRectF(-2, -2, 9, 9)))
        for (float v : p)
            ASSERT_TRUE(std::isfinite(v));
}

TEST(GVColorOnlyFilter, KeepsOneChannel) {
    const ci::CIImagePtr in = floatImage(1, 1, {{0.2f, 0.4f, 0.6f, 0.8f}});
    const struct {
        bool red, green;
        Pixel expected;
    } cases[] = {{true, false, {0.2f, 0, 0, 0.8f}},
                 {false, true, {0, 0.4f, 0, 0.8f}},
                 {false, false, {0, 0, 0.6f, 0.8f}}};
    for (const auto &c : cases) {
        GVColorOnlyFilter filter;
        filter.redOnly = c.red;
        filter.greenOnly = c.green;
        // Blue is chosen when neither of the others is, so exactly one flag is set in each case.
        // The kept channel and alpha must come through unchanged, hence the exact comparison.
        filter.blueOnly = !c.red && !c.green;
        filter.setValue(img(in), ci::kCIInputImageKey);
        EXPECT_EQ(renderPixel(filter.outputImage()), c.expected);
    }
}

// ---- registration

TEST(GVToneFilters, RegisteredAtLaunchUnderTheirCategories) {
    // Must come before the lookups, which find a filter only by its registered name.
    GVRegisterFilters();
    const struct {
        const char *name, *category;
        bool scales;
    } filters[] = {{"GVLevelsZaredaFilter", "CICategoryColorAdjustment", false},
                   {"GVCurvesFilter", "CICategoryColorAdjustment", true},
                   {"GVTemperatureAndTintFilter", "CICategoryColorAdjustment", false},
                   {"GVRemoveColorCastFilter", "CICategoryColorAdjustment", true},
                   {"GVReplaceColorFilter", "CICategoryColorAdjustment", true},
                   {"GVConvolutionFilter", "Misc", false},
                   {"GVHistogramZaredaFilter", "Misc", true}};
    for (const auto &f : filters) {
        // The cast is needed to reach shouldScaleWithCanvas. It gives null both for an unknown
        // name and for a filter of another type, and the assertion stops the test before the
        // pointer is used.
        const auto filter = std::dynamic_pointer_cast<GVImageFilter>(ci::CIFilter::filterWithName(f.name));
        ASSERT_TRUE(filter) << f.name;
        EXPECT_TRUE(ci::CIFilter::filterNamesInCategory(f.category).contains(f.name)) << f.name;
        EXPECT_EQ(filter->shouldScaleWithCanvas(), f.scales) << f.name;
        // value(0) returns an empty string for an empty list, so a filter without inputs fails the
        // check instead of reading out of bounds.
        EXPECT_EQ(filter->inputKeys().value(0), "inputImage") << f.name;
    }
}
