/*
 * Checks the brief message shown over a view and the text bubble shown at the cursor: their text,
 * size, place and lifetime. The message tests move the animation clock by hand, so a fade stands
 * exactly where the test puts it, and they flush deferred deletions themselves to tell a hidden
 * message from a deleted one. The bubble tests compare formatted text and pixels, then work with
 * one shared panel and global settings, which have to be put back before the test ends.
 */
#include "canvas/GVCursorBubble.h"
#include "canvas/KLPopMessageWindow.h"
#include "foundation/KLDrawContext.h"
#include "ns/Clock.h"
#include "ns/UserDefaults.h"
#include "shell/GVApplication.h"

#include <QApplication>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <gtest/gtest.h>

namespace {

// The manual mode is a static switch, so it reaches beyond the test unless the destructor turns it
// off. The tests declare this object before their window, so the widgets are destroyed while the
// clock is still manual.
struct ManualClock {
    ManualClock() { ns::AnimationClock::setManual(true); }
    ~ManualClock() { ns::AnimationClock::setManual(false); }
    void advance(double seconds) { ns::AnimationClock::advance(seconds); }
};

// A view that answers its usable rectangle.
class UsableView : public QWidget, public KLUsableViewRectProvider {
public:
    using QWidget::QWidget;
    // Differs from the geometry given to the view in the test, so a result taken from the widget's
    // own rectangle would be noticed.
    QRectF usable{20, 30, 400, 300};
    QRectF usableViewRectInWidget() const override { return usable; }
};

// deleteLater only posts an event, which normally waits for the event loop. No loop runs in these
// tests, so the pending deletions for any receiver are delivered here.
void flushDeletes() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

TEST(PopMessage, ASecondMessageRemovesTheFirstAtOnce) {
    ManualClock clock;
    QWidget window;
    window.resize(600, 400);
    QPointer<QWidget> content = new QWidget(&window);
    // A QPointer turns null when its widget is destroyed, so the test can follow a message after
    // its deletion.
    QPointer<KLPopMessageWindow> first = KLPopMessageWindow::showPopMessage("Undo", &window, &window, 0.5);
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->parentWidget(), &window);
    QPointer<KLPopMessageWindow> second = KLPopMessageWindow::showPopMessage("Redo", &window, &window, 0.5);
    ASSERT_TRUE(second);
    // Right after the second message the first may be gone or merely hidden with its deletion
    // pending. Only after the flush must it be destroyed.
    EXPECT_TRUE(!first || !first->isVisible());
    flushDeletes();
    EXPECT_FALSE(first);
    EXPECT_TRUE(second->isVisible());
    EXPECT_EQ(window.findChildren<KLPopMessageWindow *>(Qt::FindDirectChildrenOnly).size(), 1);
    // Only messages go: the window's other children stay.
    ASSERT_TRUE(content);
    EXPECT_EQ(content->parentWidget(), &window);
}

TEST(PopMessage, StaysForItsDelayThenFadesOverAFifthOfASecond) {
    EXPECT_DOUBLE_EQ(GVPopMessageDelayForKind(4), 3.0);
    EXPECT_DOUBLE_EQ(GVPopMessageDelayForKind(1), 0.5);
    EXPECT_DOUBLE_EQ(GVPopMessageDelayForKind(2), 1.2);
    EXPECT_DOUBLE_EQ(GVPopMessageDelayForKind(3), 1.2);
    // The longest delay, 3 seconds, and the shortest, 0.5 seconds, show that the fade takes the
    // same time whatever the delay.
    for (const int kind : {4, 1}) {
        ManualClock clock;
        QWidget window;
        window.resize(600, 400);
        const double delay = GVPopMessageDelayForKind(kind);
        QPointer<KLPopMessageWindow> message =
            KLPopMessageWindow::showPopMessage("Hi", &window, &window, delay);
        ASSERT_TRUE(message);
        // Stops just short of the delay, where the message still has to be fully opaque.
        clock.advance(delay - 0.01);
        EXPECT_DOUBLE_EQ(message->windowOpacity(), 1.0) << kind;
        clock.advance(0.11); // 0.1 s into the fade
        ASSERT_TRUE(message) << kind;
        EXPECT_TRUE(message->isVisible());
        // Half of the 0.2 second fade has passed. The wide bounds accept an easing curve as well
        // as a linear fade, which would stand at 0.5.
        EXPECT_GT(message->windowOpacity(), 0.2) << kind;
        EXPECT_LT(message->windowOpacity(), 0.8) << kind;
        // The time is now 0.25 seconds past the delay, beyond the end of the fade.
        clock.advance(0.15);
        EXPECT_TRUE(!message || !message->isVisible()) << kind;
        flushDeletes();
        EXPECT_FALSE(message) << kind;
    }
}

