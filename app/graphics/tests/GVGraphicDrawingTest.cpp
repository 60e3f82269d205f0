/*
 * Draws graphics twice, once through the drawing code under test and once through cairo, and
 * compares the two pixel images within set tolerances. fixtures() supplies a table of named
 * factories; the main test builds a graphic from each, draws it into a 120 by 120 context, passes
 * the same object to cairoDrawGraphic and lets expectClose judge the result. Further tests reuse
 * that pairing for arrow heads, blend modes, a miter limit and a shadow rendered from SVG. The
 * rest check numbers or single pixels: bounds, outlines, generated code, animation progress and a
 * PDF page read back as an image. Tests that touch shared state, the drawing context stack and the
 * animation hooks, pop or clear it at their end.
 */
#include "CairoReference.h"
#include "GraphicsTestSupport.h"

#include "bezier/KLBezierPath.h"
#include "cg/PDFContext.h"
#include "document/GVImageHelpers.h"
#include "graphics/GVArrowShape.h"
#include "graphics/GVBezierShape.h"
#include "graphics/GVBoxedShape.h"
#include "graphics/GVStarShape.h"
#include "layers/GVDrawingContext.h"

#include <gtest/gtest.h>
// glib names a member "signals", which Qt defines as a keyword.
#undef signals
#include <librsvg/rsvg.h>

#include <cmath>

