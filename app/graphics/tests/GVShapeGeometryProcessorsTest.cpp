// The geometry, order and distribution processors on real graphics, the layer's Distribute commands,
// and a processed layer's image.

#include "graphics/GVShapeGeometryProcessors.h"
#include "ShapeLayerTestSupport.h"
#include "ci/CIVector.h"
#include "filters/GVGradientConfig.h"
#include "graphics/GVBezierShape.h"
#include "graphics/GVShapeDistributeProcessor.h"
#include "graphics/GVShapeProcessorRegistry.h"
#include "layers/GVImageAccumulator.h"
#include "ns/UndoManager.h"

#include <QPainterPath>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <set>

namespace {

// The graphics come back in the order of the rectangles, and the tests rely on that to match
// results by index. The boxes need not be square.
std::vector<GVGraphicPtr> squares(std::initializer_list<QRectF> rects) {
    std::vector<GVGraphicPtr> made;
    for (const QRectF &rect : rects)
        made.push_back(rectangleAt(rect, cg::Color::rgb(0.2, 0.4, 0.8)));
    return made;
}

// The vector is taken by value but holds shared pointers, so a processor run this way changes the
// caller's own graphics in place. Tests that need the original geometry must note it first or use
// fresh shapes.
std::vector<GVGraphicPtr> run(GVShapeProcessor &processor, std::vector<GVGraphicPtr> shapes,
                              const GVShapeProcessContext &context = {}) {
    return processor.processShapes(std::move(shapes), context).handles();
}

// Vector inputs travel as a CIVector inside a QVariant, the form in which the offset keys are set
// throughout these tests.
QVariant vector(double x, double y) {
    return QVariant::fromValue(ci::CIVector::vectorWithX(x, y));
}

struct GeometryProcessors : ::testing::Test {
    void SetUp() override { registerGraphicClassesOnce(); }
};

} // namespace

// When cumulative, the shape at index i moves by i offsets, so the first one stays put: 0, 10, 20.
// Otherwise each moves by one whole offset.
TEST_F(GeometryProcessors, TranslateMovesByTheOffsetOrByItsMultiplesWhenCumulative) {
    struct Case {
        bool cumulative;
        std::vector<double> expected;
    };
    for (const Case &c : {Case{true, {0, 10, 20}}, Case{false, {10, 10, 10}}}) {
        GVShapeTranslateProcessor translate;
        translate.setValueForKey(vector(10, 0), QStringLiteral("inputOffset"));
        translate.setValueForKey(c.cumulative, QStringLiteral("inputCumulative"));
        // The boxes differ only in y, so the x of each result is exactly the distance it was
        // moved.
        const auto out =
            run(translate, squares({QRectF(0, 0, 5, 5), QRectF(0, 10, 5, 5), QRectF(0, 20, 5, 5)}));
        ASSERT_EQ(out.size(), 3u);
        for (size_t i = 0; i < 3; ++i)
            EXPECT_DOUBLE_EQ(out[i]->bounds().x(), c.expected[i])
                << "cumulative " << c.cumulative << " shape " << i;
    }
}

TEST_F(GeometryProcessors, TranslateNeverRoundsAHalfPixelOffset) {
    GVShapeTranslateProcessor translate;
    translate.setValueForKey(vector(0.5, 0), QStringLiteral("inputOffset"));
    auto shapes = squares({QRectF(3, 3, 5, 5)});
    // Snapping is switched on so that the test can tell an exact move, 3 + 0.5 = 3.5, from one
    // rounded to a whole pixel.
    shapes[0]->setSnapToPixels(true);
    EXPECT_DOUBLE_EQ(run(translate, shapes)[0]->bounds().x(), 3.5);
}

TEST_F(GeometryProcessors, RotateTurnsByGrowingMultiplesWhenCumulativeAndWrapsPast360) {
    GVShapeAttributeProcessor rotate;
    rotate.setDefaultsForCanvas(nullptr);
    // Cumulative turning is on by default, which the first run below depends on, as it never sets
    // the key itself.
    EXPECT_TRUE(rotate.boolForKey(QStringLiteral("inputCumulative")));
    rotate.setValueForKey(30.0, QStringLiteral("inputRotateAngle"));
    auto out = run(rotate, squares({QRectF(0, 0, 10, 10), QRectF(20, 0, 10, 10), QRectF(40, 0, 10, 10)}));
    // Unlike the cumulative translate, the multiples start at one, so the first shape turns too:
    // 30, 60, 90.
    EXPECT_NEAR(out[0]->angle(), 30, 1e-9);
    EXPECT_NEAR(out[1]->angle(), 60, 1e-9);
    EXPECT_NEAR(out[2]->angle(), 90, 1e-9);
    rotate.setValueForKey(false, QStringLiteral("inputCumulative"));
    // The angle of 30 is still set from the first run. The turn adds to the angle a shape already
    // has: 350 + 30 = 380, which wraps to 20.
    auto turned = squares({QRectF(0, 0, 10, 10), QRectF(20, 0, 10, 10)});
    turned[1]->setAngle(350);
    out = run(rotate, turned);
    EXPECT_NEAR(out[0]->angle(), 30, 1e-9);
    EXPECT_NEAR(out[1]->angle(), 20, 1e-9);
}

// The two kinds of shape store a turn differently. A bezier shape has its points rewritten, so its
// bounds change, while a rectangle keeps its bounds and records the angle.
TEST_F(GeometryProcessors, RotateTurnsABezierShapesPointsAndSetsARectanglesAngle) {
    auto bezier = std::make_shared<GVBezierShape>();
    QPainterPath path;
    path.moveTo(0, 0);
    path.lineTo(40, 0);
    path.lineTo(40, 10);
    path.closeSubpath();
    bezier->setBezierPath(cg::Path::fromQPainterPath(path));
    // The bounds are noted before the run because the processor turns this very bezier shape, not
    // a copy.
    const QRectF before = bezier->bounds();
    auto rectangle = rectangleAt(QRectF(0, 0, 40, 10), cg::Color::rgb(1, 0, 0));
    GVShapeAttributeProcessor rotate;
    rotate.setValueForKey(90.0, QStringLiteral("inputRotateAngle"));
    rotate.setValueForKey(false, QStringLiteral("inputCumulative"));
    const auto out = run(rotate, {bezier, rectangle});
    // The bezier's outline turned: 40 wide became 40 tall.
    EXPECT_NEAR(out[0]->bounds().height(), before.width(), 1e-6);
    EXPECT_NEAR(out[0]->bounds().width(), before.height(), 1e-6);
    EXPECT_NEAR(out[1]->angle(), 90, 1e-9);
    // The box is compared exactly: turning a rectangle must leave its stored bounds untouched.
    EXPECT_EQ(out[1]->bounds(), QRectF(0, 0, 40, 10));
}

