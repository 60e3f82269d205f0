/*
 * Checks how points and rectangles travel between widget, view and canvas, and how the canvas is
 * placed and scrolled in its scroll view. The view adds a gutter around the zoomed image, and
 * canvas pixels are view points less the gutter, divided by the zoom and multiplied by the retina
 * scale. Since the gutter depends on zoom, view size and preferences, the tests ask for it after
 * setting those. Later tests resize the view or the image and check which canvas point ends up in
 * the middle. CanvasWindow supplies the window, scroll view, canvas and document.
 */
#include "CanvasTestSupport.h"

#include <QCursor>
#include <QScrollBar>
#include <gtest/gtest.h>

namespace {

// Fills in only the widget location, so the canvas has to go through its own conversion from
// widget to view to canvas.
GVCanvas::LocatedEvent eventAtView(GVCanvas &canvas, QPointF view, GVCanvas::LocatedEvent::Kind kind) {
    GVCanvas::LocatedEvent event;
    event.kind = kind;
    event.widgetLocation = canvas.widgetPointFromViewPoint(view);
    return event;
}

} // namespace

TEST(GVCanvasCoordinates, ClickOnRetinaLandsOnWholeBackingPixelsAndTabletDragKeepsFraction) {
    CanvasWindow w;
    w.canvas->setRetinaScale(2);
    w.canvas->setScale(1, true);
    // The image starts at the gutter, so the offset alone counts: at retina scale 2, 10.3 and 4.6
    // points become 20.6 and 9.2 backing pixels, which a click cuts to 20 and 9.
    const QPointF view = w.canvas->canvasGutterMarginInPts() + QPointF(10.3, 4.6);
    GVCanvas::LocatedEvent click = eventAtView(*w.canvas, view, GVCanvas::LocatedEvent::MouseDown);
    const QPointF canvasPoint = w.canvas->canvasLocationFromEvent(&click);
    EXPECT_NEAR(canvasPoint.x(), 20, 1e-9);
    EXPECT_NEAR(canvasPoint.y(), 9, 1e-9);
    GVCanvas::LocatedEvent drag = eventAtView(*w.canvas, view, GVCanvas::LocatedEvent::MouseDragged);
    // The tablet flag alone makes the difference: the same drag without it is cut to whole pixels
    // below.
    drag.tabletPoint = true;
    const QPointF tabletPoint = w.canvas->canvasLocationFromEvent(&drag);
    EXPECT_NEAR(tabletPoint.x(), 20.6, 1e-6);
    EXPECT_NEAR(tabletPoint.y(), 9.2, 1e-6);
    // A mouse drag without the tablet lands on whole pixels again.
    drag.tabletPoint = false;
    EXPECT_EQ(w.canvas->canvasLocationFromEvent(&drag), QPointF(20, 9));
}

TEST(GVCanvasCoordinates, KeyEventsAskForTheMousePositionInsteadOfTheirOwn) {
    CanvasWindow w;
    w.host->show();
    const QPoint widgetPoint(30, 40);
    QCursor::setPos(w.canvas->mapToGlobal(widgetPoint));
    // Some platforms ignore setPos. Then the pointer is not where the test needs it and there is
    // nothing to compare with.
    if (w.canvas->mapFromGlobal(QCursor::pos()) != widgetPoint)
        GTEST_SKIP() << "this platform has no pointer";
    const QPointF expected =
        w.canvas->translateViewPointToCanvas(w.canvas->viewPointFromWidgetPoint(widgetPoint));
    for (auto kind : {GVCanvas::LocatedEvent::KeyDown, GVCanvas::LocatedEvent::KeyUp,
                      GVCanvas::LocatedEvent::FlagsChanged, GVCanvas::LocatedEvent::None}) {
        GVCanvas::LocatedEvent key;
        key.kind = kind;
        // A location of its own, away from the pointer, so that using it by mistake would give
        // another result.
        key.widgetLocation = QPointF(0, 0);
        EXPECT_EQ(w.canvas->canvasLocationFromEvent(&key), expected) << "kind " << kind;
    }
    // With no event at all the pointer's position is used as well.
    EXPECT_EQ(w.canvas->canvasLocationFromEvent(nullptr), expected);
}

