#include "../../../platform/ns/tests/TextTestSupport.h"

#include "cg/BitmapContext.h"
#include "foundation/GVRotation.h"
#include "graphics/tests/GraphicsTestSupport.h"
#include "ns/ParagraphStyle.h"
#include "text/GVCircleText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using ns::testing::dejaVuSans;

namespace {

ns::AttributeDictionary inFont(double size, std::initializer_list<std::pair<QString, QVariant>> more = {}) {
    ns::AttributeDictionary a{{ns::FontAttributeName, QVariant::fromValue(dejaVuSans(size))}};
    for (const auto &[k, v] : more)
        a.insert(k, v);
    return a;
}

struct Circle : AttachedGraphic<GVCircleText> {
    explicit Circle(const QString &text = QStringLiteral("Hello circle"), double size = 20,
                    QPointF centre = QPointF(200, 150), double radius = 100) {
        registerGraphicClassesOnce();
        GVTextRegister();
        document->size = QSizeF(400, 300);
        graphic->setLocation(centre);
        graphic->setRadius(radius);
        graphic->setAngle(0);
        graphic->setContents(ns::AttributedString(text, inFont(size)));
        undo().removeAllActions();
    }
};

const cg::BitmapInfo kRGBA8 = cg::AlphaInfo::PremultipliedLast | cg::kBitmapByteOrder32Big;

int alphaAt(cg::BitmapContext &c, int x, int y) {
    if (x < 0 || y < 0 || x >= int(c.width()) || y >= int(c.height())) return 0;
    return c.constData()[size_t(int(c.height()) - 1 - y) * c.bytesPerRow() + size_t(x) * 4 + 3];
}

double inkNear(cg::BitmapContext &c, QPointF p, int half) {
    double ink = 0;
    for (int y = int(p.y()) - half; y <= int(p.y()) + half; ++y)
        for (int x = int(p.x()) - half; x <= int(p.x()) + half; ++x)
            ink += alphaAt(c, x, y) / 255.0;
    return ink;
}

double angleOfPoint(QPointF offset) {
    return std::atan2(offset.y(), offset.x());
}

double angularGap(double a, double b) {
    double d = std::fmod(std::abs(a - b), 2 * std::numbers::pi);
    return std::min(d, 2 * std::numbers::pi - d);
}

} // namespace

TEST(GVCircleText, NewCircleTextsHaveTheirDefaults) {
    registerGraphicClassesOnce();
    GVTextRegister();
    GVCircleText t;
    EXPECT_EQ(t.graphicType(), 39);
    EXPECT_EQ(t.className(), "CircleText");
    EXPECT_TRUE(t.isRadiusAndLocationShape());
    EXPECT_FALSE(t.shouldDeleteOnEndEdigingWhenEmpty());
    EXPECT_DOUBLE_EQ(t.radius(), 100);
    EXPECT_DOUBLE_EQ(t.angle(), 180);
    EXPECT_FALSE(t.invert());
    EXPECT_EQ(t.bounds(), QRectF(-100, -100, 200, 200));
    EXPECT_EQ(t.rotatedBounds(), t.bounds());
    EXPECT_NEAR(t.textContainerWidth(), 200 * std::numbers::pi, 1e-9);
    EXPECT_EQ(GVGraphicFactoryForStoredName("CircleText")()->graphicType(), 39);
    t.setContents(QStringLiteral("abc"));
    EXPECT_EQ(t.displayNameForContextMenu(), QStringLiteral("Circle Text (“abc”)"));
}

