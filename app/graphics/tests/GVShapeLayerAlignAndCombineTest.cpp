// Aligning, sizing and combining the selected graphics of a shape layer.
#include "ShapeLayerTestSupport.h"
#include "bezier/KLBezierPath.h"
#include "foundation/KLEventAdditions.h"
#include "graphics/GVBezierShape.h"
#include "ns/UndoManager.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace {

// A document with one shape layer, plus control over the modifier keys the layer sees. A test
// fills it through add(), runs one action, then looks at the boxes and the undo stack.
struct AlignFixture {
    HeldKeys keys;
    std::shared_ptr<FakeDocument> document = FakeDocument::make(QSizeF(400, 300));
    // Must stay declared after document, because members are initialised in declaration order and
    // this initialiser uses it.
    std::shared_ptr<GVShapeLayer> layer = GVShapeLayer::layerWithSize(QSizeF(400, 300), document);
    AlignFixture() {
        registerGraphicClassesOnce();
        GVRegisterShapeLayer();
        document->base->addLayer(layer);
    }
    ~AlignFixture() { document->close(); }
    // Places a rectangle for each box and selects them in the given order. Index 0 is therefore
    // both the first selected graphic, which centring and sizing follow, and the front-most one,
    // which matters when combining.
    std::vector<GVGraphicPtr> add(const std::vector<QRectF> &boxes) {
        std::vector<GVGraphicPtr> made;
        for (const QRectF &box : boxes)
            made.push_back(rectangleAt(box, cg::Color::rgb(0.2, 0.4, 0.6)));
        layer->setGraphicsIgnoringUndo(made);
        for (const auto &g : made)
            layer->selectGraphic(g);
        // Runs pending events before clearing the stack, so that nothing from the setup is
        // recorded afterwards. Tests can then read canUndo() as whether the action itself recorded
        // anything.
        QCoreApplication::processEvents();
        document->undoManager()->removeAllActions();
        return made;
    }
    // Pending events run first, so the name read is that of the completed step.
    QString undoName() {
        QCoreApplication::processEvents();
        return document->undoManager()->undoActionName();
    }
};

TEST(GVShapeLayerAlign, EdgesMeetTheMostExtremeEdgeAndTheEarliestWinsATie) {
    // Expected values come from the three boxes used below: left edges 10, 4, 4 give 4; right
    // edges 30, 34, 14 give 34; upper edges 50, 15, 90 give 90; lower edges 30, 5, 50 give 5.
    // QRectF calls the smaller y top(), so with y up the names look swapped.
    const struct {
        const char *action;
        std::function<double(const QRectF &)> edge;
        double expected;
        const char *undoName;
    } cases[] = {
        {"alignLeftEdges:", [](const QRectF &r) { return r.left(); }, 4, "Align Left Edges"},
        {"alignRightEdges:", [](const QRectF &r) { return r.right(); }, 34, "Align Right Edges"},
        // y up: the top edge is the largest y.
        {"alignTopEdges:", [](const QRectF &r) { return r.bottom(); }, 90, "Align Top Edges"},
        {"alignBottomEdges:", [](const QRectF &r) { return r.top(); }, 5, "Align Bottom Edges"},
    };
    for (const auto &c : cases) {
        // A new fixture for each action, since an earlier alignment would change the edges the
        // next one starts from.
        AlignFixture f;
        const auto graphics = f.add({QRectF(10, 30, 20, 20), QRectF(4, 5, 30, 10), QRectF(4, 50, 10, 40)});
        ASSERT_TRUE(f.layer->respondsToCanvasAction(QString::fromLatin1(c.action))) << c.action;
        f.layer->performCanvasAction(QString::fromLatin1(c.action));
        for (const auto &g : graphics)
            EXPECT_DOUBLE_EQ(c.edge(g->bounds()), c.expected) << c.action;
        EXPECT_EQ(f.undoName(), QString::fromLatin1(c.undoName));
        f.document->undoManager()->undo();
        // The first box is moved by all four actions, so finding it back in place shows that the
        // undo worked.
        EXPECT_EQ(graphics[0]->bounds(), QRectF(10, 30, 20, 20)) << c.action << " is one undo step";
    }
}