namespace {

// A graphic that draws a given path (the shapes of the later graphic classes stand in here).
class PathGraphic : public GVGraphic {
public:
    explicit PathGraphic(cg::Path p) : path(std::move(p)) {}
    std::optional<cg::Path> bezierPath() const override {
        // Works on a copy because the method is const. The width is read at call time, so a stroke
        // width set after construction still reaches the outline, as pathGraphic() needs.
        cg::Path p = path;
        p.setLineWidth(strokeWidth());
        return p;
    }
    cg::Path path;
};

// Stays open, with no closePath, so both ends get caps; the cap fixtures depend on that.
cg::Path line(QPointF a, QPointF b) {
    cg::Path p;
    p.moveTo(a);
    p.lineTo(b);
    return p;
}

// The two control points lie far out on opposite sides of the chord, so the curve bends one way
// and then the other.
cg::Path curve() {
    cg::Path p;
    p.moveTo(QPointF(10, 20));
    p.curveTo(QPointF(40, 110), QPointF(80, -30), QPointF(110, 70));
    return p;
}

// A corner of 7 degrees at (30, 60).
cg::Path sharpCorner() {
    // std::cos takes radians. Both arms are 80 long: one ends at (110, 60), the other at about
    // (109.4, 69.7).
    const double a = 7 * M_PI / 180;
    cg::Path p;
    p.moveTo(QPointF(110, 60));
    // The corner is the middle point of the path, so it is drawn as a join and not as two capped
    // ends.
    p.lineTo(QPointF(30, 60));
    p.lineTo(QPointF(30 + 80 * std::cos(a), 60 + 80 * std::sin(a)));
    return p;
}

// The edges cross each other, so the pentagon in the middle is wound twice. A non-zero fill covers
// it and an even-odd fill leaves it empty, which is the whole difference between the first two
// fixtures.
cg::Path star() {
    cg::Path p;
    for (int i = 0; i < 5; ++i) {
        // A step is 144 degrees, two fifths of a turn: the points lie at 90, 234, 18, 162 and 306
        // degrees. Five steps visit five different points without returning to the first.
        const double a = M_PI / 2 + i * 4 * M_PI / 5;
        const QPointF q(60 + 45 * std::cos(a), 60 + 45 * std::sin(a));
        if (i == 0)
            p.moveTo(q);
        else
            p.lineTo(q);
    }
    // Adds the fifth edge and turns the first point into a join. Left open, that point would show
    // two caps in the join fixtures.
    p.closePath();
    return p;
}

// A fixture and the bounds its difference from the reference must keep: a mean absolute difference
// per channel of at most 2 (of 255) and fewer than 0.5 % of the covered pixels off by more than 32.
// One fixture is held to a mean of 2.1: the 7 degree corner, whose horizontal edges lie on half
// pixels. The reference rasteriser samples a polygon's coverage on 15 rows per pixel, so a half-covered
// row reads 7/15 or 8/15 (119 or 136 for 128); over this thin shape, mostly edge pixels, its alpha is
// 3.7 levels from the exact coverage on average, while ours is 0.26 from it (the exact areas are
// checked in Drawing.ASharpMitresCoverageIsTheExactAreaOfItsOutline). The reference also takes the
// stroke colour's red of 0.1 (25.5 of 255) down to 25 where ours rounds to 26: together 2.07.
struct Fixture {
    // Only the pointer is stored, so a name must outlive the table; string literals do.
    const char *name;
    // A factory, so a graphic is made when its turn comes and shares no state with the other
    // fixtures.
    std::function<GVGraphicPtr()> make;
    // Entries that give only a name and a factory take both default bounds; a third value replaces
    // the mean bound alone.
    double meanBound = 2.0;
    double over32Bound = 0.005;
};

// Turns the fill off, so a fixture that wants fill and stroke has to call setDrawsFill(true) after
// this, not before. Joins 0, 1 and 2 are miter, round and bevel; caps 0, 1 and 2 are butt, round
// and square, as the fixture names below show. The colour's three channels differ, so swapped
// channels would show up in the comparison.
void stroked(GVGraphic &g, double width, int join = 0, int cap = 0) {
    g.setDrawsFill(false);
    g.setStrokeColor(cg::Color::rgb(0.1, 0.2, 0.8));
    g.setStrokeWidth(width);
    g.setDrawsStroke(true);
    g.setLineJoinStyle(join);
    g.setLineCapStyle(cap);
}

// Sets only the box and the fill colour. Whether fill and stroke are drawn stays at the defaults
// of T until the caller changes it.
template <class T> std::shared_ptr<T> boxed(const QRectF &box) {
    auto g = std::make_shared<T>();
    g->setBounds(box);
    g->setFillColor(cg::Color::rgb(0.9, 0.5, 0.1));
    return g;
}

// Sets the dash of 7 and the gap of 3 for style 0 too, so one helper serves both the plain and the
// dashed fixtures.
GVGraphicPtr pathGraphic(const cg::Path &p, double width, int join = 0, int cap = 0, int style = 0) {
    auto g = std::make_shared<PathGraphic>(p);
    stroked(*g, width, join, cap);
    g->setStrokeStyle(style);
    g->setCustomStrokeStyleDash(7);
    g->setCustomStrokeStyleGap(3);
    return g;
}

// The factories run after the loops below have ended, so the lambdas capture cap, style and width
// by value; a reference would dangle.
std::vector<Fixture> fixtures() {
    std::vector<Fixture> f;
    // Leaves the winding rule at the path's default. The next entry has the same star and colour
    // and changes the rule alone.
    f.push_back({"fill non-zero", [] {
                     auto g = std::make_shared<PathGraphic>(star());
                     g->setFillColor(cg::Color::rgb(0.2, 0.6, 0.3));
                     return GVGraphicPtr(g);
                 }});
    f.push_back({"fill even-odd", [] {
                     cg::Path p = star();
                     // Has to come before the graphic is made: PathGraphic takes its path by
                     // value, so a later change to p would not reach it.
                     p.setWindingRule(cg::FillRule::EvenOdd);
                     auto g = std::make_shared<PathGraphic>(p);
                     g->setFillColor(cg::Color::rgb(0.2, 0.6, 0.3));
                     return GVGraphicPtr(g);
                 }});
    // At 7 degrees a miter is 1 / sin(3.5°), about 16.4, times the line width, well under a limit
    // of 160. At width 3 the tip lies about 24.6 units beyond the corner, near (5.5, 58.5), so it
    // still falls inside the image.
    f.push_back(
        {"7 degree corner at limit 160 mitres", [] { return pathGraphic(sharpCorner(), 3, 0); }, 2.1});
    // The star's points are only 36 degrees wide and the line is 6 wide, so a wrong kind of join
    // changes many pixels.
    f.push_back({"round join", [] { return pathGraphic(star(), 6, 1); }});
    f.push_back({"bevel join", [] { return pathGraphic(star(), 6, 2); }});
    for (int cap = 0; cap < 3; ++cap) {
        static const char *names[] = {"butt cap", "round cap", "square cap"};
        // The line is exactly 100 long. At width 9 the round and square caps reach 4.5 units past
        // its ends, enough to tell the three caps apart.
        f.push_back({names[cap], [cap] { return pathGraphic(line({20, 30}, {100, 90}), 9, 0, cap); }});
    }
    for (int style = 1; style <= 3; ++style) {
        // Slot 0 is a filler, so the style number, 1 to 3, indexes the names directly.
        static const char *lines[] = {"", "dash 1 on a line", "dash 2 on a line", "dash 3 on a line"};
        static const char *curves[] = {"", "dash 1 on a curve", "dash 2 on a curve", "dash 3 on a curve"};
        static const char *rects[] = {"", "dash 1 on a rectangle", "dash 2 on a rectangle",
                                      "dash 3 on a rectangle"};
        f.push_back({lines[style], [style] {
                         return pathGraphic(line({10, 20}, {110, 100}), 2, 0, 0, style);
                     }});
        f.push_back({curves[style], [style] { return pathGraphic(curve(), 2, 0, 0, style); }});
        f.push_back({rects[style], [style] {
                         // Sides that are no multiple of the pattern: no dash ends exactly on a corner,
                         // where renderers break the tie their own ways.
                         auto g = boxed<GVRectangle>(QRectF(21.3, 19.7, 77.4, 71.9));
                         // No setDrawsFill(true) follows, so only the dashed outline is drawn and
                         // the fill colour from boxed() has no effect.
                         stroked(*g, 2);
                         g->setStrokeStyle(style);
                         g->setCustomStrokeStyleDash(7);
                         g->setCustomStrokeStyleGap(3);
                         return GVGraphicPtr(g);
                     }});
    }
    for (double width : {0.5, 1.0, 3.0, 10.0}) {
        // Comparing doubles with == is exact here: 0.5, 1, 3 and 10 have exact binary forms and
        // come unchanged from the list.
        f.push_back({width == 0.5 ? "curve width 0.5"
                     : width == 1 ? "curve width 1"
                     : width == 3 ? "curve width 3"
                                  : "curve width 10",
                     [width] { return pathGraphic(curve(), width); }});
    }
    for (double width : {1.0, 3.0}) {
        f.push_back(
            {width == 1 ? "odd width 1 on the half-pixel outline" : "odd width 3 on the half-pixel outline",
             [width] {
                 // The box lies on whole units, where an odd width centred on the edge would cover
                 // half pixels on both sides. OutlinesAlignOddStrokesToHalfPixels checks the
                 // shifted outline by its numbers; this fixture checks the pixels. stroked() is
                 // not used, so the fill keeps the class default.
                 auto g = boxed<GVRectangle>(QRectF(20, 20, 80, 70));
                 g->setStrokeWidth(width);
                 g->setDrawsStroke(true);
                 g->setStrokeColor(cg::Color::rgb(0, 0, 0));
                 return GVGraphicPtr(g);
             }});
    }
    f.push_back({"rounded rectangle", [] {
                     auto g = boxed<GVRectangle>(QRectF(15, 20, 90, 80));
                     // 18 is less than half the shorter side, which is 40, so straight edges
                     // remain between the corners.
                     g->setCornerRadius(18);
                     stroked(*g, 3);
                     g->setDrawsFill(true);
                     return GVGraphicPtr(g);
                 }});
    f.push_back({"superellipse rectangle", [] {
                     auto g = boxed<GVRectangle>(QRectF(15, 20, 90, 80));
                     g->setCornerRadius(18);
                     // Same box and radius as the fixture before; the flag changes the shape of
                     // the corner curve.
                     g->setUseSuperellipseCornerRadius(true);
                     stroked(*g, 2);
                     g->setDrawsFill(true);
                     return GVGraphicPtr(g);
                 }});
    f.push_back({"oval outline", [] {
                     auto g = boxed<GVCircle>(QRectF(15, 25, 90, 70));
                     stroked(*g, 3);
                     return GVGraphicPtr(g);
                 }});
    f.push_back({"stroke inside", [] {
                     auto g = boxed<GVCircle>(QRectF(15, 25, 90, 70));
                     stroked(*g, 6);
                     g->setDrawsFill(true);
                     // Align style 1 puts the stroke inside the outline and 2, used in the next
                     // fixture, outside it. DrawingBoundsGrowForStrokeAndShadow shows what both
                     // add to the bounds.
                     g->setStrokeAlignStyle(1);
                     return GVGraphicPtr(g);
                 }});
    f.push_back({"stroke outside", [] {
                     auto g = boxed<GVRectangle>(QRectF(25, 25, 70, 70));
                     g->setCornerRadius(12);
                     stroked(*g, 6);
                     g->setDrawsFill(true);
                     g->setStrokeAlignStyle(2);
                     return GVGraphicPtr(g);
                 }});
    // The path graphics: stars, polygons, arrows and bezier shapes.
    for (double width : {1.0, 4.0, 12.0}) {
        f.push_back({width == 1   ? "star with miter joins width 1"
                     : width == 4 ? "star with miter joins width 4"
                                  : "star with miter joins width 12",
                     [width] {
                         auto g = std::make_shared<GVStarShape>();
                         // With a radius of 38 this centre leaves at least 20 units on all sides
                         // for the stroke and its miters.
                         g->setLocation(QPointF(60, 58));
                         g->setRadius(38);
                         g->setInnerRadius(17);
                         g->setFillColor(cg::Color::rgb(0.9, 0.5, 0.1));
                         stroked(*g, width, 0);
                         g->setDrawsFill(true);
                         return GVGraphicPtr(g);
                     }});
    }
    f.push_back({"polygon with rounded corners", [] {
                     auto g = std::make_shared<GVPolygonShape>();
                     g->setLocation(QPointF(60, 60));
                     g->setRadius(45);
                     g->setSideCount(6);
                     g->setCornerRadius(9);
                     g->setFillColor(cg::Color::rgb(0.2, 0.6, 0.3));
                     stroked(*g, 3, 0);
                     g->setDrawsFill(true);
                     return GVGraphicPtr(g);
                 }});
    f.push_back({"classic arrow", [] {
                     auto g = std::make_shared<GVArrowShape>();
                     g->setStart(QPointF(20, 15));
                     g->setEnd(QPointF(95, 105));
                     g->setPointLength(30);
                     g->setFillColor(cg::Color::rgb(0.9, 0.5, 0.1));
                     stroked(*g, 2, 0);
                     g->setDrawsFill(true);
                     return GVGraphicPtr(g);
                 }});
    f.push_back({"bezier shape with curves", [] {
                     auto path = KLBezierPath::bezierPath();
                     path->moveToPoint(QPointF(15, 20));
                     // The end point comes first and the two control points after it, while
                     // cg::Path::curveTo in curve() takes the end point last. Mixing the two
                     // orders still compiles but gives another shape.
                     path->curveToPoint(QPointF(100, 30), QPointF(40, -10), QPointF(90, 0));
                     path->curveToPoint(QPointF(60, 105), QPointF(120, 60), QPointF(90, 110));
                     // Returns to the start explicitly, so the edge that closePath adds has no
                     // length.
                     path->lineToPoint(QPointF(15, 20));
                     path->closePath();
                     auto g = std::make_shared<GVBezierShape>();
                     g->setKLPath(path);
                     g->setFillColor(cg::Color::rgb(0.2, 0.6, 0.3));
                     stroked(*g, 3, 1);
                     g->setDrawsFill(true);
                     return GVGraphicPtr(g);
                 }});
    f.push_back({"dashed open bezier path", [] {
                     auto path = KLBezierPath::bezierPath();
                     path->moveToPoint(QPointF(10, 100));
                     path->curveToPoint(QPointF(60, 60), QPointF(20, 40), QPointF(50, 90));
                     path->lineToPoint(QPointF(110, 15));
                     auto g = std::make_shared<GVBezierShape>();
                     g->setKLPath(path);
                     // Cap 1 rounds the ends of the dashes as well as those of the open path.
                     // Unlike pathGraphic(), this fixture leaves the dash and gap at their
                     // defaults.
                     stroked(*g, 2.5, 0, 1);
                     g->setStrokeStyle(2);
                     return GVGraphicPtr(g);
                 }});
    return f;
}

// What a fixture draws on: a half-transparent backdrop for the blend modes, nothing otherwise.
void drawBackdrop(cg::Context &context) {
    // The colour is opaque and covers only x from 0 to 60. A circle from x = 20 to 100 therefore
    // blends with colour on its left half and with empty pixels on its right.
    context.setFillColor(cg::Color::rgb(0.3, 0.7, 0.9, 1));
    context.fillRect(QRectF(0, 0, 60, 120));
}
// Must keep the same colour and rectangle as drawBackdrop(), or the blend test would compare
// drawings over different backdrops.
void cairoBackdrop(cairo_t *cr) {
    cairo_set_source_rgba(cr, 0.3, 0.7, 0.9, 1);
    cairo_rectangle(cr, 0, 0, 60, 120);
    cairo_fill(cr);
}

// Asks for covered pixels first, because two blank images differ nowhere and would prove nothing.
// The mean may equal its bound; the share of pixels off by more than 32 must stay below its own.
void expectClose(const RGBAImage &ours, const RGBAImage &reference, const char *name, double meanBound = 2.0,
                 double over32Bound = 0.005) {
    const ImageDifference d = compareImages(ours, reference);
    EXPECT_GT(d.coveredPixels, 0) << name;
    EXPECT_LE(d.meanAbsolute, meanBound) << name;
    EXPECT_LT(d.fractionOver32, over32Bound)
        << name << " (" << d.fractionOver32 * 100 << " % of " << d.coveredPixels << " pixels)";
}

} // namespace