// Every glyph's ink centre stands on the circle of radius R + b at the direction its layout position
// gives, and its baseline is turned to the tangent there, for the plain and inverted forms, with and
// without a baseline offset and a rotation.
TEST(GVCircleText, GlyphsStandOnTheCircleAlongTheirLayout) {
    struct Case {
        const char *name;
        bool invert;
        double baseline;
        double angle;
    };
    const Case cases[] = {{"plain", false, 0, 0},
                          {"turned 30°", false, 0, 30},
                          {"raised by 4", false, 4, 0},
                          {"inverted", true, 0, 0},
                          {"inverted, raised, turned", true, 3, 250}};
    for (const Case &c : cases) {
        Circle circle;
        GVCircleText &t = *circle.graphic;
        t.setContents(
            ns::AttributedString("Around", inFont(20, {{ns::BaselineOffsetAttributeName, c.baseline}})));
        t.setAngle(c.angle);
        t.setInvert(c.invert);
        const auto placed = t.glyphPlacements();
        ASSERT_EQ(placed.size(), 6u) << c.name;
        const double b = c.invert ? -c.baseline : c.baseline;
        for (const auto &p : placed) {
            EXPECT_NEAR(std::hypot(p.anchor.x(), p.anchor.y()), 100 + b, 1e-6) << c.name << p.index;
            // The ink centre (origin of the glyph space) maps onto the anchor.
            const QPointF mapped = p.transform.map(QPointF(0, 0));
            EXPECT_NEAR(mapped.x(), p.anchor.x(), 1e-9) << c.name;
            EXPECT_NEAR(mapped.y(), p.anchor.y(), 1e-9) << c.name;
            // The baseline is tangent: the glyph's x axis is perpendicular to the radius.
            const QPointF along = p.transform.map(QPointF(1, 0)) - mapped;
            EXPECT_NEAR(along.x() * p.anchor.x() + along.y() * p.anchor.y(), 0, 1e-6) << c.name;
            // The glyph's top points away from the centre, or to it when inverted.
            const QPointF up = p.transform.map(QPointF(0, 1)) - mapped;
            const double outward = up.x() * p.anchor.x() + up.y() * p.anchor.y();
            if (c.invert)
                EXPECT_LT(outward, 0) << c.name;
            else
                EXPECT_GT(outward, 0) << c.name;
        }
        // Successive glyphs go round the circle, one step per advance, never mirrored: reading
        // direction (the glyph's x axis) points from each glyph to the next.
        for (size_t i = 1; i < placed.size(); ++i) {
            const QPointF step = placed[i].anchor - placed[i - 1].anchor;
            const QPointF along = placed[i - 1].transform.map(QPointF(1, 0)) - placed[i - 1].anchor;
            EXPECT_GT(step.x() * along.x() + step.y() * along.y(), 0) << c.name << i;
        }
    }
}

// The first glyph's ink, not its origin, starts at the rotation handle's direction (angle + 90°).
TEST(GVCircleText, TheFirstGlyphsInkStartsAtTheHandle) {
    for (const double angle : {0.0, 45.0, 180.0, 300.0}) {
        for (const bool invert : {false, true}) {
            Circle circle(QStringLiteral("Wave"), 30);
            GVCircleText &t = *circle.graphic;
            t.setAngle(angle);
            t.setInvert(invert);
            const auto glyphs = t.glyphsAsPaths();
            ASSERT_FALSE(glyphs.empty());
            const auto placed = t.glyphPlacements();
            // The point of the ink's left edge on the baseline, in canvas coordinates.
            const auto &first = placed.front();
            const QPointF inkStart =
                first.transform.map(QPointF(first.ink.x() - first.inkCentre, 0)) + t.location();
            const QPointF handle = GVRotatePointAroundCenterPointWithAngle(
                t.location() + QPointF(t.radius(), 0), t.location(), angle + 90);
            // Along the circle the ink starts at the handle's direction (to the arc's straightness).
            const double gap =
                angularGap(angleOfPoint(inkStart - t.location()), angleOfPoint(handle - t.location()));
            EXPECT_LT(gap * t.radius(), 0.5) << angle << " " << invert;
        }
    }
}