TEST(GVShapeLayerAlign, CentresAndSizesFollowTheFirstSelectedGraphic) {
    AlignFixture f;
    const auto g = f.add({QRectF(100, 100, 20, 20), QRectF(0, 0, 50, 10), QRectF(100.0000001, 7, 20, 80)});
    // The first box has its centre at (110, 110). The second moves there from x = 25; the third is
    // off by only 1e-7, which is inside the tolerance.
    f.layer->alignHorizontalCenters();
    EXPECT_DOUBLE_EQ(g[1]->bounds().center().x(), 110);
    // EXPECT_DOUBLE_EQ allows a difference of a few units in the last place, so even a shift of
    // 1e-7 would fail here.
    EXPECT_DOUBLE_EQ(g[2]->bounds().x(), 100.0000001) << "already within 1e-6: not touched";
    f.layer->alignVerticalCenters();
    EXPECT_DOUBLE_EQ(g[1]->bounds().center().y(), 110);
    EXPECT_DOUBLE_EQ(g[2]->bounds().center().y(), 110);

    AlignFixture s;
    // The first width, 50, is the model. The second differs by 1e-7 and is left alone, while the
    // third shrinks from 80 to 50. The height pass then takes 10 from the same first box.
    const auto w = s.add({QRectF(0, 0, 50, 10), QRectF(0, 20, 50.0000001, 10), QRectF(0, 40, 80, 30)});
    s.layer->makeSameWidth();
    EXPECT_DOUBLE_EQ(w[1]->bounds().width(), 50.0000001);
    EXPECT_DOUBLE_EQ(w[2]->bounds().width(), 50);
    EXPECT_EQ(w[2]->bounds().topLeft(), QPointF(0, 40)) << "the origin stays";
    s.layer->makeSameHeight();
    EXPECT_DOUBLE_EQ(w[2]->bounds().height(), 10);
}

// Bezier shapes take the new size into their path: the path's bounds are the graphic's new bounds
// (the left and top edges kept), and one Undo puts the path back.
TEST(GVShapeLayerAlign, MakeSameSizeScalesTheBezierPathsInOneStep) {
    // Each pass changes one dimension of the second shape, from 30 × 20 to 60 × 20 or to 30 × 40,
    // and checks that the other one stays.
    for (const bool width : {true, false}) {
        SCOPED_TRACE(width ? "width" : "height");
        AlignFixture f;
        std::vector<GVGraphicPtr> made;
        std::vector<KLBezierPathRef> paths;
        for (const QRectF &box : {QRectF(10, 10, 60, 40), QRectF(100, 120, 30, 20)}) {
            KLBezierPathRef path = KLBezierPath::bezierPath();
            path->moveToPoint(box.topLeft());
            // The end point comes first, then the two control points. Both control points lie on
            // the right edge of the box, so the curve stays inside it and the path's bounds equal
            // the box.
            path->curveToPoint(box.bottomRight(), QPointF(box.right(), box.top()),
                               QPointF(box.right(), box.top() + box.height() / 2));
            path->lineToPoint(QPointF(box.left(), box.bottom()));
            auto shape = std::make_shared<GVBezierShape>();
            shape->setKLPath(path);
            // Kept from before the resize, as the reference for the comparison after the undo.
            paths.push_back(shape->committedPath());
            made.push_back(shape);
        }
        f.layer->setGraphicsIgnoringUndo(made);
        for (const auto &g : made)
            f.layer->selectGraphic(g);
        // Does the same clean-up as add(), which can't be used here because it only makes
        // rectangles.
        QCoreApplication::processEvents();
        f.document->undoManager()->removeAllActions();
        const QRectF before = made[1]->bounds();

        if (width)
            f.layer->makeSameWidth();
        else
            f.layer->makeSameHeight();
        const auto second = std::static_pointer_cast<GVBezierShape>(made[1]);
        const QRectF path = second->committedPath()->bounds();
        EXPECT_NEAR(path.width(), width ? 60 : 30, 1e-9);
        EXPECT_NEAR(path.height(), width ? 20 : 40, 1e-9);
        EXPECT_NEAR(path.left(), before.left(), 1e-9);
        EXPECT_NEAR(path.top(), before.top(), 1e-9);
        // Compared exactly: the graphic's bounds have to be the path's own bounds, not a
        // separately calculated box.
        EXPECT_EQ(second->bounds(), path);
        EXPECT_EQ(f.undoName(), QString::fromLatin1(width ? "Make Same Width" : "Make Same Height"));

        f.document->undoManager()->undo();
        EXPECT_TRUE(second->committedPath()->isEqualToPath(*paths[1]));
        EXPECT_EQ(second->bounds(), before);
        // The stack was emptied before the action, so a step left after one undo would mean that
        // the path and the bounds were recorded apart.
        EXPECT_FALSE(f.document->undoManager()->canUndo()) << "more than one step";
    }
}