TEST(GVGraphicDrawing, FixturesMatchTheReferenceRenderer) {
    constexpr int size = 120;
    for (const Fixture &fixture : fixtures()) {
        SCOPED_TRACE(fixture.name);
        const GVGraphicPtr graphic = fixture.make();
        const auto context = makeTestContext(size, size);
        graphic->drawInCanvas(*context);
        // Reads the same object that drawInCanvas has just drawn, so the two images show the same
        // state only if drawing leaves the graphic unchanged.
        const RGBAImage reference =
            cairoImage(size, size, [&](cairo_t *cr) { cairoDrawGraphic(cr, *graphic, size, size); });
        expectClose(imageOfContext(*context), reference, fixture.name, fixture.meanBound,
                    fixture.over32Bound);
    }
}

TEST(GVGraphicDrawing, ABendableArrowWithBothHeadsMatchesTheReferenceRenderer) {
    constexpr int size = 120;
    auto arrow = std::make_shared<GVArrowShape>();
    arrow->setStart(QPointF(15, 20));
    arrow->setEnd(QPointF(105, 95));
    arrow->setArrowShapeStyle(1);
    arrow->setBendPoint(QPointF(30, 85));
    arrow->setHasStartArrow(true);
    stroked(*arrow, 3, 1, 1);
    const auto context = makeTestContext(size, size);
    arrow->drawInCanvas(*context);
    std::optional<cg::Path> startHead, endHead;
    // Hands back both heads in spite of its name. Only the start head is switched on above, so the
    // end head comes from the arrow's defaults. The ASSERT stops the test before the lambda could
    // dereference an empty optional.
    arrow->getStartArrow(&startHead, &endHead);
    ASSERT_TRUE(startHead && endHead);
    const RGBAImage reference = cairoImage(size, size, [&](cairo_t *cr) {
        cairoDrawGraphic(cr, *arrow, size, size);
        // The heads are paths of their own, filled in the stroke's colour on top of what
        // cairoDrawGraphic has drawn.
        cairoSetColor(cr, arrow->strokeColor());
        for (const auto *head : {&startHead, &endHead}) {
            // Drops any path left on the context, which would otherwise be filled along with this
            // head.
            cairo_new_path(cr);
            cairoAppendPath(cr, **head);
            cairo_fill(cr);
        }
    });
    expectClose(imageOfContext(*context), reference, "bendable arrow");
}