// The glyphs drawn into a bitmap land where the placement says, and nowhere near the opposite side.
TEST(GVCircleText, DrawingPutsInkAtThePlacedGlyphs) {
    for (const bool invert : {false, true}) {
        Circle circle(QStringLiteral("MMMM"), 24);
        GVCircleText &t = *circle.graphic;
        t.setInvert(invert);
        auto c = cg::BitmapContext::create(nullptr, 400, 300, 8, 0, cg::ColorSpace::sRGB(), kRGBA8);
        t.drawInCanvas(*c);
        const auto placed = t.glyphPlacements();
        ASSERT_EQ(placed.size(), 4u);
        for (const auto &p : placed) {
            // Half-way up the glyph's ink: above the baseline outside, below it inside.
            const QPointF mid = p.transform.map(QPointF(0, p.ink.center().y())) + t.location();
            EXPECT_GT(inkNear(*c, mid, 2), 3) << invert << " glyph " << p.index;
            const QPointF opposite = t.location() * 2 - mid;
            EXPECT_EQ(inkNear(*c, opposite, 2), 0) << invert;
        }
    }
}

// Text longer than the circumference: only the first line is placed.
TEST(GVCircleText, TextBeyondTheCircumferenceIsNotPlaced) {
    Circle circle(QString(200, QChar('x')), 20, QPointF(200, 150), 30);
    const auto placed = circle.graphic->glyphPlacements();
    ASSERT_FALSE(placed.empty());
    EXPECT_LT(placed.size(), 200u);
    const double span = (placed.back().theta - placed.front().theta) * 30;
    EXPECT_LE(span, 2 * std::numbers::pi * 30 + 1e-6);
}

TEST(GVCircleText, BlanksAndEmptyTextPlaceNothing) {
    Circle circle(QStringLiteral("a b"));
    const auto placed = circle.graphic->glyphPlacements();
    ASSERT_EQ(placed.size(), 2u);
    EXPECT_EQ(placed[0].index, 0);
    EXPECT_EQ(placed[1].index, 2);
    circle.graphic->setContents(QString());
    EXPECT_TRUE(circle.graphic->glyphPlacements().empty());
    EXPECT_TRUE(circle.graphic->glyphsAsPaths().empty());
    EXPECT_DOUBLE_EQ(circle.graphic->endingDegreesAngle(), 0);
}

// The ring test: the band of glyph height above the circle, or inside it when inverted.
TEST(GVCircleText, HitTestingIsARingAroundTheCircle) {
    Circle circle(QStringLiteral("HHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHHH"), 20);
    GVCircleText &t = *circle.graphic;
    t.ensureBezierPathCacheExists();
    const double h = t.maxGlyphHeight();
    ASSERT_GT(h, 5);
    const QPointF c = t.location();
    // Straight up from the centre (direction 0 is +y), where the text starts with angle 0.
    const auto at = [&](double distance) {
        const auto placed = t.glyphPlacements();
        const double theta = placed[2].theta;
        return c + QPointF(distance * std::sin(theta), distance * std::cos(theta));
    };
    EXPECT_TRUE(t.pointInGraphic(at(100 + h * 0.5)));
    EXPECT_FALSE(t.pointInGraphic(at(100 - h * 0.5)));
    EXPECT_FALSE(t.pointInGraphic(at(100 + h * 1.5)));
    EXPECT_FALSE(t.pointInGraphic(c));
    t.setInvert(true);
    t.ensureBezierPathCacheExists();
    EXPECT_TRUE(t.pointInGraphic(at(100 - h * 0.5)));
    EXPECT_FALSE(t.pointInGraphic(at(100 + h * 0.5)));
}

// A click on a glyph finds that glyph (the nearest qualifying one), a click away from all finds none.
TEST(GVCircleText, AClickOnAGlyphFindsIt) {
    Circle circle(QStringLiteral("ABCDEF"), 24);
    GVCircleText &t = *circle.graphic;
    const auto glyphs = t.glyphsAsPaths();
    ASSERT_EQ(glyphs.size(), 6u);
    for (const auto &g : glyphs)
        EXPECT_EQ(t.glyphIndexNearPoint(g.path.bounds().center()), g.glyphIndex);
    EXPECT_FALSE(t.glyphIndexNearPoint(t.location()).has_value());
}

