// What scripts reach of a shape layer: the typed element collections and their insertion, the range
// and relative references over them, the refusals as script errors, the plug-in methods, and a script
// run through the bridge that adds shapes and reads them back.

#include "ShapeLayerTestSupport.h"

#include "graphics/GVShapeLayerScripting.h"
#include "layers/GVLayerScripting.h"
#include "script/KJSNativeException.h"
#include "script/KJSRegistration.h"
#include "script/KJSRuntime.h"
#include "script/KJSValue.h"

#include <gtest/gtest.h>

namespace {

using S = GVShapeLayerScripting;

// [R1, O, R2] from the front.
struct ThreeGraphics : ShapeLayerFixture {
    // The three are listed front first, so r1 is list index 0, o is 1 and r2 is 2. The rectangles
    // view numbers r1 and r2 as 0 and 1, so an index taken in the wrong numbering picks the circle
    // instead of r2 and shows up in the tests.
    GVGraphicPtr r1 = rectangleAt(QRectF(0, 0, 10, 10), cg::Color::rgb(1, 0, 0));
    GVGraphicPtr o = std::make_shared<GVCircle>();
    GVGraphicPtr r2 = rectangleAt(QRectF(20, 20, 10, 10), cg::Color::rgb(0, 0, 1));
    ThreeGraphics() {
        o->setBounds(QRectF(5, 5, 10, 10));
        layer->setGraphicsIgnoringUndo({r1, o, r2});
    }
    size_t positionOf(const GVGraphicPtr &graphic) const {
        // The layer answers a negative index for a graphic it does not hold, which this cast would
        // turn into a huge number. Use it only for graphics known to be in the list; the tests
        // check absence on the layer's own signed answer.
        return size_t(layer->indexOfGraphic(graphic.get()));
    }
};

// Runs the body and hands back the reason of the script error it throws, with the error's name
// through the optional pointer. An empty string stands for no such error, and name then keeps its
// old value. Exceptions of other types pass on to the test runner.
QString errorOf(const std::function<void()> &body, QString *name = nullptr) {
    try {
        body();
    } catch (const KJSScriptError &error) {
        if (name) *name = error.name();
        return error.reason();
    }
    return {};
}

TEST(GVShapeLayerScripting, TypedViewsAndInsertionInFrontOfTheViewsGraphic) {
    ThreeGraphics f;
    EXPECT_EQ(S::collection(*f.layer, "rectangles"), (std::vector<GVGraphicPtr>{f.r1, f.r2}));
    EXPECT_EQ(S::collection(*f.layer, "circles"), (std::vector<GVGraphicPtr>{f.o}));
    EXPECT_TRUE(S::collection(*f.layer, "lines").empty()) << "lines is always empty";
    EXPECT_EQ(S::collection(*f.layer, "graphics").size(), 3u);

    auto made = rectangleAt(QRectF(1, 1, 2, 2), cg::Color::rgb(0, 1, 0));
    // Index 1 of the rectangles is r2, at 2 in the whole list, so the new graphic takes 2 and r2
    // moves to 3. Used directly as a list index, 1 would have put it in front of the circle.
    S::insertIn(*f.layer, "rectangles", made, 1);
    EXPECT_EQ(f.positionOf(made), 2u) << "directly in front of R2";
    EXPECT_EQ(f.positionOf(f.r2), 3u);
    auto last = rectangleAt(QRectF(1, 1, 2, 2), cg::Color::rgb(0, 1, 0));
    // The view now holds r1, made and r2, so 3 is its count and names no graphic to go in front
    // of. The end of the whole list is the answer then.
    S::insertIn(*f.layer, "rectangles", last, 3);
    EXPECT_EQ(f.positionOf(last), f.layer->graphics().size() - 1) << "at the view's count: appended";
    auto line = rectangleAt(QRectF(1, 1, 2, 2), cg::Color::rgb(0, 1, 0));
    // With an empty view, 0 is already the count, so the append rule applies again. The class of
    // the graphic is not held against it: a rectangle goes in through lines.
    S::insertIn(*f.layer, "lines", line, 0);
    EXPECT_EQ(f.positionOf(line), f.layer->graphics().size() - 1) << "inserting into lines appends";

    // Remove and replace find the view's graphic in the whole list.
    S::removeFrom(*f.layer, "circles", 0);
    // Index 0 of the circles is index 1 of the list. Had the removal used 0 on the list, r1 would
    // be gone and the circle still there.
    EXPECT_LT(f.layer->indexOfGraphic(f.o.get()), 0);
    auto replacement = std::make_shared<GVCircle>();
    // Read before the call, since r1 has no position once it is replaced. The view only picks
    // which graphic leaves, so a circle may take a rectangle's place.
    const size_t before = f.positionOf(f.r1);
    S::replaceIn(*f.layer, "rectangles", replacement, 0);
    EXPECT_EQ(f.positionOf(replacement), before);
    EXPECT_LT(f.layer->indexOfGraphic(f.r1.get()), 0);
}

TEST(GVShapeLayerScripting, RefusalsAreScriptErrorsWithTheirMessages) {
    ThreeGraphics f;
    struct Case {
        const char *key;
        const char *message;
    };
    for (const Case &c : {Case{"rectangles", "Setting 'rectangles' key is not supported."},
                          Case{"circles", "Setting 'circles' key is not supported."},
                          Case{"lines", "Setting 'lines' key is not supported."},
                          Case{"textAreas", "Setting 'textAreas' key is not supported."},
                          Case{"images", "Setting 'images' key is not supported."}}) {
        // Declared inside the loop, so that a name left by the case before cannot satisfy the
        // check when nothing is thrown.
        QString name;
        EXPECT_EQ(errorOf([&] { S::setCollection(QString::fromLatin1(c.key)); }, &name),
                  QLatin1String(c.message));
        EXPECT_EQ(name, QStringLiteral("NSOperationNotSupportedForKeyException"));
    }
    // An index past the view is the array's own range error; nothing changes.
    QString name;
    const QString reason = errorOf([&] { S::removeFrom(*f.layer, "rectangles", 5); }, &name);
    EXPECT_EQ(name, QStringLiteral("NSRangeException"));
    EXPECT_TRUE(reason.contains(QStringLiteral("index 5 beyond bounds"))) << reason.toStdString();
    EXPECT_EQ(f.layer->graphics().size(), 3u);
    // Index 9 is past the three graphics. A replacement that put the new graphic in before
    // checking the index would leave four, and one that removed first could leave two.
    EXPECT_FALSE(errorOf([&] { S::replaceIn(*f.layer, "graphics", f.r1, 9); }).isEmpty());
    EXPECT_EQ(f.layer->graphics().size(), 3u) << "the removal is skipped";
}

TEST(GVShapeLayerScripting, RangeAndRelativeReferences) {
    ThreeGraphics f;
    using Ref = S::Reference;
    // From the first rectangle to the second: 0 and 1 of the rectangles, skipping the oval.
    EXPECT_EQ(
        S::indicesByRange(*f.layer, "rectangles", Ref::index("rectangles", 0), Ref::index("rectangles", 1)),
        (QList<qint64>{0, 1}));
    // The ends are named in one view and the answer is numbered in another. Rectangles 0 and 1 sit
    // at 0 and 2 in the list, so the graphics view also takes in the circle between them.
    EXPECT_EQ(
        S::indicesByRange(*f.layer, "graphics", Ref::index("rectangles", 0), Ref::index("rectangles", 1)),
        (QList<qint64>{0, 1, 2}));
    // Without a start the range begins at the front: list positions 0 to 2 contain one circle,
    // which is number 0 in its own view.
    EXPECT_EQ(S::indicesByRange(*f.layer, "circles", std::nullopt, Ref::index("graphics", 2)),
              (QList<qint64>{0}));
    // These three give no answer at all, which differs from an empty list: both ends missing, a
    // key that is no element collection, and a start that cannot be resolved.
    EXPECT_FALSE(S::indicesByRange(*f.layer, "rectangles", std::nullopt, std::nullopt));
    EXPECT_FALSE(S::indicesByRange(*f.layer, "layers", Ref::index("rectangles", 0), std::nullopt));
    EXPECT_FALSE(S::indicesByRange(*f.layer, "rectangles", Ref::index("rectangles", 7), std::nullopt))
        << "a start that names nothing";

    // With true the search goes towards the back and stops at the nearest element of the asked
    // view. From r1 that is r2 among the rectangles and the circle among all graphics, and each
    // happens to be number 1 there.
    EXPECT_EQ(S::indicesByRelative(*f.layer, "rectangles", true, Ref::index("rectangles", 0)),
              (QList<qint64>{1}));
    EXPECT_EQ(S::indicesByRelative(*f.layer, "graphics", true, Ref::index("rectangles", 0)),
              (QList<qint64>{1}));
    // Nothing lies in front of r1, so the reference is valid and its answer is an empty list,
    // unlike the missing base below, which gives no answer.
    EXPECT_EQ(S::indicesByRelative(*f.layer, "graphics", false, Ref::index("rectangles", 0)),
              QList<qint64>());
    EXPECT_EQ(S::indicesByRelative(*f.layer, "circles", false, Ref::index("rectangles", 1)),
              (QList<qint64>{0}));
    EXPECT_FALSE(S::indicesByRelative(*f.layer, "graphics", true, std::nullopt));

    ShapeLayerFixture empty;
    // On an empty layer a start that names nothing still gives an empty list, where the filled
    // layer above refused rectangle 7.
    EXPECT_EQ(S::indicesByRange(empty.layer.operator*(), "graphics", Ref::index("graphics", 0), std::nullopt),
              QList<qint64>());
}

TEST(GVShapeLayerScripting, PluginMethodsBoundsAndPixels) {
    ShapeLayerFixture f;
    S::registerScriptMethods();
    auto a = rectangleAt(QRectF(10.7, 20.2, 5, 5), cg::Color::rgb(1, 0, 0));
    auto b = rectangleAt(QRectF(25, 30, 5.9, 10.5), cg::Color::rgb(1, 0, 0));
    f.layer->setGraphicsIgnoringUndo({a, b});
    // The union runs from (10.7, 20.2) to (30.9, 40.5), so it is 20.2 wide and 20.3 high. Each
    // number is cut to a whole one; rounding would have made the first 11.
    EXPECT_EQ(S::scriptingBounds(*f.layer), (QList<int>{10, 20, 20, 20}));
    EXPECT_EQ(GVLayerScripting::scriptingBounds(*f.layer), (QList<int>{10, 20, 20, 20}))
        << "the layer's scripting bounds are its graphics'";
    // Counts the layer's full 120 by 90 area, 10800, and not what the two rectangles cover.
    EXPECT_EQ(S::countOfPixels(*f.layer), quint64(120 * 90));

    auto added = S::addGraphicOfClass(*f.layer, "Rectangle", QRectF(1, 2, 3, 4));
    ASSERT_TRUE(added);
    EXPECT_EQ(f.layer->graphics().front(), added) << "at the front";
    EXPECT_EQ(added->bounds(), QRectF(1, 2, 3, 4));
    EXPECT_FALSE(f.layer->hasSelectedGraphic()) << "not selected";
    // An unknown class name gives a null graphic, not a script error.
    EXPECT_FALSE(S::addGraphicOfClass(*f.layer, "NoSuchClass", QRectF(0, 0, 1, 1)));

    const cg::Path path = cg::Path::bezierPathWithRect(QRectF(5, 5, 20, 10));
    auto loose = S::makeBezierShapeWithPath(*f.layer, path);
    ASSERT_TRUE(loose);
    EXPECT_LT(f.layer->indexOfGraphic(loose.get()), 0) << "made, not added";
    // Unlike the call above, this one puts the shape at the front of the list and selects it,
    // which addGraphicOfClass does not do either.
    auto bezier = S::addBezierPath(*f.layer, path);
    ASSERT_TRUE(bezier);
    EXPECT_EQ(f.layer->graphics().front(), bezier);
    EXPECT_TRUE(f.layer->hasSelectedGraphic());
    EXPECT_EQ(bezier->bounds(), QRectF(5, 5, 20, 10));
}

TEST(GVShapeLayerScripting, AScriptAddsShapesAndReadsThemBack) {
    ShapeLayerFixture f;
    // Registration comes before the runtime is created and a script runs, since the scripts name
    // both a bridged class, NSBezierPath, and bridged methods of the layer.
    KJSRegisterScriptClasses();
    S::registerScriptMethods();
    GVLayerScripting::registerScriptMethods();
    // One runtime for the binary, never destroyed (the engine's own teardown is left out).
    static auto *runtime = new KJSRuntime::Ptr(KJSRuntime::create());
    (*runtime)->setObjectForKeyedSubscript(ns::Id::fromObject(std::shared_ptr<GVLayer>(f.layer)),
                                           QStringLiteral("layer"));
    auto evaluate = [&](const QString &script) {
        KJSValuePtr value = (*runtime)->evaluateScript(script);
        return value ? value->toObject().value().toString() : QString();
    };
    // Each add goes to the front, so the shapes read back in the reverse of the order in which
    // they were made.
    EXPECT_EQ(evaluate("layer.addRectangleWithBounds_(CGRectMake(0, 0, 10, 10));"
                       "layer.addOvalWithBounds_(CGRectMake(20, 20, 10, 10));"
                       "layer.addBezierPath_(NSBezierPath.bezierPathWithRect_(CGRectMake(40, 40, 5, 5)));"
                       "layer.graphics().map(function (g) { return g.className(); }).join(',')"),
              QStringLiteral("BezierShape,Circle,Rectangle"));
    // The bounds reach from the rectangle's corner at 0, 0 to the path's far corner at 40 + 5 = 45
    // in both directions.
    EXPECT_EQ(evaluate("String(layer.rectangles().length) + ' ' + layer.circles().length + ' ' + "
                       "layer.lines().length + ' ' + layer.scriptingBounds().join(',')"),
              QStringLiteral("1 1 0 0,0,45,45"));
    // The native refusal reaches the script as an exception it can catch, with the reason behind
    // "Error: ". The empty array is not applied: three graphics remain.
    EXPECT_EQ(evaluate("try { layer.setRectangles_([]); 'no error' } catch (e) { String(e) }"),
              QStringLiteral("Error: Setting 'rectangles' key is not supported."));
    EXPECT_EQ(f.layer->graphics().size(), 3u);
}

} // namespace
