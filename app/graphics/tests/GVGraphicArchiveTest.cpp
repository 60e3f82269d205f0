/*
 * Checks that graphics can be written to property-list dictionaries and rebuilt from them without
 * losing or corrupting state. Most tests build a dictionary by hand or take one from
 * propertyListRepresentation, pass it to load, and compare the getters of the resulting graphic
 * with expected values. Classes must be registered before a dictionary is loaded, because the
 * "Class" entry picks the type to create. The helpers wrap that step and build the keyed archives
 * used as stored colours. The last test calls an upgrade step directly on a graphic attached to a
 * document and layer.
 */
#include "GraphicsTestSupport.h"

#include "filters/GVGradientConfig.h"
#include "foundation/KLColorArchive.h"
#include "graphics/GVBoxedShape.h"
#include "graphics/GVShapeImage.h"
#include "ns/KeyedArchive.h"
#include "ns/PropertyList.h"
#include "ns/tests/TypedStreamTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Registers the classes first, so a test can call this without any setup. The two null arguments
// mean there is no document, so loaded colours stay in their own space. The result is null when
// the dictionary names no registered class, which is why callers assert on it before using it.
GVGraphicPtr load(const QVariantMap &dictionary) {
    registerGraphicClassesOnce();
    return GVGraphic::graphicWithPropertyListRepresentation(dictionary, nullptr, nullptr);
}

// A keyed archive refers to an object by its index in "$objects"; this wraps such an index as a
// variant so it can sit in a dictionary.
QVariant uid(quint64 v) {
    return QVariant::fromValue(ns::PropertyListUID{v});
}

// Wraps an object table in the envelope of a keyed archive. The indices given to uid count
// positions in objects, whose first entry is by convention the "$null" placeholder, so real
// objects start at 1.
QByteArray keyedArchive(const QVariantList &objects, const QVariantMap &top) {
    return ns::PropertyList::dataWithPropertyList(QVariantMap{{"$archiver", "NSKeyedArchiver"},
                                                              {"$version", qint64(100000)},
                                                              {"$objects", objects},
                                                              {"$top", top}},
                                                  ns::PropertyList::Format::Binary);
}

// Describes a class as the archive does, with its ancestry listed from the class itself up to
// NSObject. It fits direct subclasses of NSObject, since no class in between is listed.
QVariantMap classEntry(const QString &name) {
    return {{"$classname", name}, {"$classes", QVariantList{name, "NSObject"}}};
}

bool finiteRect(const QRectF &r) {
    return std::isfinite(r.x()) && std::isfinite(r.y()) && std::isfinite(r.width()) &&
           std::isfinite(r.height());
}

} // namespace

// A missing key must leave a usable graphic: a one-by-one box with an opaque black fill, and an
// opaque white stroke that is switched off.
TEST(GVGraphicArchive, ARectangleOfOnlyItsClassHasTheDefaults) {
    const auto g = load({{"Class", "Rectangle"}});
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->className(), "Rectangle");
    EXPECT_EQ(g->bounds(), QRectF(0, 0, 1, 1));
    EXPECT_TRUE(g->drawsFill());
    EXPECT_EQ(g->fillColor(), cg::Color::gray(0, 1));
    EXPECT_FALSE(g->drawsStroke());
    EXPECT_EQ(g->strokeColor(), cg::Color::gray(1, 1));
}

TEST(GVGraphicArchive, OnlyRegisteredClassesAreMade) {
    for (const char *name : {"Document", "GVDocument", "ShapeLayer", "GVShapeLayer", "Graphic", ""}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(load({{"Class", QString::fromLatin1(name)}}), nullptr);
    }
    // A class entry of the wrong type, or none, gives null just as an unknown name does.
    EXPECT_EQ(load({{"Class", 5}}), nullptr);
    EXPECT_EQ(load({}), nullptr);
    EXPECT_NE(load({{"Class", "Circle"}}), nullptr);
    EXPECT_NE(load({{"Class", "ShapeImage"}}), nullptr);
}

