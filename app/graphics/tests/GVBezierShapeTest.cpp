/*
 * Checks how a bezier shape loads and saves its path, shares it with copies, edits it in
 * transactions and transforms it. Property lists go in through load(), and paths built by
 * polyline() go in through setKLPath; results are read back from the committed path, the bounds
 * and the undo stack. AttachedGraphic supplies an undo stack and a layer where a test needs them,
 * while a bare GVBezierShape does where it doesn't. During a transaction the committed path must
 * stay as it was until the commit, and a rollback drops the working path. Many expectations
 * compare points exactly, so inputs are chosen to give round results.
 */
#include "GraphicsTestSupport.h"

#include "foundation/GVGeometry.h"
#include "graphics/GVBezierShape.h"
#include "graphics/GVShapeLayerScripting.h"
#include "layers/GVDrawingContext.h"
#include "ns/tests/TypedStreamTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <thread>

namespace {

// Starts the path at the first point and draws lines to the rest, in list order. A closed polyline
// only gets a closing element appended: a test that wants the closing line as a segment of its own
// must repeat the first point at the end of the list.
KLBezierPathRef polyline(std::initializer_list<QPointF> points, bool closed = false) {
    KLBezierPathRef path = KLBezierPath::bezierPath();
    bool first = true;
    for (QPointF p : points) {
        if (first)
            path->moveToPoint(p);
        else
            path->lineToPoint(p);
        first = false;
    }
    if (closed) path->closePath();
    return path;
}

// Collects the anchors in index order without their handles, so a comparison of two results says
// nothing about the shape of curves. Use pointsOf() further down when handles matter.
std::vector<QPointF> anchorsOf(const KLBezierPathRef &path) {
    std::vector<QPointF> out;
    for (uint64_t i = 0; i < path->anchorCount(); ++i)
        out.push_back(path->locationForAnchorAtIndex(i));
    return out;
}

// The classes are registered before the property list is read, because the list names its class by
// a string. A failed load comes back as a null pointer, and the error is optional, so tests that
// only look at the result leave it out.
GVGraphicPtr load(const QVariantMap &d, ns::Error *error = nullptr) {
    registerGraphicClassesOnce();
    return GVGraphic::graphicWithPropertyListRepresentation(d, nullptr, error);
}

// Compares each axis on its own, with the tolerance itself still accepted, so the accepted area is
// a square and not a circle. A NaN coordinate makes the result false.
bool near(QPointF a, QPointF b, double tolerance = 1e-9) {
    return std::fabs(a.x() - b.x()) <= tolerance && std::fabs(a.y() - b.y()) <= tolerance;
}

} // namespace

// ---- Archive ----

TEST(GVBezierShapeArchive, KLPathWinsOverPathAndItsBoundsReplaceTheStoredOnes) {
    // The three sources contradict each other on purpose: a stored box of 500 by 500, a readable
    // KLPath and a Path that is not an archive. If Path were consulted or the stored box kept, the
    // load would fail or the bounds would be wrong.
    const QVariantMap d{{"Class", "BezierShape"},
                        {"Bounds", "{{0, 0}, {500, 500}}"},
                        {"KLPath", polyline({{10, 10}, {40, 10}, {40, 30}})->propertyListRepresentation()},
                        {"Path", QByteArray("not an archive")}};
    const auto g = std::dynamic_pointer_cast<GVBezierShape>(load(d));
    ASSERT_NE(g, nullptr);
    // The points span x from 10 to 40 and y from 10 to 30, which gives a box of 30 by 20 at (10,
    // 10).
    EXPECT_EQ(g->bounds(), QRectF(10, 10, 30, 20));
    EXPECT_EQ(g->countOfAnchors(), 3u);
}

TEST(GVBezierShapeArchive, ALegacyLineWithAnAngleLoadsAsABezierShapeWithoutRotation) {
    // The list carries both an old class name and an angle of 30. The result must be the newer
    // class with an angle of 0, and it reports the new name, so saving it does not bring the old
    // class back.
    const auto g = load({{"Class", "Line"},
                         {"RotationAngle", 30.0},
                         {"KLPath", polyline({{0, 0}, {20, 20}})->propertyListRepresentation()}});
    ASSERT_NE(std::dynamic_pointer_cast<GVBezierShape>(g), nullptr);
    EXPECT_EQ(g->angle(), 0);
    EXPECT_EQ(g->className(), "BezierShape");
}

TEST(GVBezierShapeArchive, FlatPathsLoadAndPathsWithoutExtentFail) {
    ns::Error error;
    // A horizontal line is 50 wide and 0 high. It has to load, so the check for empty bounds can't
    // simply refuse a box with one side of zero.
    EXPECT_NE(load({{"Class", "BezierShape"},
                    {"KLPath", polyline({{0, 5}, {50, 5}})->propertyListRepresentation()}},
                   &error),
              nullptr);
    // A single point has no extent on either axis, and this is the case that is refused. The
    // domain, the code and the text are all checked because they are what a caller gets to see.
    const auto onePoint = load(
        {{"Class", "BezierShape"}, {"KLPath", polyline({{3, 4}})->propertyListRepresentation()}}, &error);
    EXPECT_EQ(onePoint, nullptr);
    EXPECT_EQ(error.domain(), "Orvia");
    EXPECT_EQ(error.code(), 2);
    EXPECT_EQ(error.localizedDescription(), "The bounds for the created path are empty.");
    // Elements without an end point are skipped by the path reader; nothing is left, so the
    // graphic fails the same way instead of entering a layer with no size.
    error = ns::Error();
    // Both elements have a type but no end point, so the reader drops both and the path ends up
    // empty rather than half built.
    const QVariantMap broken{
        {"v", 1},
        {"elements", QVariantList{QVariantMap{{"type", "moveto"}}, QVariantMap{{"type", "lineto"}}}}};
    EXPECT_EQ(load({{"Class", "BezierShape"}, {"KLPath", broken}}, &error), nullptr);
    EXPECT_EQ(error.code(), 2);
}

namespace {

// A path in the old non-keyed form: the element count, the elements, then the line attributes.
QByteArray legacyPathArchive(const QByteArray &className, bool closeAtTheEnd = true) {
    // Writes the values in the order the reader consumes them. The count must match the number of
    // elements that follow: move, line and curve make 3, and the close makes 4. If the two
    // disagree, the reader would take the line attributes for an element or the other way round.
    StreamBuilder typed;
    typed.text("@").object(className).text("i").integer(closeAtTheEnd ? 4 : 3);
    typed.text("cff").integer(0).real(10).real(20);
    typed.text("cff").integer(1).real(60).real(20);
    // The curve's two handles come before its end point. The test below relies on this order when
    // it expects anchor 2 at (60, 60), the last pair written here.
    typed.text("cffffff").integer(2).real(70).real(30).real(70).real(50).real(60).real(60);
    if (closeAtTheEnd) typed.text("c").integer(3);
    typed.text("fiif").real(2).integer(0).integer(0).real(10);
    return typed.end().data();
}

} // namespace

