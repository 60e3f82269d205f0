/*
 * Checks the gradient model from its stored stops to what it draws. A model holds colours with
 * matching locations, a type, a radius, two points and an interpolation code. The tests load and
 * save it as a property list, archive, pasteboard item and preset file, resolve the code to a
 * colour space, draw into small sRGB bitmaps, and move the points with their graphic. Points are
 * relative to the bounds the gradient is drawn in, so the drawing, transform and code export tests
 * all depend on the origin of those bounds.
 */
#include "filters/GVGradientConfig.h"

#include "foundation/KLBitmapContext.h"
#include "foundation/KLColorArchive.h"
#include "foundation/KLFileUtilities.h"
#include "ns/KeyedArchive.h"
#include "ns/Log.h"
#include "ns/PropertyList.h"
#include "ns/tests/LogTestSupport.h"

#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>
#include <lcms2.h>

using cg::Color;
using cg::ColorSpace;

namespace {

// Sets just the two stops and the type. Points, radius, interpolation code and colour space stay
// at their initial values, so a test that draws sets the geometry it needs.
GVGradientConfigPtr blackToWhite(qint64 type = 0) {
    GVGradientConfigPtr g = GVGradientConfig::gradientConfig();
    g->addColor(Color::rgb(0, 0, 0), 0);
    g->addColor(Color::rgb(1, 1, 1), 1);
    g->setGradientType(type);
    return g;
}

// Converts (0.5, 0.5, 0.5) from the given space to sRGB with lcms and returns it as a byte value.
// This gives the drawing test its expected grey without going through the gradient code.
int srgbOfMidGrey(const cg::ColorSpaceRef &space) {
    cmsHTRANSFORM t =
        cmsCreateTransform(space->lcmsProfile(), TYPE_RGB_DBL, ColorSpace::sRGB()->lcmsProfile(),
                           TYPE_RGB_DBL, INTENT_PERCEPTUAL, 0);
    double in[3] = {0.5, 0.5, 0.5}, out[3];
    cmsDoTransform(t, in, out, 1);
    // An lcms transform is a plain C handle, so it has to be released by hand.
    cmsDeleteTransform(t);
    // A neutral grey has equal channels, so reading green alone is enough.
    return int(std::lround(out[1] * 255));
}

// Gives 8-bit RGBA with alpha last, the byte order that redAt and alphaAt index into.
cg::BitmapContextRef srgbContext(int w, int h) {
    return cg::BitmapContext::create(nullptr, size_t(w), size_t(h), 8, 0, ColorSpace::sRGB(),
                                     cg::AlphaInfo::PremultipliedLast | cg::kBitmapByteOrder32Big);
}

// Takes y counted from the bottom, while the rows in memory start at the top: in a context 20
// high, y 0 is row 19. The row length is asked of the context, so padded rows work too. The value
// is premultiplied red.
int redAt(const cg::BitmapContextRef &ctx, int x, int y) {
    return ctx->constData()[(ctx->height() - 1 - size_t(y)) * ctx->bytesPerRow() + size_t(x) * 4];
}

int alphaAt(const cg::BitmapContextRef &ctx, int x, int y) {
    return ctx->constData()[(ctx->height() - 1 - size_t(y)) * ctx->bytesPerRow() + size_t(x) * 4 + 3];
}

} // namespace

