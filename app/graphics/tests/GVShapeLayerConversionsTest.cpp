// Colours, select all, colour drops, the gradient tool, conversions to bezier shapes, the in-place path
// commands, the second click that converts and a boolean engine failure: what each changes, its one
// named undo step, and what undoing it gives back.

#include "ShapePaletteTestSupport.h"
#include "filters/GVGradientConfig.h"
#include "foundation/KLAlert.h"
#include "graphics/GVArrowShape.h"
#include "ns/Pasteboard.h"
#include "ns/UserDefaults.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A text graphic whose glyphs are two squares side by side.
class GlyphText : public TestTextGraphic {
public:
    // Each outline is 1 narrower than half the bounds and they start either side of the centre, so
    // a gap of 2 separates them. Bounds (10, 10, 42, 20) give x 10 to 30 and x 32 to 52, both 20
    // high, which are the two glyphs the text conversion test counts.
    std::vector<cg::Path> glyphOutlinePaths() const override {
        const QRectF b = bounds();
        return {
            cg::Path::bezierPathWithRect(QRectF(b.x(), b.y(), b.width() / 2 - 1, b.height())),
            cg::Path::bezierPathWithRect(QRectF(b.center().x() + 1, b.y(), b.width() / 2 - 1, b.height()))};
    }
};

// Fill and stroke are both drawn, in clearly different colours and with a stroke 3 wide, so a
// conversion that lost or swapped either would show up in the pixel comparison.
GVGraphicPtr ovalAt(const QRectF &bounds) {
    auto oval = std::make_shared<GVCircle>();
    oval->setBounds(bounds);
    oval->setFillColor(cg::Color::rgb(0.9, 0.2, 0.1));
    oval->setDrawsStroke(true);
    oval->setStrokeWidth(3);
    oval->setStrokeColor(cg::Color::rgb(0, 0, 0.5));
    return oval;
}

// The largest difference of one channel between two drawings.
int largestDifference(const RGBAImage &a, const RGBAImage &b) {
    // Walks both buffers byte by byte and stops at the end of the shorter one, so the result means
    // something for two drawings of the same size, like the 120 by 90 pair in the conversion test.
    int worst = 0;
    for (size_t i = 0; i < a.pixels.size() && i < b.pixels.size(); ++i)
        worst = std::max(worst, std::abs(int(a.pixels[i]) - int(b.pixels[i])));
    return worst;
}

} // namespace

// The fill and the stroke both start switched off, which is what lets the test show that the two
// setters differ: setting the fill colour also switches the fill on, while setting the stroke
// colour stores the colour and leaves the switch alone.
TEST(GVShapeLayerColours, TheFillColourTurnsAFillOnAndTheStrokeColourLeavesAStrokeOff) {
    ToolFixture f;
    const GVGraphicPtr rectangle = rectangleAt(QRectF(10, 10, 20, 20), cg::Color::rgb(1, 0, 0));
    rectangle->setDrawsFill(false);
    f.layer->setGraphicsIgnoringUndo({rectangle});
    f.layer->selectGraphic(rectangle);
    // Whatever the setup recorded is dropped here, so the action name and the undo checked below
    // belong to the colour change itself.
    f.undo().removeAllActions();
    const cg::Color green = cg::Color::rgb(0, 1, 0);
    EXPECT_TRUE(recordsStep(f.undo(), [&] { f.layer->setColor(green); }));
    EXPECT_TRUE(rectangle->drawsFill());
    EXPECT_EQ(rectangle->fillColor(), green);
    EXPECT_EQ(f.undo().undoActionName(), QStringLiteral("Set Fill Color"));
    // The palette's list grows by one per setColor call. The undo and the stroke colour that
    // follow add nothing to it, so the later setColor with an empty selection brings it to 2.
    ASSERT_EQ(f.palette.activeColors.size(), 1u);
    // One undo has to restore two things, the red colour and the switched-off fill, because both
    // changed within the single recorded step.
    f.undo().undo();
    EXPECT_FALSE(rectangle->drawsFill());
    EXPECT_EQ(rectangle->fillColor(), cg::Color::rgb(1, 0, 0));

    EXPECT_TRUE(recordsStep(f.undo(), [&] { f.layer->setStrokeColor(green); }));
    EXPECT_FALSE(rectangle->drawsStroke()) << "the stroke stays off";
    EXPECT_EQ(rectangle->strokeColor(), green);
    EXPECT_EQ(f.undo().undoActionName(), QStringLiteral("Set Stroke Color"));

    // Nothing selected: nothing changes, but the palette's active colour still follows.
    f.layer->clearSelection();
    // Red is what the earlier undo put back, so a fill that is still red after this point shows
    // that the blue reached no graphic.
    f.undo().removeAllActions();
    f.layer->setColor(cg::Color::rgb(0, 0, 1));
    EXPECT_EQ(rectangle->fillColor(), cg::Color::rgb(1, 0, 0));
    EXPECT_EQ(f.palette.activeColors.size(), 2u);
}