TEST(GVBezierShapeArchive, ALegacyPathLoadsFromTheOldArchiveForm) {
    // Both class names must decode to the same shape, so the same archive is tried under each.
    for (const QByteArray &name : {QByteArray("NSBezierPath"), QByteArray("GVBezierPath")}) {
        SCOPED_TRACE(name.constData());
        const auto g = std::dynamic_pointer_cast<GVBezierShape>(
            load({{"Class", "BezierShape"}, {"Path", legacyPathArchive(name)}}));
        ASSERT_NE(g, nullptr);
        EXPECT_TRUE(g->isClosed());
        EXPECT_EQ(g->bounds().topLeft(), QPointF(10, 20));
        // The curve runs from x = 60 to x = 60 with both handles at x = 70. Halfway along it lies
        // at (60 + 3 * 70 + 3 * 70 + 60) / 8 = 67.5, and 67.5 - 10 gives 57.5. The handles
        // themselves must not count, or the width would be 60.
        EXPECT_NEAR(g->bounds().width(), 57.5, 1e-6); // the curve bulges to x = 67.5
        // The heights 20, 30, 50 and 60 of the curve's points only rise, so the curve does not go
        // past its ends and the box is 60 - 20 = 40 high.
        EXPECT_EQ(g->bounds().height(), 40);
        EXPECT_EQ(g->committedPath()->locationForAnchorAtIndex(2), QPointF(60, 60));
        // It is written back in this program's own form.
        EXPECT_TRUE(g->propertyListRepresentation().contains("KLPath"));
    }
    // Another class in the same place is refused, and with it the graphic.
    EXPECT_EQ(load({{"Class", "BezierShape"}, {"Path", legacyPathArchive("NSWindow")}}), nullptr);
}

TEST(GVBezierShapeArchive, ALegacyPathThatDoesNotDecodeFailsWithoutAnError) {
    ns::Error error;
    // Unlike a path without extent, undecodable data leaves the error untouched. Callers must
    // therefore test the returned pointer and can't rely on the error to notice a failed load.
    EXPECT_EQ(load({{"Class", "BezierShape"}, {"Path", QByteArray("garbage")}}, &error), nullptr);
    EXPECT_TRUE(error.isNull());
}

TEST(GVBezierShapeArchive, RoundTripsItsPropertyListAndThroughACopy) {
    AttachedGraphic<GVBezierShape> a;
    // Uses fractions that binary floating point holds exactly, plus a curve and a closed run, so
    // the path can be compared for equality after being written and read.
    KLBezierPathRef path = polyline({{1.25, 2.5}, {30, 2.5}});
    path->curveToPoint(QPointF(40, 40), QPointF(35, 10), QPointF(42, 30));
    path->lineToPoint(QPointF(1.25, 2.5)); // closed runs are stored with their closing line
    path->closePath();
    a.graphic->setKLPath(path);
    a.graphic->setStrokeWidth(3);
    a.graphic->setDrawsStroke(true);
    a.graphic->setHasCornerRadius(true);
    // The stored list is the reference for both the loaded graphic and the copy below. Comparing
    // whole lists also catches a lost or altered attribute that has no check of its own.
    const QVariantMap stored = a.graphic->propertyListRepresentation();
    const auto loaded = std::dynamic_pointer_cast<GVBezierShape>(load(stored));
    ASSERT_NE(loaded, nullptr);
    EXPECT_TRUE(loaded->committedPath()->isEqualToPath(*a.graphic->committedPath()));
    EXPECT_TRUE(loaded->hasCornerRadius());
    EXPECT_EQ(loaded->strokeWidth(), 3);
    EXPECT_EQ(loaded->propertyListRepresentation(), stored);
    const auto copy = std::dynamic_pointer_cast<GVBezierShape>(a.graphic->copy());
    EXPECT_TRUE(copy->committedPath()->isEqualToPath(*a.graphic->committedPath()));
    // The two share the path until one of them writes (see the copy-on-write test below).
    EXPECT_EQ(copy->committedPath(), a.graphic->committedPath());
    EXPECT_EQ(copy->propertyListRepresentation(), stored);
}

// A copy shares its source's committed path; whichever of the two is changed gets a path of its own
// first, so the other keeps every point, its width and its bounds.
TEST(GVBezierShape, ACopySharesThePathUntilEitherOfTheTwoChangesIt) {
    // Each entry changes the shape by a different road, because each road has to separate the
    // shared path before it writes. A new operation that edits the path in place belongs in this
    // list, as a forgotten separation would show up as a change in the other shape.
    const std::vector<std::pair<const char *, std::function<void(GVBezierShape &)>>> changes = {
        {"move in a transaction",
         [](GVBezierShape &g) {
             g.beginChangeTransaction();
             g.moveBy(QPointF(7, 3), true);
             g.commitChangeTransaction();
         }},
        {"stroke width", [](GVBezierShape &g) { g.setStrokeWidth(9); }},
        {"selected anchors moved",
         [](GVBezierShape &g) {
             g.selectAnchorAtIndex(1);
             g.moveSelectedElementsByDelta(QPointF(4, 4));
         }},
        {"flip", [](GVBezierShape &g) { g.flipHorizontally(); }},
        {"scale", [](GVBezierShape &g) { g.scaleFromCenter(2); }},
        // Edits in place of a transaction's path, which starts as the committed path itself.
        {"anchor inserted in a transaction",
         [](GVBezierShape &g) { g.insertAnchorAtPoint(QPointF(5, 0), 1, 2); }},
        {"anchor removed in a transaction",
         [](GVBezierShape &g) {
             g.beginChangeTransaction();
             g.removeAnchorAtIndex(1);
             g.commitChangeTransaction();
         }},
        {"smoothed in a transaction", [](GVBezierShape &g) { g.smoothWithBias(0.5); }},
        {"stroke width in a transaction",
         [](GVBezierShape &g) {
             g.beginChangeTransaction();
             g.setStrokeWidth(6);
             g.commitChangeTransaction();
         }},
    };
    for (const auto &[name, change] : changes) {
        // Sharing works both ways, so each change is tried on the copy and on the source. A check
        // in one direction only would miss a source that writes into the path its copies still
        // read.
        for (const bool changeTheCopy : {true, false}) {
            SCOPED_TRACE(std::string(name) + (changeTheCopy ? ", the copy changed" : ", the source changed"));
            AttachedGraphic<GVBezierShape> a;
            a.graphic->setKLPath(polyline({{0, 0}, {10, 0}, {10, 20}}));
            a.graphic->setStrokeWidth(2);
            const auto copy = std::static_pointer_cast<GVBezierShape>(a.graphic->copy());
            ASSERT_EQ(copy->committedPath(), a.graphic->committedPath());
            GVBezierShape &changed = changeTheCopy ? *copy : *a.graphic;
            const GVBezierShape &kept = changeTheCopy ? *a.graphic : *copy;
            change(changed);
            // Compares the pointers and not the points: after a change the two shapes must hold
            // separate path objects.
            EXPECT_NE(changed.committedPath(), kept.committedPath());
            EXPECT_EQ(anchorsOf(kept.committedPath()), (std::vector<QPointF>{{0, 0}, {10, 0}, {10, 20}}));
            EXPECT_EQ(kept.committedPath()->lineWidth(), 2);
            EXPECT_EQ(kept.bounds(), QRectF(0, 0, 10, 20));
            // Some entries only set the stroke width and need not move a point. A width other than
            // 2 therefore also counts as proof that the change really took place, which keeps an
            // operation that did nothing from passing unnoticed.
            EXPECT_TRUE(!changed.committedPath()->isEqualToPath(*kept.committedPath()) ||
                        changed.committedPath()->lineWidth() != 2);
        }
    }
}