TEST(GVGraphicDrawing, BlendModesMatchTheReferenceRenderer) {
    constexpr int size = 120;
    // 1 is multiply and 27 is plus-lighter, as the names passed to expectClose say.
    for (int mode : {1, 27}) {
        SCOPED_TRACE(mode);
        auto g = boxed<GVCircle>(QRectF(20, 20, 80, 80));
        // Replaces the opaque colour from boxed(). With an alpha of 0.8 the result depends on both
        // the blend formula and the alpha compositing.
        g->setFillColor(cg::Color::rgb(0.8, 0.3, 0.2, 0.8));
        g->setBlendMode(mode);
        const auto context = makeTestContext(size, size);
        // Has to be drawn before the graphic, because a blend mode combines the new colour with
        // what is already there.
        drawBackdrop(*context);
        g->drawInCanvas(*context);
        const RGBAImage reference = cairoImage(size, size, [&](cairo_t *cr) {
            cairoBackdrop(cr);
            cairoDrawGraphic(cr, *g, size, size);
        });
        expectClose(imageOfContext(*context), reference, mode == 1 ? "multiply" : "plus-lighter");
    }
}

TEST(GVGraphicDrawing, AMiterLimitOfTenBevelsASevenDegreeCorner) {
    constexpr int size = 120;
    cg::Path p = sharpCorner();
    p.setLineWidth(3);
    // This corner has a miter ratio of about 16.4. That exceeds 10, so the join falls back to a
    // bevel, where the fixture with a limit of 160 keeps its tip.
    p.setMiterLimit(10);
    const auto context = makeTestContext(size, size);
    context->setStrokeColor(cg::Color::rgb(0, 0, 0));
    // Strokes the path directly, without a graphic, so the colour is set on the context and the
    // width and limit on the path.
    p.stroke(*context);
    const RGBAImage reference = cairoImage(size, size, [&](cairo_t *cr) {
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_set_line_width(cr, 3);
        cairo_set_miter_limit(cr, 10);
        cairoAppendPath(cr, p);
        cairo_stroke(cr);
    });
    // Lets up to 1.1 % of the covered pixels be far off instead of 0.5 %. The shape is thin, so a
    // single edge pixel makes up a larger share of the total.
    expectClose(imageOfContext(*context), reference, "limit 10", 2.0, 0.011);
}