// A bezier shape turns in the transaction the processor opened; the result is exactly what turning it
// after an empty commit gives (path, bounds and gradient), cumulative angles included.
TEST_F(GeometryProcessors, RotatingABezierShapeGivesWhatTurningAfterAnEmptyCommitGives) {
    // Each call builds an identical shape for the same x, so the expected and the processed shape
    // start out equal. The curve, the uneven coordinates and the gradient make any difference in
    // rounding or in gradient points show up.
    auto make = [](double x) {
        auto bezier = std::make_shared<GVBezierShape>();
        QPainterPath path;
        path.moveTo(x, 0.3);
        path.cubicTo(x + 30.7, -5, x + 42, 20.1, x + 10.5, 33);
        path.lineTo(x - 4, 12);
        path.closeSubpath();
        bezier->setBezierPath(cg::Path::fromQPainterPath(path));
        auto gradient = GVGradientConfig::gradientConfig();
        gradient->addColor(cg::Color::rgb(1, 0, 0), 0);
        gradient->addColor(cg::Color::rgb(0, 0, 1), 1);
        bezier->setGradientConfig(gradient);
        return bezier;
    };
    std::vector<GVGraphicPtr> shapes{make(0), make(50), make(100)};
    GVShapeAttributeProcessor rotate;
    rotate.setValueForKey(37.5, QStringLiteral("inputRotateAngle"));
    rotate.setValueForKey(true, QStringLiteral("inputCumulative"));
    const auto out = run(rotate, shapes);
    ASSERT_EQ(out.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // The spacing repeats the starting positions 0, 50 and 100 of the shapes given to the
        // processor.
        auto expected = make(50.0 * double(i));
        // This empty transaction commits the path and bounds before the turn. The processor turns
        // inside the transaction it opened itself, and both ways must end in the same geometry.
        expected->beginChangeTransaction();
        expected->commitChangeTransaction();
        expected->beginChangeTransaction();
        // Cumulative angles grow with the position: 37.5, 75 and 112.5 degrees.
        expected->rotateToAngle(37.5 * double(i + 1));
        expected->commitChangeTransaction();
        const auto turned = std::dynamic_pointer_cast<GVBezierShape>(out[i]);
        ASSERT_TRUE(turned);
        // Paths, bounds and gradient points are compared exactly and not within a tolerance, so
        // even a difference in the last bit fails.
        EXPECT_TRUE(turned->committedPath()->isEqualToPath(*expected->committedPath()));
        EXPECT_EQ(turned->committedPath()->nspath(), expected->committedPath()->nspath());
        EXPECT_EQ(turned->bounds(), expected->bounds());
        // Both gradients are asserted first because the lines below dereference them.
        ASSERT_TRUE(turned->gradientConfig() && expected->gradientConfig());
        EXPECT_EQ(turned->gradientConfig()->startPoint(), expected->gradientConfig()->startPoint());
        EXPECT_EQ(turned->gradientConfig()->endPoint(), expected->gradientConfig()->endPoint());
    }
}

TEST_F(GeometryProcessors, ScaleGivesGrowingFactorsWhenCumulativeDownToTheSmallestFactor) {
    struct Case {
        double amount;
        std::vector<double> widths;
    };
    // Boxes 10^6 wide show the factor itself (sizes are floored to whole pixels).
    for (const Case &c : {Case{2, {1e6, 2e6, 3e6}}, Case{0.5, {1e6, 5e5, 1}}}) {
        GVShapeScaleProcessor scale;
        scale.setValueForKey(c.amount, QStringLiteral("inputScaleAmount"));
        scale.setValueForKey(true, QStringLiteral("inputCumulative"));
        // The input is kept beside the output so that the check below can compare the pointers.
        const auto in = squares({QRectF(0, 0, 1e6, 10), QRectF(0, 0, 1e6, 10), QRectF(0, 0, 1e6, 10)});
        const auto out = run(scale, in);
        ASSERT_EQ(out.size(), 3u);
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(out[i], in[i]) << "scaled in place";
            EXPECT_DOUBLE_EQ(out[i]->bounds().width(), c.widths[i]) << c.amount << " shape " << i;
        }
    }
}

// The axis input picks the line of reflection: 0 is each shape's own middle, 1 the middle of all
// the processed shapes together, 2 the middle of the canvas.
TEST_F(GeometryProcessors, FlipAboutTheProcessedShapesSwapsSidesAndAboutEachShapeMirrorsInPlace) {
    GVShapeFlipProcessor flip;
    flip.setValueForKey(false, QStringLiteral("inputFlipVertical"));
    flip.setValueForKey(true, QStringLiteral("inputFlipHorizontal"));
    flip.setValueForKey(1, QStringLiteral("inputFlipAxis"));
    auto out = run(flip, squares({QRectF(0, 0, 10, 10), QRectF(30, 0, 10, 10)}));
    // Together the boxes span 0 to 40, so a box at x goes to 40 − (x + 10): 0 becomes 30 and 30
    // becomes 0.
    EXPECT_EQ(out[0]->bounds(), QRectF(30, 0, 10, 10));
    EXPECT_EQ(out[1]->bounds(), QRectF(0, 0, 10, 10));

    flip.setValueForKey(0, QStringLiteral("inputFlipAxis"));
    auto turned = squares({QRectF(0, 0, 20, 10)});
    turned[0]->setAngle(30);
    out = run(flip, turned);
    EXPECT_EQ(out[0]->bounds(), QRectF(0, 0, 20, 10));
    // Mirroring about its own middle leaves the box where it is but reverses the slant: 180 − 30 =
    // 150.
    EXPECT_NEAR(out[0]->angle(), 150, 1e-9);

    flip.setValueForKey(2, QStringLiteral("inputFlipAxis"));
    // Only the canvas axis needs the context. With a width of 100 the box from 10 to 20 lands at
    // 100 − 20 = 80.
    GVShapeProcessContext canvas;
    canvas.canvasBounds = QRectF(0, 0, 100, 50);
    out = run(flip, squares({QRectF(10, 0, 10, 10)}), canvas);
    EXPECT_EQ(out[0]->bounds(), QRectF(80, 0, 10, 10));
}