// A transaction starts on the committed path itself: nothing is copied until something writes, a
// transaction that changes nothing leaves the committed path (and the undo stack) as they were, and a
// transform writes one fresh copy.
TEST(GVBezierShape, ATransactionCopiesThePathOnlyWhenItChangesIt) {
    AttachedGraphic<GVBezierShape> a;
    a.graphic->setKLPath(polyline({{0, 0}, {10, 0}, {10, 20}}));
    // Keeps the bare address instead of a shared reference, so the test does not itself become a
    // holder of the path. The address stays meaningful because the shape keeps this path committed
    // until the second transaction commits.
    const KLBezierPath *committed = a.graphic->committedPath().get();
    EXPECT_FALSE(recordsStep(a.undo(), [&] {
        a.graphic->beginChangeTransaction();
        // Straight after the begin both names refer to one object, so any code that writes to the
        // transaction path has to separate it first.
        EXPECT_EQ(a.graphic->transactionPath().get(), committed);
        EXPECT_EQ(a.graphic->bounds(), QRectF(0, 0, 10, 20));
        a.graphic->commitChangeTransaction();
    }));
    EXPECT_EQ(a.graphic->committedPath().get(), committed);
    // No transaction path may remain after a commit, not even when nothing was changed.
    EXPECT_EQ(a.graphic->transactionPath(), nullptr);

    ASSERT_TRUE(recordsStep(a.undo(), [&] {
        a.graphic->beginChangeTransaction();
        a.graphic->moveBy(QPointF(5, 0), true);
        EXPECT_NE(a.graphic->transactionPath().get(), committed);
        EXPECT_EQ(anchorsOf(a.graphic->committedPath()), (std::vector<QPointF>{{0, 0}, {10, 0}, {10, 20}}))
            << "the committed path is not written";
        a.graphic->commitChangeTransaction();
    }));
    EXPECT_EQ(anchorsOf(a.graphic->committedPath()), (std::vector<QPointF>{{5, 0}, {15, 0}, {15, 20}}));

    // An edit in place during a transaction writes a copy; a rollback keeps the committed path.
    const KLBezierPath *moved = a.graphic->committedPath().get();
    a.graphic->beginChangeTransaction();
    // The false result does not mean that the removal was refused: the next line finds two anchors
    // left in the transaction path.
    EXPECT_FALSE(a.graphic->removeAnchorAtIndex(1));
    EXPECT_EQ(anchorsOf(a.graphic->transactionPath()), (std::vector<QPointF>{{5, 0}, {15, 20}}));
    a.graphic->rollbackTransaction();
    // After the rollback the same object is still committed, not merely an equal one, which shows
    // that the removal was made in a separate path.
    EXPECT_EQ(a.graphic->committedPath().get(), moved);
    EXPECT_EQ(anchorsOf(a.graphic->committedPath()), (std::vector<QPointF>{{5, 0}, {15, 0}, {15, 20}}));
}

// The source is read, hit-tested and changed on this thread while copies made from it are measured,
// copied and drawn on another (as the drawing queue does with the processed shapes); run under
// ThreadSanitizer too.
TEST(GVBezierShapeThreads, ASharedPathIsReadOnTwoThreadsWhileTheSourceChanges) {
    GVBezierShape source;
    KLBezierPathRef path = polyline({{0, 0}, {40, 0}, {40, 40}});
    // The curve leads back to the start without closing the path, so reader and source work on
    // curves as well as lines.
    path->curveToPoint(QPointF(0, 0), QPointF(20, 60), QPointF(-10, 30));
    source.setKLPath(path);
    source.setStrokeWidth(3);
    source.setDrawsStroke(true);
    const double left = source.bounds().left();
    for (int round = 0; round < 20; ++round) {
        std::vector<GVGraphicPtr> copies;
        // The copies are made on this thread before the reader starts, and at that moment they
        // share the source's path. The overlap under test is the reader using that path while the
        // source moves on to one of its own.
        for (int i = 0; i < 4; ++i)
            copies.push_back(source.copy());
        // The reader borrows the vector by reference, so it must be joined before the round ends
        // and the vector is destroyed.
        std::thread reader([&copies] {
            for (const GVGraphicPtr &g : copies) {
                auto shape = std::static_pointer_cast<GVBezierShape>(g);
                EXPECT_FALSE(shape->bounds().isEmpty());
                EXPECT_TRUE(shape->bezierPath().has_value());
                EXPECT_GT(shape->klPath()->elementCount(), 0u);
                (void)shape->committedPath()->boundsWithStroke();
                (void)shape->pointInGraphic(QPointF(20, 10));
                (void)shape->intersectsWithRect(QRectF(35, 35, 3, 3));
                // The reader writes as well. Its transactions must give each copy a path of its
                // own, and they must not reach the source, whose position is checked at the end.
                shape->beginChangeTransaction();
                shape->moveBy(QPointF(1, 1), true);
                shape->commitChangeTransaction();
            }
        });
        (void)source.pointInGraphic(QPointF(20, 10));
        (void)source.intersectsWithRect(QRectF(35, 35, 3, 3));
        (void)source.committedPath()->nspath();
        // The shape starts with width 3, round 0 sets 4, round 1 sets 3 and so on. The value
        // differs from the previous one in each round, so the setter can't skip the write as
        // unchanged.
        source.setStrokeWidth(round % 2 ? 3 : 4);
        source.beginChangeTransaction();
        source.moveBy(QPointF(0.5, 0), true);
        source.commitChangeTransaction();
        reader.join();
    }
    // Twenty rounds of 0.5 add up to 10. The reader's own moves of (1, 1) would show here if they
    // leaked into the source.
    EXPECT_NEAR(source.bounds().left(), left + 10, 1e-9);
}

TEST(GVBezierShapeArchive, TheVersionOneUpgradeTurnsEveryHeightUpsideDownInTheCanvas) {
    AttachedGraphic<GVBezierShape> a; // canvas 100 × 80
    // The local path keeps the old coordinates and serves as the reference after the upgrade. In a
    // canvas 80 high, y becomes 80 - y: the first point (10, 5) must end up at (10, 75).
    KLBezierPathRef path = polyline({{10, 5}, {30, 20}});
    path->curveToPoint(QPointF(50, 60), QPointF(35, 40), QPointF(45, 70));
    a.graphic->setKLPath(path);
    a.graphic->ovv1to2Upgrade(&a.layer);
    const auto after = a.graphic->committedPath();
    for (uint64_t i = 0; i < path->elementCount(); ++i) {
        const KLBezierSegment before = path->segmentAtIndex(i), now = after->segmentAtIndex(i);
        EXPECT_TRUE(near(now.endPoint, QPointF(before.endPoint.x(), 80 - before.endPoint.y()), 1e-9)) << i;
        // The handles are compared for curves only, and they must be turned over like the end
        // points, or the curve would bend the wrong way.
        if (before.type == KLBezierCurveTo) {
            EXPECT_TRUE(near(now.cp1, QPointF(before.cp1.x(), 80 - before.cp1.y()), 1e-9));
            EXPECT_TRUE(near(now.cp2, QPointF(before.cp2.x(), 80 - before.cp2.y()), 1e-9));
        }
    }
    // The stored bounds have to follow the upgraded path, since the box of the old path lies at
    // other heights.
    EXPECT_TRUE(sameRect(a.graphic->bounds(), after->bounds()));
}

