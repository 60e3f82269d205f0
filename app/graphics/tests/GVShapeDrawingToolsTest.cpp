// The line, freehand and arrow tools and the arrow's handles, replayed through the scripted canvas: what
// each drag makes or changes, its modifiers and keys, and the one named undo step it leaves.

#include "ShapePaletteTestSupport.h"
#include "graphics/GVArrowShape.h"
#include "graphics/GVBezierShape.h"
#include "graphics/GVFreehandBezierShape.h"
#include "graphics/GVMockGraphic.h"
#include "graphics/GVShapePaletteInterface.h"
#include "graphics/GVSimpleLineShape.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLineF>
#include <QPolygonF>
#include <cmath>

namespace {

// The distance from a point to the outline of a path (flattened finely).
double distanceToPath(QPointF point, const cg::Path &path) {
    // The starting value is also the answer for a path without segments, so such a path fails each
    // upper limit the tests set.
    double best = 1e300;
    // Subpaths are measured one by one, so the gap between two of them does not count as outline.
    for (const QPolygonF &polygon : path.toQPainterPath().toSubpathPolygons())
        for (int i = 1; i < polygon.size(); ++i) {
            const QPointF a = polygon[i - 1], b = polygon[i];
            const QPointF ab = b - a;
            const double len2 = QPointF::dotProduct(ab, ab);
            // Projects the point on the segment and clamps to its ends. For (5, 3) and the segment
            // (0, 0) to (10, 0), len2 is 100, t is 0.5 and the distance is 3. A segment of zero
            // length takes t as 0 and measures to its single point, which avoids a division by
            // zero.
            const double t = len2 > 0 ? std::clamp(QPointF::dotProduct(point - a, ab) / len2, 0.0, 1.0) : 0;
            best = std::min(best, QLineF(point, a + t * ab).length());
        }
    return best;
}

// Builds a finished arrow without a drag. Style 1 also gets a bend point, in the middle of the two
// ends; the stroke width of 4 is what the bend limit of 18 further down is derived from.
std::shared_ptr<GVArrowShape> arrowFrom(QPointF start, QPointF end, int style = 0) {
    auto arrow = std::make_shared<GVArrowShape>();
    arrow->setArrowShapeStyle(style);
    arrow->setStart(start);
    arrow->setEnd(end);
    if (style == 1) arrow->setBendPoint((start + end) / 2);
    arrow->setStrokeWidth(4);
    arrow->setDrawsStroke(true);
    return arrow;
}

} // namespace

// ---- The line tool ----------------------------------------------------------------------------------------

TEST(GVShapeDrawingTools, ALineBecomesOneBezierShapeWithAStrokeAsOneStep) {
    ToolFixture f;
    f.canvas->tool = 4;
    // The events are queued before press(), because the press starts the tracking loop that plays
    // them back.
    f.canvas->drag(QPointF(30, 12));
    f.canvas->drag(QPointF(50.4, 13.4));
    f.canvas->release(QPointF(50, 13));
    EXPECT_TRUE(f.press(QPointF(10.3, 9.8)));
    const auto shape = f.onlyBezierShape();
    ASSERT_TRUE(shape);
    const KLBezierPathRef path = shape->klPath();
    ASSERT_EQ(path->elementCount(), 2u);
    // Rounded and not floored: (10.3, 9.8) gives (10, 10), where flooring would give y 9.
    EXPECT_EQ(path->pointOfElementAtIndex(0), QPointF(10, 10)) << "the press rounded to whole points";
    // The end is the last drag's point, left unrounded. The release at (50, 13) does not move it.
    EXPECT_EQ(path->pointOfElementAtIndex(1), QPointF(50.4, 13.4));
    EXPECT_TRUE(shape->drawsStroke()) << "a fill-only style still draws the line";
    EXPECT_DOUBLE_EQ(shape->strokeWidth(), 1);
    EXPECT_EQ(shape->strokeAlignStyle(), 0);
    EXPECT_EQ(f.layer->selectedGraphics(), std::vector<GVGraphicPtr>{shape});
    EXPECT_EQ(f.undo().undoActionName(), QStringLiteral("Create Line"));
    EXPECT_FALSE(f.canvas->bubbles.empty());
    EXPECT_GE(f.canvas->bubbleHides, 1);
    f.undo().undo();
    EXPECT_EQ(f.layer->graphicCount(), 0u);
    // A single undo emptied the stack, so creating, styling and selecting the shape all went into
    // the same step.
    EXPECT_FALSE(f.undo().canUndo()) << "one step";
    f.undo().redo();
    EXPECT_EQ(f.layer->graphicCount(), 1u);
}