// With both switches off nothing moves, whichever axis is chosen. Which objects come back depends
// on the caller: a direct run returns the graphics it was given, while a layer's processShapes
// returns copies.
TEST_F(GeometryProcessors, FlipWithBothSwitchesOffAnswersUnchangedCopies) {
    GVShapeFlipProcessor flip;
    flip.setValueForKey(false, QStringLiteral("inputFlipVertical"));
    flip.setValueForKey(false, QStringLiteral("inputFlipHorizontal"));
    flip.setValueForKey(1, QStringLiteral("inputFlipAxis"));
    const auto in = squares({QRectF(0, 0, 10, 10), QRectF(30, 5, 10, 10)});
    const auto out = run(flip, in);
    ASSERT_EQ(out.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(out[i], in[i]) << "the run's own graphics, in place";
        EXPECT_EQ(out[i]->bounds(), in[i]->bounds());
    }
    // On a layer the processed shapes are the run's copies of its graphics, unchanged.
    ShapeLayerFixture f;
    f.layer->setGraphicsIgnoringUndo(in);
    auto layerFlip = GVShapeProcessorRegistry::shared().make(QStringLiteral("GVShapeFlipProcessor"));
    layerFlip->setValueForKey(false, QStringLiteral("inputFlipVertical"));
    layerFlip->setValueForKey(false, QStringLiteral("inputFlipHorizontal"));
    f.layer->addProcessor(layerFlip);
    const auto processed = f.layer->processShapes(f.layer->graphics());
    ASSERT_EQ(processed.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        // The pointers must differ even though no step changed anything, so a caller may alter the
        // result without touching the layer.
        EXPECT_NE(processed[i], in[i]);
        EXPECT_EQ(processed[i]->bounds(), in[i]->bounds());
    }
}

namespace {

// The graphics each recording step was given, in the order the steps ran.
std::vector<std::vector<const GVGraphic *>> &recordedSteps() {
    // One list serves every recording step in the process and outlives a single test, so a test
    // must clear it right before the run it wants to observe.
    static std::vector<std::vector<const GVGraphic *>> steps;
    return steps;
}

// A step that changes nothing and only notes which objects it was handed. Placed between other
// steps, it shows whether the chain is still passing the layer's graphics or already its own
// copies.
struct RecordingProcessor : GVShapeProcessor {
    QString className() const override { return QStringLiteral("TestRecordingProcessor"); }
    GVShapeWorkingSet processShapes(GVShapeWorkingSet shapes, const GVShapeProcessContext &) override {
        std::vector<const GVGraphic *> given;
        // The shapes are only read here, never asked for as writable, because writing access would
        // itself make the copies this step is meant to detect.
        for (size_t i = 0; i < shapes.size(); ++i)
            given.push_back(&shapes[i]);
        recordedSteps().push_back(given);
        return shapes;
    }
};

void registerRecordingProcessor() {
    // The initialiser of a local static runs once, so repeated calls from several tests register
    // the class a single time.
    static const bool registered = [] {
        GVShapeProcessorRegistry::shared().registerProcessor(
            QStringLiteral("TestRecordingProcessor"), [] { return std::make_shared<RecordingProcessor>(); });
        return true;
    }();
    (void)registered;
}

// The processor comes from the registry by class name, so that name must have been registered
// beforehand.
GVShapeProcessorPtr makeProcessor(const char *name) {
    return GVShapeProcessorRegistry::shared().make(QString::fromLatin1(name));
}

// A bezier shape (about 40 × 36) and two squares of 10 × 10 and 20 × 10, side by side.
std::vector<GVGraphicPtr> bezierAndSquares() {
    // The curve bulges to about 5.8 above and below its ends, so the outline reaches from about
    // −5.8 to 30 in height.
    QPainterPath outline;
    outline.moveTo(0, 0);
    outline.cubicTo(10, -20, 30, 20, 40, 0);
    outline.lineTo(40, 30);
    outline.closeSubpath();
    auto bezier = std::make_shared<GVBezierShape>();
    bezier->setBezierPath(cg::Path::fromQPainterPath(outline));
    auto graphics = squares({QRectF(50, 0, 10, 10), QRectF(75, 5, 20, 10)});
    // The bezier shape goes in front, which fixes the indices the tests use: 0 is the bezier
    // shape, 1 the small box, 2 the wide one. Their widths plus heights are about 76, 20 and 30.
    graphics.insert(graphics.begin(), bezier);
    return graphics;
}

// A set of addresses answers whether graphics are the same objects, whatever their order.
std::set<const GVGraphic *> objectsOf(const std::vector<GVGraphicPtr> &graphics) {
    std::set<const GVGraphic *> objects;
    for (const GVGraphicPtr &graphic : graphics)
        objects.insert(graphic.get());
    return objects;
}

} // namespace