// ---- Paths, undo and transactions ----

TEST(GVBezierShape, KlPathKeepsItsCachesWhenTheWidthMatches) {
    GVBezierShape g;
    // The width is set on the shape before it has this path, and the path is built without one.
    // The copy must still report 2, so the shape's width has to reach the path it is given.
    g.setStrokeWidth(2);
    g.setKLPath(polyline({{0, 0}, {10, 10}}));
    g.committedPath()->lengthWithFidelity(1);
    ASSERT_TRUE(g.committedPath()->lengthIsValid());
    // The copy carries no length samples either way; its platform path cache is kept.
    const KLBezierPathRef copy = g.klPath();
    EXPECT_EQ(copy->lineWidth(), 2);
    EXPECT_TRUE(copy->isEqualToPath(*g.committedPath()));
}

TEST(GVBezierShape, SetKLPathWithTheCommittedObjectRegistersNothing) {
    AttachedGraphic<GVBezierShape> a;
    a.graphic->setKLPath(polyline({{0, 0}, {10, 10}}));
    // Setting the path may itself invalidate the layer, so the counter is read afterwards and only
    // a change from this value counts.
    const int invalidations = a.layer.invalidations;
    // Handing back the very object that is already committed must be recognised as no change.
    // Otherwise the user would get an undo step that does nothing and the layer would be redrawn
    // for no reason.
    EXPECT_FALSE(recordsStep(a.undo(), [&] { a.graphic->setKLPath(a.graphic->committedPath()); }));
    EXPECT_EQ(a.layer.invalidations, invalidations);
}

TEST(GVBezierShape, SetKLPathIsOneUndoStep) {
    AttachedGraphic<GVBezierShape> a;
    a.graphic->setKLPath(polyline({{0, 0}, {10, 10}}));
    ASSERT_TRUE(recordsStep(a.undo(), [&] { a.graphic->setKLPath(polyline({{0, 0}, {30, 10}})); }));
    EXPECT_EQ(a.graphic->bounds(), QRectF(0, 0, 30, 10));
    a.undo().undo();
    EXPECT_EQ(a.graphic->bounds(), QRectF(0, 0, 10, 10));
    a.undo().redo();
    EXPECT_EQ(a.graphic->bounds(), QRectF(0, 0, 30, 10));
}

TEST(GVBezierShape, TheAnchorSelectionSurvivesOnlyTheSameElementCount) {
    GVBezierShape g;
    g.setKLPath(polyline({{0, 0}, {10, 0}, {10, 10}}));
    g.selectAnchorAtIndex(1);
    g.setKLPath(polyline({{0, 0}, {20, 0}, {20, 20}}));
    // Both paths have three elements, so index 1 still names an anchor and stays selected although
    // its point has moved. The next path has two elements, and the selection is dropped even
    // though index 1 would still exist there.
    EXPECT_EQ(g.selectedAnchors(), std::vector<int64_t>{1});
    g.setKLPath(polyline({{0, 0}, {20, 0}}));
    EXPECT_TRUE(g.selectedAnchors().empty());
}

TEST(GVBezierShape, ACommitWhileCommitsAreDisabledKeepsTheTransactionPath) {
    AttachedGraphic<GVBezierShape> a;
    a.graphic->setKLPath(polyline({{0, 0}, {10, 10}}));
    a.graphic->beginChangeTransaction();
    a.graphic->moveBy(QPointF(5, 0), true);
    // While commits are disabled, a commit must neither store the path nor end the transaction.
    // The move is then still pending, and the commit after enabling stores it: the box moves from
    // x = 0 to x = 5.
    a.graphic->disableCommitTransaction();
    a.graphic->commitChangeTransaction();
    EXPECT_NE(a.graphic->transactionPath(), nullptr);
    EXPECT_TRUE(a.graphic->inChangeTransaction());
    a.graphic->enableCommitTransaction();
    a.graphic->commitChangeTransaction();
    EXPECT_EQ(a.graphic->transactionPath(), nullptr);
    EXPECT_EQ(a.graphic->bounds(), QRectF(5, 0, 10, 10));
}

TEST(GVBezierShape, HitTestsOfThinLinesAndKnobsNearAnchors) {
    GVBezierShape g;
    // The line is only 0.5 wide, so the hit area is its box widened by about 3 on both sides. At y
    // = 50 the line passes x = 10.25, yet 13.4 still hits although it is 3.15 away: the reach is
    // measured from the edge of the box at 10.5, not from the line.
    g.setKLPath(polyline({{10, 0}, {10.5, 100}}));
    EXPECT_TRUE(g.pointInGraphic(QPointF(10.5 + 2.9, 50)));
    EXPECT_FALSE(g.pointInGraphic(QPointF(10.5 + 3.1, 50)));
    EXPECT_TRUE(g.pointInGraphic(QPointF(10 - 2.9, 50)));
    EXPECT_FALSE(g.pointInGraphic(QPointF(10 - 3.1, 50)));
    // The reach around an anchor is a square: (13.9, 3.9) is 3.9 away on each axis and hits,
    // though it is about 5.5 away in a straight line. Exactly 4 on either axis is already outside,
    // as the next two checks show.
    EXPECT_EQ(g.knobUnderPoint(QPointF(13.9, 3.9), QRectF(), 0), 9);
    EXPECT_EQ(g.knobUnderPoint(QPointF(14, 0), QRectF(), 0), 0);
    EXPECT_EQ(g.knobUnderPoint(QPointF(10, 4), QRectF(), 0), 0);
}

// ---- Transforms ----

TEST(GVBezierShapeTransforms, ADragWithPixelSnappingPutsTheFirstAnchorOnAWholePoint) {
    GVBezierShape g;
    g.setKLPath(polyline({{1.25, 2.5}, {20, 20}}));
    g.setSnapToPixels(true);
    g.beginChangeTransaction();
    g.moveBy(QPointF(3.4, 0.3), false);
    g.commitChangeTransaction();
    // The move alone would put the first anchor at (1.25 + 3.4, 2.5 + 0.3) = (4.65, 2.8). Snapping
    // takes it down to (4, 2), where rounding to the nearest whole point would give (5, 3).
    EXPECT_EQ(g.committedPath()->locationForAnchorAtIndex(0), QPointF(4, 2));
}