TEST(GVGraphicDrawing, ALoneMoveAndAZeroWidthDrawNothing) {
    auto lone = std::make_shared<PathGraphic>([] {
        cg::Path p;
        // One point without a segment encloses no area and has no length.
        p.moveTo(QPointF(10, 10));
        return p;
    }());
    const auto context = makeTestContext(20, 20);
    lone->drawInCanvas(*context);
    const RGBAImage image = imageOfContext(*context);
    // Looks at all bytes, alpha included, so the context must also start out fully zero.
    EXPECT_TRUE(std::all_of(image.pixels.begin(), image.pixels.end(), [](uint8_t v) { return v == 0; }));
}

TEST(GVGraphicDrawing, DrawingBoundsGrowForStrokeAndShadow) {
    // grow is what a side gains: the part of the stroke outside the box plus 1. At width 10 that
    // is 5 + 1 centred, 10 + 1 outside and 0 + 1 inside. At width 0 the extra 1 is dropped too.
    const struct {
        const char *name;
        double width;
        int align;
        double grow;
    } strokes[] = {{"no width", 0, 0, 0}, {"centre", 10, 0, 6}, {"outside", 10, 2, 11}, {"inside", 10, 1, 1}};
    for (const auto &c : strokes) {
        SCOPED_TRACE(c.name);
        auto g = std::make_shared<GVGraphic>();
        g->setBounds(QRectF(100, 100, 50, 50));
        g->setDrawsStroke(true);
        g->setStrokeWidth(c.width);
        g->setStrokeAlignStyle(c.align);
        EXPECT_EQ(g->drawingBounds(), QRectF(100, 100, 50, 50).adjusted(-c.grow, -c.grow, c.grow, c.grow));
    }
    auto g = std::make_shared<GVGraphic>();
    g->setBounds(QRectF(100, 100, 50, 50));
    g->setHasShadow(true);
    g->setShadowOffset(QSizeF(-5, 3));
    g->setShadowBlurRadius(4);
    // All sides gain the blur radius of 4, and the side the shadow moves towards gains the offset
    // as well: 4 + 5 = 9 on the left and 4 + 3 = 7 at the high y side. The opposite sides keep
    // their 4; the offset is not taken off them.
    EXPECT_EQ(g->drawingBounds(), QRectF(100 - 9, 100 - 4, 50 + 9 + 4, 50 + 4 + 7));
    auto tiny = std::make_shared<GVGraphic>();
    // A box of 0.2 by 0.2 must still report at least one unit each way.
    tiny->setBounds(QRectF(3.3, 3.3, 0.2, 0.2));
    EXPECT_GE(tiny->drawingBounds().width(), 1);
    EXPECT_GE(tiny->drawingBounds().height(), 1);
}