// The chain hands one working set from step to step: the steps that only reorder are given the
// layer's own graphics, the first step that writes copies each graphic, and every later step is given
// those same copies; the layer's graphics never change.
TEST_F(GeometryProcessors, AChainCopiesEachGraphicOnceAtTheFirstWriteAndLeavesTheLayersGraphicsAlone) {
    // The recording class has to be registered before the first makeProcessor call for it below.
    registerRecordingProcessor();
    ShapeLayerFixture f;
    f.layer->setGraphicsIgnoringUndo(bezierAndSquares());
    // Bounds are stored by value, since the graphics themselves are what might wrongly change.
    std::vector<QRectF> before;
    for (const GVGraphicPtr &graphic : f.layer->graphics())
        before.push_back(graphic->bounds());
    auto translate = makeProcessor("GVShapeTranslateProcessor");
    translate->setValueForKey(vector(5, 3), QStringLiteral("inputOffset"));
    auto rotate = makeProcessor("GVShapeAttributeProcessor");
    rotate->setValueForKey(20.0, QStringLiteral("inputRotateAngle"));
    auto scale = makeProcessor("GVShapeScaleProcessor");
    scale->setValueForKey(1.5, QStringLiteral("inputScaleAmount"));
    auto flip = makeProcessor("GVShapeFlipProcessor");
    flip->setValueForKey(1, QStringLiteral("inputFlipAxis"));
    // Two reordering steps, then the four writing ones, each step followed by a recording one.
    f.layer->addProcessor(makeProcessor("TestRecordingProcessor"));
    // With the recorder added above, the chain records seven times: entry 0 is the input, 1 and 2
    // follow the reordering steps, and 3 to 6 follow translate, rotate, scale and flip.
    for (const GVShapeProcessorPtr &step :
         {makeProcessor("GVShapeOrderFlipProcessor"), makeProcessor("GVShapeOrderProcessor"), translate,
          rotate, scale, flip}) {
        f.layer->addProcessor(step);
        f.layer->addProcessor(makeProcessor("TestRecordingProcessor"));
    }
    // Emptied only once the chain is complete, so that the count of seven belongs to the one run
    // that follows.
    recordedSteps().clear();
    const auto processed = f.layer->processShapes(f.layer->graphics());
    ASSERT_EQ(recordedSteps().size(), 7u);
    const std::set<const GVGraphic *> layers = objectsOf(f.layer->graphics());
    for (size_t step = 0; step < 3; ++step)
        EXPECT_EQ(std::set<const GVGraphic *>(recordedSteps()[step].begin(), recordedSteps()[step].end()),
                  layers)
            << "before any write, step " << step << " is given the layer's own graphics";
    // Reversed, then smaller first: the two squares, then the bezier shape.
    EXPECT_EQ(recordedSteps()[2],
              (std::vector<const GVGraphic *>{f.layer->graphics()[1].get(), f.layer->graphics()[2].get(),
                                              f.layer->graphics()[0].get()}));
    // Comparing whole lists of addresses checks two things at once: no later step copies again,
    // and none of them changes the order.
    for (size_t step = 3; step < 7; ++step) {
        EXPECT_EQ(recordedSteps()[step], recordedSteps()[3]) << "after the first write, step " << step;
        for (const GVGraphic *graphic : recordedSteps()[step])
            EXPECT_FALSE(layers.count(graphic)) << "a copy of the run's own, step " << step;
    }
    ASSERT_EQ(processed.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        // The result holds the very objects the last step handed on, so returning them makes no
        // further copy.
        EXPECT_EQ(processed[i].get(), recordedSteps()[6][i]);
        EXPECT_EQ(f.layer->graphics()[i]->bounds(), before[i]) << "the layer's graphic " << i << " stayed";
    }
    // The chain's order is small box, wide box, bezier shape, which are the layer's graphics 1, 2
    // and 0; (i + 1) % 3 pairs each result with its source.
    for (size_t i = 0; i < 3; ++i)
        EXPECT_NE(processed[i]->bounds(), f.layer->graphics()[(i + 1) % 3]->bounds())
            << "the processed shape " << i << " changed";
}

// What the layer shows: under a chain that only reorders, the processed shapes are the layer's own
// graphics themselves, in the chain's order (nothing is copied), until a step writes; a writing step
// shows copies and leaves every graphic of the layer as it was. Flattening and the clipboard still
// get copies of their own.
// The runs share one list of the layer's graphics from draw to draw; every change of the graphics
// list gives a new one, so what is shown follows the list, and a graphic the layer lets go is not
// kept alive by the list.
TEST_F(GeometryProcessors, TheLayersRunsShareOneListOfItsGraphicsUntilTheListChanges) {
    ShapeLayerFixture f;
    f.layer->setGraphicsIgnoringUndo(squares({QRectF(0, 0, 10, 10), QRectF(20, 0, 5, 5)}));
    // A single reversing step makes the expected output easy to derive from any state of the list:
    // it is the layer's graphics backwards.
    f.layer->addProcessor(makeProcessor("GVShapeOrderFlipProcessor"));
    auto graphics = f.layer->graphics();
    EXPECT_EQ(f.layer->shownGraphics(), (std::vector<GVGraphicPtr>{graphics[1], graphics[0]}));
    // Holding the pointer to the list lets the test tell the same list from a new one with equal
    // contents.
    auto list = f.layer->sharedGraphicsList();
    EXPECT_EQ(*list, graphics);
    f.layer->shownGraphics();
    // The list holds pointers to graphics, so a change inside one of them leaves the list itself
    // valid.
    graphics[0]->moveBy(QPointF(3, 0), true);
    EXPECT_EQ(f.layer->sharedGraphicsList(), list) << "moving a graphic keeps the list";

    struct Change {
        const char *name;
        std::function<void(GVShapeLayer &)> apply;
    };
    const GVGraphicPtr added = squares({QRectF(40, 0, 8, 8)})[0];
    // The changes run one after another on the same layer and build on each other: the graphic
    // inserted first is the one then moved and removed, and it returns as the layer's only graphic
    // at the end.
    for (const Change &change : {
             Change{"insert", [&](GVShapeLayer &l) { l.insertGraphic(added, 0); }},
             Change{"move", [&](GVShapeLayer &l) { l.moveGraphic(added, 3); }},
             Change{"remove", [&](GVShapeLayer &l) { l.removeGraphic(added); }},
             Change{"insert several",
                    [&](GVShapeLayer &l) { l.insertGraphics(squares({QRectF(9, 9, 2, 2)})); }},
             Change{"replace all", [&](GVShapeLayer &l) { l.setGraphicsIgnoringUndo({added}); }},
         }) {
        // The old list is held during the change, so a new list can't be given the same address
        // and the comparison of pointers stays meaningful.
        const auto before = f.layer->sharedGraphicsList();
        change.apply(*f.layer);
        const auto now = f.layer->sharedGraphicsList();
        EXPECT_NE(now, before) << change.name;
        EXPECT_EQ(*now, f.layer->graphics()) << change.name;
        // The expectation is taken from the graphics after the change, so a run that still used
        // the old list would fail here.
        auto expected = f.layer->graphics();
        std::reverse(expected.begin(), expected.end());
        EXPECT_EQ(f.layer->shownGraphics(), expected) << change.name;
    }
    // The last change replaced all the graphics, so the layer no longer lists this one. A weak
    // pointer watches it without keeping it alive.
    const std::weak_ptr<GVGraphic> dropped = graphics[0];
    // Every other owner has to let go before the check means anything: the local vector, the first
    // shared list and the undo actions that could bring the graphic back. One more run then works
    // from the current list.
    graphics.clear();
    list.reset();
    f.document->undoManager()->removeAllActions();
    f.layer->shownGraphics();
    EXPECT_TRUE(dropped.expired()) << "a graphic the layer let go";
}

