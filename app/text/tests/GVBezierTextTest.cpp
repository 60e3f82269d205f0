/*
 * Tests of text that runs along a path, measured on two known shapes, a straight line and a
 * circle, so that the expected places follow from simple arithmetic. The PathText fixture sets the
 * text up on its path, and the tests then read it back as glyph placements, as glyph outlines, or
 * as pixels after drawing into a bitmap. Placements and outlines are asked for directly, while the
 * clipped flag is read after a draw, so the order of calls matters there. The remaining tests
 * cover undo steps, the archive, copying, hit testing and the editing overlay with its handles.
 */
#include "../../../platform/ns/tests/TextTestSupport.h"

#include "cg/BitmapContext.h"
#include "graphics/tests/GraphicsTestSupport.h"
#include "ns/ParagraphStyle.h"
#include "text/GVBezierText.h"

#include <gtest/gtest.h>

#include <QLineF>
#include <algorithm>
#include <cmath>
#include <numbers>

using ns::testing::dejaVuSans;

namespace {

// The fixed DejaVu Sans font lets the outline test ask the same font for its glyphs and compare
// them with the placed ones.
ns::AttributeDictionary inFont(double size, std::initializer_list<std::pair<QString, QVariant>> more = {}) {
    ns::AttributeDictionary a{{ns::FontAttributeName, QVariant::fromValue(dejaVuSans(size))}};
    for (const auto &[k, v] : more)
        a.insert(k, v);
    return a;
}

// The line is 360 points long and level, so a point at distance d along it is at (20 + d, 100);
// several tests count on this.
cg::Path straightLine() {
    cg::Path p;
    p.moveTo(QPointF(20, 100));
    p.lineTo(QPointF(380, 100));
    return p;
}

// A closed circle of radius 100 around (200, 150).
cg::Path closedCircle() {
    // The circumference is 2π · 100, about 628 points, which is the length the wrapping test works
    // against.
    return cg::Path::bezierPathWithOvalInRect(QRectF(100, 50, 200, 200));
}

// A path text attached to a 400 by 300 document. The path is set before the contents, and the
// extra attributes go in after the font, so a test can add a paragraph style or a baseline offset.
struct PathText : AttachedGraphic<GVBezierText> {
    explicit PathText(const cg::Path &path, const QString &text = QStringLiteral("Along the path"),
                      double size = 20, ns::AttributeDictionary extra = {}) {
        registerGraphicClassesOnce();
        // Puts BezierText into the graphic class registry; the lookup by stored name and the
        // reopening from a property list depend on it.
        GVTextRegister();
        document->size = QSizeF(400, 300);
        // The path belongs to a bezier shape of its own, which the text refers to, so a test can
        // change the path later through pathShape().
        auto shape = std::make_shared<GVBezierShape>();
        shape->setDocument(document);
        shape->setBezierPath(path);
        graphic->setPathShape(shape);
        ns::AttributeDictionary a = inFont(size);
        for (auto it = extra.begin(); it != extra.end(); ++it)
            a.insert(it.key(), it.value());
        graphic->setContents(ns::AttributedString(text, a));
        // Leaves the undo stack empty, so an undo in a test takes back what the test did and not
        // the setup.
        undo().removeAllActions();
    }
};

// Four bytes a pixel in the order red, green, blue, alpha, with the colours premultiplied. The
// pixel checks below index the bytes by this order.
const cg::BitmapInfo kRGBA8 = cg::AlphaInfo::PremultipliedLast | cg::kBitmapByteOrder32Big;

} // namespace

TEST(GVBezierText, ClassFacts) {
    PathText t(straightLine(), QStringLiteral("abc"));
    EXPECT_EQ(t.graphic->graphicType(), 42);
    EXPECT_EQ(t.graphic->className(), "BezierText");
    EXPECT_FALSE(t.graphic->shouldDeleteOnEndEdigingWhenEmpty());
    EXPECT_EQ(t.graphic->displayNameForContextMenu(), QStringLiteral("Bezier Text (“abc”)"));
    EXPECT_EQ(GVGraphicFactoryForStoredName("BezierText")()->graphicType(), 42);
    EXPECT_NEAR(t.graphic->pathLength(), 360, 1e-6);
    // The bounds are those of the path shape, not of the glyphs' ink; drawingBounds() is what has
    // to hold the glyphs.
    EXPECT_EQ(t.graphic->bounds(), t.graphic->pathShape()->bounds());
}