TEST(GVGraphicArchive, KeyRulesOfTheLoader) {
    // Each row adds keys to a plain rectangle and states the stroke flag and radius that must
    // result. The rows show how keys interact: an explicit flag overrides what a width implies,
    // and a radius counts only together with its flag.
    const struct {
        const char *name;
        QVariantMap extra;
        bool drawsStroke;
        double cornerRadius;
    } cases[] = {
        {"a width turns the stroke on", {{"StrokeLineWidth", "2.00"}}, true, 0},
        {"an explicit NO wins", {{"StrokeLineWidth", "2.00"}, {"DrawsStroke", "NO"}}, false, 0},
        {"a radius without the flag is ignored", {{"CornerRadius", 12}}, false, 0},
        {"a radius with the flag off is ignored",
         {{"CornerRadius", 12}, {"HasCornerRadius", false}},
         false,
         0},
        {"a radius with the flag", {{"CornerRadius", 12}, {"HasCornerRadius", true}}, false, 12},
        {"the flag alone gives 10", {{"HasCornerRadius", true}}, false, 10},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QVariantMap d = c.extra;
        d.insert("Class", "Rectangle");
        const auto g = load(d);
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(g->drawsStroke(), c.drawsStroke);
        EXPECT_FLOAT_EQ(float(g->cornerRadius()), float(c.cornerRadius));
    }
}

TEST(GVGraphicArchive, AGradientSurvivesTheFillColourSetter) {
    auto r = std::make_shared<GVRectangle>();
    // The gradient is set after the colour, so the source holds both whatever the colour setter
    // does to a gradient. The loader has to end in the same state.
    r->setFillColor(cg::Color::rgb(1, 0, 0));
    r->setGradientConfig(GVGradientConfig::gradientConfig());
    const auto g = load(r->propertyListRepresentation());
    ASSERT_NE(g, nullptr);
    EXPECT_NE(g->gradientConfig(), nullptr);
    EXPECT_EQ(g->fillColor().toQColor().rgba(), r->fillColor().toQColor().rgba());
}

TEST(GVGraphicArchive, NumbersAreWrittenAsTheFormatSays) {
    auto r = std::make_shared<GVRectangle>();
    // The double nearest to 1.005 lies slightly below it, so two decimals give "1.00" and not
    // "1.01". Loading then yields exactly 1.0; the precision is lost on writing.
    r->setStrokeWidth(1.005);
    r->setAngle(10.123456789);
    const QVariantMap d = r->propertyListRepresentation();
    EXPECT_EQ(d.value("StrokeLineWidth").toString(), "1.00");
    EXPECT_EQ(d.value("Class").toString(), "Rectangle");
    const auto g = load(d);
    EXPECT_DOUBLE_EQ(g->strokeWidth(), 1.0);
    // The angle passes through single precision, so the expected value is narrowed to float and
    // widened again before comparing.
    EXPECT_DOUBLE_EQ(g->angle(), double(float(10.123456789)));
}

// The entries are a list of small dictionaries because QVariantMap sorts its keys: a single map
// would return a, b, c instead of the stored b, a, c. The empty dictionary and the string are
// skipped without ending the loop, so c is still read.
TEST(GVGraphicArchive, MetadataKeepsItsOrderAndSkipsEmptyEntries) {
    const auto g =
        load({{"Class", "Rectangle"},
              {"MetaDataKeyValues", QVariantList{QVariantMap{{"b", 1}}, QVariantMap{}, QVariantMap{{"a", 2}},
                                                 "not a dictionary", QVariantMap{{"c", 3}}}}});
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->metadataKeys(), QStringList({"b", "a", "c"}));
}