// A working set drops the graphics of its own that a reorder leaves out, and hands on the shared
// ones as they are.
TEST_F(GeometryProcessors, AWorkingSetReleasesItsOwnGraphicsThatAReorderDrops) {
    const auto shared = squares({QRectF(0, 0, 10, 10), QRectF(20, 0, 5, 5)});
    GVShapeWorkingSet set = GVShapeWorkingSet::sharing(shared);
    // Asking to write replaces the shared entry at index 1 with a copy owned by the set; entry 0
    // stays shared.
    set.writable(1).moveBy(QPointF(1, 0), true);
    const std::weak_ptr<GVGraphic> copy = set.handle(1);
    ASSERT_FALSE(copy.expired());
    EXPECT_NE(set.handle(1), shared[1]);
    set.append(squares({QRectF(40, 0, 8, 8)})[0]);
    // The handle is taken before the reorder, because afterwards the appended graphic no longer
    // sits at index 2.
    const GVGraphicPtr appended = set.handle(2);
    // The numbers are old positions in their new order: old 2 comes first, then old 0. Old 1, the
    // copy, is left out and must be freed, as nothing else owns it.
    set.reorder({2, 0});
    EXPECT_TRUE(copy.expired());
    EXPECT_EQ(set.handles(), (std::vector<GVGraphicPtr>{appended, shared[0]}));
    // Whether an entry is shared moves along with it: position 1 now holds the caller's graphic
    // and position 0 the set's own appended one.
    EXPECT_TRUE(set.isShared(1));
    EXPECT_FALSE(set.isShared(0));
}

TEST_F(GeometryProcessors, AReorderOnlyChainShowsTheLayersOwnGraphicsUntilAStepWrites) {
    ShapeLayerFixture f;
    f.layer->setGraphicsIgnoringUndo(bezierAndSquares());
    // These pointers and the bounds stored below are the reference for the whole test, both for
    // identity and for unchanged geometry.
    const std::vector<GVGraphicPtr> graphics = f.layer->graphics();
    std::vector<QRectF> before;
    for (const GVGraphicPtr &graphic : graphics)
        before.push_back(graphic->bounds());
    f.layer->addProcessor(makeProcessor("GVShapeOrderFlipProcessor"));
    auto order = makeProcessor("GVShapeOrderProcessor");
    order->setValueForKey(true, QStringLiteral("inputBigFirst"));
    f.layer->addProcessor(order);
    // Reversed, then larger first: the bezier shape, the wide square, the small one.
    const std::vector<GVGraphicPtr> reordered{graphics[0], graphics[2], graphics[1]};
    EXPECT_EQ(f.layer->shownGraphics(), reordered);
    EXPECT_EQ(f.layer->processedShapes(), reordered);
    // Asking for the image runs the drawing pass, which must not swap the layer's graphics for
    // copies either.
    ASSERT_TRUE(f.layer->CIImage());
    EXPECT_EQ(f.layer->processedShapes(), reordered) << "the drawing pass too";
    // The same chain called through processShapes gives copies, because its caller receives shapes
    // of its own to keep or change.
    const auto flattened = f.layer->processShapes(graphics);
    ASSERT_EQ(flattened.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_FALSE(objectsOf(graphics).count(flattened[i].get())) << "a copy for flattening, " << i;
        EXPECT_EQ(flattened[i]->bounds(), reordered[i]->bounds());
    }

    struct Writer {
        const char *name;
        const char *key;
        QVariant value;
    };
    // Each writer is tried alone behind the two reordering steps. The distribution steps take no
    // input, so their key is null and no value is set.
    for (const Writer &w : {Writer{"GVShapeTranslateProcessor", "inputOffset", vector(7, -4)},
                            Writer{"GVShapeAttributeProcessor", "inputRotateAngle", 45.0},
                            Writer{"GVShapeScaleProcessor", "inputScaleAmount", 2.0},
                            Writer{"GVShapeFlipProcessor", "inputFlipAxis", 2},
                            Writer{"GVShapeHorizontileDistributeProcessor", nullptr, QVariant()},
                            Writer{"GVShapeVerticalDistributeProcessor", nullptr, QVariant()}}) {
        auto writer = makeProcessor(w.name);
        // The defaults come first so that the value set next replaces one of them; the other way
        // round the defaults would overwrite it.
        writer->setDefaultsForCanvas(nullptr);
        if (w.key) writer->setValueForKey(w.value, QString::fromLatin1(w.key));
        f.layer->addProcessor(writer);
        const auto shown = f.layer->shownGraphics();
        ASSERT_EQ(shown.size(), 3u) << w.name;
        bool anyMoved = false;
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(graphics[i]->bounds(), before[i]) << w.name << ": the layer's graphic " << i;
            const bool copied = !objectsOf(graphics).count(shown[i].get());
            // The angle is compared as well as the bounds, because turning a rectangle leaves its
            // bounds as they were.
            const bool changed = shown[i]->bounds() != reordered[i]->bounds() ||
                                 std::abs(shown[i]->angle() - reordered[i]->angle()) > 1e-9;
            // The rule runs one way: a changed shape must be a copy, but a shape the step left
            // alone may still be the layer's own. A distribution, for example, keeps the outermost
            // shapes in place.
            EXPECT_TRUE(copied || !changed) << w.name << ": a changed shape is a copy, " << i;
            anyMoved = anyMoved || changed;
        }
        // Without this a step that did nothing would pass all the checks above. The horizontal
        // distribution does move something: the spaces of 10 and 15 between the shapes have to
        // become equal.
        EXPECT_TRUE(anyMoved) << w.name;
        // Taken out again so that the next writer starts from the same reordering chain.
        f.layer->removeProcessor(writer);
    }
}