// Every glyph's ink centre lies on the path at its distance (start offset + layout position + ink
// centre) and its baseline is turned to the tangent: on a line and on a circle.
TEST(GVBezierText, GlyphInkCentresLieOnThePathTurnedToItsTangent) {
    {
        PathText t(straightLine());
        t.graphic->setStartOffset(30);
        const auto placed = t.graphic->glyphPlacements();
        ASSERT_GT(placed.size(), 8u);
        for (const auto &p : placed) {
            // The transform takes the origin to the glyph's ink centre on the path, so mapping (0,
            // 0) tells where the glyph stands.
            const QPointF centre = p.transform.map(QPointF(0, 0));
            EXPECT_NEAR(QLineF(centre, p.point).length(), 0, 0.5);
            EXPECT_NEAR(centre.y(), 100, 0.5);
            // The distance already includes the start offset and counts from the line's start at x
            // = 20: a glyph at distance 36 stands at x = 56.
            EXPECT_NEAR(centre.x(), 20 + p.distance, 1.0);
            EXPECT_NEAR(p.angle, 0, 1e-6);
        }
        // The distance goes to the ink centre and not to the glyph's left edge, so the first one
        // lies past the offset of 30, but by less than the font size of 20.
        EXPECT_GT(placed.front().distance, 30);
        EXPECT_LT(placed.front().distance, 30 + 20);
    }
    {
        PathText t(closedCircle(), QStringLiteral("Round and round"));
        const auto placed = t.graphic->glyphPlacements();
        ASSERT_GT(placed.size(), 8u);
        for (const auto &p : placed) {
            const QPointF centre = p.transform.map(QPointF(0, 0));
            EXPECT_NEAR(QLineF(centre, p.point).length(), 0, 0.5);
            EXPECT_NEAR(std::hypot(centre.x() - 200, centre.y() - 150), 100, 0.5) << p.index;
            // A unit step along the baseline, turned with the glyph. Its dot product with the
            // radius, divided by the radius length of 100, is the cosine of the angle between
            // them; 0 means tangent, and 0.05 allows about 3 degrees.
            const QPointF along = p.transform.map(QPointF(1, 0)) - centre;
            const QPointF radial = centre - QPointF(200, 150);
            EXPECT_NEAR((along.x() * radial.x() + along.y() * radial.y()) / 100, 0, 0.05) << p.index;
        }
    }
}

// An open path shows what fits between the start offset and its end and marks the text clipped; a
// closed path with left alignment goes on round from its start; with centred alignment it clips.
TEST(GVBezierText, LongTextClipsOnOpenPathsAndWrapsOnClosedLeftAlignedOnes) {
    const QString longText(60, QChar('m'));
    {
        PathText t(straightLine(), longText);
        t.graphic->setStartOffset(100);
        auto c = cg::BitmapContext::create(nullptr, 400, 300, 8, 0, cg::ColorSpace::sRGB(), kRGBA8);
        // The draw comes first because clipped() is checked as the result of drawing.
        t.graphic->drawInCanvas(*c);
        EXPECT_TRUE(t.graphic->clipped());
        const auto placed = t.graphic->glyphPlacements();
        ASSERT_FALSE(placed.empty());
        // From offset 100 only 260 of the 360 points are left, so sixty glyphs would fit only at
        // about 4.3 points each, far less than an "m" takes at size 20.
        EXPECT_LT(placed.size(), 60u);
        for (const auto &p : placed)
            EXPECT_LE(p.distance, 360 + 1e-6);
    }
    {
        ns::ParagraphStyle left;
        left.alignment = ns::TextAlignment::Left;
        PathText t(closedCircle(), longText, 20,
                   {{ns::ParagraphStyleAttributeName, QVariant::fromValue(left)}});
        EXPECT_TRUE(t.graphic->canWrapTextOnPath());
        // Starting at 300 of about 628 points, the text reaches the closing point of the circle
        // and goes on from distance 0.
        t.graphic->setStartOffset(300);
        const auto placed = t.graphic->glyphPlacements();
        EXPECT_EQ(placed.size(), 60u);
        EXPECT_FALSE(t.graphic->textDoesNotFit());
        bool wrapped = false;
        for (const auto &p : placed) {
            EXPECT_LE(p.distance, t.graphic->pathLength() + 1e-6);
            // The layout begins at 300, so a smaller distance can only come from a glyph that went
            // past the closing point.
            wrapped = wrapped || p.distance < 300;
        }
        EXPECT_TRUE(wrapped);
    }
    {
        ns::ParagraphStyle centred;
        centred.alignment = ns::TextAlignment::Center;
        PathText t(closedCircle(), longText, 20,
                   {{ns::ParagraphStyleAttributeName, QVariant::fromValue(centred)}});
        EXPECT_FALSE(t.graphic->canWrapTextOnPath());
        // The same circle and text as above, with only the alignment changed, so the missing
        // glyphs are due to centring.
        EXPECT_LT(t.graphic->glyphPlacements().size(), 60u);
        EXPECT_TRUE(t.graphic->textDoesNotFit());
    }
}