TEST(GVCanvasCoordinates, ViewRectanglesConvertOutwardsCoveringEveryPixelTheyTouch) {
    struct Case {
        double scale, retina;
        QRectF viewFromGutter; // view rectangle relative to the gutter
        QRectF canvas;
    };
    // The retina case gives four pixels and not three: 0.25 to 1.25 touches points 0 and 1, and
    // those two points hold backing pixels 0 to 3.
    const Case cases[] = {
        {1, 1, QRectF(0.5, 0, 1, 1), QRectF(0, 0, 2, 1)},   // a 1-point rectangle astride two pixels
        {2, 1, QRectF(1.5, 0.5, 1, 1), QRectF(0, 0, 2, 1)}, // zoomed: 0.75 → 1.25 covers pixels 0 and 1
        {1, 1, QRectF(3, 4, 2, 2), QRectF(3, 4, 2, 2)},     // whole pixels stay as they are
        {0.5, 1, QRectF(1, 1, 1, 1), QRectF(2, 2, 2, 2)},   // below zoom 1 one point is two pixels
        {1, 2, QRectF(0.25, 0, 1, 1), QRectF(0, 0, 4, 2)},  // retina: counted in backing pixels
    };
    CanvasWindow w;
    for (const Case &c : cases) {
        w.canvas->setRetinaScale(c.retina);
        w.canvas->setScale(c.scale, true);
        // The gutter changes with scale and retina, so it is read anew for each case after both
        // are set.
        const QRectF view = c.viewFromGutter.translated(w.canvas->canvasGutterMarginInPts());
        EXPECT_EQ(w.canvas->translateViewRectToCanvas(view), c.canvas)
            << "scale " << c.scale << " retina " << c.retina;
    }
}

TEST(GVCanvasCoordinates, CanvasRectanglesConvertToViewAndBackRoundingOutwards) {
    CanvasWindow w;
    w.canvas->setScale(3, true);
    const QPointF g = w.canvas->canvasGutterMarginInPts();
    // At zoom 3, x from 1.5 to 2.5 becomes 4.5 to 7.5 and is widened to 4 to 8, hence width 4. The
    // y side, 6 to 9, is whole already and keeps its height of 3.
    EXPECT_EQ(w.canvas->translateCanvasRectToView(QRectF(1.5, 2, 1, 1)), QRectF(g.x() + 4, g.y() + 6, 4, 3));
    // The surface has no gutter, so here the rectangle is only multiplied by the zoom.
    EXPECT_EQ(w.canvas->translateCanvasRectToSurface(QRectF(1, 2, 3, 4)), QRectF(3, 6, 9, 12));
    // The transform and the point function are two ways to the same result and must agree, at
    // retina scale 1 here and 2 below.
    EXPECT_EQ(w.canvas->toViewTransform().map(QPointF(2, 5)),
              w.canvas->translateCanvasPointToView(QPointF(2, 5)));
    w.canvas->setRetinaScale(2);
    w.canvas->setScale(3, true);
    EXPECT_EQ(w.canvas->toViewTransform().map(QPointF(2, 5)),
              w.canvas->translateCanvasPointToView(QPointF(2, 5)));
}

TEST(GVCanvasCoordinates, SuperScrollLeavesAHundredPointsOfImageInViewAtAnyScale) {
    ScopedPreference superScroll(QStringLiteral("superScrollCanvas"), true);
    CanvasWindow w(QSizeF(400, 300), QSize(1000, 800));
    // Overlay scrollers take no room, so the gutter is the plain view size less 100: 1000 - 100
    // and 800 - 100.
    w.scrollView->setScrollerStyle(GVCanvasScrollView::ScrollerStyle::Overlay);
    for (double scale : {0.1, 0.5, 1.0, 3.0, 20.0}) {
        w.canvas->setScale(scale, true);
        EXPECT_EQ(w.canvas->canvasGutterMarginInPts(), QPointF(900, 700)) << "scale " << scale;
    }
    // Legacy scrollers take their thickness off the scrollable size.
    w.scrollView->setScrollerStyle(GVCanvasScrollView::ScrollerStyle::Legacy);
    w.canvas->setScale(1, true);
    // The thickness is asked for, not assumed, since it depends on the style. With a scroller 15
    // points wide the gutter would be (1800 - 15) / 2 = 892.5, cut to 892.
    const double sw = w.scrollView->verticalScrollerWidth(), sh = w.scrollView->horizontalScrollerHeight();
    EXPECT_EQ(w.canvas->canvasGutterMarginInPts(),
              QPointF(std::floor((1800 - sw) * 0.5), std::floor((1400 - sh) * 0.5)));
}