TEST(GVGradientConfig, NewModelIsEmpty) {
    const GVGradientConfigPtr g = GVGradientConfig::gradientConfig();
    EXPECT_TRUE(g->colors().empty());
    EXPECT_EQ(g->gradientType(), 0);
    EXPECT_EQ(g->radius(), 0);
    // A new model has no colour space, unlike one loaded from a dictionary, which falls back to
    // sRGB.
    EXPECT_EQ(g->colorSpace(), nullptr);
    EXPECT_EQ(g->colorInterpolation(), 0u);
    EXPECT_FALSE(g->firstColor().isValid());
    // The result is the index of the new stop. Stops stay in the order they were added, so an
    // index remains usable even when a lower location follows.
    EXPECT_EQ(g->addColor(Color::rgb(1, 0, 0), 0.7), 0);
    EXPECT_EQ(g->addColor(Color::rgb(0, 1, 0), 0.2), 1); // not sorted
    EXPECT_EQ(g->locations(), (std::vector<double>{0.7, 0.2}));
    g->removeColorAtIndex(0);
    // Removing a colour takes its location along, which keeps the two lists parallel.
    EXPECT_EQ(g->locations(), (std::vector<double>{0.2}));
}

TEST(GVGradientConfig, FirstAndLastColour) {
    const Color a = Color::rgb(1, 0, 0), b = Color::rgb(0, 1, 0), c = Color::rgb(0, 0, 1);
    // First means the lowest location and last the highest, whatever the order of adding. On a tie
    // the stop added earlier wins, so {1, 0.5, 0.5} starts with b and {0.2, 0.9, 0.9} ends with b.
    // The exception is all locations at 0, where the last colour is c, the one added last.
    struct Case {
        std::vector<double> locations;
        Color first, last;
    } cases[] = {
        {{1, 0.5, 0.5}, b, a},
        {{1, 1, 1}, a, a},
        {{0, 0, 0}, a, c},
        {{0.2, 0.9, 0.9}, a, b},
    };
    for (const Case &k : cases) {
        GVGradientConfigPtr g = GVGradientConfig::gradientConfig();
        g->addColor(a, k.locations[0]);
        g->addColor(b, k.locations[1]);
        g->addColor(c, k.locations[2]);
        EXPECT_EQ(g->firstColor(), k.first) << k.locations[0] << " " << k.locations[1];
        EXPECT_EQ(g->lastColor(), k.last) << k.locations[0] << " " << k.locations[1];
    }
}

TEST(GVGradientConfig, PropertyListLoadRules) {
    const QByteArray red = gvArchiveDataShouldIncludeColorSpace(Color::rgb(1, 0, 0), false);
    const QByteArray blue = GVArchiveObject(QVariant::fromValue(Color::rgb(0, 0, 1)));
    // Both lists: only "colorsV6" loads.
    GVGradientConfigPtr g =
        GVGradientConfig::gradientConfigWithDictionary({{"colorsV6", QVariantList{red}},
                                                        {"colors", QVariantList{blue, blue}},
                                                        {"locations", QVariantList{0.0, 1.0}}},
                                                       nullptr);
    // The two legacy blues and the second location add no stops: the number of colours follows the
    // single red entry.
    ASSERT_EQ(g->colors().size(), 1u);
    EXPECT_EQ(g->colors()[0].components(), (std::vector<double>{1, 0, 0, 1}));
    // An empty "colorsV6" loads no colour.
    g = GVGradientConfig::gradientConfigWithDictionary(
        {{"colorsV6", QVariantList{}}, {"colors", QVariantList{blue}}}, nullptr);
    EXPECT_TRUE(g->colors().empty());
    // Legacy "colors" alone load, converted into the load space; damaged entries are skipped with their
    // location.
    g = GVGradientConfig::gradientConfigWithDictionary(
        {{"colors", QVariantList{QByteArray("junk"), blue}}, {"locations", QVariantList{0.1, 0.9}}},
        ColorSpace::displayP3());
    ASSERT_EQ(g->colors().size(), 1u);
    // The blue keeps its own 0.9. If damaged entries were dropped without their location, it would
    // move to 0.1.
    EXPECT_EQ(g->locations(), std::vector<double>{0.9});
    EXPECT_TRUE(ColorSpace::equal(g->colors()[0].colorSpace(), ColorSpace::displayP3()));
    // No code: 0; no space: sRGB; radius keeps its fraction.
    g = GVGradientConfig::gradientConfigWithDictionary({{"radius", 12.7}}, nullptr);
    EXPECT_EQ(g->colorInterpolation(), 0u);
    EXPECT_TRUE(ColorSpace::equal(g->colorSpace(), ColorSpace::sRGB()));
    EXPECT_DOUBLE_EQ(g->radius(), 12.7);
    g = GVGradientConfig::gradientConfigWithDictionary({{"radius", -3.9}}, nullptr);
    EXPECT_DOUBLE_EQ(g->radius(), -3.9);
    // A legacy entry naming a class outside the allow-list is absent.
    const QByteArray url = ns::PropertyList::dataWithPropertyList(
        QVariantMap{
            {"$archiver", "NSKeyedArchiver"},
            {"$version", qint64(100000)},
            {"$objects",
             QVariantList{"$null", QVariantMap{{"$class", QVariant::fromValue(ns::PropertyListUID{2})}},
                          QVariantMap{{"$classname", "NSURL"}}}},
            {"$top", QVariantMap{{"root", QVariant::fromValue(ns::PropertyListUID{1})}}}},
        ns::PropertyList::Format::Binary);
    g = GVGradientConfig::gradientConfigWithDictionary(
        {{"colors", QVariantList{url}}, {"locations", QVariantList{0.0}}}, nullptr);
    EXPECT_TRUE(g->colors().empty());
    // When the archive is the whole gradient and not one colour in a list, the same data gives
    // null rather than an empty model.
    EXPECT_EQ(GVGradientConfig::gradientConfigWithArchivedData(url, nullptr), nullptr);
    EXPECT_EQ(GVGradientConfig::gradientConfigWithArchivedData("junk", nullptr), nullptr);
}