TEST(GVBezierText, StartOffsetBelowZeroBecomesZeroAndIsOneUndoStep) {
    PathText t(straightLine());
    t.graphic->setStartOffset(40);
    EXPECT_DOUBLE_EQ(t.graphic->startOffset(), 40);
    t.undo().removeAllActions();
    // The setter stores 0 in place of -12, and the single undo below must return to 40, not to a
    // value in between.
    t.graphic->setStartOffset(-12);
    EXPECT_DOUBLE_EQ(t.graphic->startOffset(), 0);
    t.undo().undo();
    EXPECT_DOUBLE_EQ(t.graphic->startOffset(), 40);
    // A drag is a transaction: one step however many positions it passes.
    t.undo().removeAllActions();
    t.graphic->beginChangeTransaction();
    // The -3 becomes 0 on the way, and the last position, 70, is what remains.
    for (double d : {50.0, 60.0, -3.0, 70.0})
        t.graphic->setStartOffset(d);
    // The getter gives the new value inside the transaction already, before the commit.
    EXPECT_DOUBLE_EQ(t.graphic->startOffset(), 70);
    t.graphic->commitChangeTransaction();
    EXPECT_DOUBLE_EQ(t.graphic->startOffset(), 70);
    t.undo().undo();
    EXPECT_DOUBLE_EQ(t.graphic->startOffset(), 40);
}

// Invert moves the baselines to the other side of the path by twice the baseline offset.
TEST(GVBezierText, InvertMovesBaselinesByTwiceTheOffset) {
    // With an offset of 4 on the line at y = 100 the baselines lie at 104, and inverted at 96,
    // which gives the difference of 8 below.
    PathText t(straightLine(), QStringLiteral("Shift"), 20, {{ns::BaselineOffsetAttributeName, 4.0}});
    const auto before = t.graphic->glyphPlacements();
    t.graphic->setInvert(true);
    const auto after = t.graphic->glyphPlacements();
    ASSERT_EQ(before.size(), after.size());
    for (size_t i = 0; i < before.size(); ++i) {
        const QPointF a = before[i].transform.map(QPointF(0, 0)), b = after[i].transform.map(QPointF(0, 0));
        EXPECT_NEAR(a.y() - b.y(), 8, 1e-6);
        // Inverting leaves the distances along the path alone, so on a level line x must not
        // change.
        EXPECT_NEAR(a.x(), b.x(), 1e-6);
    }
}