TEST(GVGraphicArchive, EveryGraphicRoundTrips) {
    auto rect = std::make_shared<GVRectangle>();
    auto oval = std::make_shared<GVCircle>();
    auto image = std::make_shared<GVShapeImage>();
    for (const GVGraphicPtr &g : std::vector<GVGraphicPtr>{rect, oval, image}) {
        // These numbers are exact in binary, so the bounds can be compared for equality after the
        // round trip.
        g->setBounds(QRectF(1.5, 2.25, 30, 40.75));
        g->setAngle(12.3);
        g->setFillColor(cg::Color::rgb(0.2, 0.4, 0.6, 0.8));
        g->setDrawsFill(false);
        g->setStrokeColor(cg::Color::rgb(0.9, 0.1, 0.3));
        // Three decimals on purpose: the width is stored with two, so 3.456 comes back as 3.46.
        g->setStrokeWidth(3.456);
        g->setHasShadow(true);
        g->setShadowOffset(QSizeF(5, -3));
        g->setShadowBlurRadius(4.25);
        g->setShadowColor(cg::Color::rgb(0, 0, 1, 0.5));
        g->setBlendMode(27);
        g->setCornerRadius(7.5);
        g->setUseSuperellipseCornerRadius(true);
        g->setSnapToPixels(true);
        g->setStrokeStyle(3);
        g->setCustomStrokeStyleDash(4);
        g->setCustomStrokeStyleGap(2);
        g->setShouldAntiAlias(false);
        g->setShouldSubPixelAntiAlias(true);
        g->setLineJoinStyle(1);
        g->setLineCapStyle(2);
        g->setStrokeAlignStyle(1);
        g->setGraphicDictionaryObject("v", "k");
        g->setShader("shader text");
        g->setMetadataIdentifier("ident");
        // The value comes first and the key second, so the keys expected below are "one" and
        // "two".
        g->setMetadataValue("x", "one");
        g->setMetadataValue("y", "two");
        SCOPED_TRACE(g->className().toStdString());
        const QVariantMap d = g->propertyListRepresentation();
        // The dictionary is a property list: it survives a binary round trip.
        const QVariant back = ns::PropertyList::propertyListWithData(
            ns::PropertyList::dataWithPropertyList(d, ns::PropertyList::Format::Binary));
        // Loads the decoded copy rather than d, so the loader also has to cope with the value
        // types that the binary format gives back.
        const auto l = load(back.toMap());
        ASSERT_NE(l, nullptr);
        EXPECT_EQ(l->className(), g->className());
        EXPECT_EQ(l->bounds(), g->bounds());
        EXPECT_DOUBLE_EQ(l->angle(), double(float(12.3)));
        EXPECT_EQ(l->fillColor().toQColor().rgba(), g->fillColor().toQColor().rgba());
        EXPECT_EQ(l->drawsFill(), g->drawsFill());
        EXPECT_EQ(l->strokeColor().toQColor().rgba(), g->strokeColor().toQColor().rgba());
        EXPECT_DOUBLE_EQ(l->strokeWidth(), 3.46);
        EXPECT_EQ(l->drawsStroke(), g->drawsStroke());
        EXPECT_TRUE(l->hasShadow());
        EXPECT_EQ(l->shadowOffset(), QSizeF(5, -3));
        EXPECT_DOUBLE_EQ(l->shadowBlurRadius(), 4.25);
        ASSERT_TRUE(l->shadowColor());
        EXPECT_EQ(l->shadowColor()->toQColor().rgba(), g->shadowColor()->toQColor().rgba());
        EXPECT_EQ(l->blendMode(), 27);
        EXPECT_TRUE(l->hasCornerRadius());
        EXPECT_DOUBLE_EQ(l->cornerRadius(), 7.5);
        EXPECT_TRUE(l->useSuperellipseCornerRadius());
        EXPECT_TRUE(l->snapToPixels());
        EXPECT_EQ(l->strokeStyle(), 3);
        EXPECT_EQ(l->customStrokeStyleDash(), 4);
        EXPECT_EQ(l->customStrokeStyleGap(), 2);
        EXPECT_FALSE(l->shouldAntiAlias());
        EXPECT_TRUE(l->shouldSubPixelAntiAlias());
        EXPECT_EQ(l->lineJoinStyle(), 1);
        EXPECT_EQ(l->lineCapStyle(), 2);
        EXPECT_EQ(l->strokeAlignStyle(), 1);
        EXPECT_EQ(l->graphicDictionary(), g->graphicDictionary());
        EXPECT_EQ(l->shader(), "shader text");
        EXPECT_EQ(l->metadataIdentifier(), "ident");
        EXPECT_EQ(l->metadataKeys(), QStringList({"one", "two"}));
        // Writing the loaded graphic again must give the same dictionary. This holds although
        // width and angle were rounded, because rounding an already rounded value changes nothing.
        EXPECT_EQ(l->propertyListRepresentation(), d);
    }
}