TEST(GVShapeDrawingTools, ALineWithShiftEndsOnTheHorizontalVerticalOrDiagonal) {
    struct Case {
        const char *name;
        QPointF to;
        QPointF expected;
    };
    // Each drag starts at (10, 10). To (60, 14) is 50 across and 4 down, so y stays at 10. To (50,
    // 48) is 40 by 38, and the diagonal takes the shorter side: 10 + 38 = 48 on both axes. To
    // (-30, -28) works the same way with the signs kept: 10 - 38 = -28.
    const Case cases[] = {
        {"nearly horizontal", {60, 14}, {60, 10}},
        {"nearly vertical", {12, 60}, {10, 60}},
        {"nearly diagonal, the shorter side", {50, 48}, {48, 48}},
        {"down and left", {-30, -28}, {-28, -28}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ToolFixture f;
        f.canvas->tool = 4;
        f.canvas->drag(c.to, ns::Event::ShiftKeyMask);
        f.canvas->release(c.to);
        EXPECT_TRUE(f.press(QPointF(10, 10), ns::Event::ShiftKeyMask));
        const auto shape = f.onlyBezierShape();
        ASSERT_TRUE(shape);
        EXPECT_EQ(shape->klPath()->pointOfElementAtIndex(1), c.expected);
    }
    {
        SCOPED_TRACE("Shift pressed during the drag applies from then on");
        ToolFixture f;
        f.canvas->tool = 4;
        f.canvas->drag(QPointF(40, 20));
        // The flags change comes as an event of its own, and the calls for the press and the later
        // drag pass no mask. The line ending on y 10 therefore depends on the tool taking Shift
        // from this event.
        f.canvas->flags(ns::Event::ShiftKeyMask);
        f.canvas->drag(QPointF(60, 14));
        f.canvas->release(QPointF(60, 14));
        EXPECT_TRUE(f.press(QPointF(10, 10)));
        ASSERT_TRUE(f.onlyBezierShape());
        EXPECT_EQ(f.onlyBezierShape()->klPath()->pointOfElementAtIndex(1), QPointF(60, 10));
    }
}

TEST(GVShapeDrawingTools, ALineSnappingToPixelsEndsOnWholePointsAndEscapeKeepsNothing) {
    {
        ToolFixture f;
        // Set on the palette's placeholder and not on the line, since the drawn shape gets its
        // settings from there.
        f.palette.placeholder->setSnapToPixels(true);
        f.canvas->tool = 4;
        f.canvas->drag(QPointF(30.7, 20.2));
        f.canvas->release(QPointF(30.7, 20.2));
        EXPECT_TRUE(f.press(QPointF(10, 10)));
        ASSERT_TRUE(f.onlyBezierShape());
        // Snapping floors here: 30.7 becomes 30, where rounding would give 31.
        EXPECT_EQ(f.onlyBezierShape()->klPath()->pointOfElementAtIndex(1), QPointF(30, 20));
    }
    {
        SCOPED_TRACE("Escape");
        ToolFixture f;
        f.canvas->tool = 4;
        f.canvas->drag(QPointF(40, 20));
        // The key stands between a real drag and the release, so there is already a visible line
        // to throw away when it arrives.
        f.canvas->script.push_back(ScriptCanvas::key(ns::Event::KeyDown, 53));
        f.canvas->release(QPointF(40, 20));
        EXPECT_FALSE(f.press(QPointF(10, 10))) << "no undo step";
        EXPECT_EQ(f.layer->graphicCount(), 0u);
        EXPECT_TRUE(f.layer->selectedGraphics().empty());
    }
    {
        SCOPED_TRACE("other keys do not end the drag");
        ToolFixture f;
        f.canvas->tool = 4;
        f.canvas->drag(QPointF(40, 20));
        // The drag queued after this key must still count, which the end at x 45 and not 40 shows.
        f.canvas->script.push_back(ScriptCanvas::key(ns::Event::KeyDown, 0));
        f.canvas->drag(QPointF(45, 20));
        f.canvas->release(QPointF(45, 20));
        EXPECT_TRUE(f.press(QPointF(10, 10)));
        ASSERT_TRUE(f.onlyBezierShape());
        EXPECT_EQ(f.onlyBezierShape()->klPath()->pointOfElementAtIndex(1), QPointF(45, 20));
    }
    {
        SCOPED_TRACE("a press and release draws no invisible line");
        ToolFixture f;
        f.canvas->tool = 4;
        // No drag comes before the release, so both ends of the line are the press point.
        f.canvas->release(QPointF(10, 10));
        EXPECT_FALSE(f.press(QPointF(10, 10)));
        EXPECT_EQ(f.layer->graphicCount(), 0u);
    }
}

TEST(GVShapeDrawingTools, TheLineTakesAVisibleStrokeFromAnyStyle) {
    struct Case {
        const char *name;
        bool stroke;
        double width;
        double expected;
    };
    // The stroke is switched on in each case, but the width is replaced only when it is too thin
    // to see: 0 and 0.0005 become 1, while 3 stays as it is.
    const Case cases[] = {{"fill only, no width", false, 0, 1},
                          {"fill only, a width", false, 3, 3},
                          {"a hair below 0.001", true, 0.0005, 1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        GVMockGraphic style;
        style.setDrawsStroke(c.stroke);
        style.setStrokeWidth(c.width);
        GVSimpleLineShape line;
        // Called without a canvas or layer, so the rule is checked where the style is taken over
        // and not at the end of a drag.
        line.takeValuesFromGraphic(&style, true);
        EXPECT_TRUE(line.drawsStroke());
        EXPECT_DOUBLE_EQ(line.strokeWidth(), c.expected);
    }
    GVSimpleLineShape line;
    EXPECT_TRUE(line.propertyListRepresentation().isEmpty()) << "never stored";
    EXPECT_FALSE(line.loadPropertyListRepresentation({}, nullptr, nullptr));
}

// ---- The freehand tool ------------------------------------------------------------------------------------

TEST(GVShapeDrawingTools, AFreehandStrokeBecomesOneFittedBezierShapeAsOneStep) {
    ToolFixture f;
    f.canvas->tool = 41;
    std::vector<QPointF> recorded;
    // One full sine wave, 100 points wide and 25 high to each side. At i = 75, t is 0.25 and the
    // point is (35, 70). The count starts at 1 because the press at (10, 45) supplies the point
    // for t = 0.
    for (int i = 1; i <= 300; ++i) {
        const double t = i / 300.0;
        recorded.push_back(QPointF(10 + 100 * t, 45 + 25 * std::sin(t * 2 * M_PI)));
        f.canvas->drag(recorded.back());
    }
    f.canvas->release(recorded.back());
    EXPECT_TRUE(f.press(QPointF(10, 45)));
    const auto shape = f.onlyBezierShape();
    ASSERT_TRUE(shape);
    // The two limits work together: the upper one shows that the track was fitted and not copied,
    // the lower one that a real curve is left.
    EXPECT_LT(shape->countOfAnchors(), 30u) << "far fewer anchors than the 301 recorded points";
    EXPECT_GE(shape->countOfAnchors(), 2u);
    const std::optional<cg::Path> outline = shape->klPath()->nspath();
    // Measured from the recorded points to the shape. This catches a fit that cuts corners, but
    // not a curve that strays between points; the next test covers that with a bounding box.
    double worst = 0;
    for (QPointF point : recorded)
        worst = std::max(worst, distanceToPath(point, *outline));
    EXPECT_LE(worst, 2.5) << "every recorded point lies within 2.5 of the shape";
    EXPECT_EQ(f.palette.placeholder->fillColor(), shape->fillColor()) << "styled like the palette";
    EXPECT_EQ(f.undo().undoActionName(), QStringLiteral("Create Freehand Bezier"));
    f.undo().undo();
    EXPECT_EQ(f.layer->graphicCount(), 0u);
    EXPECT_FALSE(f.undo().canUndo()) << "one step";
    f.undo().redo();
    ASSERT_EQ(f.layer->graphicCount(), 1u);
    // Redo brings back the same object, not an equal copy, so references held to it stay valid.
    EXPECT_EQ(f.layer->firstGraphic(), shape);
}

TEST(GVShapeDrawingTools, AFreehandStrokeOfAFewFarApartEventsStaysOnItsTrack) {
    // A loaded display server merges pointer motions: a wave dragged across the canvas arrives as a
    // handful of events far apart. The shape follows them; it never swings out far beyond them.
    const std::vector<std::vector<QPointF>> strokes = {
        {{80, 8}, {138, -1}, {234, -9}, {298, -2}, {381, -38}},
        {{62, -48}, {75, -2}, {103, 42}, {194, 49}, {215, 96}, {315, 144}},
        {{300, 10}},
        {{250, 0}, {0, 4}},
        {{0, 0}, {0, 0}, {200, 30}, {200, 30}},
    };
    for (const auto &stroke : strokes) {
        ToolFixture f;
        f.canvas->tool = 41;
        const QPointF origin(400, 300);
        // The box starts at the press point, because the press belongs to the track. For the first
        // stroke it grows to run from (400, 262) to (781, 308).
        QPointF low = origin, high = origin;
        for (QPointF p : stroke) {
            f.canvas->drag(origin + p);
            low = QPointF(std::min(low.x(), origin.x() + p.x()), std::min(low.y(), origin.y() + p.y()));
            high = QPointF(std::max(high.x(), origin.x() + p.x()), std::max(high.y(), origin.y() + p.y()));
        }
        const QRectF track(low, high);
        f.canvas->release(origin + stroke.back());
        EXPECT_TRUE(f.press(origin));
        const auto shape = f.onlyBezierShape();
        ASSERT_TRUE(shape);
        const QRectF bounds = shape->klPath()->nspath().toQPainterPath().boundingRect();
        // The box catches a curve that swings out between far apart events, which the distances of
        // the points alone would miss. For the first stroke the shape may reach from (394.75,
        // 256.75) to (786.25, 313.25).
        EXPECT_TRUE(track.adjusted(-5.25, -5.25, 5.25, 5.25).contains(bounds))
            << "shape " << bounds.x() << "," << bounds.y() << " " << bounds.width() << "×" << bounds.height()
            << " for a track " << track.width() << "×" << track.height();
        // The reverse check: a shape that stays inside the box could still miss the points, for
        // instance by cutting straight across.
        for (QPointF p : stroke)
            EXPECT_LE(distanceToPath(origin + p, shape->klPath()->nspath()), 2.5 + 0.05);
    }
}

TEST(GVShapeDrawingTools, AFreehandDragGetsEveryPointerMotionUnmerged) {
    // A canvas that notes, for each event the loop asks for, whether Qt merges queued motions.
    class MergeWatchingCanvas : public ScriptCanvas {
    public:
        // One entry for each event the loop asks for, in order.
        std::vector<bool> merging;
        std::optional<ns::Event> nextTrackingEventMatchingMask(quint64 mask, QPointF *point,
                                                               int options) override {
            // Noted before the call is passed on, so it is the setting in force while the loop
            // waits for its next event.
            merging.push_back(QCoreApplication::testAttribute(Qt::AA_CompressHighFrequencyEvents));
            return ScriptCanvas::nextTrackingEventMatchingMask(mask, point, options);
        }
    };
    // The attribute belongs to the whole application, so its value is kept and put back at the end
    // for the tests that follow.
    const bool before = QCoreApplication::testAttribute(Qt::AA_CompressHighFrequencyEvents);
    // Switched on explicitly. If it were already off, the checks below would pass without the tool
    // doing anything.
    QCoreApplication::setAttribute(Qt::AA_CompressHighFrequencyEvents, true);
    {
        MergeWatchingCanvas canvas;
        canvas.drag(QPointF(20, 20));
        canvas.drag(QPointF(40, 25));
        canvas.release(QPointF(40, 25));
        GVFreehandBezierShape track;
        EXPECT_TRUE(
            track.createWithEvent(ScriptCanvas::mouse(ns::Event::LeftMouseDown, QPointF(10, 10)), canvas));
        // Two drags and the release make three requests. The count is asserted first because the
        // loop below would pass on an empty list.
        ASSERT_EQ(canvas.merging.size(), 3u);
        for (bool merged : canvas.merging)
            EXPECT_FALSE(merged) << "motions are merged during the stroke";
        // The tool has to put back what it found, which here is true.
        EXPECT_TRUE(QCoreApplication::testAttribute(Qt::AA_CompressHighFrequencyEvents))
            << "as before after it";
    }
    QCoreApplication::setAttribute(Qt::AA_CompressHighFrequencyEvents, before);
}

TEST(GVShapeDrawingTools, AFreehandDragRecordsAModifierChangeAndAKeyCancels) {
    {
        ToolFixture f;
        // Driven directly and not through the layer, because the layer keeps the fitted Bezier
        // shape and the recorded points could no longer be counted.
        GVFreehandBezierShape track;
        f.canvas->drag(QPointF(20, 20));
        f.canvas->flags(ns::Event::ShiftKeyMask);
        f.canvas->drag(QPointF(25, 22));
        f.canvas->flags(0);
        f.canvas->release(QPointF(25, 22));
        EXPECT_TRUE(
            track.createWithEvent(ScriptCanvas::mouse(ns::Event::LeftMouseDown, QPointF(10, 10)), *f.canvas));
        ASSERT_TRUE(track.path());
        // 1 for the press, 2 for the drags and 2 for Shift going down and up make 5. The release
        // adds no point.
        EXPECT_EQ(track.path()->elementCount(), 5u) << "the press, two drags and one point per change";
        EXPECT_FALSE(track.inChangeTransaction());
        EXPECT_TRUE(track.propertyListRepresentation().isEmpty());
    }
    {
        ToolFixture f;
        f.canvas->tool = 41;
        f.canvas->drag(QPointF(20, 20));
        // The same key code that leaves a line drag running ends a freehand stroke and discards
        // it, although a stretch was already drawn.
        f.canvas->script.push_back(ScriptCanvas::key(ns::Event::KeyDown, 0));
        f.canvas->release(QPointF(30, 20));
        EXPECT_FALSE(f.press(QPointF(10, 10)));
        EXPECT_EQ(f.layer->graphicCount(), 0u);
    }
}

// ---- The arrow tool and the arrow's handles ---------------------------------------------------------------

TEST(GVShapeDrawingTools, AnArrowIsDraggedOutFromItsStartAsOneStep) {
    ToolFixture f;
    f.canvas->tool = 18;
    f.canvas->drag(QPointF(50, 30));
    f.canvas->drag(QPointF(80.6, 50.2));
    f.canvas->release(QPointF(80.6, 50.2));
    EXPECT_TRUE(f.press(QPointF(20.7, 20.2)));
    ASSERT_EQ(f.layer->graphicCount(), 1u);
    const auto arrow = std::dynamic_pointer_cast<GVArrowShape>(f.layer->firstGraphic());
    ASSERT_TRUE(arrow);
    // Floored, unlike the line tool's start: 20.7 becomes 20, where rounding would give 21.
    EXPECT_EQ(arrow->start(), QPointF(20, 20)) << "the press floored";
    EXPECT_EQ(arrow->end(), QPointF(80.6, 50.2));
    // The drag must close its change transaction and leave the creating state, or later edits
    // would still count as part of the drawing.
    EXPECT_FALSE(arrow->inChangeTransaction());
    EXPECT_FALSE(arrow->isCreating());
    EXPECT_EQ(f.undo().undoActionName(), QStringLiteral("Create Arrow"));
    f.undo().undo();
    EXPECT_EQ(f.layer->graphicCount(), 0u);

    // A click keeps no invisible arrow.
    ToolFixture g;
    g.canvas->tool = 18;
    g.canvas->release(QPointF(20, 20));
    EXPECT_FALSE(g.press(QPointF(20, 20)));
    EXPECT_EQ(g.layer->graphicCount(), 0u);
}

TEST(GVShapeDrawingTools, ABendableArrowDrawnWithoutAStrokeGetsOneSizedByTheCanvas) {
    struct Case {
        const char *name;
        QSizeF canvas;
        double width;
        bool stroke;
        double expected;
        bool expectedStroke;
    };
    // The width is replaced, not raised in proportion: 1 and 3 both end at 20 on the large canvas,
    // and the small canvas gives 4. A stroke already on keeps its width, even 1. From width 4 up
    // neither value changes, so the last arrow stays at 6 with its stroke off.
    const Case cases[] = {
        {"3000 x 2000, width 1", {3000, 2000}, 1, false, 20, true},
        {"300 x 200, width 1", {300, 200}, 1, false, 4, true},
        {"3000 x 2000, width 3", {3000, 2000}, 3, false, 20, true},
        {"a stroke already on is left alone", {3000, 2000}, 1, true, 1, true},
        {"width 4 or more is left alone", {3000, 2000}, 6, false, 6, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto document = FakeDocument::make(c.canvas);
        ScriptCanvas canvas;
        auto arrow = std::make_shared<GVArrowShape>();
        arrow->setArrowShapeStyle(1);
        arrow->setStrokeWidth(c.width);
        arrow->setDrawsStroke(c.stroke);
        // The arrow is in no layer here, so it gets its document by hand; that is where the canvas
        // size for the stroke comes from.
        arrow->setDocument(document);
        canvas.drag(QPointF(200, 100));
        canvas.release(QPointF(200, 100));
        EXPECT_TRUE(
            arrow->createWithEvent(ScriptCanvas::mouse(ns::Event::LeftMouseDown, QPointF(10, 10)), canvas));
        EXPECT_DOUBLE_EQ(arrow->strokeWidth(), c.expected);
        EXPECT_EQ(arrow->drawsStroke(), c.expectedStroke);
        // The middle of (10, 10) and (200, 100) is (105, 55).
        EXPECT_EQ(arrow->bendPoint(), QPointF(105, 55)) << "the bend point follows the middle while created";
        document->close();
    }
}

TEST(GVShapeDrawingTools, TheEndPointDragsKeepTheirRules) {
    {
        SCOPED_TRACE("a key commits the positions reached and answers no");
        ToolFixture f;
        auto arrow = arrowFrom(QPointF(0, 0), QPointF(50, 0));
        f.layer->setGraphicsIgnoringUndo({arrow});
        f.canvas->drag(QPointF(40, 30));
        f.canvas->script.push_back(ScriptCanvas::key(ns::Event::KeyDown, 0));
        f.canvas->drag(QPointF(70, 30));
        // The first argument picks the end point. The drag to (70, 30) queued behind the key is
        // not applied, so the end stays at (40, 30). A key here keeps what was reached, whereas in
        // the freehand tool it discards the stroke.
        EXPECT_FALSE(arrow->beginMovingPoint(true, 0, *f.canvas));
        EXPECT_EQ(arrow->end(), QPointF(40, 30));
        EXPECT_FALSE(arrow->inChangeTransaction());
    }
    struct Case {
        const char *name;
        QPointF to;
        QPointF expected;
    };
    // Measured from the fixed start at (0, 0). To (100, 10) is nearly horizontal, so y becomes 0;
    // to (100, 90) is nearly diagonal, and the shorter side gives (90, 90).
    const Case cases[] = {{"to (100, 10)", {100, 10}, {100, 0}}, {"to (100, 90)", {100, 90}, {90, 90}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ToolFixture f;
        auto arrow = arrowFrom(QPointF(0, 0), QPointF(50, 0));
        f.layer->setGraphicsIgnoringUndo({arrow});
        f.canvas->drag(c.to, ns::Event::ShiftKeyMask);
        f.canvas->release(c.to);
        EXPECT_TRUE(arrow->beginMovingPoint(true, ns::Event::ShiftKeyMask, *f.canvas));
        EXPECT_EQ(arrow->end(), c.expected);
        // With Shift the other end is the anchor for the angle and must not move itself.
        EXPECT_EQ(arrow->start(), QPointF(0, 0));
    }
}

TEST(GVShapeDrawingTools, TheBendPointAndTheHeadStopAtTheirLimits) {
    {
        SCOPED_TRACE("the bend point dragged onto an end stops 4.5 stroke widths away");
        ToolFixture f;
        auto arrow = arrowFrom(QPointF(0, 0), QPointF(100, 0), 1);
        f.layer->setGraphicsIgnoringUndo({arrow});
        f.canvas->drag(QPointF(90, 5));
        // Both positions are inside the limit: (90, 5) is about 11.2 from the end and (100, 0.5)
        // just 0.5. The bend point therefore has to be pushed out and cannot simply stop following
        // the pointer.
        f.canvas->drag(QPointF(100, 0.5));
        f.canvas->release(QPointF(100, 0.5));
        arrow->beginChangingBendPoint(*f.canvas);
        // 4.5 times the stroke width of 4 is 18. The small tolerance allows for the rounding of a
        // point computed from a direction and a length.
        EXPECT_NEAR(QLineF(arrow->bendPoint(), QPointF(100, 0)).length(), 18, 1e-9);
        EXPECT_FALSE(arrow->inChangeTransaction());
        f.canvas->drag(QPointF(1, 0));
        f.canvas->release(QPointF(1, 0));
        arrow->beginChangingBendPoint(*f.canvas);
        EXPECT_NEAR(QLineF(arrow->bendPoint(), QPointF(0, 0)).length(), 18, 1e-9) << "and from the start";
    }
    {
        SCOPED_TRACE("the head length dragged beyond the start is the distance between the ends");
        ToolFixture f;
        auto arrow = arrowFrom(QPointF(0, 0), QPointF(100, 0));
        f.layer->setGraphicsIgnoringUndo({arrow});
        // Taken before the drag, as the place where the handle is grabbed.
        const QPointF handle = arrow->headControlPoint();
        f.canvas->drag(QPointF(-60, 0));
        f.canvas->release(QPointF(-60, 0));
        arrow->beginChangingPointLength(handle, *f.canvas);
        // The arrow runs from x 0 to x 100, so its head can be 100 long at most; the pointer at x
        // -60 is 160 away from the tip.
        EXPECT_DOUBLE_EQ(arrow->pointLength(), 100);
        f.canvas->drag(QPointF(150, 0));
        f.canvas->release(QPointF(150, 0));
        // The handle is asked for again, because the first drag changed the head length. The
        // pointer at x 150 is beyond the tip, which would leave no head at all without the lower
        // limit.
        arrow->beginChangingPointLength(arrow->headControlPoint(), *f.canvas);
        EXPECT_DOUBLE_EQ(arrow->pointLength(), 2) << "never below 2";
    }
}

TEST(GVShapeDrawingTools, ASelectedArrowIsEditedThroughItsHandleRegions) {
    ToolFixture f;
    // The first arrow can bend and the second cannot, yet with the anchor tool each of them offers
    // three handles.
    auto one = arrowFrom(QPointF(10, 10), QPointF(60, 10), 1);
    auto two = arrowFrom(QPointF(10, 60), QPointF(60, 60));
    f.layer->setGraphicsIgnoringUndo({one, two});
    // Adds up the comparisons as 0 or 1 and so leaves out regions of other kinds, such as the
    // knobs of a selection box.
    auto handleCount = [&] {
        size_t handles = 0;
        for (const auto &region : f.layer->knobRegions(*f.canvas))
            handles += region.kind == GVShapeLayer::KnobRegion::Handle;
        return handles;
    };
    f.layer->selectGraphic(one);
    f.layer->selectGraphic(two);
    f.canvas->tool = 16;
    EXPECT_EQ(handleCount(), 0u) << "two arrows with the move tool";
    f.canvas->tool = 34;
    EXPECT_EQ(handleCount(), 6u) << "with the anchor tool, three each";

    // One arrow selected: a press on its end runs the end-point drag as one step, no knobs of its box.
    f.layer->clearSelection();
    f.layer->selectGraphic(one);
    f.canvas->tool = 16;
    for (const auto &region : f.layer->knobRegions(*f.canvas))
        EXPECT_EQ(region.kind, GVShapeLayer::KnobRegion::Handle);
    // Empties the stack, so the action name and the undo below can come from nothing but this
    // drag.
    f.undo().removeAllActions();
    f.canvas->drag(QPointF(70, 20));
    f.canvas->release(QPointF(70, 20));
    // The press is exactly on the arrow's end. It has to reach the handle's region before the
    // layer treats it as something else.
    EXPECT_TRUE(f.press(QPointF(60, 10)));
    EXPECT_EQ(one->end(), QPointF(70, 20));
    EXPECT_EQ(f.layer->graphicCount(), 2u) << "the press drew nothing new";
    EXPECT_EQ(f.undo().undoActionName(), QStringLiteral("Move End Point"));
    f.undo().undo();
    EXPECT_EQ(one->end(), QPointF(60, 10));

    // The bend point's region starts the bend drag.
    f.undo().removeAllActions();
    f.canvas->drag(QPointF(35, 30));
    f.canvas->release(QPointF(35, 30));
    // (35, 10) is the middle of (10, 10) and (60, 10), where the bend point was placed. The press
    // finds it there because the end drag before was undone.
    EXPECT_TRUE(f.press(QPointF(35, 10)));
    EXPECT_EQ(one->bendPoint(), QPointF(35, 30));
    EXPECT_EQ(f.undo().undoActionName(), QStringLiteral("Arrow Bend"));
    f.undo().undo();
    EXPECT_EQ(one->bendPoint(), QPointF(35, 10));
}

TEST(GVShapeDrawingTools, TheDrawingCopyOfAnArrowInADragShowsTheWorkingPoints) {
    auto arrow = arrowFrom(QPointF(0, 0), QPointF(100, 0), 1);
    arrow->beginChangeTransaction();
    // The direct setters change the working points of the open transaction, as a running drag
    // does.
    arrow->setDirectBendPoint(QPointF(50, 40));
    arrow->setDirectEnd(QPointF(90, 10));
    // Copied before the commit on purpose: the copy must take the working points, or the drawing
    // would lag behind the pointer until the release.
    const auto copy = std::dynamic_pointer_cast<GVArrowShape>(arrow->copy());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->bendPoint(), QPointF(50, 40)) << "the layer redraws the arrow live while it is bent";
    EXPECT_EQ(copy->end(), QPointF(90, 10));
    arrow->commitChangeTransaction();
    // The commit turns the working bend point into the arrow's own, so the picture does not jump
    // when the drag ends.
    EXPECT_EQ(arrow->bendPoint(), QPointF(50, 40));
}