// Saving and reopening keeps the path, the start offset and the invert flag (a file without the flag
// opens uninverted); a path dictionary that makes no path loads a text without a path.
TEST(GVBezierText, ArchiveRoundTripsPathOffsetAndInvert) {
    PathText t(closedCircle(), QStringLiteral("Saved along"));
    t.graphic->setStartOffset(42.5);
    t.graphic->setInvert(true);
    const QVariantMap plist = t.graphic->propertyListRepresentation();
    // The path is saved as a nested dictionary that names its own class, from which loading makes
    // the shape again.
    ASSERT_TRUE(plist.value("PathDict").toMap().contains("Class"));
    EXPECT_DOUBLE_EQ(plist.value("StartOffset").toDouble(), 42.5);
    auto loaded = std::dynamic_pointer_cast<GVBezierText>(
        GVGraphic::graphicWithPropertyListRepresentation(plist, t.document, nullptr));
    ASSERT_TRUE(loaded);
    ASSERT_TRUE(loaded->pathShape());
    // The loaded text must have a new shape whose parent is the loaded text; a shape shared with
    // the original would let an edit of one move the other.
    EXPECT_NE(loaded->pathShape(), t.graphic->pathShape());
    EXPECT_EQ(loaded->pathShape()->compoundParentGraphic(), loaded);
    EXPECT_NEAR(loaded->pathLength(), t.graphic->pathLength(), 1e-6);
    EXPECT_DOUBLE_EQ(loaded->startOffset(), 42.5);
    EXPECT_TRUE(loaded->invert());
    EXPECT_EQ(loaded->plainText(), QStringLiteral("Saved along"));
    const auto a = t.graphic->glyphPlacements(), b = loaded->glyphPlacements();
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i)
        EXPECT_NEAR(QLineF(a[i].point, b[i].point).length(), 0, 1e-6);

    // Loading applies the same lower limit as the setter: a stored offset of -8 opens as 0.
    QVariantMap older = plist;
    older.remove("Invert");
    older.insert("StartOffset", -8.0);
    auto old = std::dynamic_pointer_cast<GVBezierText>(
        GVGraphic::graphicWithPropertyListRepresentation(older, t.document, nullptr));
    ASSERT_TRUE(old);
    EXPECT_FALSE(old->invert());
    EXPECT_DOUBLE_EQ(old->startOffset(), 0);

    QVariantMap broken = plist;
    // No class is registered under this name, so no shape can be made, but the text itself must
    // still load.
    broken.insert("PathDict", QVariantMap{{"Class", "NoSuchClass"}});
    auto pathless = std::dynamic_pointer_cast<GVBezierText>(
        GVGraphic::graphicWithPropertyListRepresentation(broken, t.document, nullptr));
    ASSERT_TRUE(pathless);
    EXPECT_FALSE(pathless->pathShape());
    EXPECT_TRUE(pathless->glyphPlacements().empty());
    // Nothing is checked in the bitmap; drawing a text without a path just has to return.
    auto c = cg::BitmapContext::create(nullptr, 40, 30, 8, 0, cg::ColorSpace::sRGB(), kRGBA8);
    pathless->drawInCanvas(*c);
}

TEST(GVBezierText, ACopyHasItsOwnPathShape) {
    PathText t(straightLine());
    t.graphic->setStartOffset(10);
    auto copy = std::dynamic_pointer_cast<GVBezierText>(t.graphic->copy());
    ASSERT_TRUE(copy);
    ASSERT_TRUE(copy->pathShape());
    EXPECT_NE(copy->pathShape(), t.graphic->pathShape());
    EXPECT_EQ(copy->pathShape()->compoundParentGraphic(), copy);
    EXPECT_DOUBLE_EQ(copy->startOffset(), 10);
    // Turning the original's line into the circle makes its path about 628 long, while the copy
    // must stay at 360.
    t.graphic->pathShape()->setBezierPath(closedCircle());
    EXPECT_NEAR(copy->pathLength(), 360, 1e-6);
}

// Blanks get no outline, so a click on a blank falls through to the path line; a click on a glyph
// finds it.
TEST(GVBezierText, HitTestingUsesGlyphOutlinesThenThePathLine) {
    PathText t(straightLine(), QStringLiteral("A  B"), 30);
    const auto glyphs = t.graphic->glyphsAsPaths();
    ASSERT_EQ(glyphs.size(), 2u);
    // The glyph index is the place in the text, not in the returned list: the two blanks are 1 and
    // 2, so "B" is 3 although it is the second outline.
    EXPECT_EQ(glyphs[0].glyphIndex, 0);
    EXPECT_EQ(glyphs[1].glyphIndex, 3);
    for (const auto &g : glyphs) {
        EXPECT_TRUE(t.graphic->pointInGraphic(g.path.bounds().center()));
        EXPECT_EQ(t.graphic->glyphIndexNearPoint(g.path.bounds().center()), g.glyphIndex);
    }
    // The middle of the gap between the two outlines, where only the path line can be hit.
    const double between = (glyphs[0].path.bounds().right() + glyphs[1].path.bounds().left()) * 0.5;
    // Above the line between the glyphs: nothing; on the line: the path.
    EXPECT_FALSE(t.graphic->pointInGraphic(QPointF(between, 110)));
    // A stroke of 2 reaches one point to each side of y = 100, so the click on the line falls
    // inside it.
    t.graphic->pathShape()->setStrokeWidth(2);
    EXPECT_TRUE(t.graphic->pointInGraphic(QPointF(between, 100)));
    // This point is 180 points above the line; the search must give no glyph there rather than the
    // nearest one.
    EXPECT_FALSE(t.graphic->glyphIndexNearPoint(QPointF(200, 280)).has_value());
}