TEST(PopMessage, CentredOverTheUsableAreaFortyPointsBelowItsTop) {
    ManualClock clock;
    QWidget window;
    window.resize(800, 600);
    auto *view = new UsableView(&window);
    view->setGeometry(10, 20, 700, 500);
    // The view supplies its usable rectangle itself, and that is taken in place of its visible
    // part.
    EXPECT_EQ(KLPopMessageAreaInView(view), QRectF(20, 30, 400, 300));
    // Across, 100 + (400 - 157) / 2 is 221.5, which becomes 222. Down, it is the top 50 plus 40.
    EXPECT_EQ(KLPopMessageOrigin(QRectF(100, 50, 400, 300), QSize(157, 60)), QPoint(222, 90));

    KLPopMessageWindow *message = KLPopMessageWindow::showPopMessage("Zoom 200 %", &window, view, 1);
    ASSERT_TRUE(message);
    EXPECT_EQ(message->viewToCenterOn(), view);
    // The message view is the measured text plus (80, 40), and the bubble is centred in it.
    KLPopMessageWindowView *content = message->messageView();
    const QSizeF text = content->calculatedMessageSize();
    // The text width is cut to a whole number before the 80 is added, so the test has to do the
    // same.
    EXPECT_EQ(content->width(), int(text.width()) + 80);
    EXPECT_EQ(content->height(), int(text.height()) + 40);
    EXPECT_EQ(message->size(), content->size());
    EXPECT_DOUBLE_EQ(content->animationStep, 1);
    // The bubble is 40 wider than the text and the view about 80 wider, which leaves some 20 free
    // on either side.
    EXPECT_DOUBLE_EQ(content->bubbleRect().width(), text.width() + 40);
    EXPECT_DOUBLE_EQ(content->bubbleRect().center().x(), content->width() / 2.0);
    // Clicks pass through the message to the widgets under it.
    EXPECT_TRUE(message->testAttribute(Qt::WA_TransparentForMouseEvents));

    // Whatever the scroll position: a plain view inside a scroll area uses its visible part, which
    // moves through the view exactly as far as it scrolls, so it stays in place on the screen.
    auto *scroll = new QScrollArea(&window);
    scroll->setGeometry(0, 0, 300, 200);
    auto *big = new QWidget;
    // Larger than the scroll area in both directions, so both scroll bars have a range to move in.
    big->resize(2000, 2000);
    scroll->setWidget(big);
    const QRectF before = KLPopMessageAreaInView(big);
    EXPECT_EQ(before.topLeft(), QPointF(0, 0));
    // Compared with the viewport and not with 300 by 200, since the frame and the scroll bars take
    // some of that room.
    EXPECT_EQ(before.size(), QSizeF(scroll->viewport()->size()));
    scroll->verticalScrollBar()->setValue(700);
    scroll->horizontalScrollBar()->setValue(300);
    // The horizontal value shifts x and the vertical one shifts y, while the size stays the same.
    EXPECT_EQ(KLPopMessageAreaInView(big), before.translated(300, 700));
    flushDeletes();
}

TEST(CursorBubble, PositionTextInUnits) {
    struct Case {
        int unit;
        double x, y, resolution;
        const char *text;
    };
    // Units 1 and 2 divide by the resolution: 108 / 72 is 1.5 inches, and 72 / 72 times 2.54 is
    // 2.54 cm. Unit 0 keeps the pixels, and the unlisted unit 7 gives bare numbers. Trailing zeros
    // are dropped, so 1.001 shows as 1.
    for (const Case &c : {Case{1, 108, 144, 72, "1.5\", 2\""}, Case{0, 12, 7.25, 72, "12 px, 7.25 px"},
                          Case{2, 72, 0, 72, "2.54 cm, 0 cm"}, Case{7, 3, 4.5, 72, "3, 4.5"},
                          Case{0, 1.001, -0.5, 72, "1 px, -0.5 px"}})
        EXPECT_EQ(GVCanvasLocationBubbleText(c.unit, c.x, c.y, c.resolution), QString::fromUtf8(c.text))
            << c.text;
}