TEST(GVShapeLayerColours, AColourDropFillsTheGraphicUnderItOpaquely) {
    ToolFixture f;
    const GVGraphicPtr rectangle = rectangleAt(QRectF(10, 10, 20, 20), cg::Color::rgb(1, 0, 0));
    f.layer->setGraphicsIgnoringUndo({rectangle});
    f.undo().removeAllActions();
    // Two results are checked at once: the inner expectation covers the return value, the outer
    // one that no undo step appears. The point (80, 80) is outside the rectangle, which ends at 30
    // in both directions.
    EXPECT_FALSE(recordsStep(f.undo(), [&] {
        EXPECT_FALSE(f.layer->dropColorAtPoint(QColor(0, 255, 0, 128), QPointF(80, 80), false));
    })) << "empty canvas takes nothing";
    // The point has fractional coordinates and lies inside the rectangle. The dropped colour has
    // alpha 128, yet the fill has to equal plain green, so the drop's alpha must not be carried
    // over.
    EXPECT_TRUE(recordsStep(f.undo(), [&] {
        EXPECT_TRUE(f.layer->dropColorAtPoint(QColor(0, 255, 0, 128), QPointF(15.6, 20.2), false));
    }));
    EXPECT_EQ(rectangle->fillColor(), cg::Color::rgb(0, 1, 0)) << "opaque";
    EXPECT_EQ(f.undo().undoActionName(), QStringLiteral("Set Fill Color"));
    EXPECT_TRUE(f.layer->selectedGraphics().empty()) << "the drop selects nothing";
    f.undo().undo();
    EXPECT_EQ(rectangle->fillColor(), cg::Color::rgb(1, 0, 0));
}

// The bezier shape is paired with a plain rectangle because select all has to cover both kinds of
// graphic, while anchors are checked on the bezier shape alone.
TEST(GVShapeLayerColours, SelectAllWithTheAnchorToolSelectsEveryAnchorToo) {
    ToolFixture f;
    auto path = KLBezierPath::bezierPath();
    path->moveToPoint(QPointF(10, 10));
    path->lineToPoint(QPointF(40, 10));
    path->lineToPoint(QPointF(40, 40));
    auto shape = std::make_shared<GVBezierShape>();
    shape->setKLPath(path);
    const GVGraphicPtr rectangle = rectangleAt(QRectF(50, 50, 20, 20), cg::Color::rgb(1, 0, 0));
    f.layer->setGraphicsIgnoringUndo({shape, rectangle});
    f.canvas->tool = 16;
    f.layer->selectAll();
    EXPECT_EQ(f.layer->selectedGraphics().size(), 2u);
    EXPECT_TRUE(shape->selectedAnchors().empty()) << "the move tool selects graphics only";
    // The selection is emptied before the tool changes, so the second result cannot rest on
    // graphics selected by the first call. With tool 34 the same selectAll must also pick up every
    // anchor of the path.
    f.layer->clearSelection();
    f.canvas->tool = 34;
    f.layer->selectAll();
    EXPECT_EQ(f.layer->selectedGraphics().size(), 2u);
    EXPECT_EQ(shape->selectedAnchors().size(), shape->countOfAnchors());
}