TEST(GVBezierText, DrawingPutsInkAtTheGlyphs) {
    PathText t(closedCircle(), QStringLiteral("MMMM"), 24);
    auto c = cg::BitmapContext::create(nullptr, 400, 300, 8, 0, cg::ColorSpace::sRGB(), kRGBA8);
    t.graphic->drawInCanvas(*c);
    const auto glyphs = t.graphic->glyphsAsPaths();
    ASSERT_EQ(glyphs.size(), 4u);
    for (const auto &g : glyphs) {
        const QRectF box = g.path.bounds();
        // Sums the alpha inside the glyph's box, a fully covered pixel counting as 1. Canvas y
        // points up while the bitmap's rows run from the top, so y = 0 is read from row 299. The
        // indices are not range-checked; the circle spans 100 to 300 by 50 to 250, which leaves
        // room for glyphs of size 24.
        double ink = 0;
        for (int y = int(box.top()); y <= int(box.bottom()); ++y)
            for (int x = int(box.left()); x <= int(box.right()); ++x)
                ink += c->constData()[size_t(299 - y) * c->bytesPerRow() + size_t(x) * 4 + 3] / 255.0;
        // Asks for a fifth of the box, since an "M" leaves much of it empty: a box of 20 by 18
        // needs 72 full pixels.
        EXPECT_GT(ink, box.width() * box.height() * 0.2) << g.glyphIndex;
    }
}

TEST(GVBezierText, TheOverlayShowsThePathRedWhileTheTextDoesNotFitAndTheStartHandle) {
    // Counts opaque, strongly red pixels. The highlight colour passed in is blue, so it cannot add
    // to the count.
    const auto redAlong = [](GVBezierText &text) {
        auto c = cg::BitmapContext::create(nullptr, 400, 300, 8, 0, cg::ColorSpace::sRGB(), kRGBA8);
        text.drawSurfaceInCanvas(*c, true, true, cg::Color::rgb(0, 0, 1));
        int red = 0;
        for (size_t y = 0; y < 300; ++y)
            for (size_t x = 0; x < 400; ++x) {
                const uint8_t *p = c->scanLine(y) + x * 4;
                red += p[0] > 200 && p[1] < 60 && p[2] < 60 && p[3] > 200;
            }
        return red;
    };
    PathText t(straightLine(), QString(60, QChar('m')));
    t.graphic->setStartOffset(100);
    t.graphic->textDidChange(); // measured as after typing
    auto c = cg::BitmapContext::create(nullptr, 400, 300, 8, 0, cg::ColorSpace::sRGB(), kRGBA8);
    t.graphic->drawInCanvas(*c);
    ASSERT_TRUE(t.graphic->clipped());
    EXPECT_GT(redAlong(*t.graphic), 250) << "the path is drawn red while the text does not fit";
    // The shorter text alone is not enough for the check that follows: the draw after it brings
    // the clipped flag up to date.
    t.graphic->setContents(ns::AttributedString(QStringLiteral("fits"), inFont(20)));
    t.graphic->drawInCanvas(*c);
    EXPECT_FALSE(t.graphic->clipped());
    EXPECT_EQ(redAlong(*t.graphic), 0) << "the red goes once the text fits again";
    // The start handle stands at the start offset, lifted off the path by half the tallest glyph.
    double angle = -1;
    // The angle goes in as -1, so a result near 0 shows that the call wrote it.
    const QPointF handle = t.graphic->offsetHandleLocation(&angle);
    EXPECT_NEAR(angle, 0, 1e-9);
    // The line starts at x = 20 and the offset is still 100, which gives 120.
    EXPECT_NEAR(handle.x(), 120, 0.5); // as near as the path is measured
    EXPECT_NEAR(handle.y(), 100 + std::ceil(t.graphic->maxGlyphHeight() * 0.5), 1e-6);
}