TEST(GVGraphicArchive, ColoursInThePlatformArchiversFormsLoad) {
    // The old non-keyed form: an NSColor of calibrated RGB.
    StreamBuilder typed;
    // Each type string announces the values after it: "@" an object, "c" one small integer for the
    // colour space, "ffff" four floats, here red 1, green 0.5, blue 0 and alpha 1.
    typed.text("@")
        .object("NSColor")
        .text("c")
        .integer(1)
        .text("ffff")
        .real(1)
        .real(0.5f)
        .real(0)
        .real(1)
        .end();
    // The keyed form with the components as text.
    const QByteArray keyed = keyedArchive(
        {"$null", QVariantMap{{"NSColorSpace", 1}, {"NSRGB", QByteArray("0 0 1")}, {"$class", uid(2)}},
         classEntry("NSColor")},
        {{"root", uid(1)}});
    // In the keyed archive the root points to entry 1, the colour, whose "$class" points to entry
    // 2. Both archive forms go in as plain data, so the loader has to tell them apart by content.
    const auto g = load({{"Class", "Rectangle"}, {"FillColor", typed.data()}, {"StrokeColor", keyed}});
    ASSERT_NE(g, nullptr);
    // The components as archived (the colours keep their own spaces).
    const std::vector<double> fill = g->fillColor().components();
    ASSERT_EQ(fill.size(), 4u);
    EXPECT_NEAR(fill[0], 1, 1e-6);
    EXPECT_NEAR(fill[1], 0.5, 1e-6);
    EXPECT_NEAR(fill[2], 0, 1e-6);
    EXPECT_NEAR(fill[3], 1, 1e-6);
    const std::vector<double> stroke = g->strokeColor().components();
    // The text "0 0 1" has three components, yet the loaded colour has a fourth for alpha.
    ASSERT_EQ(stroke.size(), 4u);
    EXPECT_NEAR(stroke[0], 0, 1e-6);
    EXPECT_NEAR(stroke[2], 1, 1e-6);
}

TEST(GVGraphicArchive, ColoursAreConvertedIntoTheColourSpaceOfTheDocument) {
    // Needed here because this test passes a document and so bypasses load.
    registerGraphicClassesOnce();
    const auto document = FakeDocument::make();
    document->space = cg::ColorSpace::displayP3();
    GVRectangle source;
    source.setFillColor(cg::Color::rgb(1, 0, 0, 1, cg::ColorSpace::sRGB()));
    source.setStrokeColor(cg::Color::rgb(0, 1, 0, 1, cg::ColorSpace::sRGB()));
    QVariantMap stored = source.propertyListRepresentation();
    // Without the V6 entries the loader has to take the colours from the other keys that were
    // written.
    stored.remove("FillColorV6");
    stored.remove("StrokeColorV6");
    const auto g = GVGraphic::graphicWithPropertyListRepresentation(stored, document, nullptr);
    ASSERT_NE(g, nullptr);
    for (const cg::Color &c : {g->fillColor(), g->strokeColor()}) {
        EXPECT_TRUE(cg::ColorSpace::equal(c.colorSpace(), cg::ColorSpace::displayP3()));
        ASSERT_EQ(c.numberOfComponents(), 4u);
    }
    // Pure sRGB red lies inside Display P3, away from its red primary.
    EXPECT_LT(g->fillColor().components()[0], 0.95);
    EXPECT_GT(g->fillColor().components()[1], 0.1);
    // Without a document they keep their own space.
    const auto plain = GVGraphic::graphicWithPropertyListRepresentation(stored, nullptr, nullptr);
    EXPECT_NEAR(plain->fillColor().components()[0], 1, 1e-6);
    document->close();
}