// A hidden graphic that comes through a chain unchanged is shown by a copy, as every processed
// shape was: the layer's graphic stays hidden, the shown shape is not.
TEST_F(GeometryProcessors, AHiddenGraphicComingThroughUnchangedIsShownByACopy) {
    ShapeLayerFixture f;
    f.layer->setGraphicsIgnoringUndo(squares({QRectF(0, 0, 10, 10), QRectF(20, 0, 10, 10)}));
    const std::vector<GVGraphicPtr> graphics = f.layer->graphics();
    graphics[0]->setHidden(true);
    // The reversal puts the hidden graphic second in the output, so indices 0 and 1 below are the
    // layer's graphics 1 and 0.
    f.layer->addProcessor(makeProcessor("GVShapeOrderFlipProcessor"));
    const auto shown = f.layer->shownGraphics();
    ASSERT_EQ(shown.size(), 2u);
    // The visible graphic needs no copy and is shown as itself; only the hidden one is replaced.
    EXPECT_EQ(shown[0], graphics[1]);
    EXPECT_NE(shown[1], graphics[0]);
    // The hidden state must be cleared on the copy alone; clearing it on the layer's graphic would
    // unhide it for good.
    EXPECT_FALSE(shown[1]->hidden());
    EXPECT_EQ(shown[1]->bounds(), graphics[0]->bounds());
    EXPECT_EQ(shown[1]->document(), f.layer->document());
    EXPECT_TRUE(graphics[0]->hidden());
}

TEST_F(GeometryProcessors, ArrangeBySizeSortsByWidthPlusHeight) {
    // The sizes are 5 + 5 = 10, 10 + 20 = 30 and 15 + 5 = 20, so larger first gives indices 1, 2,
    // 0.
    const auto in = squares({QRectF(0, 0, 5, 5), QRectF(0, 0, 10, 20), QRectF(0, 0, 15, 5)});
    GVShapeOrderProcessor order;
    order.setValueForKey(true, QStringLiteral("inputBigFirst"));
    EXPECT_EQ(run(order, in), (std::vector<GVGraphicPtr>{in[1], in[2], in[0]}));
    order.setValueForKey(false, QStringLiteral("inputBigFirst"));
    EXPECT_EQ(run(order, in), (std::vector<GVGraphicPtr>{in[0], in[2], in[1]}));
    // Equal sizes keep their incoming order either way, fractional sizes sort by their exact values.
    const auto ties = squares({QRectF(0, 0, 4, 6), QRectF(0, 0, 0.5, 0.25), QRectF(0, 0, 7, 3),
                               QRectF(0, 0, 0.25, 0.5), QRectF(0, 0, 0.375, 0.375 + 1e-12)});
    order.setValueForKey(true, QStringLiteral("inputBigFirst"));
    // The sizes are 10, 0.75, 10, 0.75 and just above 0.75. The two tens stay as 0, 2 and the
    // equal small ones as 1, 3, so smaller first is not simply this order backwards.
    EXPECT_EQ(run(order, ties), (std::vector<GVGraphicPtr>{ties[0], ties[2], ties[4], ties[1], ties[3]}));
    order.setValueForKey(false, QStringLiteral("inputBigFirst"));
    EXPECT_EQ(run(order, ties), (std::vector<GVGraphicPtr>{ties[1], ties[3], ties[4], ties[0], ties[2]}));
}

// Many shapes, in the order a stable sort of their sizes gives: ties keep their incoming order, sizes
// that differ in their last bits are told apart, and so are sizes crowded together beside a few far
// larger ones, zero (−0 too) and negative sizes, infinite ones; a NaN size lands where the stable sort
// puts it.
TEST_F(GeometryProcessors, ArrangeBySizeOrdersManyShapesAsAStableSortOfTheirSizes) {
    // The fixed seed gives the generator the same sequence on each run, so a failure can be
    // repeated.
    std::mt19937 random(7);
    auto uniform = [&random](double low, double high) {
        return std::uniform_real_distribution<double>(low, high)(random);
    };
    struct Case {
        const char *name;
        std::vector<QRectF> boxes;
    };
    // The loop below fills the first six cases by index, so their order here must match it. The
    // last two are complete as written and cover a single shape and no shape.
    std::vector<Case> cases{{"random with repeats", {}},
                            {"crowded beside far larger ones", {}},
                            {"near ties", {}},
                            {"all equal", {}},
                            {"zero, negative and infinite", {}},
                            {"with a NaN", {}},
                            {"one", {QRectF(0, 0, 3, 4)}},
                            {"none", {}}};
    for (int i = 0; i < 600; ++i) {
        // Whole numbers from 1 to 39 repeat often among 600 shapes, which gives many ties.
        const double side = std::floor(uniform(1, 40));
        cases[0].boxes.emplace_back(0, 0, side, i % 3 == 0 ? 10 : std::floor(uniform(1, 40)));
        // Only every 97th shape is huge, seven of 600, while the others lie within a thousandth of
        // each other. An order that only looked at coarse steps between the smallest and largest
        // size would mix those up.
        cases[1].boxes.emplace_back(0, 0, i % 97 == 0 ? 1e6 + i : 50 + uniform(0, 1e-3), 1);
        // The heights are the doubles directly above and below 3, so shapes with the same width
        // differ by no more than the last bits.
        cases[2].boxes.emplace_back(0, 0, 0.1 * (i % 7), std::nextafter(3.0, i % 2 ? 4.0 : 2.0));
        cases[3].boxes.emplace_back(i, i, 4, 6);
        // Each fifth width is zero or negative, down to −10, and each fiftieth height is infinite.
        // Heights of −0 and 0 alternate and must count as equal.
        cases[4].boxes.emplace_back(0, 0,
                                    i % 5 == 0   ? -double(i % 11)
                                    : i % 5 == 1 ? 0.0
                                                 : uniform(0, 3),
                                    i % 50 == 0 ? std::numeric_limits<double>::infinity()
                                    : i % 2     ? -0.0
                                                : 0.0);
        cases[5].boxes.emplace_back(0, 0, i == 300 ? std::nan("") : uniform(0, 100), 1);
    }
    for (const Case &c : cases) {
        std::vector<GVGraphicPtr> in;
        for (const QRectF &box : c.boxes) {
            auto rectangle = std::make_shared<GVRectangle>();
            rectangle->setBounds(box);
            in.push_back(rectangle);
        }
        for (const bool bigFirst : {true, false}) {
            // The size is worked out once for each shape and paired with its position. The
            // comparison looks at the size alone, so ties are settled by the stability of the sort
            // and not by the index.
            std::vector<std::pair<double, size_t>> sized;
            for (size_t i = 0; i < in.size(); ++i)
                sized.emplace_back(in[i]->bounds().width() + in[i]->bounds().height(), i);
            std::stable_sort(sized.begin(), sized.end(), [bigFirst](const auto &a, const auto &b) {
                return bigFirst ? a.first > b.first : a.first < b.first;
            });
            std::vector<GVGraphicPtr> expected;
            for (const auto &entry : sized)
                expected.push_back(in[entry.second]);
            GVShapeOrderProcessor order;
            order.setValueForKey(bigFirst, QStringLiteral("inputBigFirst"));
            EXPECT_EQ(run(order, in), expected)
                << c.name << (bigFirst ? ", larger first" : ", smaller first");
            // The same order must come out when the graphics are shared instead of owned, and as
            // sorting writes nothing, the handles are still the given graphics.
            EXPECT_EQ(order.processShapes(GVShapeWorkingSet::sharing(in), {}).handles(), expected) << c.name;
        }
    }
}