TEST(GVCanvasCoordinates, WithoutSuperScrollASmallImageIsCentred) {
    CanvasWindow w(QSizeF(40, 30), QSize(400, 300));
    const QRectF visible = w.canvas->visibleRect();
    w.canvas->setScale(1, true);
    // The space left over is halved and cut to a whole point: in a visible width of 400, (400 -
    // 40) / 2 = 180.
    EXPECT_EQ(w.canvas->canvasGutterMarginInPts(),
              QPointF(std::floor((visible.width() - 40) / 2), std::floor((visible.height() - 30) / 2)));
    // The frame fills the visible rect even though the image is much smaller, so the gutter
    // belongs to the canvas widget.
    EXPECT_EQ(w.canvas->frame().size(), visible.size());
}

TEST(GVCanvasCoordinates, FloatingInspectorsLeaveTheWholeVisibleRectUsable) {
    ScopedPreference floating(QStringLiteral("floatInspectors"), true);
    CanvasWindow w;
    w.scrollView->setRulersVisible(true);
    // Starts off zero so that the zero expected below must have been written by the call.
    QPointF delta(5, 5);
    EXPECT_EQ(w.canvas->usableViewRectGettingDelta(&delta), w.canvas->visibleRect());
    EXPECT_EQ(delta, QPointF(0, 0));
}

// The rulers and the always-shown scroll bars lie outside the scroll view's viewport: the whole visible
// rect is usable, and a centred picture's middle is the middle of the viewport on the screen, with and
// without super scroll, rulers or legacy scroll bars (they once pulled it half a bar up and left).
TEST(GVCanvasCoordinates, TheUsableRectIsTheViewportBesideRulersAndScrollBars) {
    // Runs all eight combinations, each with a new window, so no scroll position or layout carries
    // over from the one before.
    for (const bool superScroll : {false, true})
        for (const bool rulers : {false, true})
            for (const auto style :
                 {GVCanvasScrollView::ScrollerStyle::Legacy, GVCanvasScrollView::ScrollerStyle::Overlay}) {
                SCOPED_TRACE(::testing::Message()
                             << "super scroll " << superScroll << " rulers " << rulers << " legacy "
                             << (style == GVCanvasScrollView::ScrollerStyle::Legacy));
                // Set before the window is built and restored at the end of each round.
                ScopedPreference scroll(QStringLiteral("superScrollCanvas"), superScroll);
                CanvasWindow w(QSizeF(400, 300), QSize(500, 400));
                w.scrollView->setScrollerStyle(style);
                w.scrollView->setRulersVisible(rulers);
                // Lets the layout settle after the style and ruler changes, because the fitting
                // zoom on the next line depends on the final viewport size.
                QCoreApplication::processEvents();
                w.canvas->setScale(w.canvas->scaleToFitSize(), true);
                w.canvas->centerImageInScrollView();
                QPointF delta(5, 5);
                EXPECT_EQ(w.canvas->usableViewRectGettingDelta(&delta), w.canvas->visibleRect());
                EXPECT_EQ(delta, QPointF(0, 0));
                QWidget *viewport = w.scrollView->viewport();
                EXPECT_EQ(w.canvas->visibleRect().size(), QSizeF(viewport->size()));
                if (style == GVCanvasScrollView::ScrollerStyle::Legacy) {
                    // The bar's corner is mapped into the scroll view's coordinates, the ones the
                    // viewport's geometry is given in; otherwise the two rectangles could not be
                    // compared.
                    EXPECT_FALSE(viewport->geometry().intersects(
                        QRect(w.scrollView->verticalScrollBar()->mapTo(w.scrollView, QPoint(0, 0)),
                              w.scrollView->verticalScrollBar()->size())));
                }
                // Takes the image's middle through view to widget coordinates, so the comparison
                // is made where the user sees it. One point of tolerance covers the gutter being
                // cut to a whole point.
                const QPointF middle = w.canvas->widgetPointFromViewPoint(
                    w.canvas->translateCanvasPointToView(w.document->canvasBounds().center()));
                EXPECT_NEAR(middle.x(), viewport->width() / 2.0, 1.0);
                EXPECT_NEAR(middle.y(), viewport->height() / 2.0, 1.0);
            }
}

TEST(GVCanvasCoordinates, PenPositionCountsRowsFromTheTopWhenFlipped) {
    ScopedPreference flipped(QStringLiteral("flippedYAxisPenPosition"), true);
    CanvasWindow w(QSizeF(40, 30));
    GVCanvas::LocatedEvent bottom;
    bottom.kind = GVCanvas::LocatedEvent::MouseMoved;
    bottom.canvasLocation = QPointF(7.5, 0.4);
    w.canvas->updateCursorLocationWithEvent(&bottom);
    // Coalesced: only the latest of a burst is reported.
    GVCanvas::LocatedEvent top = bottom;
    top.canvasLocation = QPointF(3.2, 29.9);
    // The position is reported later from the event loop, so the test has to wait for it.
    ASSERT_TRUE(spinUntil([&] { return !w.window.penPositions.empty(); }));
    // Cut to whole pixels this is column 7, row 0 from the bottom. In a canvas 30 high that is row
    // 30 - 1 - 0 = 29 from the top.
    EXPECT_EQ(w.window.penPositions.back(), QPointF(7, 29));
    w.canvas->updateCursorLocationWithEvent(&top);
    ASSERT_TRUE(spinUntil([&] { return w.window.penPositions.size() == 2; }));
    // 29.9 lies in row 29 from the bottom, which is row 0 from the top.
    EXPECT_EQ(w.window.penPositions.back(), QPointF(3, 0));
}