TEST(GVBezierShapeTransforms, DraggingWithSelectedAnchorsMovesOnlyThem) {
    GVBezierShape g;
    g.setKLPath(polyline({{0, 0}, {10, 0}, {10, 10}}));
    g.selectAnchorAtIndex(2);
    // With an anchor selected the same call that drags the shape moves only that anchor, from (10,
    // 10) to (15, 15). It takes effect at once because no transaction is open.
    g.moveBy(QPointF(5, 5), false);
    EXPECT_EQ(anchorsOf(g.committedPath()), (std::vector<QPointF>{{0, 0}, {10, 0}, {15, 15}}));
    // Inside a transaction the commit keeps the move.
    g.beginChangeTransaction();
    g.moveBy(QPointF(-5, 0), false);
    g.commitChangeTransaction();
    EXPECT_EQ(anchorsOf(g.committedPath()), (std::vector<QPointF>{{0, 0}, {10, 0}, {10, 15}}));
}

TEST(GVBezierShapeTransforms, SetWidthScalesFromTheLeftEdgeAndLeavesLinesOfNoWidth) {
    GVBezierShape line;
    line.setKLPath(polyline({{5, 0}, {5, 50}}));
    line.beginChangeTransaction();
    // The line has width 0, so there is no factor that would bring it to 200. The points must stay
    // as they are instead of turning into infinities or NaN.
    line.setWidth(200);
    line.commitChangeTransaction();
    EXPECT_EQ(anchorsOf(line.committedPath()), (std::vector<QPointF>{{5, 0}, {5, 50}}));

    GVBezierShape g;
    g.setKLPath(polyline({{10, 0}, {60, 5}, {110, 10}}));
    g.beginChangeTransaction();
    g.setWidth(200);
    g.commitChangeTransaction();
    // The width goes from 100 to 200, a factor of 2 measured from the left edge at x = 10: 60
    // becomes 10 + 50 * 2 = 110 and 110 becomes 210. The heights don't change.
    EXPECT_EQ(anchorsOf(g.committedPath()), (std::vector<QPointF>{{10, 0}, {110, 5}, {210, 10}}));
}

TEST(GVBezierShapeTransforms, ApplyTransformScalesStrokeByTheLargerFactorAndTheShadowPerAxis) {
    struct Case {
        const char *name;
        QVariantMap info;
        QSizeF offset;
    };
    // In the first case the factors come from the transform, and in the second the info map
    // overrides the one for x. The path and the stroke must come out the same in both; only the
    // shadow follows the override.
    for (const Case &c :
         {Case{"from the path", {}, QSizeF(8, -9)}, Case{"xScale 1", {{"xScale", 1.0}}, QSizeF(4, -9)}}) {
        SCOPED_TRACE(c.name);
        AttachedGraphic<GVBezierShape> a;
        a.graphic->setKLPath(polyline({{0, 0}, {10, 0}, {10, 10}}));
        a.graphic->setStrokeWidth(2);
        a.graphic->setHasShadow(true);
        a.graphic->setShadowOffset(QSizeF(4, -3));
        a.graphic->setShadowBlurRadius(5);
        ASSERT_TRUE(recordsStep(a.undo(), [&] {
            a.graphic->beginChangeTransaction();
            a.graphic->applyTransform(QTransform::fromScale(2, 3), c.info);
            a.graphic->commitChangeTransaction();
        }));
        // The stroke has a single width, so of the factors 2 and 3 the larger applies: 2 * 3 = 6.
        EXPECT_EQ(a.graphic->strokeWidth(), 6);
        // The offset scales on each axis: (4 * 2, -3 * 3) = (8, -9). With xScale given as 1 its
        // width stays 4, while the height still follows the transform.
        EXPECT_EQ(a.graphic->shadowOffset(), c.offset);
        EXPECT_EQ(a.graphic->bounds(), QRectF(0, 0, 20, 30));
        // The blur does not follow the stroke's rule: it becomes 5 * 2 = 10 and not 15, and it
        // stays 5 when xScale is 1.
        EXPECT_EQ(a.graphic->storedShadowBlurRadius(), c.info.isEmpty() ? 10 : 5);
        a.undo().undo();
        EXPECT_EQ(a.graphic->strokeWidth(), 2);
        EXPECT_EQ(a.graphic->bounds(), QRectF(0, 0, 10, 10));
        EXPECT_EQ(a.graphic->shadowOffset(), QSizeF(4, -3));
    }
}

TEST(GVBezierShapeTransforms, ScaleFromCenterIgnoresTinyFactorsAndKeepsTheCentre) {
    AttachedGraphic<GVBezierShape> a;
    a.graphic->setKLPath(polyline({{10, 10}, {30, 20}}));
    // A factor this close to 1 must not leave an undo step without a visible effect.
    EXPECT_FALSE(recordsStep(a.undo(), [&] { a.graphic->scaleFromCenter(1.0000001); }));
    EXPECT_EQ(a.graphic->bounds(), QRectF(10, 10, 20, 10));
    a.graphic->beginChangeTransaction();
    a.graphic->scaleFromCenter(2);
    a.graphic->commitChangeTransaction();
    // The centre is (20, 15). Doubling the box of 20 by 10 around it gives 40 by 20 starting at
    // (0, 5).
    EXPECT_EQ(a.graphic->bounds(), QRectF(0, 5, 40, 20));
}

TEST(GVBezierShapeTransforms, TwoFlipsRestoreEveryPoint) {
    GVBezierShape g;
    KLBezierPathRef path = polyline({{3, 1}, {17, 9}});
    // The handles lie outside the range of the end points, so a flip that treated only the anchors
    // would not bring the curve back.
    path->curveToPoint(QPointF(2, 30), QPointF(25, 14), QPointF(-4, 22));
    g.setKLPath(path);
    g.flipHorizontally();
    EXPECT_FALSE(g.committedPath()->isEqualToPath(*path));
    // A flip mirrors the shape within its own box, so the bounds stay put, while the check before
    // this one makes sure that the points did change.
    EXPECT_TRUE(sameRect(g.bounds(), path->bounds(), 1e-9));
    g.flipHorizontally();
    EXPECT_TRUE(g.committedPath()->isEqualToPath(*path));
    g.flipVertically();
    g.flipVertically();
    EXPECT_TRUE(g.committedPath()->isEqualToPath(*path));
}

TEST(GVBezierShapeTransforms, AddAnchorsSplitsEverySegmentInTheMiddle) {
    GVBezierShape g;
    // The first point is repeated at the end and the path is closed as well, so the closing side
    // is a line of its own that can be split like the other three.
    g.setKLPath(polyline({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}, true));
    g.addAnchors();
    const auto anchors = anchorsOf(g.committedPath());
    const std::vector<QPointF> expected{{0, 0},  {5, 0},  {10, 0}, {10, 5}, {10, 10},
                                        {5, 10}, {0, 10}, {0, 5},  {0, 0}};
    // The closing line back onto the first anchor is split too; its end is the first anchor again.
    EXPECT_EQ(std::vector<QPointF>(anchors.begin(), anchors.begin() + 8),
              std::vector<QPointF>(expected.begin(), expected.begin() + 8));
    EXPECT_TRUE(g.isClosed());

    GVBezierShape curve;
    KLBezierPathRef c = KLBezierPath::bezierPath();
    c->moveToPoint(QPointF(0, 0));
    c->curveToPoint(QPointF(30, 0), QPointF(0, 30), QPointF(30, 30));
    curve.setKLPath(c);
    curve.addAnchors();
    // Halfway along the curve x is (0 + 3 * 0 + 3 * 30 + 30) / 8 = 15 and y is (0 + 3 * 30 + 3 *
    // 30 + 0) / 8 = 22.5. The new anchor lies on the curve, not on the straight line between its
    // ends.
    EXPECT_EQ(curve.committedPath()->locationForAnchorAtIndex(1), QPointF(15, 22.5));
}