TEST(GVShapeLayerAlign, FewerThanTwoOrALockedLayerChangeNothing) {
    AlignFixture f;
    const auto one = f.add({QRectF(10, 10, 20, 20)});
    // With one graphic selected the action is not offered, and calling the method directly must do
    // nothing either.
    EXPECT_FALSE(f.layer->respondsToCanvasAction(QStringLiteral("alignLeftEdges:")));
    f.layer->alignRightEdges();
    EXPECT_EQ(one[0]->bounds(), QRectF(10, 10, 20, 20));
    EXPECT_FALSE(f.document->undoManager()->canUndo());

    AlignFixture l;
    const auto two = l.add({QRectF(10, 10, 20, 20), QRectF(40, 40, 10, 10)});
    l.layer->setLocked(true);
    // Clears again after locking, so that a step recorded by the lock itself can't be mistaken for
    // one from the alignment.
    l.document->undoManager()->removeAllActions();
    // On an unlocked layer this would move the second box from x = 40 to x = 10.
    l.layer->alignLeftEdges();
    EXPECT_EQ(two[1]->bounds(), QRectF(40, 40, 10, 10));
    EXPECT_FALSE(l.document->undoManager()->canUndo());
}

TEST(GVShapeLayerCombine, TheUnionOfTwoOverlappingRectanglesReplacesThemByOneSelectedShape) {
    AlignFixture f;
    // The squares span 10 to 50 and 30 to 70 on both axes, so their union spans 10 to 70.
    const auto g = f.add({QRectF(10, 10, 40, 40), QRectF(30, 30, 40, 40)});
    g[0]->setFillColor(cg::Color::rgb(1, 0, 0));
    f.layer->performCanvasAction(QStringLiteral("unionSelectedShapesAction:"));
    ASSERT_EQ(f.layer->graphics().size(), 1u);
    // The sources are plain rectangles, but the combined outline is a Bezier shape.
    const auto shape = std::dynamic_pointer_cast<GVBezierShape>(f.layer->graphics().front());
    ASSERT_TRUE(shape);
    EXPECT_NEAR(shape->bounds().left(), 10, 1e-6);
    EXPECT_NEAR(shape->bounds().right(), 70, 1e-6);
    EXPECT_EQ(f.layer->selectedGraphics(), std::vector<GVGraphicPtr>{shape});
    EXPECT_EQ(shape->fillColor(), cg::Color::rgb(1, 0, 0)) << "styled like the front-most source";
    EXPECT_EQ(f.undoName(), QStringLiteral("Shape Union"));
    f.document->undoManager()->undo();
    // Compares pointers: undo has to bring back the same two objects in the same order, not equal
    // copies.
    EXPECT_EQ(f.layer->graphics(), g);
}

TEST(GVShapeLayerCombine, RectanglesThatDoNotMeetAreLeftWithAMessage) {
    AlignFixture f;
    auto canvas = std::make_shared<ServicesCanvas>();
    // The canvas collects the messages the layer shows, so it has to be in place before the
    // actions run.
    f.document->canvasView = canvas;
    const auto g = f.add({QRectF(10, 10, 20, 20), QRectF(100, 100, 20, 20)});
    f.layer->unionSelectedShapesAction();
    f.layer->intersectSelectedShapesAction();
    EXPECT_EQ(f.layer->graphics(), g);
    // One notice for each refused action. The first comes from the union, which also insists that
    // the shapes overlap and uses the same wording about a missing intersection.
    ASSERT_EQ(canvas->notices.size(), 2u);
    EXPECT_EQ(canvas->notices[0].first,
              QStringLiteral("Sorry, but there is no intersection between the selected shapes."));
    EXPECT_EQ(canvas->notices[0].second, 2);
}