TEST(CursorBubble, BubbleImageSizeAndCursorGrowsToEvenPixelsAtScaleTwo) {
    const auto bubble = GVImageBubbleText("1.5\", 2\"", {}, 2);
    ASSERT_TRUE(bubble);
    const QSizeF points = bubble->unscaledSize();
    // The width is a whole number of points, so doubling it gives whole pixels.
    EXPECT_EQ(points.width(), std::ceil(points.width()));
    EXPECT_GE(points.width(), 30);
    EXPECT_GE(points.height(), 24);
    EXPECT_EQ(bubble->NSImage().size(), (points * 2).toSize());
    // The fill colour shows in the middle of the left side, clear at the corner.
    const QImage image = bubble->NSImage();
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
    // 12 pixels at scale 2 are 6 points in from the left edge, far enough to be inside the fill.
    EXPECT_GT(qAlpha(image.pixel(12, image.height() / 2)), 200);

    // A 17 × 17-pixel cursor image of device pixel ratio 2: 8.5 points, 17 pixels at scale 2.
    QImage cursorImage(17, 17, QImage::Format_ARGB32_Premultiplied);
    cursorImage.fill(Qt::black);
    QPixmap pixmap = QPixmap::fromImage(cursorImage);
    pixmap.setDevicePixelRatio(2);
    const auto cursor = std::make_shared<ns::Cursor>(pixmap, QPoint(4, 4));
    const ns::CursorPtr withBubble = GVCursorWithBubbleText(cursor, "1.5\", 2\"", 2);
    ASSERT_TRUE(withBubble);
    const QImage result = withBubble->image().toImage();
    const QSize bubblePixels = bubble->NSImage().size();
    EXPECT_EQ(result.width() % 2, 0);
    EXPECT_EQ(result.height() % 2, 0);
    // 17 rows of cursor and an even number of bubble rows make an odd sum, so one row is added.
    EXPECT_EQ(result.height(), 17 + bubblePixels.height() + 1);
    // The wider of the two images decides, and an odd width gains one column.
    EXPECT_EQ(result.width(), std::max(17, bubblePixels.width()) + (std::max(17, bubblePixels.width()) % 2));
    // The cursor sits on the bottom edge, centred; its black shows there.
    EXPECT_EQ(qAlpha(result.pixel(result.width() / 2, result.height() - 2)), 255);
    // At scale 1 nothing grows.
    const ns::CursorPtr one = GVCursorWithBubbleText(
        std::make_shared<ns::Cursor>(QPixmap::fromImage(cursorImage), QPoint(4, 4)), "7", 1);
    EXPECT_EQ(one->image().height(), 17 + GVImageBubbleText("7", {}, 1)->NSImage().height());
}

TEST(CursorBubble, PanelFollowsThePointUnlessTooltipsAreHidden) {
    auto &defaults = ns::UserDefaults::standardUserDefaults();
    // The panel is shared, so one left open earlier must not be mistaken for this test's own.
    GVHideBubbleWindow();
    GVBubleWindowWithTextAtScreenLocation("12 px, 4 px", {}, 1, 300, 400);
    QWidget *panel = GVBubbleWindow();
    ASSERT_TRUE(panel);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->x(), 300);
    // QRect's bottom is the last row inside, so 1 is added to get the edge. It lies 10 above the
    // given y of 400.
    EXPECT_EQ(panel->geometry().bottom() + 1, 390);
    GVHideBubbleWindow();
    // Hiding also drops the panel: the accessor gives null afterwards.
    EXPECT_FALSE(GVBubbleWindow());

    defaults.setBool(true, QStringLiteral("hideCursorTooltips"));
    GVBubleWindowWithTextAtScreenLocation("12 px, 4 px", {}, 1, 300, 400);
    EXPECT_FALSE(GVBubbleWindow());
    GVHideBubbleWindow();
    // The preference is shared by the whole process and would keep bubbles away from later tests.
    defaults.removeObjectForKey(QStringLiteral("hideCursorTooltips"));

    // An automated test suppresses the bubble over the cursor. The mode is global, so it is ended
    // again below.
    GVApplication::beginAutomatedTest();
    GVBubleWindowWithTextOverCursor("x", {}, 1);
    EXPECT_FALSE(GVBubbleWindow());
    GVApplication::endAutomatedTest();
}