TEST_F(GeometryProcessors, ReverseOrderOfNothingIsNothing) {
    GVShapeOrderFlipProcessor reverse;
    // An empty input is checked on its own, since a reversal that counted down from the last index
    // would have no last index here.
    EXPECT_TRUE(run(reverse, {}).empty());
    const auto in = squares({QRectF(0, 0, 5, 5), QRectF(0, 0, 6, 6), QRectF(0, 0, 7, 7)});
    EXPECT_EQ(run(reverse, in), (std::vector<GVGraphicPtr>{in[2], in[1], in[0]}));
}

TEST_F(GeometryProcessors, ARotateArchiveWithoutCumulativeKeepsTheCurrentValue) {
    GVShapeAttributeProcessor rotate;
    rotate.setValueForKey(true, QStringLiteral("inputCumulative"));
    // The archive has no entry for the cumulative switch, so loading must leave the value set
    // above alone while it replaces the angle.
    rotate.loadPropertyListRepresentation({{QStringLiteral("class"), rotate.className()},
                                           {QStringLiteral("enabled"), true},
                                           {QStringLiteral("inputRotateAngle"), 12.5}});
    EXPECT_TRUE(rotate.boolForKey(QStringLiteral("inputCumulative")));
    EXPECT_DOUBLE_EQ(rotate.numberForKey(QStringLiteral("inputRotateAngle")), 12.5);
    // The translate offset travels as "{x, y}" and an unreadable one reads as the origin.
    GVShapeTranslateProcessor translate;
    translate.loadPropertyListRepresentation({{QStringLiteral("inputOffset"), QStringLiteral("{2.5, -4}")}});
    EXPECT_EQ(translate.pointForKey(QStringLiteral("inputOffset")), QPointF(2.5, -4));
    // The earlier offset of (2.5, -4) must not survive: text that can't be read resets the offset
    // instead of being ignored.
    translate.loadPropertyListRepresentation({{QStringLiteral("inputOffset"), QStringLiteral("nonsense")}});
    EXPECT_EQ(translate.pointForKey(QStringLiteral("inputOffset")), QPointF(0, 0));
}

// ---- Distribution -----------------------------------------------------------------------------------

TEST_F(GeometryProcessors, GapAndAnchoredDistributionsPlaceTheMiddleShape) {
    // middleX is the left edge expected for the box lying between the other two, whichever edge or
    // centre the distribution works with.
    struct Case {
        const char *name;
        std::function<void(const std::vector<GVGraphicPtr> &)> distribute;
        double middleX;
    };
    // The boxes cover 0 to 10, 15 to 35 and 100 to 110. Gaps share 110 − 40 = 70, so the middle
    // one starts at 10 + 35 = 45. Left edges 0 and 100 give 50. Right edges 10 and 110 give 60,
    // less its width of 20, so 40.
    const std::vector<Case> cases{
        {"gaps", [](const auto &g) { GVShapeHorizontileDistributeProcessor::sortGraphics(g, nullptr); }, 45},
        {"left edges",
         [](const auto &g) { GVShapeHorizontileDistributeProcessor::sortGraphicsByLeftEdges(g, nullptr); },
         50},
        // The centres 5 and 105 put the middle centre at 55.
        {"centres",
         [](const auto &g) { GVShapeHorizontileDistributeProcessor::sortGraphicsByCenter(g, nullptr); }, 45},
        {"right edges",
         [](const auto &g) { GVShapeHorizontileDistributeProcessor::sortGraphicsByRightEdges(g, nullptr); },
         40},
    };
    for (const Case &c : cases) {
        // Given out of order: the result follows the positions, not the list.
        const auto g = squares({QRectF(100, 0, 10, 10), QRectF(0, 0, 10, 10), QRectF(15, 0, 20, 10)});
        c.distribute(g);
        // Index 2 is the middle box by position although it is last in the list. The two outer
        // boxes anchor the distribution and must not move.
        EXPECT_DOUBLE_EQ(g[2]->bounds().x(), c.middleX) << c.name;
        EXPECT_DOUBLE_EQ(g[0]->bounds().x(), 100) << c.name;
        EXPECT_DOUBLE_EQ(g[1]->bounds().x(), 0) << c.name;
    }
}

TEST_F(GeometryProcessors, AHorizontalLineCountsItsStrokeWidthInAVerticalGapDistribution) {
    auto g = squares({QRectF(0, 0, 10, 10), QRectF(0, 30, 10, 0), QRectF(0, 90, 10, 10)});
    // The line's box has no height, so its stroke width of 4 stands in for it; counted as 0, the
    // gaps would be 40 and the line would land at 50.
    g[1]->setStrokeWidth(4);
    // Span 0 to 100, total 10 + 4 + 10: gaps of 38, the line at 48.
    GVShapeVerticalDistributeProcessor::sortGraphics(g, nullptr);
    EXPECT_DOUBLE_EQ(g[1]->bounds().y(), 48);
    EXPECT_DOUBLE_EQ(g[2]->bounds().y(), 90);
}