TEST(GVGradientConfig, EveryKeyRoundTripsThroughEachForm) {
    const GVGradientConfigPtr g = GVGradientConfig::gradientConfig();
    // One colour carries Display P3 and the other does not, so the round trip covers both kinds of
    // entry.
    g->addColor(Color::rgb(0.2, 0.4, 0.6, 0.8, ColorSpace::displayP3()), 0.25);
    g->addColor(Color::rgb(1, 0.5, 0), 0.75);
    g->setGradientType(1);
    g->setRadius(12.7);
    g->setStartPoint({10.5, -3});
    g->setEndPoint({100, 200.25});
    g->setColorInterpolation(6);
    const QVariantMap plist = g->propertyListRepresentationIncludeColorSpace(true);
    // QVariantMap sorts its keys, which makes this order fixed. Both "colors" and "colorsV6" are
    // written, so readers of either list find the colours.
    EXPECT_EQ(QStringList(plist.keys()), (QStringList{"colorInterpolation", "colors", "colorsV6", "endPoint",
                                                      "gradientType", "locations", "radius", "startPoint"}));
    EXPECT_EQ(plist.value("startPoint").toString(), "{10.5, -3}");

    // Compares a reloaded model with g, and names the form in each message. An ASSERT that fails
    // here leaves just the lambda, so the remaining forms are still checked.
    const auto check = [&](const GVGradientConfigPtr &back, const char *form) {
        ASSERT_TRUE(back) << form;
        EXPECT_EQ(back->locations(), g->locations()) << form;
        ASSERT_EQ(back->colors().size(), 2u) << form;
        for (size_t i = 0; i < 2; ++i)
            for (size_t k = 0; k < 4; ++k)
                EXPECT_NEAR(back->colors()[i].components()[k], g->colors()[i].components()[k], 1e-9) << form;
        EXPECT_EQ(back->gradientType(), 1) << form;
        EXPECT_DOUBLE_EQ(back->radius(), 12.7) << form;
        EXPECT_EQ(back->startPoint(), QPointF(10.5, -3)) << form;
        EXPECT_EQ(back->endPoint(), QPointF(100, 200.25)) << form;
        EXPECT_EQ(back->colorInterpolation(), 6u) << form;
    };
    check(GVGradientConfig::gradientConfigWithDictionary(plist, nullptr), "property list");
    // An sRGB load space is passed, yet the components must come back as stored: the Display P3
    // colour is not converted.
    check(GVGradientConfig::gradientConfigWithArchivedData(g->archivedData(), ColorSpace::sRGB()), "archive");

    QMimeData pasteboard;
    g->writeToPasteboard(pasteboard);
    EXPECT_TRUE(pasteboard.hasFormat("application/x-orvia-gradient"));
    check(GVGradientConfig::gradientConfigFromPasteboard(pasteboard, nullptr), "pasteboard");
    EXPECT_EQ(GVGradientConfig::gradientConfigFromPasteboard(QMimeData(), nullptr), nullptr);

    QTemporaryDir dir;
    const QString path = dir.filePath("Gradients.plist");
    // The file does not exist yet, and that reads as an empty list rather than an error.
    EXPECT_TRUE(GVGradientConfig::presetDictionaries(path).isEmpty());
    ASSERT_TRUE(GVGradientConfig::addPresetDictionary(plist, path));
    const QVariantList presets = GVGradientConfig::presetDictionaries(path);
    ASSERT_EQ(presets.size(), 1);
    check(GVGradientConfig::gradientConfigWithDictionary(presets[0].toMap(), nullptr), "preset file");
    ns::PropertyList::Format format;
    ns::PropertyList::propertyListWithContentsOfFile(path, &format);
    // Presets are stored as XML, not in the binary format.
    EXPECT_EQ(format, ns::PropertyList::Format::XML);
    // The archived form is a keyed archive of plain values only.
    EXPECT_TRUE(ns::KeyedArchive::unarchivedRootObject(g->archivedData()).isValid());
}