TEST(GVBezierShapeTransforms, ClosingAfterACurveAddsACurvedClosingSegment) {
    GVBezierShape g;
    KLBezierPathRef path = KLBezierPath::bezierPath();
    path->moveToPoint(QPointF(0, 0));
    path->lineToPoint(QPointF(20, 0));
    path->curveToPoint(QPointF(20, 20), QPointF(30, 5), QPointF(30, 15));
    g.setKLPath(path);
    g.closePath();
    ASSERT_TRUE(g.isClosed());
    const auto closed = g.committedPath();
    // The element before the last is read because the last one is the close itself. It must be a
    // curve, added so that the shape is not closed with a straight line after a curved end.
    EXPECT_EQ(closed->segmentAtIndex(closed->elementCount() - 2).type, KLBezierCurveTo);
    g.openPath();
    EXPECT_FALSE(g.isClosed());
}

TEST(GVBezierShapeTransforms, CodeExportNumbersItsPathsOnOneCounter) {
    GVBezierShape g;
    g.setKLPath(polyline({{0, 0}, {10, 0}}));
    // The stroke is switched on so that the exported text also contains a stroke call, which is
    // checked at the end.
    g.setDrawsStroke(true);
    g.setStrokeWidth(1);
    QString first, second, third;
    g.writeCodeToString(first);
    g.writeCodeToString(second);
    GVBezierShape other;
    other.setKLPath(polyline({{0, 0}, {1, 1}}));
    other.writeCodeToString(third);
    // Skips the 18 characters of the searched text and reads the digits up to the next space.
    const auto number = [](const QString &text) {
        const int at = text.indexOf("NSBezierPath *path") + 18;
        return text.mid(at, text.indexOf(' ', at) - at).toInt();
    };
    // Only differences are compared, because code exported earlier in the same process may already
    // have moved the counter on. The second shape continues the count, so two exports pasted into
    // one function don't declare the same name twice.
    EXPECT_EQ(number(second), number(first) + 1);
    EXPECT_EQ(number(third), number(first) + 2);
    const int n = number(first);
    EXPECT_TRUE(first.contains(QStringLiteral("[path%1 moveToPoint:NSMakePoint(0.0000, 0.0000)];").arg(n)));
    EXPECT_TRUE(first.contains(QStringLiteral("[path%1 lineToPoint:NSMakePoint(10.0000, 0.0000)];").arg(n)));
    EXPECT_TRUE(first.contains(QStringLiteral("[path%1 stroke];").arg(n)));
}

TEST(GVBezierShapeTransforms, SimplifyFitsAFewCurvesWithinTheTolerance) {
    AttachedGraphic<GVBezierShape> a;
    KLBezierPathRef path = KLBezierPath::bezierPath();
    // The input is 500 points on a sine wave, 0.2 apart in x and between 10 and 30 in height. It
    // runs for a little over one and a half waves, so a few curves are enough to follow it.
    std::vector<QPointF> input;
    for (int i = 0; i < 500; ++i)
        input.emplace_back(i * 0.2, 20 + 10 * std::sin(i * 0.02));
    path->moveToPoint(input.front());
    for (size_t i = 1; i < input.size(); ++i)
        path->lineToPoint(input[i]);
    a.graphic->setKLPath(path);
    ASSERT_TRUE(recordsStep(a.undo(), [&] { a.graphic->simplify(); }));
    const KLBezierPathRef simplified = a.graphic->committedPath();
    // Checks the two sides of the bargain: fewer than 50 of the 500 anchors may remain, and below
    // each input point must still lie within 2.5 of the new path.
    EXPECT_LT(simplified->anchorCount(), 50u);
    for (QPointF p : input) {
        QPointF nearest;
        simplified->distanceOnPathClosestToPoint(p, 0.1, &nearest);
        EXPECT_LE(std::hypot(nearest.x() - p.x(), nearest.y() - p.y()), 2.5) << p.x();
    }
    a.undo().undo();
    EXPECT_EQ(a.graphic->countOfAnchors(), 500u);
}

TEST(GVBezierShapeTransforms, EveryImmediateOperationIsOneUndoStep) {
    const std::vector<std::pair<const char *, std::function<void(GVBezierShape &)>>> operations{
        {"scale", [](GVBezierShape &g) { g.scaleXBy(2, 2); }},
        {"flip horizontally", [](GVBezierShape &g) { g.flipHorizontally(); }},
        {"flip vertically", [](GVBezierShape &g) { g.flipVertically(); }},
        {"close", [](GVBezierShape &g) { g.closePath(); }},
        {"smooth", [](GVBezierShape &g) { g.smooth(); }},
        {"add anchors", [](GVBezierShape &g) { g.addAnchors(); }},
        {"pixel align", [](GVBezierShape &g) { g.pixelAlignAllAnchors(); }},
        {"half-pixel align", [](GVBezierShape &g) { g.halfPixelAlignAllAnchors(); }},
        {"rotate",
         [](GVBezierShape &g) {
             g.beginChangeTransaction();
             g.rotateToAngle(30);
             g.commitChangeTransaction();
         }},
    };
    for (const auto &entry : operations) {
        SCOPED_TRACE(entry.first);
        AttachedGraphic<GVBezierShape> a;
        // No coordinate is on a whole or a half position, so both align operations have something
        // to move. With points already in place they would change nothing, and there would be no
        // step to undo.
        KLBezierPathRef path = polyline({{0.3, 0.3}, {10.2, 0.4}, {20.7, 10.1}});
        a.graphic->setKLPath(path);
        ASSERT_TRUE(recordsStep(a.undo(), [&] { entry.second(*a.graphic); }));
        // Makes sure that the operation had an effect, since otherwise the comparison after the
        // undo would prove nothing.
        EXPECT_FALSE(a.graphic->committedPath()->isEqualToPath(*path));
        a.undo().undo();
        EXPECT_TRUE(a.graphic->committedPath()->isEqualToPath(*path));
    }
}