TEST_F(GeometryProcessors, SnappingRoundsHalvesToEven) {
    struct Case {
        double last, expected;
    };
    // Left edges 0, 5 and `last`: the middle's move of 2.5 becomes 2, of 3.5 becomes 4.
    for (const Case &c : {Case{15, 7}, Case{17, 9}}) {
        const auto g = squares({QRectF(0, 0, 4, 4), QRectF(5, 0, 4, 4), QRectF(c.last, 0, 4, 4)});
        for (const auto &graphic : g)
            graphic->setSnapToPixels(true);
        GVShapeHorizontileDistributeProcessor::sortGraphicsByLeftEdges(g, nullptr);
        EXPECT_DOUBLE_EQ(g[1]->bounds().x(), c.expected) << c.last;
    }
}

TEST_F(GeometryProcessors, TheDistributeProcessorsLeaveTwoShapesAndKeepTheIncomingOrder) {
    GVShapeHorizontileDistributeProcessor horizontal;
    // Two shapes are both outermost, so there is nothing between them to place and they come back
    // as they were.
    const auto two = squares({QRectF(0, 0, 10, 10), QRectF(70, 0, 10, 10)});
    EXPECT_EQ(run(horizontal, two), two);
    EXPECT_DOUBLE_EQ(two[1]->bounds().x(), 70);
    // The shapes are listed from right to left. They are placed by position but returned in the
    // incoming order, so a distribution never changes which shape is drawn over which.
    const auto three = squares({QRectF(100, 0, 10, 10), QRectF(15, 0, 20, 10), QRectF(0, 0, 10, 10)});
    EXPECT_EQ(run(horizontal, three), three);
    EXPECT_DOUBLE_EQ(three[1]->bounds().x(), 45);
    GVShapeVerticalDistributeProcessor vertical;
    // The same figures as in the horizontal case, turned upright: 110 − 40 = 70 leaves gaps of 35,
    // and 10 + 35 = 45.
    const auto column = squares({QRectF(0, 0, 10, 10), QRectF(0, 15, 10, 20), QRectF(0, 100, 10, 10)});
    EXPECT_EQ(run(vertical, column), column);
    EXPECT_DOUBLE_EQ(column[1]->bounds().y(), 45);
}

TEST_F(GeometryProcessors, TheLayersDistributeCommandsNeedThreeSelectedAndAreOneNamedStep) {
    ShapeLayerFixture f;
    const auto g = squares({QRectF(0, 0, 10, 10), QRectF(15, 0, 20, 10), QRectF(100, 0, 10, 10)});
    f.layer->setGraphicsIgnoringUndo(g);
    f.layer->selectGraphic(g[0]);
    f.layer->selectGraphic(g[1]);
    // With two shapes selected the command is refused; the third selection below makes it
    // available.
    EXPECT_FALSE(f.layer->validateMenuItem(QStringLiteral("horizontalDistributeBounds:")));
    f.layer->selectGraphic(g[2]);
    ASSERT_TRUE(f.layer->respondsToCanvasAction(QStringLiteral("horizontalDistributeBounds:")));
    ns::UndoManager &undo = *f.document->undoManager();
    // The whole distribution must register with the undo manager as a step, so that the single
    // undo below returns the middle box from 45 to 15.
    ASSERT_TRUE(recordsStep(
        undo, [&] { f.layer->performCanvasAction(QStringLiteral("horizontalDistributeBounds:")); }));
    EXPECT_DOUBLE_EQ(g[1]->bounds().x(), 45);
    EXPECT_EQ(f.document->lastActionName, QStringLiteral("Horizontal Distribute Bounds"));
    undo.undo();
    EXPECT_DOUBLE_EQ(g[1]->bounds().x(), 15);
    // The undo leaves all three selected, so the vertical command can run straight away, and the
    // action name must follow it.
    f.layer->performCanvasAction(QStringLiteral("verticalDistributeByCenter:"));
    EXPECT_EQ(f.document->lastActionName, QStringLiteral("Vertical Distribute Center"));
}

// ---- A processed layer's image ------------------------------------------------------------------------

TEST_F(GeometryProcessors, ALayerOfSquaresUnderACumulativeTranslateDrawsThemThirtyApart) {
    ShapeLayerFixture f;
    f.document->size = QSizeF(120, 90);
    // The squares start in one column on separate rows. Moved by 0, 30 and 60 they never overlap,
    // so each keeps a left edge of its own in the image.
    f.layer->setGraphicsIgnoringUndo(
        squares({QRectF(5, 5, 20, 20), QRectF(5, 35, 20, 20), QRectF(5, 65, 20, 20)}));
    auto translate = GVShapeProcessorRegistry::shared().make(QStringLiteral("GVShapeTranslateProcessor"));
    translate->setValueForKey(vector(30, 0), QStringLiteral("inputOffset"));
    translate->setValueForKey(true, QStringLiteral("inputCumulative"));
    f.layer->addProcessor(translate);
    // Asking for the image makes the layer draw, which has to happen before the pixels are read
    // from its context.
    ASSERT_TRUE(f.layer->CIImage());
    const cg::ImageRef image = f.layer->drawContext()->CGImageFullCopyFromRect(QRectF(0, 0, 120, 90));
    ASSERT_TRUE(image);
    // The scan below steps four bytes to a pixel and reads the fourth as opacity, so any other
    // pixel size would make it read the wrong bytes.
    ASSERT_EQ(image->bitsPerPixel(), 32u);
    // Every left edge of an opaque run, over all rows.
    std::set<size_t> edges;
    for (size_t y = 0; y < image->height(); ++y) {
        const uint8_t *row = image->constScanLine(y);
        for (size_t x = 0; x < image->width(); ++x) {
            // Half opacity is the limit, so faint pixels along a softened edge don't count as part
            // of a square.
            const bool opaque = row[x * 4 + 3] > 128;
            // The test for x > 0 keeps the read inside the row and lets a run that begins in the
            // first column count as an edge.
            const bool before = x > 0 && row[(x - 1) * 4 + 3] > 128;
            if (opaque && !before) edges.insert(x);
        }
    }
    // Each square is met on many rows, but the set keeps each column once. The edges are 5 + 0, 5
    // + 30 and 5 + 60; an extra column would mean a stray or unmoved shape.
    EXPECT_EQ(edges, (std::set<size_t>{5, 35, 65}));
    EXPECT_EQ(f.layer->processedShapes().size(), 3u);
    // The layer's own graphics did not move.
    EXPECT_DOUBLE_EQ(f.layer->graphics()[2]->bounds().x(), 5);
}
