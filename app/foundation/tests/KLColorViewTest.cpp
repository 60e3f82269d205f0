/*
 * Renders small views into images and compares single pixels, so the drawing rules are checked by
 * their result. Colours and sizes are set directly on a view, then the view is drawn under a light
 * or dark appearance that a scope object holds for the test. The later view tests go through real
 * windows instead, because repaints, parent resizes and activation arrive as Qt events. Those
 * tests process pending events before they look at the outcome.
 */
#include "foundation/KLColorView.h"
#include "ControlsTestSupport.h"

#include <QApplication>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

using namespace controlstest;

namespace {
// Counts the paint events of the object it is installed on; returning false lets each event go on
// to the view, which still paints normally.
struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};
} // namespace

// A corner radius switches to a different way of drawing, in which the separate edge borders are
// left out. The bottom border would fill rows 37 to 39 of 40, so red at row 38 proves it is
// missing.
TEST(KLColorView, ACornerRadiusDrawsTheRoundedBoxOnly) {
    AppearanceScope light;
    KLColorView view;
    view.resize(100, 40);
    view.backgroundColor = Qt::red;
    view.bottomBorderColor = Qt::blue;
    view.bottomBorderHeight = 3;
    view.setCornerRadius(4);
    QImage image = render(&view);
    EXPECT_TRUE(pixelIs(image, 50, 38, Qt::red)) << "no bottom border";
    // The corner pixel may be partly covered by the smoothed curve, so only a low alpha is asked
    // for, not zero.
    EXPECT_LT(image.pixelColor(0, 0).alpha(), 100) << "rounded corner";

    // A border width of 5 switches on a one-point outline.
    view.setBorderColor(Qt::green);
    view.setBorderWidth(5);
    image = render(&view);
    EXPECT_GT(image.pixelColor(50, 0).green(), 100);
    EXPECT_TRUE(pixelIs(image, 50, 1, Qt::red));
    // An outline five points wide would cover rows 0 to 4; red at rows 1 and 3 shows that it stays
    // at the edge.
    EXPECT_TRUE(pixelIs(image, 50, 3, Qt::red));
}

TEST(KLColorView, LayeredLookReplacesAndBlends) {
    for (bool dark : {false, true}) {
        AppearanceScope appearance(dark);
        KLColorView view;
        view.resize(100, 40);
        view.backgroundColor = QColor(255, 0, 0, 128);
        view.backgroundColorDark = Qt::black;
        view.topBorderColor = Qt::blue;
        view.topBorderWidth = 2;
        view.drawBottomSeparator = true;
        const QImage image = render(&view);
        // The half-transparent red keeps its alpha of 128 in the image, so the background was
        // neither drawn twice nor blended with an opaque base. In the dark case the dark colour
        // takes its place entirely.
        EXPECT_TRUE(pixelIs(image, 50, 20, dark ? QColor(Qt::black) : QColor(255, 0, 0, 128))) << dark;
        // A top border of width 2 covers rows 0 and 1, so row 1 is its last one.
        EXPECT_TRUE(pixelIs(image, 50, 1, Qt::blue));
        EXPECT_TRUE(pixelIs(image, 50, 38,
                            dark ? KLColorView::darkTopSeparatorColor() : QColor(227, 227, 227, 255), 4));
    }
}

// A translucent border of a view over a picture (the line above the canvas) darkens what is under it;
// the view's width follows its parent when asked to.
TEST(KLColorView, ATranslucentBorderBlendsOverWhatIsUnderItAndTheWidthCanFollowTheParent) {
    AppearanceScope light;
    QWidget parent;
    parent.resize(200, 50);
    parent.setAutoFillBackground(true);
    QPalette palette = parent.palette();
    palette.setColor(QPalette::Window, QColor(200, 100, 50));
    parent.setPalette(palette);
    auto *line = new KLColorView(&parent);
    line->topBorderWidth = 1;
    line->topBorderColor = QColor(0, 0, 0, 40);
    line->setGeometry(0, 10, 120, 1);
    // Turning this on applies at once: the width goes from 120 to the parent's 200, while the
    // position and height stay.
    line->setFollowsParentWidth(true);
    EXPECT_EQ(line->geometry(), QRect(0, 10, 200, 1));
    // Qt delivers a resize event immediately only to a visible widget, so the parent has to be
    // shown before its new width can reach the line.
    parent.show();
    parent.resize(300, 50);
    EXPECT_EQ(line->geometry(), QRect(0, 10, 300, 1));

    QImage picture(parent.size(), QImage::Format_RGB32);
    parent.render(&picture);
    // Black at alpha 40 leaves 1 - 40 / 255 = 0.843 of what lies beneath, so 200, 100, 50 turn
    // into 169, 84, 42 after rounding.
    const double keep = 1 - 40 / 255.0;
    EXPECT_TRUE(pixelIs(picture, 150, 10,
                        QColor(int(200 * keep + 0.5), int(100 * keep + 0.5), int(50 * keep + 0.5)), 2));
    // Column 299 is the last one, which shows that the line is painted over its new width too.
    EXPECT_TRUE(pixelIs(picture, 299, 10,
                        QColor(int(200 * keep + 0.5), int(100 * keep + 0.5), int(50 * keep + 0.5)), 2));
    EXPECT_TRUE(pixelIs(picture, 150, 11, QColor(200, 100, 50)));

    // Opaque colours still replace what is under them.
    line->topBorderColor = Qt::blue;
    parent.render(&picture);
    EXPECT_TRUE(pixelIs(picture, 150, 10, Qt::blue));
}