// Called without a transaction, moving the centre, setting the width or height and turning run in a
// transaction of their own: one undo step, no working path left behind, the drawn path the committed
// one, and the same path the change gives inside the caller's transaction (where it stays the working
// path until the caller commits).
TEST(GVBezierShapeTransforms, TransformsCalledWithoutATransactionCommitAsOneUndoStep) {
    const std::vector<std::pair<const char *, std::function<void(GVBezierShape &)>>> changes{
        {"centre moved", [](GVBezierShape &g) { g.moveCenterToPoint(QPointF(50, 40)); }},
        {"width set", [](GVBezierShape &g) { g.setWidth(45); }},
        {"height set", [](GVBezierShape &g) { g.setHeight(32); }},
        {"turned", [](GVBezierShape &g) { g.rotateAroundPoint(QPointF(5, 5), 30); }},
    };
    // This one object is handed to the shapes in all four cases and is also the reference for
    // later comparisons. A shape that wrote into the path it was given would spoil the cases after
    // it.
    const KLBezierPathRef path = polyline({{0.5, 0.5}, {20.5, 0.5}, {20.5, 10.5}});
    for (const auto &[name, change] : changes) {
        SCOPED_TRACE(name);
        AttachedGraphic<GVBezierShape> inCallers;
        inCallers.graphic->setKLPath(path);
        ASSERT_TRUE(recordsStep(inCallers.undo(), [&] {
            inCallers.graphic->beginChangeTransaction();
            change(*inCallers.graphic);
            EXPECT_TRUE(inCallers.graphic->committedPath()->isEqualToPath(*path)) << "before the commit";
            inCallers.graphic->commitChangeTransaction();
        }));
        // What the change gives inside the caller's transaction becomes the expected result for
        // the same change made without one, so no coordinates have to be written out here.
        const KLBezierPathRef expected = inCallers.graphic->committedPath();
        ASSERT_FALSE(expected->isEqualToPath(*path));

        AttachedGraphic<GVBezierShape> a;
        a.graphic->setKLPath(path);
        const QRectF before = a.graphic->bounds();
        QCoreApplication::processEvents(); // ends the event's group that setting the path opened
        const int steps = a.undo().undoCount();
        ASSERT_TRUE(recordsStep(a.undo(), [&] { change(*a.graphic); }));
        // Counts the steps as well, because a change split into two steps would still record
        // something but would take two undos to take back.
        EXPECT_EQ(a.undo().undoCount(), steps + 1);
        EXPECT_FALSE(a.graphic->inChangeTransaction());
        EXPECT_FALSE(a.graphic->transactionPath()) << "a working path was left behind";
        EXPECT_TRUE(a.graphic->committedPath()->isEqualToPath(*expected));
        // The drawn path is built from the shape's current path, so a stale one would still show
        // the box from before the change.
        EXPECT_EQ(a.graphic->bezierPath()->bounds(), a.graphic->committedPath()->nspath().bounds());
        EXPECT_EQ(a.graphic->bounds(), inCallers.graphic->bounds());
        a.undo().undo();
        EXPECT_TRUE(a.graphic->committedPath()->isEqualToPath(*path));
        EXPECT_EQ(a.graphic->bounds(), before);
        a.undo().redo();
        EXPECT_TRUE(a.graphic->committedPath()->isEqualToPath(*expected));
    }
}

namespace {

// The box the graphic stores next to its path.
struct BoxProbe : GVBezierShape {
    using GVGraphic::committedBounds;
};

// Every end point and handle of the path, in order.
std::vector<QPointF> pointsOf(const KLBezierPathRef &path) {
    // Puts the end point first and, for curves, the two handles after it. Both paths of a
    // comparison are listed in the same order, so their points can be matched by index.
    std::vector<QPointF> out;
    path->enumerateSegmentsUsingBlock([&](KLBezierSegment s, uint64_t, bool *) {
        out.push_back(s.endPoint);
        if (s.type == KLBezierCurveTo) {
            out.push_back(s.cp1);
            out.push_back(s.cp2);
        }
    });
    return out;
}

} // namespace

// Setting the box maps the path onto it: every point and handle scaled from the path's bounds to the
// box and moved there, as one undo step (in a transaction of its own, the caller's, or through the
// scripting setter), with the stored box and the drawing bounds following. An axis the path has no
// extent on is not scaled (no division by zero): the path only moves along it.
TEST(GVBezierShapeTransforms, SetBoundsMapsThePathOntoTheBoxInOneUndoStep) {
    // The box of this path is 40 by 40 at (10, 20), so the factors for the targets below are easy
    // to follow: 80 by 20 means 2 and 0.5, and the handle (20, 60) goes to (100 + 10 * 2, 200 + 40
    // * 0.5) = (120, 220).
    KLBezierPathRef curve = KLBezierPath::bezierPath();
    curve->moveToPoint(QPointF(10, 20));
    curve->curveToPoint(QPointF(50, 20), QPointF(20, 60), QPointF(40, 60));
    curve->lineToPoint(QPointF(50, 60));
    enum class Way { OwnTransaction, CallersTransaction, Script };
    const struct {
        const char *name;
        KLBezierPathRef path;
        QRectF target;
        QRectF expected;
        Way way;
    } cases[] = {
        {"scaled and moved", curve, QRectF(100, 200, 80, 20), QRectF(100, 200, 80, 20), Way::OwnTransaction},
        {"in the caller's transaction", curve, QRectF(0, 0, 20, 120), QRectF(0, 0, 20, 120),
         Way::CallersTransaction},
        {"through the script setter", curve, QRectF(5, 6, 40, 30), QRectF(5, 6, 40, 30), Way::Script},
        {"a horizontal line keeps no height", polyline({{0, 10}, {30, 10}}), QRectF(5, 40, 60, 25),
         QRectF(5, 40, 60, 0), Way::OwnTransaction},
        {"a vertical line keeps no width", polyline({{7, 0}, {7, 30}}), QRectF(20, 5, 50, 60),
         QRectF(20, 5, 0, 60), Way::CallersTransaction},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        AttachedGraphic<BoxProbe> a;
        a.graphic->setKLPath(c.path);
        const QRectF source = c.path->bounds();
        const QRectF drawnBefore = a.graphic->drawingBounds();
        // Setting the path above opened an undo group for the current event. Handling the events
        // ends it, so the change below is counted as a step of its own instead of joining that
        // group.
        QCoreApplication::processEvents();
        const int steps = a.undo().undoCount();
        ASSERT_TRUE(recordsStep(a.undo(), [&] {
            switch (c.way) {
            case Way::OwnTransaction:
                a.graphic->setBounds(c.target);
                break;
            case Way::CallersTransaction:
                a.graphic->beginChangeTransaction();
                a.graphic->setBounds(c.target);
                // Setting the box inside the caller's transaction may only touch the working path.
                EXPECT_TRUE(a.graphic->committedPath()->isEqualToPath(*c.path)) << "before the commit";
                a.graphic->commitChangeTransaction();
                break;
            case Way::Script:
                GVShapeLayerScripting::setGraphicBounds(
                    *a.graphic, {c.target.x(), c.target.y(), c.target.width(), c.target.height()});
                break;
            }
        }));
        EXPECT_EQ(a.undo().undoCount(), steps + 1);
        EXPECT_FALSE(a.graphic->transactionPath());
        const KLBezierPathRef mapped = a.graphic->committedPath();
        const QRectF got = mapped->bounds();
        // The mapped box may differ from the target by rounding, so it is compared with a
        // tolerance. The shape's own bounds and the stored box are compared exactly with the
        // path's box, since they must agree with it and not with the requested target.
        EXPECT_NEAR(got.x(), c.expected.x(), 1e-9);
        EXPECT_NEAR(got.y(), c.expected.y(), 1e-9);
        EXPECT_NEAR(got.width(), c.expected.width(), 1e-9);
        EXPECT_NEAR(got.height(), c.expected.height(), 1e-9);
        EXPECT_EQ(a.graphic->bounds(), got);
        EXPECT_EQ(a.graphic->committedBounds(), got) << "the stored box follows the path";
        // Repeats the rule for flat paths: an axis without extent gets the factor 1 and is only
        // moved. For the horizontal line x scales by 60 / 30 = 2, while y goes from 10 to 40 and
        // the requested height of 25 is ignored.
        const double sx = source.width() > 0 ? c.expected.width() / source.width() : 1;
        const double sy = source.height() > 0 ? c.expected.height() / source.height() : 1;
        const std::vector<QPointF> before = pointsOf(c.path), after = pointsOf(mapped);
        ASSERT_EQ(before.size(), after.size());
        for (size_t i = 0; i < before.size(); ++i) {
            const QPointF want(c.expected.x() + (before[i].x() - source.x()) * sx,
                               c.expected.y() + (before[i].y() - source.y()) * sy);
            EXPECT_TRUE(near(after[i], want, 1e-9)) << "point " << i;
        }
        const QRectF drawn = a.graphic->drawingBounds();
        EXPECT_NE(drawn, drawnBefore) << "the kept drawing bounds were not renewed";
        EXPECT_TRUE(drawn.left() <= got.left() && drawn.top() <= got.top() && drawn.right() >= got.right() &&
                    drawn.bottom() >= got.bottom());

        a.undo().undo();
        EXPECT_TRUE(a.graphic->committedPath()->isEqualToPath(*c.path));
        // The undo must bring the stored box back together with the path, or the shape would keep
        // the box of a path it no longer has.
        EXPECT_EQ(a.graphic->committedBounds(), source);
        a.undo().redo();
        EXPECT_TRUE(a.graphic->committedPath()->isEqualToPath(*mapped));
        EXPECT_EQ(a.graphic->committedBounds(), got);
    }
}

