/*
 * Checks the scroll view around the canvas: how its scroll bars and its clip origin follow each
 * other, what it reports to its delegate, where wheel events go and how rulers and scrollers take
 * space from the content. A small window with a recording delegate and a recording document view
 * stands for the canvas in the scrolling tests; the last two use a real canvas window. Things that
 * happen later, such as the end of a live resize, need the event loop, so those tests let events
 * run before they look.
 */
#include "CanvasTestSupport.h"

#include "canvas/GVCanvasSurface.h"

#include <QScrollBar>
#include <QWheelEvent>
#include <gtest/gtest.h>

namespace {

// Counts the calls and does nothing else, so a test can tell one report from several.
struct RecordingDelegate : GVScrollViewResizeDelegate {
    int scrolls = 0, frames = 0, starts = 0, ends = 0, rulerUpdates = 0;
    void updateRulerPositions() override { ++rulerUpdates; }
    void viewDidScroll() override { ++scrolls; }
    void scrollViewDidSetFrame() override { ++frames; }
    void scrollViewWillStartLiveResize() override { ++starts; }
    void scrollViewDidEndLiveResize() override { ++ends; }
};

// A document view that records the wheel events it receives.
class WheelRecorder : public QWidget {
public:
    int wheels = 0;

protected:
    void wheelEvent(QWheelEvent *event) override {
        ++wheels;
        event->accept();
    }
};

struct ScrollWindow {
    // The delegate is set last, after the window is shown and the live resize caused by the setup
    // is ended. The counters therefore start at zero for what the test itself does.
    ScrollWindow() {
        host.resize(300, 200);
        scrollView = new GVCanvasScrollView(&host);
        scrollView->setGeometry(0, 0, 300, 200);
        document = new WheelRecorder;
        scrollView->setDocumentView(document);
        host.show();
        QCoreApplication::processEvents();
        scrollView->endLiveResizeNow();
        scrollView->setResizeDelegate(&delegate);
    }
    QWidget host;
    GVCanvasScrollView *scrollView = nullptr;
    WheelRecorder *document = nullptr;
    RecordingDelegate delegate;
};

QWheelEvent wheel(QPoint delta, Qt::KeyboardModifiers modifiers) {
    // The angle is given in eighths of a degree, the unit Qt uses, so a pixel delta of -40 comes
    // with an angle delta of -320.
    return QWheelEvent(QPointF(10, 10), QPointF(10, 10), delta, delta * 8, Qt::NoButton, modifiers,
                       Qt::NoScrollPhase, false);
}

} // namespace

// The clip origin counts y upwards from the bottom of the document view, while the vertical bar
// counts from the top. The two add up to the scrollable height.
TEST(GVCanvasScrollView, TheClipOriginIsTheScrollBarsPositionWithYUp) {
    ScrollWindow w;
    const QSizeF content = w.scrollView->contentSize();
    EXPECT_EQ(w.document->geometry(), w.scrollView->viewport()->rect());
    w.scrollView->setDocumentSize(QSizeF(40000, 30000));
    EXPECT_EQ(w.scrollView->horizontalScrollBar()->maximum(), int(std::ceil(40000 - content.width())));
    w.scrollView->scrollClipViewToPoint(QPointF(100, 0));
    // The bottom of the document view shows: the vertical bar is at its end.
    EXPECT_EQ(w.scrollView->verticalScrollBar()->value(), w.scrollView->verticalScrollBar()->maximum());
    EXPECT_EQ(w.scrollView->horizontalScrollBar()->value(), 100);
    // Setting the document size and moving to a point given on both axes lead to a single report.
    EXPECT_EQ(w.delegate.scrolls, 1);
    EXPECT_EQ(w.delegate.rulerUpdates, 1);
    // Moving the bar moves the origin; the top of the bar is the top of the document view.
    w.scrollView->verticalScrollBar()->setValue(0);
    EXPECT_EQ(w.scrollView->clipOrigin(), QPointF(100, 30000 - content.height()));
    EXPECT_EQ(w.delegate.scrolls, 2);
    // Kept inside the document view.
    w.scrollView->scrollClipViewToPoint(QPointF(-50, 1e9));
    // Each axis is limited by itself: -50 becomes 0, and 1e9 becomes the highest origin that still
    // fills the view.
    EXPECT_EQ(w.scrollView->clipOrigin(), QPointF(0, 30000 - content.height()));
    EXPECT_EQ(w.scrollView->documentVisibleRect(), QRectF(w.scrollView->clipOrigin(), content));
}

// Every resize reports a new frame at once, but the start is reported only for the first and the
// end only after the sizes have been quiet for a while.
TEST(GVCanvasScrollView, ABurstOfResizesIsOneLiveResize) {
    ScrollWindow w;
    w.scrollView->resize(310, 210);
    w.scrollView->resize(320, 220);
    w.scrollView->resize(330, 230);
    EXPECT_TRUE(w.scrollView->inLiveResize());
    EXPECT_EQ(w.delegate.starts, 1);
    EXPECT_EQ(w.delegate.frames, 3);
    EXPECT_EQ(w.delegate.ends, 0);
    // The end comes from the event loop, so it cannot arrive between the three resizes above, and
    // the test has to wait for it here.
    ASSERT_TRUE(spinUntil([&] { return w.delegate.ends == 1; }, 2000));
    EXPECT_FALSE(w.scrollView->inLiveResize());
    EXPECT_EQ(w.document->geometry(), w.scrollView->viewport()->rect());
}