// With no dark background set, the light one is used. The check is repeated with a corner radius
// because the rounded box is drawn in its own way.
TEST(KLColorView, WithOnlyTheLightColourDarkAppearanceDrawsIt) {
    AppearanceScope dark(true);
    KLColorView view;
    view.resize(20, 20);
    view.backgroundColor = Qt::red;
    EXPECT_TRUE(pixelIs(render(&view), 10, 10, Qt::red));
    view.setCornerRadius(2);
    EXPECT_TRUE(pixelIs(render(&view), 10, 10, Qt::red));
}

TEST(KLColorView, AWidthWithinTheToleranceDoesNotRedisplay) {
    QWidget window;
    auto *view = new KLColorView(&window);
    view->resize(50, 50);
    view->setBorderWidth(1);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The first paints of the new window must be over before counting starts, or they would be
    // taken for a redisplay.
    QCoreApplication::processEvents();
    PaintCounter counter;
    view->installEventFilter(&counter);
    view->setBorderWidth(1 + 1e-8);
    QCoreApplication::processEvents();
    EXPECT_EQ(counter.paints, 0);
    // The width still reads as 1, so a change within the tolerance is dropped rather than stored
    // without a repaint.
    EXPECT_EQ(view->borderWidth(), 1);
    view->setBorderWidth(2);
    QCoreApplication::processEvents();
    EXPECT_GT(counter.paints, 0);
}

TEST(KLColorView, TheKeyHandlerHearsTheWindowsActivation) {
    QWidget window;
    window.setGeometry(10, 10, 50, 50);
    auto *view = new KLColorView(&window);
    window.show();
    QApplication::setActiveWindow(&window);
    window.windowHandle()->requestActivate();
    QCoreApplication::processEvents();
    std::vector<bool> calls;
    // The window is activated before the handler is set, since setting it calls it straight away
    // with the current state; that is the single true expected next.
    view->setWindowDidChangeKeyHandler([&](KLColorView *, bool key) { calls.push_back(key); });
    EXPECT_EQ(calls, std::vector<bool>({true}));
    QWidget other;
    other.setGeometry(300, 300, 20, 20);
    other.show();
    QApplication::setActiveWindow(&other);
    other.windowHandle()->requestActivate();
    QCoreApplication::processEvents();
    // Only the last call is compared, so repeated notifications do no harm; the assertion keeps
    // back() off an empty vector.
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back(), false);
}

TEST(KLSeparator, TheShapeChoosesTheDirection) {
    AppearanceScope light;
    const QColor top = KLColorView::topSeparatorColor();
    const QColor bottom = KLColorView::bottomSeparatorColor();
    KLSeparator horizontal;
    horizontal.resize(200, 2);
    QImage image = render(&horizontal);
    // The test never sets this flag: the separator derives it from its shape, 200 wide by 2 high,
    // and the tall one below sets the side flag likewise.
    EXPECT_TRUE(horizontal.drawBottomSeparator);
    EXPECT_TRUE(pixelIs(image, 100, 0, top));
    EXPECT_TRUE(pixelIs(image, 100, 1, bottom));
    KLSeparator vertical;
    vertical.resize(2, 200);
    image = render(&vertical);
    EXPECT_TRUE(vertical.drawSideSeparator);
    EXPECT_TRUE(pixelIs(image, 0, 100, top));
    EXPECT_TRUE(pixelIs(image, 1, 100, bottom));

    KLSingleLineSeparator single;
    single.resize(200, 2);
    image = render(&single);
    // The single-line kind leaves the first of its two rows transparent and puts the top colour in
    // the second.
    EXPECT_EQ(image.pixelColor(100, 0).alpha(), 0);
    EXPECT_TRUE(pixelIs(image, 100, 1, top));
}