TEST(GVCanvasCoordinates, ResizingTheWindowKeepsTheCanvasPointAtTheClipOrigin) {
    CanvasWindow w(QSizeF(400, 300), QSize(300, 200));
    // At zoom 4 the image measures 1600 by 1200 points, far more than the view, so there is room
    // to scroll both ways.
    w.canvas->setScale(4, true);
    w.canvas->scrollCanvasPointToCenterOfView(QPointF(150, 120));
    const QPointF before = w.canvas->translateViewPointToCanvas(w.scrollView->clipOrigin());
    // The first resize of a burst happens outside a live resize (which it then starts).
    w.scrollView->resize(360, 260);
    const QPointF after = w.canvas->translateViewPointToCanvas(w.scrollView->clipOrigin());
    // A quarter of a canvas pixel is one view point at zoom 4, the step lost to rounding.
    EXPECT_NEAR(after.x(), before.x(), 0.25);
    EXPECT_NEAR(after.y(), before.y(), 0.25);
}

// A maximise, a restore or a drag of the window's edge: when the burst of resizes is over, the canvas
// point that was in the middle of the view before the first of them is in the middle again.
TEST(GVCanvasCoordinates, ABurstOfResizesEndsWithItsStartingMiddleInTheMiddle) {
    // One step up, one step down, and several in a row; only in the last does the middle have to
    // survive sizes in between.
    const struct {
        const char *what;
        QList<QSize> sizes;
    } bursts[] = {
        {"maximise", {QSize(1200, 900)}},
        {"restore", {QSize(200, 150)}},
        {"drag", {QSize(320, 210), QSize(380, 240), QSize(450, 280)}},
    };
    for (const auto &burst : bursts) {
        CanvasWindow w(QSizeF(400, 300), QSize(300, 200));
        // Makes room in the host for the largest scroll view of the bursts, 1200 by 900.
        w.host->resize(1300, 1000);
        w.canvas->setScale(4, true);
        // At zoom 4 this point lies at (600, 480). The largest view needs 600 by 450 points on
        // each side of its middle, so the point can be centred in every burst without running into
        // the image's edge.
        w.canvas->scrollCanvasPointToCenterOfView(QPointF(150, 120));
        const QPointF middle = w.canvas->canvasLocationInCenterOfScrollView();
        // Makes sure the view really starts centred there and was not stopped at an edge.
        ASSERT_NEAR(middle.x(), 150, 0.5);
        for (const QSize size : burst.sizes)
            w.scrollView->resize(size);
        ASSERT_TRUE(w.scrollView->inLiveResize()) << burst.what;
        // Ends the burst by hand, so the test need not wait for the canvas to decide that no
        // further resize is coming.
        w.scrollView->endLiveResizeNow();
        const QPointF after = w.canvas->canvasLocationInCenterOfScrollView();
        EXPECT_NEAR(after.x(), middle.x(), 0.5) << burst.what;
        EXPECT_NEAR(after.y(), middle.y(), 0.5) << burst.what;
    }
}

TEST(GVCanvasCoordinates, ScrollingACanvasPointToTheCentre) {
    CanvasWindow w(QSizeF(400, 300), QSize(300, 200));
    w.canvas->setScale(2, true);
    w.canvas->scrollCanvasPointToCenterOfView(QPointF(100, 80));
    const QPointF center = w.canvas->canvasLocationInCenterOfScrollView();
    EXPECT_NEAR(center.x(), 100, 0.5);
    EXPECT_NEAR(center.y(), 80, 0.5);
    // Scrolling also has to update the remembered centre, not only the scroll position.
    EXPECT_EQ(w.canvas->lastKnownCanvasCenterPoint(), center);
    // Scrolling by a canvas delta moves the view by delta × scale.
    const QPointF origin = w.scrollView->clipOrigin();
    w.canvas->scrollCanvasByDelta(QPointF(5, -3));
    EXPECT_EQ(w.scrollView->clipOrigin(), origin + QPointF(10, -6));
}