TEST(GVGraphicDrawing, OutlinesAlignOddStrokesToHalfPixels) {
    // The width counts as rounded up to a whole number, and an odd result moves the outline out by
    // half a unit: 1 turns (10, 10, 20, 20) into (9.5, 9.5, 21, 21), while 1.2 becomes 2 and
    // leaves the box alone. With the stroke off nothing moves.
    const struct {
        const char *name;
        double width;
        bool stroke;
        QRectF outline;
    } cases[] = {
        {"width 1", 1, true, {9.5, 9.5, 21, 21}},
        {"width 2", 2, true, {10, 10, 20, 20}},
        {"width 1.2 rounds up to 2", 1.2, true, {10, 10, 20, 20}},
        {"stroke off", 1, false, {10, 10, 20, 20}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto r = std::make_shared<GVRectangle>();
        r->setBounds(QRectF(10, 10, 20, 20));
        r->setStrokeWidth(c.width);
        r->setDrawsStroke(c.stroke);
        EXPECT_TRUE(sameRect(r->bezierPath()->bounds(), c.outline));
    }
    // While shapes are converted to paths the box is kept for every width.
    auto converting = GVDrawingContext::push();
    converting->setIsConvertingShapeToBeizer(true);
    for (double width : {1.0, 2.0, 3.0}) {
        auto r = std::make_shared<GVRectangle>();
        r->setBounds(QRectF(10, 10, 20, 20));
        r->setStrokeWidth(width);
        r->setDrawsStroke(true);
        EXPECT_TRUE(sameRect(r->bezierPath()->bounds(), QRectF(10, 10, 20, 20))) << width;
    }
    // Balances the push above, so the converting flag is not in force for the oval below or for
    // later tests.
    GVDrawingContext::pop();
    auto oval = std::make_shared<GVCircle>();
    oval->setBounds(QRectF(10, 10, 20, 20));
    oval->setStrokeWidth(2);
    oval->setDrawsStroke(true);
    // An oval moves out by half a unit at width 2 as well, where the rectangle above stays on its
    // box.
    EXPECT_TRUE(sameRect(oval->bezierPath()->bounds(), QRectF(9.5, 9.5, 21, 21), 1e-6));
}

TEST(GVGraphicDrawing, RectangleCodeNumbersItsPathsAcrossRuns) {
    auto a = std::make_shared<GVRectangle>();
    auto b = std::make_shared<GVRectangle>();
    // The radius makes b take the rounded branch of the code writer, while a keeps the default.
    b->setCornerRadius(4);
    QString first, second;
    a->writeCodeToString(first);
    b->writeCodeToString(second);
    const QRegularExpression number(QStringLiteral("rPath(\\d+)"));
    const int n1 = number.match(first).captured(1).toInt();
    const int n2 = number.match(second).captured(1).toInt();
    // The numbering goes on from one call to the next and its start depends on what ran before, so
    // only the step of one is checked. If neither text matched, both numbers would be 0 and this
    // would fail.
    EXPECT_EQ(n2, n1 + 1);
    EXPECT_TRUE(first.startsWith("\n// rectangle\n"));
    EXPECT_TRUE(second.contains("bezierPathWithRoundedRect"));
}

TEST(GVGraphicDrawing, TheHandleAnimationRunsASquaredProgressAndSkipsSelectAll) {
    std::function<void(double)> step;
    double duration = 0;
    // Stands in for the timer: it only stores the callback, so the test plays the frames itself by
    // calling step().
    GVGraphicSetAnimationStarter([&](double d, std::function<void(double)> s) {
        duration = d;
        step = std::move(s);
    });
    AttachedGraphic<GVRectangle> a;
    a.graphic->wasSelected();
    ASSERT_TRUE(step);
    EXPECT_DOUBLE_EQ(duration, 0.2);
    EXPECT_TRUE(a.graphic->handlesAnimating());
    step(0.5);
    // Half the time gives 0.5 * 0.5 = 0.25. At 1.0 the square is 1 too, and the animation ends.
    EXPECT_DOUBLE_EQ(a.graphic->handleAnimationValue(), 0.25);
    step(1.0);
    EXPECT_FALSE(a.graphic->handlesAnimating());
    EXPECT_DOUBLE_EQ(a.graphic->handleAnimationValue(), 1.0);
    // Two steps were played, and the layer must have been asked to redraw at least that often.
    EXPECT_GE(a.layer.surfaceInvalidations, 2);

    // Emptied so that the check below can tell whether the starter was called a second time.
    step = nullptr;
    GVGraphicSetCurrentActionGeneralTypeProvider([] { return 1; });
    a.graphic->wasSelected();
    EXPECT_FALSE(step);
    EXPECT_FALSE(a.graphic->handlesAnimating());
    GVGraphicSetCurrentActionGeneralTypeProvider(nullptr);
    // The starter lambda refers to local variables of this test, so it has to be removed before
    // they go out of scope.
    GVGraphicSetAnimationStarter(nullptr);
}

TEST(GVGraphicDrawing, ShadowsMatchAnSVGDropShadow) {
    constexpr int size = 120;
    // In y-down space the top edge is at 120 - 40 - 40 = 40. The fill from boxed(), 0.9, 0.5 and
    // 0.1, is 230, 128 and 26 of 255, the colour written into the SVG text.
    auto g = boxed<GVRectangle>(QRectF(30, 40, 50, 40));
    g->setHasShadow(true);
    g->setShadowOffset(QSizeF(5, -3));
    g->setShadowBlurRadius(4);
    const auto context = makeTestContext(size, size);
    g->drawInCanvas(*context);
    // The same rectangle in SVG's y-down space, its shadow a blur of standard deviation 2 moved by
    // (5, 3) and flooded with black at one third.
    const QByteArray svg =
        QStringLiteral("<svg xmlns='http://www.w3.org/2000/svg' width='%1' height='%1'>"
                       "<filter id='s' x='-50%' y='-50%' width='200%' height='200%' "
                       "color-interpolation-filters='sRGB'>"
                       "<feGaussianBlur in='SourceAlpha' stdDeviation='2'/>"
                       "<feOffset dx='5' dy='3' result='b'/>"
                       "<feFlood flood-color='black' flood-opacity='0.33333334'/>"
                       "<feComposite in2='b' operator='in'/>"
                       "<feMerge><feMergeNode/><feMergeNode in='SourceGraphic'/></feMerge></filter>"
                       "<rect x='30' y='%2' width='50' height='40' fill='rgb(230,128,26)' filter='url(#s)'/>"
                       "</svg>")
            .arg(size)
            .arg(size - 40 - 40)
            .toUtf8();
    const RGBAImage reference = cairoImage(size, size, [&](cairo_t *cr) {
        // Back to y-down for the SVG document.
        cairo_translate(cr, 0, size);
        cairo_scale(cr, 1, -1);
        GError *error = nullptr;
        RsvgHandle *handle = rsvg_handle_new_from_data(reinterpret_cast<const guint8 *>(svg.constData()),
                                                       gsize(svg.size()), &error);
        // A failed ASSERT inside a lambda leaves only the lambda; the test itself goes on to the
        // comparison.
        ASSERT_NE(handle, nullptr);
        const RsvgRectangle viewport{0, 0, double(size), double(size)};
        EXPECT_TRUE(rsvg_handle_render_document(handle, cr, &viewport, &error));
        // The caller owns the handle that rsvg returns, so it is released here.
        g_object_unref(handle);
    });
    const ImageDifference d = compareImages(imageOfContext(*context), reference);
    // The rectangle alone covers 50 * 40 = 2000 pixels, so a larger count shows that the shadow
    // reaches past it.
    EXPECT_GT(d.coveredPixels, 2000);
    EXPECT_LE(d.meanAbsolute, 3.0);
}

TEST(GVGraphicDrawing, APDFPageKeepsTheShapeAndPlacesItsShadow) {
    auto g = boxed<GVRectangle>(QRectF(20, 40, 40, 30));
    g->setHasShadow(true);
    g->setShadowOffset(QSizeF(10, -10));
    g->setShadowBlurRadius(0.5);
    auto pdf = cg::PDFContext::create(QRectF(0, 0, 100, 100));
    ASSERT_NE(pdf, nullptr);
    pdf->beginPage();
    g->drawInCanvas(*pdf);
    pdf->endPage();
    // The page must be ended and the document closed before data() is read below.
    pdf->close();
    const cg::ImageRef page = GVCreateCGImageFromPDFData(pdf->data(), 1, 72, QColor(Qt::white));
    ASSERT_NE(page, nullptr);
    // Over white, whether the page comes back opaque or not.
    QImage q(100, 100, QImage::Format_RGBA8888);
    q.fill(Qt::white);
    {
        // The inner block ends the painter before pixels are read from q. Drawing into a fixed 100
        // by 100 rectangle keeps the sample positions valid whatever pixel size the page came back
        // in.
        QPainter painter(&q);
        painter.drawImage(QRectF(0, 0, 100, 100), page->toQImage(QImage::Format_RGBA8888_Premultiplied));
    }
    // y-up (x, y) is row 99 − y. The shape, its shadow 10 right and 10 down, and nothing beyond.
    const QColor shape = q.pixelColor(40, 99 - 55), shadow = q.pixelColor(65, 99 - 35),
                 empty = q.pixelColor(90, 99 - 90);
    EXPECT_GT(shape.red(), 200);
    // Black at one third over white leaves about 170 per channel, a sum near 510 against 765 for
    // white, so a margin of 60 is met easily.
    EXPECT_LT(shadow.red() + shadow.green() + shadow.blue(), empty.red() + empty.green() + empty.blue() - 60);
    EXPECT_GT(shadow.red(), 120); // one third black over white
}