TEST(GVGraphicArchive, CraftedDictionariesLoadWithoutAnyBadValue) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The rows mix wrong types, non-finite numbers, text that overflows a double such as 1e400,
    // and integers out of range.
    const QVariantMap cases[] = {
        {{"Bounds", 12}, {"DrawsFill", 1}, {"GradientConfig", "no"}, {"RotationAngle", nan}},
        {{"Bounds", "{{nan, 1}, {2, 3}}"}, {"ShadowOffset", "{inf, 2}"}, {"StrokeLineWidth", inf}},
        {{"Bounds", "{{1e400, 1}, {2, 3}}"}, {"CornerRadius", "NaN"}, {"HasCornerRadius", QVariantList{}}},
        {{"FillColor", QByteArray("garbage")}, {"FillColorV6", 3}, {"ShadowColor", QVariantMap{}}},
        {{"MetaDataKeyValues", "list"}, {"GraphicDictionary", QVariantList{1}}, {"BlendMode", 1e12}},
        {{"StrokeStyle", -5}, {"LineJoinStyle", 99}, {"LineCapStyle", "x"}, {"StrokeAlignStyle", 2.5}},
    };
    for (const QVariantMap &extra : cases) {
        QVariantMap d = extra;
        d.insert("Class", "Rectangle");
        const auto g = load(d);
        // A bad value must not reject the whole graphic; it still loads, with usable values in
        // place of the bad ones.
        ASSERT_NE(g, nullptr);
        EXPECT_TRUE(finiteRect(g->bounds()));
        EXPECT_TRUE(std::isfinite(g->angle()));
        EXPECT_TRUE(std::isfinite(g->strokeWidth()));
        EXPECT_TRUE(std::isfinite(g->cornerRadius()));
        EXPECT_TRUE(std::isfinite(g->shadowOffset().width()));
        // The limits are checked for each row, but they matter most for the blend mode of 1e12,
        // the stroke style of -5 and the join style of 99.
        EXPECT_GE(g->blendMode(), 0);
        EXPECT_LE(g->blendMode(), 64);
        EXPECT_GE(g->strokeStyle(), 0);
        EXPECT_LE(g->lineJoinStyle(), 2);
    }
}

TEST(GVGraphicArchive, AMillionMetadataEntriesLoad) {
    QVariantList entries;
    entries.reserve(1000000);
    for (int i = 0; i < 1000000; ++i)
        entries << QVariantMap{{QString::number(i % 1000), i}};
    const auto g = load({{"Class", "Rectangle"}, {"MetaDataKeyValues", entries}});
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->metadataKeys().size(), 1000);
    EXPECT_EQ(g->metadataValueForKey("999").toInt(), 999999);
}

TEST(GVGraphicArchive, UpgradeFromVersionOneFlipsTheBoxInTheCanvas) {
    AttachedGraphic<GVRectangle> a;
    a.document->size = QSizeF(100, 80);
    a.graphic->setBounds(QRectF(5, 10, 20, 30));
    a.graphic->ovv1to2Upgrade(&a.layer);
    // The vertical origin is measured from the opposite edge of the canvas: 80 - 10 - 30 = 40. The
    // horizontal position and the size stay as they were.
    EXPECT_EQ(a.graphic->bounds(), QRectF(5, 40, 20, 30));
}