TEST(GVShapeLayerCombine, IntersectionDifferenceAndAltKeepingTheSources) {
    {
        AlignFixture f;
        f.add({QRectF(10, 10, 40, 40), QRectF(30, 30, 40, 40)});
        f.layer->intersectSelectedShapesAction();
        ASSERT_EQ(f.layer->graphics().size(), 1u);
        // The squares share the span from 30 to 50, hence a left edge of 30 and a width of 20.
        EXPECT_NEAR(f.layer->graphics().front()->bounds().left(), 30, 1e-6);
        EXPECT_NEAR(f.layer->graphics().front()->bounds().width(), 20, 1e-6);
        EXPECT_EQ(f.undoName(), QStringLiteral("Shape Intersect"));
    }
    {
        // Without Shift the front square is cut out of the back one; the result has the back style.
        AlignFixture f;
        // The first box is the front one. Taking its 30 to 70 out of the back one's 10 to 50
        // leaves 10 to 30, a width of 20.
        const auto g = f.add({QRectF(30, 10, 40, 40), QRectF(10, 10, 40, 40)});
        g[1]->setFillColor(cg::Color::rgb(0, 1, 0));
        f.layer->differenceSelectedShapesAction();
        ASSERT_EQ(f.layer->graphics().size(), 1u);
        const QRectF b = f.layer->graphics().front()->bounds();
        EXPECT_NEAR(b.left(), 10, 1e-6);
        EXPECT_NEAR(b.width(), 20, 1e-6);
        EXPECT_EQ(f.layer->graphics().front()->fillColor(), cg::Color::rgb(0, 1, 0));
    }
    {
        AlignFixture f;
        const auto g = f.add({QRectF(10, 10, 40, 40), QRectF(30, 30, 40, 40)});
        f.keys.bits = KLEventAdditions::OptionKeyBit;
        f.layer->unionSelectedShapesAction();
        EXPECT_EQ(f.layer->graphics().size(), 3u) << "Alt keeps the sources";
        // The new shape goes in front at index 0, which pushes the sources to 1 and 2. Only the
        // new shape ends up selected.
        EXPECT_EQ(f.layer->graphics()[1], g[0]);
        EXPECT_EQ(f.layer->selectedGraphics().size(), 1u);
    }
}

TEST(GVShapeLayerCombine, DivisionAndExclusionOfTwoOverlappingSquares) {
    AlignFixture f;
    f.add({QRectF(10, 10, 40, 40), QRectF(30, 30, 40, 40)});
    // The overlap from 30 to 50 becomes a piece of its own, and each square keeps an L-shaped
    // rest, which makes three shapes. All of them are selected.
    f.layer->divideSelectedShapesAction();
    EXPECT_EQ(f.layer->graphics().size(), 3u) << "both outsides and the overlap";
    EXPECT_EQ(f.layer->selectedGraphics().size(), 3u);
    EXPECT_EQ(f.undoName(), QStringLiteral("Shape Divide"));

    AlignFixture x;
    x.add({QRectF(10, 10, 40, 40), QRectF(30, 30, 40, 40)});
    x.layer->xorSelectedShapesAction();
    // The number of shapes is left open, as the two separate areas may come back as one path or
    // several; only their type is fixed.
    EXPECT_GE(x.layer->graphics().size(), 1u);
    for (const auto &g : x.layer->graphics())
        EXPECT_TRUE(std::dynamic_pointer_cast<GVBezierShape>(g));
    EXPECT_EQ(x.undoName(), QStringLiteral("Shape Exclusion"));

    AlignFixture l;
    const auto g = l.add({QRectF(10, 10, 40, 40), QRectF(30, 30, 40, 40)});
    // The lock is checked by the actions themselves, as these direct calls don't go through
    // performCanvasAction.
    l.layer->setLocked(true);
    l.layer->divideSelectedShapesAction();
    l.layer->unionSelectedShapesAction();
    EXPECT_EQ(l.layer->graphics(), g) << "a locked layer stays as it was";
}

} // namespace