TEST(GVCanvasScrollView, TheWheelScrollsAndWithOptionGoesToTheDocumentView) {
    ScrollWindow w;
    w.scrollView->setDocumentSize(QSizeF(5000, 5000));
    // Away from the edges, so that the limit of the document view cannot hide a scroll.
    w.scrollView->scrollClipViewToPoint(QPointF(1000, 1000));
    QWheelEvent plain = wheel(QPoint(0, -40), Qt::NoModifier);
    QCoreApplication::sendEvent(w.scrollView->viewport(), &plain);
    EXPECT_EQ(w.document->wheels, 0);
    EXPECT_NE(w.scrollView->clipOrigin(), QPointF(1000, 1000));
    const QPointF origin = w.scrollView->clipOrigin();
    QWheelEvent zoom = wheel(QPoint(0, -40), Qt::AltModifier);
    // With the modifier the event goes to the document view and the scroll view must not move as
    // well.
    QCoreApplication::sendEvent(w.scrollView->viewport(), &zoom);
    EXPECT_EQ(w.document->wheels, 1);
    EXPECT_EQ(w.scrollView->clipOrigin(), origin);
}

TEST(GVCanvasScrollView, RulersAndScrollersTakeTheirSpace) {
    ScrollWindow w;
    const QSizeF plain = w.scrollView->contentSize();
    w.scrollView->setRulersVisible(true);
    QCoreApplication::processEvents();
    // Each ruler takes 16 points, one from the width and one from the height.
    EXPECT_EQ(w.scrollView->contentSize(), plain - QSizeF(16, 16));
    w.scrollView->setRulersVisible(false);
    w.scrollView->setScrollerStyle(GVCanvasScrollView::ScrollerStyle::Overlay);
    QCoreApplication::processEvents();
    EXPECT_EQ(w.scrollView->verticalScrollerWidth(), 0);
    // Overlay scrollers lie on top of the content, which gets back the width that the vertical
    // scroller took.
    EXPECT_GT(w.scrollView->contentSize().width(), plain.width());
}

// Only the divider between panes side by side is thinned to one point; stacked panes keep the
// width Qt gives them.
TEST(GVCanvasScrollView, TheSplitViewHasAOnePointDividerBetweenSideBySidePanes) {
    GVSplitView sideBySide(Qt::Horizontal);
    EXPECT_EQ(sideBySide.handleWidth(), 1);
    GVSplitView stacked(Qt::Vertical);
    EXPECT_EQ(stacked.handleWidth(), QSplitter(Qt::Vertical).handleWidth());
    // The classic layout leaves the bottom 32 points undivided.
    EXPECT_EQ(sideBySide.dividerDrawingRect(QRect(0, 0, 1, 500)), QRect(0, 0, 1, 468));
    ScopedPreference newer(QStringLiteral("canvasLayout"), 1);
    // The same split view now answers 500 instead of 500 - 32 = 468, so the preference is read at
    // each call and not kept from its construction.
    EXPECT_EQ(sideBySide.dividerDrawingRect(QRect(0, 0, 1, 500)), QRect(0, 0, 1, 500));
}

TEST(GVCanvasScrollView, AnAutomaticOrnamentGoesAfterItsTime) {
    CanvasWindow w;
    auto ornament = GVCanvasSurfaceOrnament::autoAddOrnamentWithDrawingHandler(
        [](const QRectF &, GVCanvas *, GVCanvasSurface &, GVCanvasSurfaceOrnament &) { return false; }, 0.05,
        w.canvas);
    EXPECT_EQ(w.canvas->ornaments().size(), 1u);
    // A timer takes the ornament off the canvas. The object lives on through the pointer held here
    // and still names its canvas.
    ASSERT_TRUE(spinUntil([&] { return w.canvas->ornaments().empty(); }, 2000));
    EXPECT_EQ(ornament->canvas(), w.canvas);
}

TEST(GVCanvasScrollView, ShowingTheRulersRefitsTheCanvasAndItsRenderingView) {
    CanvasWindow w(QSizeF(40, 30), QSize(400, 300));
    const QPointF gutter = w.canvas->canvasGutterMarginInPts();
    w.scrollView->setRulersVisible(true);
    QCoreApplication::processEvents();
    EXPECT_EQ(w.canvas->swView()->geometry(), w.canvas->rect());
    // The canvas is centred, so the 16 points a ruler takes are shared by both sides and the
    // margin shrinks by 8.
    EXPECT_EQ(w.canvas->canvasGutterMarginInPts(), gutter - QPointF(8, 8));
}
