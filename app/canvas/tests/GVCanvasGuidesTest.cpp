/*
 * Guide moves are played from a queue: a test queues the drags and the release, then starts the
 * move, which works through them before it returns. The results are read from the guide or the
 * document, often after an undo or a save and reopen. Other tests check the bubble text and the
 * cursor regions through which a press reaches a guide.
 */
#include "InteractionTestSupport.h"

#include "canvas/GVCanvasGuideMove.h"
#include "document/GVCanvasGuide.h"
#include "document/GVNativeFormat.h"
#include "ns/UndoManager.h"

#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Queues a drag to a canvas point (or to a window point outside the window) and then the release.
void queueMove(GVCanvas *canvas, QPointF canvasPoint, quint64 flags = 0) {
    // Of the flags only Control is passed on to the drag; other bits have no effect here.
    auto drag = canvas->queEventOfType(ns::Event::LeftMouseDragged);
    drag->setCanvasLocation(canvasPoint);
    drag->setControlKeyDown(flags & ns::Event::ControlKeyMask);
}

void queueOutside(GVCanvas *canvas) {
    // The window point (−50, 10) lies outside the window while the canvas point (5, 5) lies inside
    // the canvas, so only the window point can tell that the drag has left.
    auto drag = canvas->queEventOfType(0);
    drag->setSystemEvent(
        ns::Event::mouseEvent(ns::Event::LeftMouseDragged, {-50, 10}, 0, 0, canvas->window()));
    drag->setCanvasLocation({5, 5});
}

} // namespace

TEST(GVCanvasGuides, AMoveIsOneUndoStepAndSnapsUnlessControlIsHeld) {
    RoadCanvas w(QSizeF(100, 80));
    // With a tolerance of 10, a guide at 95 is 5 away from the edge at 100 and snaps to it.
    ScopedPreference tolerance(QStringLiteral("guideSnapTolerance"), 10);
    w.document->setSnapsToCanvasBounds(true);
    auto guide = GVCanvasGuide::guideAtLocation(40, true);
    w.document->addGuide(guide);
    // The addition gets its own turn of the event loop before the actions are cleared, so that the
    // later undo takes back the move and not the adding of the guide.
    spinOnce();
    ns::UndoManager *undo = w.document->undoManager();
    undo->removeAllActions();
    queueMove(w.canvas, {60, 10});
    // Two drags before the release: if each were its own undo step, one undo would return to the
    // first drag's place instead of 40.
    queueMove(w.canvas, {95, 10});
    w.canvas->queEventOfType(ns::Event::LeftMouseUp);
    GVCanvasGuideBeginMovingWithEvent(guide, nullptr, w.canvas);
    EXPECT_EQ(guide->location(), 100) << "snapped to the canvas edge";
    spinOnce();
    undo->undo();
    EXPECT_EQ(guide->location(), 40) << "one step back to the start";

    queueMove(w.canvas, {95, 10}, ns::Event::ControlKeyMask);
    w.canvas->queEventOfType(ns::Event::LeftMouseUp);
    GVCanvasGuideBeginMovingWithEvent(guide, nullptr, w.canvas);
    EXPECT_EQ(guide->location(), 95) << "Control: unsnapped";
}

TEST(GVCanvasGuides, ReleasedOutsideTheWindowTheGuideGoesAndUndoBringsItBack) {
    RoadCanvas w(QSizeF(100, 80));
    auto guide = GVCanvasGuide::guideAtLocation(40, false);
    w.document->addGuide(guide);
    spinOnce();
    w.document->undoManager()->removeAllActions();
    queueOutside(w.canvas);
    w.canvas->queEventOfType(ns::Event::LeftMouseUp);
    GVCanvasGuideBeginMovingWithEvent(guide, nullptr, w.canvas);
    EXPECT_TRUE(w.document->guides().empty());
    spinOnce();
    w.document->undoManager()->undo();
    ASSERT_EQ(w.document->guides().size(), 1u);
    EXPECT_EQ(w.document->guides()[0]->location(), 40);
    // Out and back in: it stays.
    queueOutside(w.canvas);
    queueMove(w.canvas, {30, 20});
    w.canvas->queEventOfType(ns::Event::LeftMouseUp);
    // The guide is fetched from the document again, so the test does not assume that undo brought
    // back the same object.
    GVCanvasGuideBeginMovingWithEvent(w.document->guides()[0], nullptr, w.canvas);
    ASSERT_EQ(w.document->guides().size(), 1u);
    // A horizontal guide follows y, so the drag to (30, 20) leaves it at 20.
    EXPECT_EQ(w.document->guides()[0]->location(), 20);
    // Cursors pushed during the moves must all have been popped, including in the move that ended
    // outside.
    EXPECT_EQ(ns::Cursor::stackDepth(), 0);
}

TEST(GVCanvasGuides, BubbleTextCountsFromTheTopWhenFlipped) {
    RoadCanvas w(QSizeF(100, 80));
    auto guide = GVCanvasGuide::guideAtLocation(30, false);
    EXPECT_EQ(GVCanvasGuideBubbleText(*guide, 30, w.canvas), "30 px");
    ScopedPreference flipped(QStringLiteral("flippedYAxisPenPosition"), true);
    // The canvas is 80 high, so 30 from the bottom reads as 80 − 30 = 50 from the top.
    EXPECT_EQ(GVCanvasGuideBubbleText(*guide, 30, w.canvas), "50 px");
}