TEST(GVGradientConfig, PresetFileRefusesNonGradientsAndReportsFailedWrites) {
    QTemporaryDir dir;
    const QString path = dir.filePath("Gradients.plist");
    ns::Error error;
    // A dictionary without colours is not accepted as a gradient. The refusal comes before any
    // writing, so no file is left behind.
    EXPECT_FALSE(GVGradientConfig::addPresetDictionary({{"radius", 3}}, path, &error));
    EXPECT_EQ(error.code(), GVGradientConfig::PresetNotAGradientError);
    EXPECT_FALSE(QFile::exists(path));
    const QVariantMap good = blackToWhite()->propertyListRepresentationIncludeColorSpace(true);
    ASSERT_TRUE(GVGradientConfig::addPresetDictionary(good, path));
    // Adding the same preset again makes a second entry; duplicates are not merged. Removing one
    // of them must then leave exactly one.
    ASSERT_TRUE(GVGradientConfig::addPresetDictionary(good, path));
    EXPECT_TRUE(GVGradientConfig::removePresetAtIndex(0, path));
    EXPECT_EQ(GVGradientConfig::presetDictionaries(path).size(), 1);
    // Index 5 is past the end of the one remaining entry, which is reported as a failure.
    EXPECT_FALSE(GVGradientConfig::removePresetAtIndex(5, path, &error));
    // Cleared so that the code checked next can come only from the failing write below.
    error = {};
    // The folders in this path do not exist, and adding a preset does not create them.
    EXPECT_FALSE(
        GVGradientConfig::addPresetDictionary(good, dir.filePath("missing/folder/Gradients.plist"), &error));
    EXPECT_EQ(error.code(), GVGradientConfig::PresetWriteError);
    // An unreadable file reads as an empty list.
    QFile junk(dir.filePath("junk.plist"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a list");
    junk.close();
    EXPECT_TRUE(GVGradientConfig::presetDictionaries(junk.fileName()).isEmpty());
}

TEST(GVGradientConfig, DefaultPresetListLoads) {
    // The path is joined to the macro at compile time, so ORVIA_TEST_DATA_DIR has to be a string
    // literal.
    const QVariantList presets = GVGradientConfig::presetDictionaries(
        QStringLiteral(ORVIA_TEST_DATA_DIR "/../../../../resources/Gradients.plist"));
    // Without this check an empty list would pass, since the loop would have nothing to test.
    ASSERT_FALSE(presets.isEmpty());
    for (const QVariant &preset : presets)
        EXPECT_GE(GVGradientConfig::gradientConfigWithDictionary(preset.toMap(), nullptr)->colors().size(),
                  2u);
}

TEST(GVGradientConfig, InterpolationSpaces) {
    const GVGradientConfigPtr g = blackToWhite();
    LogCapture log;
    // Code 0 takes the model's own space, then the fallback, then generic RGB; a grey space of its
    // own also ends in generic RGB. Code 2 ignores the model's space, while code 5 uses the
    // extended form of it. Codes 1 and 7 cannot be drawn with, so they fall back to generic RGB
    // and log a line.
    struct Case {
        quint64 code;
        cg::ColorSpaceRef own, fallback, expected;
        bool logs;
    } cases[] = {
        {0, nullptr, nullptr, ColorSpace::genericRGB(), false},
        {0, nullptr, ColorSpace::displayP3(), ColorSpace::displayP3(), false},
        {0, ColorSpace::sRGB(), ColorSpace::displayP3(), ColorSpace::sRGB(), false},
        {1, nullptr, nullptr, ColorSpace::genericRGB(), true},
        {2, ColorSpace::displayP3(), nullptr, ColorSpace::genericRGB(), false},
        {3, nullptr, nullptr, KLSharedGenericLinearRGBColorSpace(), false},
        {4, nullptr, nullptr, KLSharedExtendedLinearRGBColorSpace(), false},
        {5, ColorSpace::displayP3(), nullptr, ColorSpace::createExtended(ColorSpace::displayP3()), false},
        {6, nullptr, nullptr, KLSharedExtendedLinearDisplayP3(), false},
        {7, nullptr, nullptr, ColorSpace::genericRGB(), true},
        {0, ColorSpace::genericGrayGamma22(), nullptr, ColorSpace::genericRGB(), false},
    };
    for (const Case &c : cases) {
        // One capture and one model serve all cases, so the log is emptied and both the code and
        // the space are set again each time. Otherwise a case would see what the one before it
        // left.
        log.lines.clear();
        g->setColorInterpolation(c.code);
        g->setColorSpace(c.own);
        EXPECT_TRUE(ColorSpace::equal(g->calculatedCSWithDefault(c.fallback), c.expected)) << c.code;
        EXPECT_EQ(log.lines.size(), c.logs ? 1 : 0) << c.code;
        if (c.logs && !log.lines.isEmpty()) {
            EXPECT_EQ(log.lines[0], QStringLiteral("GVGradientConfig can’t draw with %1").arg(c.code));
        }
    }
}

TEST(GVGradientConfig, DrawsTheMiddleGreyOfItsSpace) {
    // Code 7 expects the same grey as code 2, because an unknown code still draws, in generic RGB.
    struct Case {
        quint64 code;
        int expected;
    } cases[] = {{3, srgbOfMidGrey(KLSharedGenericLinearRGBColorSpace())},
                 {2, srgbOfMidGrey(ColorSpace::genericRGB())},
                 {7, srgbOfMidGrey(ColorSpace::genericRGB())}};
    // Half intensity in linear light is 188 in sRGB. Pinning one value guards the helper itself,
    // as the other expected numbers come from it.
    EXPECT_NEAR(cases[0].expected, 188, 1);
    for (const Case &c : cases) {
        const GVGradientConfigPtr g = blackToWhite();
        g->setColorInterpolation(c.code);
        g->setStartPoint({0, 0});
        // With a length of 101, the centre of pixel 50 lies at 50.5, exactly halfway, where the
        // two colours mix evenly.
        g->setEndPoint({101, 0});
        const auto ctx = srgbContext(101, 2);
        LogCapture log;
        g->drawInBounds(*ctx, QRectF(0, 0, 101, 2), nullptr, false);
        EXPECT_NEAR(redAt(ctx, 50, 0), c.expected, 1) << c.code;
        if (c.code == 7) {
            // One drawing call logs the fallback once, not once per stop or step.
            ASSERT_EQ(log.lines.size(), 1);
            EXPECT_EQ(log.lines[0], "GVGradientConfig can’t draw with 7");
        }
    }
}

TEST(GVGradientConfig, TypeTwoDrawsRadialAndFlipMovesPoints) {
    const GVGradientConfigPtr g = blackToWhite(2);
    // For a radial gradient the start point is the centre, and the radius sets where the last
    // colour is reached.
    g->setStartPoint({10, 10});
    g->setRadius(10);
    auto ctx = srgbContext(21, 21);
    g->drawInBounds(*ctx, QRectF(0, 0, 21, 21), ColorSpace::sRGB(), false);
    // The pixel's centre is about 0.7 from (10, 10), or 7% of the radius, which gives roughly 18
    // and not a clean 0.
    EXPECT_LT(redAt(ctx, 10, 10), 20);
    EXPECT_NEAR(redAt(ctx, 15, 10), redAt(ctx, 10, 15), 1); // rings, not bands
    // The corner is over 13 away from the centre, beyond the radius of 10, so the last colour
    // continues outside the circle.
    EXPECT_EQ(redAt(ctx, 0, 0), 255);

    // Linear, flipped within the bounds: a gradient from the top down.
    const GVGradientConfigPtr linear = blackToWhite();
    linear->setStartPoint({0, 0});
    linear->setEndPoint({0, 20});
    ctx = srgbContext(4, 20);
    linear->drawInBounds(*ctx, QRectF(0, 0, 4, 20), ColorSpace::sRGB(), true);
    // Flipping moves the black start from y 0 to y 20, the top, so the bottom row is nearly white
    // and the top row nearly black.
    EXPECT_GT(redAt(ctx, 1, 0), 240);
    EXPECT_LT(redAt(ctx, 1, 19), 15);
}

// A graphic stand-in: the gradient takes only its unrotated bounds and its document's colour space.
class FakeGraphic : public GVGraphicBase {
public:
    explicit FakeGraphic(QRectF bounds) : bounds_(bounds) {}
    QRectF unrotatedBounds() const override { return bounds_; }
    cg::ColorSpaceRef documentColorSpace() const override { return ColorSpace::sRGB(); }

private:
    QRectF bounds_;
};

TEST(GVGradientConfig, GraphicFillIsPlacedInTheGraphicsBoundsAndClippedToItsPath) {
    const FakeGraphic graphic(QRectF(10, 0, 20, 4));
    const GVGradientConfigPtr g = blackToWhite();
    // Canvas points become points relative to the graphic's origin; without a graphic they stay.
    g->setRelativeStartPoint({10, 0}, &graphic);
    g->setRelativeEndPoint({30, 0}, &graphic);
    EXPECT_EQ(g->startPoint(), QPointF(0, 0));
    EXPECT_EQ(g->endPoint(), QPointF(20, 0));
    GVGradientConfig plain;
    plain.setRelativeStartPoint({10, 3}, nullptr);
    EXPECT_EQ(plain.startPoint(), QPointF(10, 3));

    // Clipped to the left half of the graphic: a ramp from black at x 10 there, untouched elsewhere.
    const cg::Path clip = cg::Path::bezierPathWithRect(QRectF(10, 0, 10, 4));
    const auto ctx = srgbContext(40, 4);
    // The ramp spans the graphic's full width of 20, not the clip's 10, so it gets just under
    // halfway to white at the clip's right edge.
    g->drawInBezierPath(*ctx, clip, graphic);
    EXPECT_LT(redAt(ctx, 10, 1), 20);
    EXPECT_GT(redAt(ctx, 19, 1), redAt(ctx, 12, 1));
    // These lie left of the graphic, inside it but just right of the clip, and beyond the graphic
    // on the right. Pixel 20 shows that the path limits the fill and not the bounds.
    for (int x : {5, 20, 35})
        EXPECT_EQ(alphaAt(ctx, x, 1), 0) << x;
    EXPECT_EQ(alphaAt(ctx, 15, 1), 255);

    QString code;
    g->writeCodeToString(code, graphic, "shape", false);
    // Exported code uses canvas positions, so the stored start x of 0 appears as 0 + 10.
    EXPECT_TRUE(code.contains("drawFromPoint:NSMakePoint(10")) << code.toStdString();
}

TEST(GVGradientConfig, Geometry) {
    GVGradientConfigPtr radial = blackToWhite(1);
    radial->setStartPoint({10, 0});
    radial->setEndPoint({20, 0});
    // In a radial gradient only the start point turns, from (10, 0) to (0, 10); the end point
    // stays where it was. A linear gradient turns both.
    radial->rotateAroundPoint({0, 0}, 90);
    EXPECT_NEAR(radial->startPoint().x(), 0, 1e-9);
    EXPECT_NEAR(radial->startPoint().y(), 10, 1e-9);
    EXPECT_EQ(radial->endPoint(), QPointF(20, 0));
    GVGradientConfigPtr linear = blackToWhite(0);
    linear->setStartPoint({10, 0});
    linear->setEndPoint({20, 0});
    linear->rotateAroundPoint({0, 0}, 90);
    EXPECT_NEAR(linear->endPoint().y(), 20, 1e-9);

    linear->setStartPoint({10, 5});
    linear->setEndPoint({30, 7});
    // The transform is the identity, so the change comes from the negative scale alone. It mirrors
    // x within the 40-wide bounds: 10 becomes 30 and 30 becomes 10.
    linear->applyTransform(QTransform(), QRectF(0, 0, 40, 40), {{"xScale", -1}, {"yScale", 1}});
    EXPECT_EQ(linear->startPoint(), QPointF(30, 5));
    EXPECT_EQ(linear->endPoint(), QPointF(10, 7));

    linear->translateStartEndEndPointsByPoint({1, 2});
    EXPECT_EQ(linear->startPoint(), QPointF(31, 7));

    // Flip rule: the transform applies to the points placed in the bounds.
    linear->setStartPoint({0, 0});
    linear->setEndPoint({10, 0});
    const QTransform mirror(-1, 0, 0, 1, 100, 0);
    // The start 0 is placed at 20 by the bounds, mirrored to 100 - 20 = 80, and made relative
    // again as 80 - 20 = 60. The end goes 10, 30, 70, 50.
    linear->applyTransform(mirror, QRectF(20, 0, 10, 10), {{"flip", true}});
    EXPECT_EQ(linear->startPoint(), QPointF(60, 0));
    EXPECT_EQ(linear->endPoint(), QPointF(50, 0));

    // A radial gradient scaled by its graphic grows its radius by the larger scale.
    radial->setStartPoint({4, 4});
    radial->setRadius(10);
    radial->applyTransform(QTransform::fromScale(2, 3), QRectF(), {{"xScale", 2}, {"yScale", 3}});
    EXPECT_EQ(radial->radius(), 30);
    // The point takes both the transform and the scales: 4 x 2 x 2 = 16 and 4 x 3 x 3 = 36.
    EXPECT_EQ(radial->startPoint(), QPointF(16, 36));
    // Without scales the ratio of the moved points decides; a collapsed component counts as 1.
    radial->setStartPoint({0, 0});
    radial->setEndPoint({10, 0});
    radial->setRadius(10);
    // The end moves from 10 to 20, a ratio of 2 in x. Both y values are 0, so that ratio counts as
    // 1, and the larger one doubles the radius.
    radial->applyTransform(QTransform::fromScale(2, 2), QRectF(), {});
    EXPECT_EQ(radial->radius(), 20);
}

TEST(GVGradientConfig, CodeExportAndDescription) {
    QString code;
    blackToWhite(1)->writeCodeToString(code, QRectF(0, 0, 10, 10), "shape", false);
    const QStringList lines = code.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 5);
    EXPECT_TRUE(
        lines[0].startsWith("NSGradient *shapeGradient = [[NSGradient alloc] initWithColorsAndLocations:"));
    // The stops are written with location 1.000 first and 0.000 last, although the model holds
    // them as 0 and then 1.
    EXPECT_TRUE(lines[0].contains("1.000, [NSColor") && lines[0].endsWith("0.000, nil];"));
    EXPECT_EQ(lines[1], "[NSGraphicsContext saveGraphicsState];");
    EXPECT_EQ(lines[2], "[shape addClip];");
    // For a radial gradient a comment line takes the place of the drawing call, while the
    // surrounding save, clip and restore lines are still written.
    EXPECT_EQ(lines[3], "// QUON HASN'T IMPLEMENTED RADIAL GRADIENTS YET");
    EXPECT_EQ(lines[4], "[NSGraphicsContext restoreGraphicsState];");

    code.clear();
    const GVGradientConfigPtr linear = blackToWhite();
    linear->setEndPoint({10, 2});
    // Flipped in bounds that run from y 5 to 15, the start y of 0 becomes 15 and the end y of 2
    // becomes 13. The x values just gain the origin, 5.
    linear->writeCodeToString(code, QRectF(5, 5, 10, 10), "s", true);
    EXPECT_TRUE(
        code.contains("[sGradient drawFromPoint:NSMakePoint(5.0000, 15.0000) toPoint:NSMakePoint(15.0000, "
                      "13.0000) options:NSGradientDrawsBeforeStartingLocation | "
                      "NSGradientDrawsAfterEndingLocation];\n"));
    // The description shows the stored points, not placed in any bounds; a radial gradient shows
    // its centre and radius instead.
    EXPECT_TRUE(linear->description().contains(" linear {0, 0}-{10, 2}\n("));
    EXPECT_TRUE(blackToWhite(1)->description().contains(" radial {0, 0} 0.000000\n("));
}

TEST(GVGradientConfig, MatchingAndAssigningCopies) {
    const GVGradientConfigPtr g = GVGradientConfig::gradientConfig();
    g->addColor(Color::rgb(1, 0, 0), 0);
    g->addColor(Color(ColorSpace::genericGrayGamma22(), {0.3, 0.5}), 1);
    g->setColorSpace(ColorSpace::sRGB());
    const GVGradientConfigPtr assigned = g->gradientConfigByAssigningToColorSpace(ColorSpace::displayP3());
    EXPECT_EQ(assigned->colors()[0].components(), (std::vector<double>{1, 0, 0, 1}));
    // Assigning keeps the numbers and changes what they mean. A grey has no RGB numbers to keep,
    // so its 0.3 is repeated for the three channels and its alpha stays 0.5.
    EXPECT_EQ(assigned->colors()[1].components(), (std::vector<double>{0.3, 0.3, 0.3, 0.5}));
    // The new space goes to the colours; the model's own colour space setting stays sRGB.
    EXPECT_TRUE(ColorSpace::equal(assigned->colorSpace(), ColorSpace::sRGB()));
    const GVGradientConfigPtr matched = g->gradientConfigByMatchingToColorSpace(ColorSpace::displayP3());
    // Matching keeps the look instead: sRGB red lies inside the wider Display P3 range, so its red
    // component drops to about 0.92.
    EXPECT_LT(matched->colors()[0].components()[0], 0.95);
    EXPECT_EQ(g->colors()[0].components()[0], 1); // the source is untouched
}