TEST(GVCircleText, DrawingBoundsGrowByTheFontExpansionUnlessInverted) {
    Circle circle(QStringLiteral("abc"), 20);
    GVCircleText &t = *circle.graphic;
    EXPECT_DOUBLE_EQ(t.fontExpansion(), 24);
    const QRectF plain = t.drawingBounds();
    t.setInvert(true);
    const QRectF inverted = t.drawingBounds();
    EXPECT_NEAR(plain.width() - inverted.width(), 48, 1e-9);
    EXPECT_TRUE(plain.contains(t.bounds()));
}

// `balance` centres the text's angular span on the direction 90°: the start and the end of the text
// are symmetric about the vertical through the centre.
TEST(GVCircleText, BalanceCentresTheText) {
    Circle circle(QStringLiteral("Balanced text"), 18);
    GVCircleText &t = *circle.graphic;
    const double span = t.endingDegreesAngle();
    ASSERT_GT(span, 10);
    t.balance();
    EXPECT_NEAR(t.angle(), span * 0.5, 1e-9);
    // One undo step brings the angle back.
    circle.undo().undo();
    EXPECT_NEAR(t.angle(), 0, 1e-9);
}

TEST(GVCircleText, SetInvertIsOneUndoStepAndWorksInTransactions) {
    Circle circle;
    GVCircleText &t = *circle.graphic;
    t.setInvert(true);
    EXPECT_TRUE(t.invert());
    circle.undo().undo();
    EXPECT_FALSE(t.invert());
    t.beginChangeTransaction();
    t.setInvert(true);
    t.moveCenterToPoint(QPointF(10, 20));
    t.setRadius(40);
    EXPECT_TRUE(t.invert());
    EXPECT_FALSE(t.storedInvert());
    EXPECT_EQ(t.bounds(), QRectF(-30, -20, 80, 80));
    t.commitChangeTransaction();
    EXPECT_TRUE(t.storedInvert());
    EXPECT_EQ(t.location(), QPointF(10, 20));
    EXPECT_DOUBLE_EQ(t.radius(), 40);
}

// Saving and reopening keeps the circle, the flag and the text; files without the circle's keys get
// the circle inscribed in their stored box, and damaged values fall back the same way.
TEST(GVCircleText, ArchiveRoundTripsTheCircle) {
    Circle circle(QStringLiteral("Saved"), 16, QPointF(120.5, 80.25), 64);
    GVCircleText &t = *circle.graphic;
    t.setInvert(true);
    t.setAngle(33);
    const QVariantMap plist = t.propertyListRepresentation();
    EXPECT_EQ(plist.value("Location").toString(), QStringLiteral("{120.5, 80.25}"));
    EXPECT_DOUBLE_EQ(plist.value("Radius").toDouble(), 64);
    EXPECT_TRUE(plist.value("Invert").toBool());
    auto loaded = std::dynamic_pointer_cast<GVCircleText>(
        GVGraphic::graphicWithPropertyListRepresentation(plist, circle.document, nullptr));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->location(), QPointF(120.5, 80.25));
    EXPECT_DOUBLE_EQ(loaded->radius(), 64);
    EXPECT_TRUE(loaded->invert());
    EXPECT_DOUBLE_EQ(loaded->angle(), 33);
    EXPECT_EQ(loaded->plainText(), QStringLiteral("Saved"));
    // The same glyphs in the same places.
    const auto before = t.glyphPlacements(), after = loaded->glyphPlacements();
    ASSERT_EQ(before.size(), after.size());
    for (size_t i = 0; i < before.size(); ++i) {
        EXPECT_NEAR(before[i].anchor.x(), after[i].anchor.x(), 1e-9);
        EXPECT_NEAR(before[i].anchor.y(), after[i].anchor.y(), 1e-9);
    }

    struct Case {
        const char *name;
        QVariant radius, location, invert;
    };
    const Case cases[] = {
        {"no circle keys", {}, {}, {}},
        {"a radius that is no number", QString("wide"), {}, {}},
        {"a negative radius", -5.0, {}, {}},
        {"a location that is no point", {}, QString("{1, oops}"), {}},
        {"a location of infinities", {}, QString("{inf, 2}"), {}},
    };
    for (const Case &c : cases) {
        QVariantMap d = plist;
        d.remove("Radius");
        d.remove("Location");
        d.remove("Invert");
        if (c.radius.isValid()) d.insert("Radius", c.radius);
        if (c.location.isValid()) d.insert("Location", c.location);
        auto fallback = std::dynamic_pointer_cast<GVCircleText>(
            GVGraphic::graphicWithPropertyListRepresentation(d, circle.document, nullptr));
        ASSERT_TRUE(fallback) << c.name;
        // The stored box is the square around the saved circle.
        EXPECT_DOUBLE_EQ(fallback->radius(), 64) << c.name;
        EXPECT_EQ(fallback->location(), QPointF(120.5, 80.25)) << c.name;
        EXPECT_FALSE(fallback->invert()) << c.name;
    }
}

