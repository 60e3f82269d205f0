/*
 * Checks the canvas commands that make a selection from a ratio tag, trace it into a path, copy it
 * and invert it, and the undo of the last draw-down point. The first two tests call the ratio and
 * tracing helpers directly on small inputs; the later ones go through a CanvasWindow and read the
 * result from the canvas. The pasteboard and the log handler are shared beyond a single test, so
 * they are cleared or put back around the calls.
 */
#include "CanvasTestSupport.h"
#include "canvas/GVSelectionContours.h"
#include "foundation/GVLog.h"
#include "layers/GVSelectionMask.h"
#include "ns/Pasteboard.h"
#include "ns/UndoManager.h"

#include <QPainterPath>
#include <gtest/gtest.h>

TEST(CanvasSelectionCommands, RatioRectanglesOfTheTags) {
    const QSizeF canvas(1000, 500);
    // The largest square in 1000 × 500 has sides of 500, and centring puts it at x = (1000 − 500)
    // / 2 = 250.
    EXPECT_EQ(GVCanvas::ratioSelectionRect(canvas, GVCanvas::ratioForConstrainTag(10)),
              QRectF(250, 0, 500, 500));
    // A 16:9 rectangle 500 high is 888.9 wide and leaves (1000 − 888.9) / 2 = 55.6 at its left;
    // the result has whole numbers, 889 and 56.
    EXPECT_EQ(GVCanvas::ratioSelectionRect(canvas, GVCanvas::ratioForConstrainTag(7)),
              QRectF(56, 0, 889, 500));
    EXPECT_EQ(GVCanvas::ratioSelectionRect(canvas, GVCanvas::ratioForConstrainTag(1)),
              GVCanvas::ratioSelectionRect(canvas, GVCanvas::ratioForConstrainTag(2)));
    // A tag without a ratio gives an empty size, not a default ratio.
    EXPECT_TRUE(GVCanvas::ratioForConstrainTag(11).isEmpty());
    EXPECT_TRUE(GVCanvas::ratioForConstrainTag(0).isEmpty());
}

TEST(CanvasSelectionCommands, ContoursOfARingSurroundExactlyItsPixels) {
    // A 6 × 6 square with a 2 × 2 hole, inside a 10 × 10 mask.
    QImage mask(10, 10, QImage::Format_Grayscale8);
    mask.fill(0);
    for (int y = 2; y < 8; ++y)
        for (int x = 2; x < 8; ++x)
            if (!(x >= 4 && x < 6 && y >= 4 && y < 6)) mask.setPixel(x, y, qRgb(255, 255, 255));
    const cg::Path path = GVTraceMaskContours(mask, QPointF(0, 0));
    const QPainterPath painter = path.toQPainterPath();
    // One subpath is the outer edge and the other the edge of the hole. Without the second,
    // contains() would count the four hole pixels as selected.
    ASSERT_EQ(painter.toSubpathPolygons().size(), 2);
    QRectF bounds = painter.boundingRect();
    EXPECT_EQ(bounds, QRectF(2, 2, 6, 6));
    // Pixel centres: inside exactly where selected (canvas y is flipped from image rows).
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x) {
            // Grey above 127 counts as selected. Row 2, for example, is looked up at canvas y = 10
            // − 2 − 0.5 = 7.5.
            const bool selected = qGray(mask.pixel(x, y)) > 127;
            EXPECT_EQ(painter.contains(QPointF(x + 0.5, 10 - y - 0.5)), selected) << x << "," << y;
        }
    EXPECT_TRUE(GVTraceMaskContours(QImage(), {}).isEmpty());
}

TEST(CanvasSelectionCommands, ConstrainSelectionAndItsFailures) {
    CanvasWindow w(QSizeF(100, 50));
    w.canvas->constrainSelection(10);
    EXPECT_TRUE(w.canvas->hasSelection());
    EXPECT_EQ(w.canvas->selectionBounds(), QRectF(25, 0, 50, 50));

    QString logged;
    // The handler writes to a local variable, so the previous one has to be back before the test
    // returns.
    auto previous = GVSetLogConsoleHandler([&](const QString &message, bool) { logged = message; });
    w.canvas->constrainSelection(11);
    GVSetLogConsoleHandler(previous);
    EXPECT_EQ(logged, QStringLiteral("constrainSelection: I don't understand the tag 11"));
    // The unknown tag is refused without touching the selection made by tag 10.
    EXPECT_EQ(w.canvas->selectionBounds(), QRectF(25, 0, 50, 50));

    ns::Pasteboard::generalPasteboard().clearContents();
    w.canvas->copySelectionMaskToClipboardAction();
    EXPECT_FALSE(ns::Pasteboard::generalPasteboard().dataForType("public.tiff").isEmpty());

    const std::optional<cg::Path> traced = w.canvas->bezierPathFromBitmapSelection();
    ASSERT_TRUE(traced);
    EXPECT_EQ(traced->toQPainterPath().boundingRect(), QRectF(25, 0, 50, 50));
}

TEST(CanvasSelectionCommands, NoSelectionCopiesNothingAndLastPointsUndoOnce) {
    CanvasWindow w(QSizeF(40, 30));
    ns::Pasteboard::generalPasteboard().clearContents();
    QString logged;
    auto previous = GVSetLogConsoleHandler([&](const QString &message, bool) { logged = message; });
    w.canvas->copySelectionMaskToClipboardAction();
    GVSetLogConsoleHandler(previous);
    EXPECT_EQ(logged, QStringLiteral("No selection to copy"));
    EXPECT_TRUE(ns::Pasteboard::generalPasteboard().dataForType("public.tiff").isEmpty());
    EXPECT_FALSE(w.canvas->bezierPathFromBitmapSelection());
    w.canvas->invertSelection();
    EXPECT_FALSE(w.canvas->hasSelection());

    ns::UndoManager *undo = w.document->undoManager();
    ASSERT_TRUE(undo);
    // Drops whatever setting up the window recorded, so that canUndo() below depends on the two
    // point changes alone.
    undo->removeAllActions();
    const QPointF before = w.canvas->lastDrawDownPoint();
    undo->beginUndoGrouping();
    w.canvas->setLastDrawDownPoint({3, 4});
    w.canvas->setLastDrawDownPoint({3, 4});
    undo->endUndoGrouping();
    EXPECT_TRUE(undo->canUndo());
    undo->undo();
    EXPECT_EQ(w.canvas->lastDrawDownPoint(), before);
    EXPECT_FALSE(undo->canUndo()) << "the same point twice registers one step";
}