TEST(GVCanvasGuides, GuideRegionsOnlyWithTheMoveToolAndShownUnlockedGuides) {
    RoadCanvas w(QSizeF(100, 80));
    w.document->addGuide(GVCanvasGuide::guideAtLocation(40, true));
    w.document->setShowGuides(true);
    // Counts the regions tagged 1, which belong to guides. The list changes only in
    // resetCursorRects(), so each change of tool or visibility below is followed by that call.
    auto guideRegions = [&] {
        int count = 0;
        for (const auto &region : w.canvas->cursorRegions())
            count += region.tag == 1;
        return count;
    };
    w.road.toolTag = 26;
    w.canvas->resetCursorRects();
    EXPECT_EQ(guideRegions(), 0);
    w.road.toolTag = 16;
    w.canvas->resetCursorRects();
    EXPECT_EQ(guideRegions(), 1);
    EXPECT_EQ(w.canvas->cursorRegions()[0].tag, 1) << "guides win over the tool's cursor";
    // A press on the guide's region moves it (a click leaves it where it is).
    w.canvas->queEventOfType(ns::Event::LeftMouseUp);
    // The release is already queued when the press arrives, so the move that the press starts ends
    // at once, without a drag.
    w.canvas->mouseDown(w.press({40, 10}));
    EXPECT_EQ(w.document->guides().size(), 1u);
    w.document->setShowGuides(false);
    w.canvas->resetCursorRects();
    EXPECT_EQ(guideRegions(), 0);
}

TEST(GVCanvasGuides, GuidesPlacedOnTheCanvasSurviveASaveAndReopen) {
    RoadCanvas w(QSizeF(100, 80));
    w.addLayer([](int, int) { return QColor(10, 200, 30); });
    w.document->setShowGuides(true);
    w.document->addGuide(GVCanvasGuide::guideAtLocation(40, true));
    w.road.toolTag = 16;
    // The press below finds the guide through its cursor region, so the regions must be built
    // first.
    w.canvas->resetCursorRects();
    // Dragged by its region from 40 to 70, then a horizontal one beside it.
    queueMove(w.canvas, {70, 10}, ns::Event::ControlKeyMask);
    w.canvas->queEventOfType(ns::Event::LeftMouseUp);
    w.canvas->mouseDown(w.press({40, 10}));
    w.document->addGuideAtLocation(25, false);
    ASSERT_EQ(w.document->guides().size(), 2u);
    ASSERT_EQ(w.document->guides()[0]->location(), 70);

    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("guides.orvia"));
    ASSERT_TRUE(w.document->saveToFile(file, GVOrviaTypeIdentifier, ns::Document::SaveOperationType::SaveAs));
    // A second document reads the file, so the values checked below come from disk and not from
    // the first document's memory. Order and orientation must survive as well as the locations.
    auto reopened = GVDocument::create();
    ASSERT_TRUE(reopened->initWithContentsOfFile(file, GVOrviaTypeIdentifier));
    ASSERT_EQ(reopened->guides().size(), 2u);
    EXPECT_EQ(reopened->guides()[0]->location(), 70);
    EXPECT_TRUE(reopened->guides()[0]->isVertical());
    EXPECT_EQ(reopened->guides()[1]->location(), 25);
    EXPECT_FALSE(reopened->guides()[1]->isVertical());
    reopened->close();
}

TEST(GVCanvasGuides, OptionOverAGuideShowsTheCopyCursorAndAPressDuplicatesIt) {
    RoadCanvas w(QSizeF(100, 80));
    w.document->addGuide(GVCanvasGuide::guideAtLocation(40, true));
    w.document->setShowGuides(true);
    w.road.toolTag = 16;
    QTest::keyPress(w.canvas->window(), Qt::Key_Alt, Qt::AltModifier);
    // The canvas's cursor choice depends on the live keyboard state, which not every platform
    // updates for simulated keys. The key is released before skipping so that it does not stay
    // held for later tests.
    if (!(QGuiApplication::queryKeyboardModifiers() & Qt::AltModifier)) {
        QTest::keyRelease(w.canvas->window(), Qt::Key_Alt, Qt::NoModifier);
        GTEST_SKIP() << "the platform does not report the held Option key";
    }
    w.canvas->resetCursorRects();
    ASSERT_FALSE(w.canvas->cursorRegions().empty());
    const auto &region = w.canvas->cursorRegions().front();
    EXPECT_EQ(region.tag, 1);
    EXPECT_EQ(region.cursor->qcursor().shape(), Qt::DragCopyCursor);
    // The press makes a copy at the same place and drags the copy; the original stays.
    queueMove(w.canvas, {60, 10}, ns::Event::ControlKeyMask);
    w.canvas->queEventOfType(ns::Event::LeftMouseUp);
    w.canvas->mouseDown(w.press({40, 10}, ns::Event::OptionKeyMask));
    // Released before the assertions, since a failing ASSERT leaves the test and would keep the
    // key held.
    QTest::keyRelease(w.canvas->window(), Qt::Key_Alt, Qt::NoModifier);
    ASSERT_EQ(w.document->guides().size(), 2u);
    // The copy is appended after the original, so index 0 is still the guide at 40 and index 1 the
    // one dragged to 60.
    EXPECT_EQ(w.document->guides()[0]->location(), 40);
    EXPECT_EQ(w.document->guides()[1]->location(), 60);
    EXPECT_TRUE(w.document->guides()[1]->isVertical());
}