TEST(GVCircleText, ACopyHasItsOwnCircle) {
    Circle circle(QStringLiteral("Copy"), 16, QPointF(50, 60), 70);
    circle.graphic->setInvert(true);
    auto copy = std::dynamic_pointer_cast<GVCircleText>(circle.graphic->copy());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->location(), QPointF(50, 60));
    EXPECT_DOUBLE_EQ(copy->radius(), 70);
    EXPECT_TRUE(copy->invert());
    EXPECT_EQ(copy->plainText(), QStringLiteral("Copy"));
    circle.graphic->setRadius(10);
    EXPECT_DOUBLE_EQ(copy->radius(), 70);
}

// A paragraph with a fixed line height loses it, as one undo step; drawing never changes the text.
TEST(GVCircleText, AFixedLineHeightIsRemovedAsOneUndoStep) {
    Circle circle;
    GVCircleText &t = *circle.graphic;
    ns::ParagraphStyle style;
    style.minimumLineHeight = 30;
    style.maximumLineHeight = 30;
    t.setContents(ns::AttributedString(
        "Lined", inFont(20, {{ns::ParagraphStyleAttributeName, QVariant::fromValue(style)}})));
    circle.undo().removeAllActions();
    const auto styleOf = [&] {
        return t.storedContents().attribute(ns::ParagraphStyleAttributeName, 0).value<ns::ParagraphStyle>();
    };
    auto c = cg::BitmapContext::create(nullptr, 400, 300, 8, 0, cg::ColorSpace::sRGB(), kRGBA8);
    t.drawInCanvas(*c);
    EXPECT_DOUBLE_EQ(styleOf().minimumLineHeight, 30);
    EXPECT_FALSE(circle.undo().canUndo());
    t.cleanupParagraphStyleForSelection();
    EXPECT_DOUBLE_EQ(styleOf().minimumLineHeight, 0);
    EXPECT_DOUBLE_EQ(styleOf().maximumLineHeight, 0);
    // Nothing left to clean: no second step.
    t.cleanupParagraphStyleForSelection();
    circle.undo().undo();
    EXPECT_DOUBLE_EQ(styleOf().minimumLineHeight, 30);
    EXPECT_FALSE(circle.undo().canUndo());
}

TEST(GVCircleText, CreationStyleIsCentredWithoutLineHeight) {
    GVCircleText t;
    ns::ParagraphStyle style;
    style.minimumLineHeight = 12;
    const ns::ParagraphStyle made = t.modifyParagraphStyleForCreation(style);
    EXPECT_EQ(made.alignment, ns::TextAlignment::Center);
    EXPECT_DOUBLE_EQ(made.minimumLineHeight, 0);
}