// The overlay of a path text shows its path as a bezier shape shows itself: the anchors at their
// places (view units, times the zoom) with the text's layer's handle look, and a selected anchor's
// curve handles.
TEST(GVBezierText, TheOverlayDrawsThePathsAnchorsOnTheTextsLayer) {
    // A curve followed by a line gives three anchors, at (20, 100), (280, 100) and (380, 100).
    cg::Path path;
    path.moveTo(QPointF(20, 100));
    path.curveTo(QPointF(100, 40), QPointF(200, 40), QPointF(280, 100));
    path.lineTo(QPointF(380, 100));
    PathText t(path, QStringLiteral("abc"));
    t.layer.zoom = 0.5;
    auto c = cg::BitmapContext::create(nullptr, 400, 300, 8, 0, cg::ColorSpace::sRGB(), kRGBA8);
    t.graphic->drawSurfaceInCanvas(*c, true, true, cg::Color::rgb(0, 0, 1));
    // Each anchor times the zoom of 0.5: (280, 100) becomes (140, 50).
    std::vector<QPointF> expected{QPointF(10, 50), QPointF(140, 50), QPointF(190, 50)};
    auto has = [&](QPointF at) {
        return std::any_of(t.layer.handles.begin(), t.layer.handles.end(),
                           [&](QPointF h) { return QLineF(h, at).length() < 1; });
    };
    for (QPointF at : expected)
        EXPECT_TRUE(has(at)) << at.x() << ", " << at.y();
    EXPECT_EQ(t.layer.handles.size(), 3u) << "no curve handles while no anchor is selected";
    // With the middle anchor selected its incoming curve handle shows too.
    t.graphic->pathShape()->selectAnchorAtIndex(1);
    // The layer keeps the handles of earlier draws, so they are cleared to make the check speak
    // for the second draw alone.
    t.layer.handles.clear();
    t.graphic->drawSurfaceInCanvas(*c, true, true, cg::Color::rgb(0, 0, 1));
    EXPECT_TRUE(has(QPointF(100, 20))) << "the handle (200, 40) of the curve into anchor 1";
}

// A character outside the basic plane is one glyph of two code units; blanks get none. Each glyph's
// outline is its font's outline with the ink centre at the origin, turned into its place; outline
// export gives the same outlines and the drawing bounds hold them all.
TEST(GVBezierText, OutlinesAreTheFontsGlyphsTurnedIntoTheirPlaces) {
    // Six characters in eight code units: the two outside the basic plane take two units each, and
    // the blank is at index 6, so "c" comes at 7.
    const QString text = QStringLiteral("A\U0001D538b\U00010300 c");
    for (const cg::Path &path : {straightLine(), closedCircle()}) {
        PathText t(path, text, 24);
        t.graphic->setStartOffset(15);
        const auto placed = t.graphic->glyphPlacements();
        std::vector<std::pair<qsizetype, qsizetype>> units;
        for (const auto &p : placed)
            units.emplace_back(p.index, p.length);
        EXPECT_EQ(units,
                  (std::vector<std::pair<qsizetype, qsizetype>>{{0, 1}, {1, 2}, {3, 1}, {4, 2}, {7, 1}}));
        const auto glyphs = t.graphic->glyphsAsPaths();
        const auto exported = t.graphic->glyphOutlinePaths();
        ASSERT_EQ(glyphs.size(), placed.size());
        ASSERT_EQ(exported.size(), placed.size());
        const QRectF drawn = t.graphic->drawingBounds();
        for (size_t i = 0; i < placed.size(); ++i) {
            const auto &p = placed[i];
            // The list of code points still holds the blank at position 4, which has no placement,
            // so the fifth glyph is compared with position 5.
            EXPECT_EQ(p.glyph, dejaVuSans(24).glyphForCharacter(text.toUcs4()[i < 4 ? i : 5]));
            QPainterPath outline = dejaVuSans(24).outlineForGlyph(p.glyph);
            // The font's outline starts at the pen position; moving it left by the ink centre puts
            // that centre at the origin, where the placement's transform expects it.
            outline.translate(-p.inkCentre, 0);
            const QRectF expected = p.transform.map(outline).boundingRect();
            const QRectF box = glyphs[i].path.bounds();
            EXPECT_EQ(glyphs[i].glyphIndex, p.index);
            EXPECT_NEAR(QLineF(box.topLeft(), expected.topLeft()).length(), 0, 1e-9) << p.index;
            EXPECT_NEAR(QLineF(box.bottomRight(), expected.bottomRight()).length(), 0, 1e-9) << p.index;
            EXPECT_EQ(exported[i].bounds(), box);
            EXPECT_TRUE(drawn.contains(box)) << p.index;
        }
    }
}