// The rectangle starts unfilled and unselected: the tool must find it from the press position,
// switch its fill on and still leave the selection empty.
TEST(GVShapeLayerColours, TheGradientToolFillsTheGraphicUnderThePointerWithoutSelectingIt) {
    ToolFixture f;
    const GVGraphicPtr rectangle = rectangleAt(QRectF(10, 10, 60, 40), cg::Color::rgb(1, 0, 0));
    rectangle->setDrawsFill(false);
    f.layer->setGraphicsIgnoringUndo({rectangle});
    f.undo().removeAllActions();
    f.canvas->tool = 14;
    // The drags and the release are handed to the canvas before the press, because the whole
    // gesture has run by the time press returns and the gradient is checked straight after it.
    f.canvas->drag(QPointF(40, 22));
    f.canvas->drag(QPointF(50, 23), ns::Event::ShiftKeyMask);
    f.canvas->release(QPointF(50, 23));
    EXPECT_TRUE(f.press(QPointF(20, 20)));
    const auto gradient = rectangle->gradientConfig();
    ASSERT_TRUE(gradient);
    EXPECT_TRUE(rectangle->drawsFill());
    EXPECT_TRUE(f.layer->selectedGraphics().empty()) << "the selection stays empty";
    // The press is at (20, 20) and the last drag at (50, 23). Shift flattens that to (50, 20), so
    // the radius is 30; unsnapped it would be about 30.15. Subtracting the rectangle's origin (10,
    // 10) gives the start (10, 10) and the end (40, 10).
    EXPECT_DOUBLE_EQ(gradient->radius(), 30) << "Shift measures to the snapped point (50, 20)";
    EXPECT_EQ(gradient->startPoint(), QPointF(10, 10)) << "relative to the graphic";
    EXPECT_EQ(gradient->endPoint(), QPointF(40, 10));
    // Undoing once takes back the gradient and the fill switch together, so the gesture with its
    // two drags counts as one step.
    f.undo().undo();
    EXPECT_FALSE(rectangle->gradientConfig());
    EXPECT_FALSE(rectangle->drawsFill());

    // Without a graphic there the canvas says what to do.
    f.canvas->release(QPointF(100, 80));
    // The rectangle reaches from (10, 10) to (70, 50), so this press misses it. The press reports
    // false and the canvas receives a notice instead of a gradient.
    EXPECT_FALSE(f.press(QPointF(100, 80)));
    ASSERT_FALSE(f.canvas->notices.empty());
    EXPECT_EQ(f.canvas->notices.back(),
              std::make_pair(
                  QStringLiteral("To use the gradient tool on a shape layer, please select a shape."), 2));
}