// The handles: radius to the right of the centre, rotation at angle + 90° (where the text starts), the
// invert button beside the radius handle; the surface drawing puts ink at each.
TEST(GVCircleText, HandlesSitOnTheCircle) {
    Circle circle(QStringLiteral("Handles"), 16, QPointF(200, 150), 80);
    GVCircleText &t = *circle.graphic;
    EXPECT_EQ(t.radiusHandlePoint(), QPointF(280, 150));
    const QPointF rotation = t.rotationHandlePoint();
    EXPECT_NEAR(rotation.x(), 200, 1e-9);
    EXPECT_NEAR(rotation.y(), 230, 1e-9);
    t.setAngle(90);
    EXPECT_NEAR(t.rotationHandlePoint().x(), 120, 1e-9);
    EXPECT_NEAR(t.rotationHandlePoint().y(), 150, 1e-9);
    EXPECT_EQ(t.invertHandleRectInSurface(2, 1), QRectF(560 + 25 - 6, 300 - 6, 12, 12));
    auto c = cg::BitmapContext::create(nullptr, 400, 300, 8, 0, cg::ColorSpace::sRGB(), kRGBA8);
    t.drawSurfaceInCanvas(*c, true, true, cg::Color::rgb(0, 0, 1));
    EXPECT_GT(inkNear(*c, QPointF(305, 150), 3), 5);  // the invert button
    EXPECT_GT(inkNear(*c, QPointF(200, 70), 1), 0.5); // the ring, below the centre
}

// A character outside the basic plane is one glyph of two code units; blanks get none. Each glyph's
// outline is its font's outline with the ink centre at the origin, turned into its place about the
// centre and moved to the canvas; outline export gives the same outlines.
TEST(GVCircleText, OutlinesAreTheFontsGlyphsTurnedIntoTheirPlaces) {
    const QString text = QStringLiteral("A\U0001D538b\U00010300 c");
    for (bool inverted : {false, true}) {
        Circle circle(text, 24, QPointF(200, 150), 90);
        GVCircleText &t = *circle.graphic;
        t.setAngle(20);
        t.setInvert(inverted);
        const auto placed = t.glyphPlacements();
        std::vector<std::pair<qsizetype, qsizetype>> units;
        for (const auto &p : placed)
            units.emplace_back(p.index, p.length);
        EXPECT_EQ(units,
                  (std::vector<std::pair<qsizetype, qsizetype>>{{0, 1}, {1, 2}, {3, 1}, {4, 2}, {7, 1}}));
        const auto glyphs = t.glyphsAsPaths();
        const auto exported = t.glyphOutlinePaths();
        ASSERT_EQ(glyphs.size(), placed.size());
        ASSERT_EQ(exported.size(), placed.size());
        QRectF united;
        for (size_t i = 0; i < placed.size(); ++i) {
            const auto &p = placed[i];
            QPainterPath outline = dejaVuSans(24).outlineForGlyph(p.glyph);
            outline.translate(-p.inkCentre, 0);
            const QRectF expected =
                (p.transform * QTransform::fromTranslate(200, 150)).map(outline).boundingRect();
            const QRectF box = glyphs[i].path.bounds();
            EXPECT_EQ(glyphs[i].glyphIndex, p.index);
            EXPECT_NEAR(QLineF(box.topLeft(), expected.topLeft()).length(), 0, 1e-9) << p.index;
            EXPECT_NEAR(QLineF(box.bottomRight(), expected.bottomRight()).length(), 0, 1e-9) << p.index;
            EXPECT_EQ(exported[i].bounds(), box);
            united = united.isNull() ? box : united.united(box);
        }
        EXPECT_EQ(t.bezierPathUnionBounds(), united);
    }
}