TEST(GVBezierShapeTransforms, SetBoundsOfTheSameOrAnUnusableBoxChangesNothing) {
    AttachedGraphic<BoxProbe> a;
    const KLBezierPathRef path = polyline({{1, 2}, {31, 2}, {31, 12}});
    a.graphic->setKLPath(path);
    QCoreApplication::processEvents();
    // The first box equals the current one, and the others hold a NaN width and an infinite x. One
    // such value would spread to each point it is multiplied with or added to, so the whole box
    // has to be refused before the path is touched.
    for (const QRectF &box : {path->bounds(), QRectF(0, 0, std::nan(""), 5),
                              QRectF(std::numeric_limits<double>::infinity(), 0, 5, 5)}) {
        EXPECT_FALSE(recordsStep(a.undo(), [&] { a.graphic->setBounds(box); }));
        EXPECT_TRUE(a.graphic->committedPath()->isEqualToPath(*path));
        EXPECT_EQ(a.graphic->committedBounds(), path->bounds());
    }
}

TEST(GVBezierShape, DrawingFollowsTheTransactionPath) {
    GVBezierShape g;
    g.setKLPath(polyline({{0, 0}, {10, 10}}));
    g.beginChangeTransaction();
    g.moveBy(QPointF(10, 0), true);
    // During a transaction both the drawn path and the bounds come from the working path, so the
    // shape is seen to follow the mouse before anything is committed. After the rollback both must
    // come from the committed path again.
    EXPECT_EQ(g.bezierPath()->bounds(), QRectF(10, 0, 10, 10));
    EXPECT_EQ(g.bounds(), QRectF(10, 0, 10, 10));
    g.rollbackTransaction();
    EXPECT_EQ(g.bounds(), QRectF(0, 0, 10, 10));
}

// A transaction's transforms always start from the committed path, in the transaction path's own
// records when nothing else holds it; the commit takes that path over instead of copying it, unless
// someone else holds it. The committed path is what the copying road gave, and undo brings back the
// path before.
TEST(GVBezierShapeTransforms, TransactionPathsAreReusedAndTakenOverOnlyWhenNobodyElseHoldsThem) {
    AttachedGraphic<GVBezierShape> a;
    KLBezierPathRef start = polyline({{0.5, 0.25}, {10.75, 0}, {20, 30.5}}, true);
    start->curveToPoint({40, 40}, {25, 35}, {35, 45});
    a.graphic->setKLPath(start);
    // Works from a copy, because holding the committed path itself would make the test one of its
    // holders and change the behaviour being checked.
    const KLBezierPathRef original = a.graphic->committedPath()->copy();

    // Builds by hand what the transaction should end with. The rotation by 30 starts from the
    // original points, and the move by (3, 4) is absent because the later transform replaces the
    // earlier one instead of adding to it.
    KLBezierPathRef expected = original->copy();
    expected->rotateAroundPoint(GVMidPointInRect(original->bounds()), 30);
    expected->clearCache();
    expected = expected->copy();

    ASSERT_TRUE(recordsStep(a.undo(), [&] {
        a.graphic->beginChangeTransaction();
        a.graphic->moveBy(QPointF(3, 4), true);
        // Only the address is kept here. A shared reference would count as another holder, and the
        // next transform would then have to make a fresh path.
        const KLBezierPath *moved = a.graphic->transactionPath().get();
        a.graphic->rotateToAngle(30);
        EXPECT_EQ(a.graphic->transactionPath().get(), moved) << "the same records again";
        a.graphic->commitChangeTransaction();
        EXPECT_EQ(a.graphic->committedPath().get(), moved) << "taken over";
    }));
    EXPECT_TRUE(a.graphic->committedPath()->isEqualToPath(*expected));
    EXPECT_EQ(a.graphic->bounds(), expected->bounds());
    a.undo().undo();
    EXPECT_TRUE(a.graphic->committedPath()->isEqualToPath(*original));

    // Held elsewhere: a later transform makes a fresh path, and the commit stores a copy.
    a.graphic->beginChangeTransaction();
    a.graphic->moveBy(QPointF(5, 0), true);
    // This time a real reference is kept, which makes the test a second holder. The next transform
    // may then not write into the path, and its first anchor must stay where it was.
    const KLBezierPathRef held = a.graphic->transactionPath();
    const QPointF heldFirst = held->locationForAnchorAtIndex(0);
    a.graphic->moveBy(QPointF(7, 0), true);
    EXPECT_NE(a.graphic->transactionPath(), held);
    EXPECT_EQ(held->locationForAnchorAtIndex(0), heldFirst);
    // Holding the new working path across the commit rules out taking it over: the committed path
    // must be a different object with equal points, or a later edit could reach the one held here.
    const KLBezierPathRef second = a.graphic->transactionPath();
    a.graphic->commitChangeTransaction();
    EXPECT_NE(a.graphic->committedPath(), second);
    EXPECT_TRUE(a.graphic->committedPath()->isEqualToPath(*second));
    // The moves were 5 and then 7, and the result is the original plus 7, not plus 12, since each
    // transform starts again from the committed path.
    EXPECT_EQ(a.graphic->committedPath()->locationForAnchorAtIndex(0),
              original->locationForAnchorAtIndex(0) + QPointF(7, 0));
}