// Each case draws the layer, converts the selected graphic, draws again and compares the pixels,
// then undoes the conversion. Comparing drawings rather than path elements leaves the conversion
// free to choose its own curves.
TEST(GVShapeLayerConversions, ShapesBecomeEqualLookingBezierShapes) {
    struct Case {
        const char *name;
        std::function<GVGraphicPtr()> make;
    };
    // The cases hold factories rather than finished graphics, so each graphic is built inside the
    // loop for its own fresh fixture and none is shared between layers.
    const Case cases[] = {
        {"rectangle", [] { return rectangleAt(QRectF(20, 15, 50, 40), cg::Color::rgb(0.1, 0.6, 0.2)); }},
        {"oval", [] { return ovalAt(QRectF(20, 15, 60, 40)); }},
        {"bendable arrow",
         [] {
             auto arrow = std::make_shared<GVArrowShape>();
             arrow->setArrowShapeStyle(1);
             arrow->setStart(QPointF(15, 20));
             arrow->setEnd(QPointF(95, 60));
             // The straight line from (15, 20) to (95, 60) passes through y 37.5 at x 50, so a
             // bend point at y 55 pulls the arrow well off it and the conversion has to deal with
             // a curve.
             arrow->setBendPoint(QPointF(50, 55));
             arrow->setDrawsStroke(true);
             arrow->setStrokeWidth(4);
             arrow->setStrokeColor(cg::Color::rgb(0.8, 0.1, 0.6));
             return GVGraphicPtr(arrow);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ToolFixture f;
        const GVGraphicPtr source = c.make();
        f.layer->setGraphicsIgnoringUndo({source});
        f.layer->selectGraphic(source);
        f.undo().removeAllActions();
        // The reference has to be drawn before converting, since afterwards the layer holds the
        // new shape in place of the source.
        const RGBAImage before = drawingOf(*f.layer, 120, 90);
        EXPECT_TRUE(recordsStep(f.undo(), [&] { f.layer->convertSelectedShapeToBezier(); }));
        ASSERT_EQ(f.layer->graphicCount(), 1u);
        const auto shape = std::dynamic_pointer_cast<GVBezierShape>(f.layer->firstGraphic());
        ASSERT_TRUE(shape);
        EXPECT_EQ(f.layer->selectedGraphics(), std::vector<GVGraphicPtr>{shape});
        EXPECT_EQ(f.undo().undoActionName(), QStringLiteral("Convert to Bezier"));
        const RGBAImage after = drawingOf(*f.layer, 120, 90);
        // For the rectangle and the oval no channel may differ by more than 2 out of 255, which
        // leaves room for rounding but not for a shifted edge or a missing stroke.
        if (std::string(c.name) != "bendable arrow") {
            EXPECT_LE(largestDifference(before, after), 2) << "equal-looking";
        } else {
            // The united outline is filled once where the drawing stroked the line and filled the head
            // over it: the two differ only in the anti-aliasing along the seams.
            const ImageDifference difference = compareImages(before, after);
            EXPECT_EQ(difference.fractionOver32, 0) << "equal-looking";
            EXPECT_LT(difference.meanAbsolute, 1.0);
        }
        if (std::string(c.name) == "oval") {
            EXPECT_TRUE(shape->isClosed());
        }
        // The arrow is drawn with a stroke, but its converted shape is the outline of that
        // drawing. It therefore has to be filled, without a stroke of its own, in what was the
        // stroke colour.
        if (std::string(c.name) == "bendable arrow") {
            EXPECT_TRUE(shape->drawsFill());
            EXPECT_FALSE(shape->drawsStroke());
            EXPECT_EQ(shape->fillColor(), source->strokeColor()) << "filled in the stroke's colour";
        }
        f.undo().undo();
        ASSERT_EQ(f.layer->graphicCount(), 1u);
        // This compares pointers: undo must put the original graphic object back, not an equal
        // copy of it.
        EXPECT_EQ(f.layer->firstGraphic(), source);
    }
}

TEST(GVShapeLayerConversions, ATextGraphicBecomesOneShapePerGlyphInItsTextColours) {
    ToolFixture f;
    auto text = std::make_shared<GlyphText>();
    text->setBounds(QRectF(10, 10, 42, 20));
    text->setTextFillColor(cg::Color::rgb(0.2, 0.2, 0.9));
    // The text has a fill colour but does not draw its fill. The glyph shapes must take the colour
    // over and still come out filled, or the converted text would be invisible.
    text->setTextDrawsFill(false);
    const GVGraphicPtr rectangle = rectangleAt(QRectF(70, 10, 20, 20), cg::Color::rgb(1, 0, 0));
    f.layer->setGraphicsIgnoringUndo({text, rectangle});
    f.layer->selectGraphic(text);
    f.undo().removeAllActions();
    f.layer->convertSelectedShapeToBezier();
    // Two glyph shapes replace the one text, so with the rectangle there are three graphics, and
    // the two new ones form the selection.
    ASSERT_EQ(f.layer->graphicCount(), 3u);
    EXPECT_EQ(f.layer->selectedGraphics().size(), 2u);
    for (int i = 0; i < 2; ++i) {
        // The glyphs take the text's old place in front, at indices 0 and 1, which moves the
        // untouched rectangle from index 1 to index 2.
        const auto glyph = std::dynamic_pointer_cast<GVBezierShape>(f.layer->graphics()[i]);
        ASSERT_TRUE(glyph);
        EXPECT_EQ(glyph->fillColor(), cg::Color::rgb(0.2, 0.2, 0.9));
        EXPECT_TRUE(glyph->drawsFill()) << "a text with neither fill nor stroke converts to filled shapes";
    }
    EXPECT_EQ(f.layer->graphics()[2], rectangle);
    f.undo().undo();
    EXPECT_EQ(f.layer->graphics(), (std::vector<GVGraphicPtr>{text, rectangle}));
}

// The table runs each command on an open zigzag path and checks the undo name, the effect of some
// commands and the state after undo. Opening a path needs a closed one to start from, so it has
// its own block at the end.
TEST(GVShapeLayerConversions, TheInPlacePathCommandsAreOneStepEach) {
    struct Case {
        const char *name;
        std::function<void(GVShapeLayer &)> run;
        const char *step;
    };
    const Case cases[] = {
        {"reverse", [](GVShapeLayer &l) { l.reversePathsForSelectedShapes(); }, "Reverse Path"},
        {"simplify", [](GVShapeLayer &l) { l.simplifyPathsForSelectedShapes(); }, "Simplify Path"},
        {"smooth", [](GVShapeLayer &l) { l.smoothPathsForSelectedShapes(); }, "Smooth Path"},
        {"outline", [](GVShapeLayer &l) { l.outlinePathsForSelectedShapes(); }, "Outline Path"},
        {"close", [](GVShapeLayer &l) { l.closePathAction(); }, "Close Path"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ToolFixture f;
        auto path = KLBezierPath::bezierPath();
        path->moveToPoint(QPointF(10, 10));
        // Odd points are pushed 8 further in y, which makes a zigzag: (16, 20), (22, 14) and so on
        // to (82, 34) for i = 12. That last point is the one the reversed path must start with.
        for (int i = 1; i <= 12; ++i)
            path->lineToPoint(QPointF(10 + 6 * i, 10 + ((i % 2) ? 8 : 0) + 2 * i));
        auto shape = std::make_shared<GVBezierShape>();
        shape->setKLPath(path);
        shape->setDrawsStroke(true);
        shape->setStrokeWidth(2);
        f.layer->setGraphicsIgnoringUndo({shape});
        f.layer->selectGraphic(shape);
        f.undo().removeAllActions();
        // The element count and the first point are noted before the command runs, and serve as
        // the fingerprint of the original path that undo has to bring back.
        const uint64_t elements = shape->committedPath()->elementCount();
        const QPointF first = shape->committedPath()->pointOfElementAtIndex(0);
        EXPECT_TRUE(recordsStep(f.undo(), [&] { c.run(*f.layer); }));
        EXPECT_EQ(f.undo().undoActionName(), QString::fromLatin1(c.step));
        ASSERT_EQ(f.layer->graphicCount(), 1u);
        // The graphic is fetched from the layer again instead of using the shape variable, because
        // outlining puts a different object into the layer.
        const auto now = std::dynamic_pointer_cast<GVBezierShape>(f.layer->firstGraphic());
        ASSERT_TRUE(now);
        if (std::string(c.name) == "reverse") {
            EXPECT_EQ(now->committedPath()->elementCount(), elements);
            EXPECT_EQ(now->committedPath()->pointOfElementAtIndex(0), QPointF(82, 34)) << "starts at the end";
        }
        if (std::string(c.name) == "close") {
            EXPECT_TRUE(now->isClosed());
        }
        // Outlining turns the stroke into an area, so the layer must hold a new shape that is
        // filled and has stroke width 0; keeping the old width would thicken the result.
        if (std::string(c.name) == "outline") {
            EXPECT_NE(now, shape);
            EXPECT_TRUE(now->drawsFill());
            EXPECT_DOUBLE_EQ(now->strokeWidth(), 0);
        }
        f.undo().undo();
        ASSERT_EQ(f.layer->graphicCount(), 1u);
        // The lookup goes through the layer again, so the same checks serve commands that edit the
        // shape and the one that replaces it.
        const auto back = std::dynamic_pointer_cast<GVBezierShape>(f.layer->firstGraphic());
        ASSERT_TRUE(back);
        EXPECT_EQ(back->committedPath()->elementCount(), elements);
        EXPECT_EQ(back->committedPath()->pointOfElementAtIndex(0), first);
    }
    {
        SCOPED_TRACE("open");
        ToolFixture f;
        auto path = KLBezierPath::bezierPath();
        path->moveToPoint(QPointF(10, 10));
        path->lineToPoint(QPointF(40, 10));
        path->lineToPoint(QPointF(40, 40));
        // The path has to be closed first, otherwise openPathAction would have nothing to change
        // and no step to record.
        path->closePath();
        auto shape = std::make_shared<GVBezierShape>();
        shape->setKLPath(path);
        f.layer->setGraphicsIgnoringUndo({shape});
        f.layer->selectGraphic(shape);
        f.undo().removeAllActions();
        EXPECT_TRUE(recordsStep(f.undo(), [&] { f.layer->openPathAction(); }));
        EXPECT_FALSE(shape->isClosed());
        EXPECT_EQ(f.undo().undoActionName(), QStringLiteral("Open Path"));
        f.undo().undo();
        EXPECT_TRUE(shape->isClosed());
    }
}

TEST(GVShapeLayerConversions, ADoubleClickOnARectangleConvertsItAndSwitchesToTheAnchorTool) {
    ToolFixture f;
    const GVGraphicPtr rectangle = rectangleAt(QRectF(20, 20, 40, 30), cg::Color::rgb(1, 0, 0));
    f.layer->setGraphicsIgnoringUndo({rectangle});
    f.undo().removeAllActions();
    f.canvas->tool = 16;
    // The release is scripted ahead of the press that it ends. This first click just selects the
    // rectangle; the conversion belongs to the second click.
    f.canvas->release(QPointF(30, 30));
    f.press(QPointF(30, 30));
    EXPECT_EQ(f.layer->selectedGraphics(), std::vector<GVGraphicPtr>{rectangle});
    f.canvas->release(QPointF(30, 30));
    // The event is built by hand so that its last argument can mark it as the second click.
    // Replacing the rectangle and selecting its bezier shape have to fit in one undo step.
    EXPECT_TRUE(recordsStep(f.undo(), [&] {
        f.layer->mouseDown(ScriptCanvas::mouse(ns::Event::LeftMouseDown, QPointF(30, 30), 0, 2), *f.canvas);
    }));
    ASSERT_EQ(f.layer->graphicCount(), 1u);
    const auto shape = std::dynamic_pointer_cast<GVBezierShape>(f.layer->firstGraphic());
    ASSERT_TRUE(shape);
    EXPECT_EQ(shape->bounds(), QRectF(20, 20, 40, 30));
    EXPECT_EQ(f.layer->selectedGraphics(), std::vector<GVGraphicPtr>{shape});
    // The switch is checked on the palette, which ends at 34, the number the select all test uses
    // for the anchor tool.
    EXPECT_EQ(f.palette.tool, 34);
}

TEST(GVShapeLayerConversions, ConvertingBeforeATransformAsksUnlessToldAlways) {
    ToolFixture f;
    const QString key = QStringLiteral("alwaysConvertShapesToBezierWhenTransforming");
    // The stored preference would suppress the question, so it is removed before the test, and
    // again at the end so that the Always Convert answer does not leak into other tests.
    ns::UserDefaults::standardUserDefaults().removeObjectForKey(key);
    const GVGraphicPtr rectangle = rectangleAt(QRectF(20, 20, 40, 30), cg::Color::rgb(1, 0, 0));
    f.layer->setGraphicsIgnoringUndo({rectangle});
    f.layer->selectGraphic(rectangle);
    int answer = KLAlert::SecondButtonReturn;
    QStringList buttons;
    // The responder answers alerts without a user. It reads answer by reference, so assigning a
    // new value later changes the next reply, and it notes the button titles as proof that the
    // alert was asked.
    const KLAlert::Responder old = KLAlert::setAutomaticResponder([&](const KLAlert::Request &request) {
        buttons = request.buttonTitles;
        return KLAlert::Response{answer, false};
    });
    EXPECT_FALSE(f.layer->askToConvertGraphicsToBezierPaths(f.layer->selectedGraphics()));
    EXPECT_EQ(buttons, (QStringList{QStringLiteral("Convert"), QStringLiteral("Cancel"),
                                    QStringLiteral("Always Convert")}));
    EXPECT_EQ(f.layer->firstGraphic(), rectangle) << "Cancel changes nothing";
    // The third button is Always Convert in the list checked above. Choosing it must convert the
    // graphic now and also store the preference.
    answer = KLAlert::ThirdButtonReturn;
    EXPECT_TRUE(f.layer->askToConvertGraphicsToBezierPaths(f.layer->selectedGraphics()));
    EXPECT_TRUE(std::dynamic_pointer_cast<GVBezierShape>(f.layer->firstGraphic()));
    EXPECT_TRUE(ns::UserDefaults::standardUserDefaults().boolForKey(key));
    // Emptying the list first makes it a detector: if it is still empty after the next call, no
    // alert was shown.
    buttons.clear();
    EXPECT_TRUE(f.layer->askToConvertGraphicsToBezierPaths(f.layer->selectedGraphics()))
        << "bezier shapes may";
    EXPECT_TRUE(buttons.isEmpty());
    // The old responder must be put back before the test returns, because the lambda refers to
    // local variables that cease to exist then.
    KLAlert::setAutomaticResponder(old);
    ns::UserDefaults::standardUserDefaults().removeObjectForKey(key);
}

TEST(GVShapeLayerConversions, AnEngineFailureIsToldApartFromAnEmptyResultAndChangesNothing) {
    {
        ToolFixture f;
        // At 1e13 a double still holds whole numbers exactly, so the two rectangles really overlap
        // by 20 by 20. A notice about a missing intersection would therefore be false, and the
        // failure needs its own message.
        const double far = 1e13;
        const GVGraphicPtr a = rectangleAt(QRectF(far, far, 40, 40), cg::Color::rgb(1, 0, 0));
        const GVGraphicPtr b = rectangleAt(QRectF(far + 20, far + 20, 40, 40), cg::Color::rgb(0, 0, 1));
        f.layer->setGraphicsIgnoringUndo({a, b});
        f.layer->selectGraphic(a);
        f.layer->selectGraphic(b);
        f.undo().removeAllActions();
        // The loop goes through pointers to member functions. Both rounds use the same selection,
        // which works because a failed operation must leave the graphics as they were.
        for (auto run :
             {&GVShapeLayer::unionSelectedShapesAction, &GVShapeLayer::intersectSelectedShapesAction}) {
            f.canvas->notices.clear();
            EXPECT_FALSE(recordsStep(f.undo(), [&] { ((*f.layer).*run)(); }));
            ASSERT_EQ(f.canvas->notices.size(), 1u);
            EXPECT_EQ(f.canvas->notices[0],
                      std::make_pair(QStringLiteral("The shapes could not be combined."), 2));
            EXPECT_EQ(f.layer->graphics(), (std::vector<GVGraphicPtr>{a, b}))
                << "the sources are never changed";
        }
    }
    {
        ToolFixture f;
        // These rectangles end at 30 and begin at 60, so they do not touch. The engine succeeds
        // here and finds nothing to combine, which must produce the other message and keep both
        // graphics.
        const GVGraphicPtr a = rectangleAt(QRectF(10, 10, 20, 20), cg::Color::rgb(1, 0, 0));
        const GVGraphicPtr b = rectangleAt(QRectF(60, 60, 20, 20), cg::Color::rgb(0, 0, 1));
        f.layer->setGraphicsIgnoringUndo({a, b});
        f.layer->selectGraphic(a);
        f.layer->selectGraphic(b);
        f.layer->unionSelectedShapesAction();
        ASSERT_EQ(f.canvas->notices.size(), 1u);
        EXPECT_EQ(f.canvas->notices[0].first,
                  QStringLiteral("Sorry, but there is no intersection between the selected shapes."));
        EXPECT_EQ(f.layer->graphicCount(), 2u);
    }
}

TEST(GVShapeLayerColours, DeletingTheLoneTextOfALayerRemovesTheLayerWhenItsGroupHoldsOthers) {
    struct Case {
        const char *name;
        bool otherLayer;
        bool cull;
        bool layerRemoved;
    };
    // The layer goes when two conditions meet: culling is requested and the group holds another
    // layer. The second and third cases each take away one of them, and the layer must then stay,
    // although empty.
    const Case cases[] = {
        {"the group holds another layer", true, true, true},
        {"without culling (the boolean operations)", true, false, false},
        {"the group's only layer", false, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ToolFixture f;
        if (c.otherLayer)
            f.document->base->addLayer(GVShapeLayer::layerWithSize(QSizeF(120, 90), f.document));
        auto text = std::make_shared<TestTextGraphic>();
        text->setBounds(QRectF(10, 10, 40, 20));
        f.layer->setGraphicsIgnoringUndo({text});
        f.layer->selectGraphic(text);
        f.undo().removeAllActions();
        EXPECT_TRUE(recordsStep(f.undo(), [&] { f.layer->deleteShapesAndShouldCullLayer(c.cull); }));
        EXPECT_EQ(f.layer->graphicCount(), 0u);
        const auto &layers = f.document->base->layers();
        // The group's list is searched for the fixture's own layer, since the number of layers
        // alone would not tell which one had gone.
        const bool present = std::find(layers.begin(), layers.end(), f.layer) != layers.end();
        EXPECT_EQ(present, !c.layerRemoved);
    }
    // Two graphics: the layer stays whatever is deleted.
    ToolFixture f;
    // The group gets a second layer so that the remaining rectangle is the one thing keeping this
    // layer in place.
    f.document->base->addLayer(GVShapeLayer::layerWithSize(QSizeF(120, 90), f.document));
    auto text = std::make_shared<TestTextGraphic>();
    f.layer->setGraphicsIgnoringUndo({text, rectangleAt(QRectF(60, 60, 10, 10), cg::Color::rgb(1, 0, 0))});
    f.layer->selectGraphic(text);
    f.layer->deleteAction();
    EXPECT_EQ(f.layer->graphicCount(), 1u);
    EXPECT_NE(std::find(f.document->base->layers().begin(), f.document->base->layers().end(), f.layer),
              f.document->base->layers().end());
}

TEST(GVShapeLayerConversions, AddAnchorsHalvesEverySegmentAndTurnsOtherShapesIntoBezierShapesInTheirPlace) {
    ToolFixture f;
    // A bezier triangle (three segments) in front of a rectangle (four).
    auto path = KLBezierPath::bezierPath();
    path->moveToPoint(QPointF(10, 10));
    path->lineToPoint(QPointF(50, 10));
    path->lineToPoint(QPointF(30, 40));
    path->closePath();
    auto triangle = std::make_shared<GVBezierShape>();
    triangle->setKLPath(path);
    auto rectangle = std::make_shared<GVRectangle>();
    rectangle->setBounds(QRectF(60, 10, 20, 20));
    f.layer->setGraphicsIgnoringUndo({triangle, rectangle});
    // The counts and bounds are read before the action, because the triangle is edited in place
    // and its old anchor count could not be asked for afterwards.
    const uint64_t triangleAnchors = triangle->countOfAnchors();
    const QRectF rectangleBounds = rectangle->bounds();
    f.layer->selectGraphic(triangle);
    f.layer->selectGraphic(rectangle);
    f.undo().removeAllActions();
    ASSERT_TRUE(f.layer->respondsToCanvasAction(QStringLiteral("addAnchorsAction:")));
    EXPECT_TRUE(
        recordsStep(f.undo(), [&] { f.layer->performCanvasAction(QStringLiteral("addAnchorsAction:")); }));
    // A closed path with three segments gains one anchor per segment, going from 3 to 6. The
    // triangle stays the same object, whereas the rectangle is swapped for a bezier shape at the
    // same index.
    EXPECT_EQ(triangle->countOfAnchors(), 2 * triangleAnchors);
    ASSERT_EQ(f.layer->graphicCount(), 2u);
    EXPECT_EQ(f.layer->graphics()[0], triangle);
    auto replaced = std::dynamic_pointer_cast<GVBezierShape>(f.layer->graphics()[1]);
    ASSERT_TRUE(replaced) << "the rectangle became a bezier shape in its place";
    EXPECT_EQ(replaced->countOfAnchors(), 8u) << "four corners and four midpoints";
    EXPECT_NEAR(replaced->bounds().x(), rectangleBounds.x(), 1e-6);
    EXPECT_NEAR(replaced->bounds().width(), rectangleBounds.width(), 1e-6);
    const auto selected = f.layer->selectedGraphics();
    EXPECT_NE(std::find(selected.begin(), selected.end(), f.layer->graphics()[1]), selected.end())
        << "the replacement joins the selection";
    EXPECT_EQ(f.document->lastActionName, QStringLiteral("Add Anchors"));
    // One undo brings the triangle's three anchors and the rectangle back.
    f.undo().undo();
    EXPECT_EQ(triangle->countOfAnchors(), triangleAnchors);
    EXPECT_EQ(f.layer->graphics()[1], rectangle);

    // Nothing selected: nothing to do, no step.
    f.layer->clearSelection();
    EXPECT_FALSE(f.layer->respondsToCanvasAction(QStringLiteral("addAnchorsAction:")));
}

TEST(GVShapeLayerPasteboard, AltCopyPutsTheGraphicsDrawingCodeInTheTextForm) {
    MouseFixture f;
    auto rectangle = std::make_shared<GVRectangle>();
    rectangle->setBounds(QRectF(10, 10, 20, 20));
    f.layer->setGraphicsIgnoringUndo({rectangle});
    f.layer->selectGraphic(rectangle);
    QString code;
    // The code is first written directly from the graphic, to make sure that it has any to offer
    // before the copy is examined.
    rectangle->writeCodeToString(code);
    ASSERT_FALSE(code.isEmpty());
    // A pasteboard with a unique name keeps the test away from the user's clipboard; it is
    // released at the end.
    auto pasteboard = ns::Pasteboard::pasteboardWithUniqueName();
    f.canvas->heldKeys = Qt::AltModifier;
    ASSERT_TRUE(f.layer->copyGraphicsToPasteboard(*pasteboard));
    const QString text = pasteboard->stringForType(QStringLiteral("public.utf8-plain-text"));
    EXPECT_TRUE(text.contains(QStringLiteral("bezierPath"))) << text.toStdString();
    EXPECT_TRUE(pasteboard->types().contains(QStringLiteral("GVShapeLayer"))) << "the graphics travel too";
    // Without Alt (and without the SVG writer) there is no text form.
    f.canvas->heldKeys = Qt::NoModifier;
    // The second copy goes to the same pasteboard, so the text left by the first one has to
    // disappear as well.
    ASSERT_TRUE(f.layer->copyGraphicsToPasteboard(*pasteboard));
    EXPECT_FALSE(pasteboard->types().contains(QStringLiteral("public.utf8-plain-text")));
    pasteboard->releaseGlobally();
}