namespace {

// On an axis where the zoomed image fits the visible rect, the gutter centres it there; where it is
// larger, its centre sits in the middle of the usable rect (within the whole-point rounding). The frame
// is the zoomed image or the visible rect, whichever is larger on each axis.
void expectImageCentred(GVCanvas &canvas, const GVDocument &document, const char *step) {
    // Adds the step to any failure below, as the function runs after the change, after undo and
    // after redo.
    SCOPED_TRACE(step);
    const QSizeF image = canvas.scaledCanvasBoundsPT().size();
    const QRectF visible = canvas.visibleRect();
    const QPointF centre = canvas.translateCanvasPointToView(document.canvasBounds().center());
    const QPointF middle = canvas.usableViewRect().center();
    const QPointF gutter = canvas.canvasGutterMarginInPts();
    // Each axis is judged on its own, since an image can fit in one direction and overflow in the
    // other. With a visible width of 300, an image 40 wide gets a gutter of (300 - 40) / 2 = 130.
    if (image.width() <= visible.width())
        EXPECT_EQ(gutter.x(), std::floor((visible.width() - image.width()) / 2));
    else
        EXPECT_NEAR(centre.x(), middle.x(), 1.0);
    if (image.height() <= visible.height())
        EXPECT_EQ(gutter.y(), std::floor((visible.height() - image.height()) / 2));
    else
        EXPECT_NEAR(centre.y(), middle.y(), 1.0);
    EXPECT_EQ(canvas.frame().size(),
              QSizeF(std::max(image.width(), visible.width()), std::max(image.height(), visible.height())));
}

} // namespace

TEST(GVCanvasCoordinates, TheViewRefitsAndRecentresWhenTheImageChangesSize) {
    struct Case {
        const char *name;
        std::function<void(GVDocument &)> change;
    };
    // The results lie on both sides of the 300 by 200 view, so both branches of expectImageCentred
    // are reached: the 40 by 30 crop fits, and the 900 by 700 canvas overflows.
    const std::vector<Case> cases = {
        {"crop smaller than the view", [](GVDocument &d) { d.cropToRect(QRectF(100, 100, 40, 30)); }},
        {"crop still larger than the view", [](GVDocument &d) { d.cropToRect(QRectF(20, 10, 360, 260)); }},
        {"canvas size", [](GVDocument &d) { d.setCanvasSize(QSizeF(900, 700), 0); }},
        {"rotate 90 degrees", [](GVDocument &d) { d.rotateImageRight(); }},
        {"free rotate", [](GVDocument &d) { d.rotateImageWithAngle(30, true); }},
        {"scale", [](GVDocument &d) { d.scaleImageToSize(QSizeF(100, 75)); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CanvasWindow w(QSizeF(400, 300), QSize(300, 200));
        w.addLayer([](int x, int y) { return QColor(x % 256, y % 256, 128); });
        w.canvas->setScale(1, true);
        // Scrolled away to the image's lower-left corner.
        w.canvas->scrollPoint(QPointF(0, 0));
        ns::UndoManager *undo = w.document->undoManager();
        ASSERT_TRUE(undo);
        spinOnce();
        // Adding the layer may have left steps of its own; without them, one undo brings back the
        // size from before the change.
        undo->removeAllActions();
        const QSizeF before = w.document->canvasSize();
        // The group joins whatever steps the change registers, so that a single undo and a single
        // redo cover all of it.
        undo->beginUndoGrouping();
        c.change(*w.document);
        undo->endUndoGrouping();
        const QSizeF after = w.document->canvasSize();
        // Guards against a change that leaves the size alone, which would make the checks below
        // say nothing about resizing.
        ASSERT_NE(after, before);
        expectImageCentred(*w.canvas, *w.document, "after the change");
        // The view is placed anew but the zoom stays as the user set it.
        EXPECT_EQ(w.canvas->scale(), 1);

        // Moved off centre again before undo, and likewise before redo, so the centring found
        // afterwards comes from that step and is not left over from the previous one.
        w.canvas->scrollPoint(QPointF(0, 0));
        undo->undo();
        // The size is confirmed first, because the centring is measured against the document's
        // current bounds.
        ASSERT_EQ(w.document->canvasSize(), before);
        expectImageCentred(*w.canvas, *w.document, "after undo");

        w.canvas->scrollPoint(QPointF(0, 0));
        undo->redo();
        ASSERT_EQ(w.document->canvasSize(), after);
        expectImageCentred(*w.canvas, *w.document, "after redo");
    }
}
