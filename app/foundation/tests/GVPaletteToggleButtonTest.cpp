/*
 * Checks how toggle buttons look and when they repaint, by rendering widgets into images and
 * reading single pixels, and by counting paint events through an event filter. An AppearanceScope
 * fixes light or dark for the length of a test, since the expected shades depend on it. Pending
 * events have to be processed before a count means anything.
 */
#include "foundation/GVPaletteToggleButton.h"
#include "ControlsTestSupport.h"

#include <QApplication>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

using namespace controlstest;

namespace {

// The parent owns the button. In the segmented row, layouts 1, 2 and 3 serve as left, middle and
// right segment; the default 0 stands alone.
GVPaletteToggleButton *toggle(QWidget *parent, QRect frame, qint64 layout = 0) {
    auto *button = new GVPaletteToggleButton(parent);
    button->setGeometry(frame);
    button->setImageName("zoom-in-icon");
    button->setKllayout(layout);
    return button;
}

// Counts the paint events a widget receives.
struct PaintCounter : QObject {
    int paints = 0;
    // Returning false lets the event go on to the widget, so counting does not stop the painting.
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

} // namespace

TEST(GVPaletteToggleButton, AnOffButtonInDarkAppearanceDrawsItsShades) {
    AppearanceScope dark(true);
    QWidget window;
    auto *button = toggle(&window, QRect(0, 0, 80, 30));
    const QImage image = render(button);
    EXPECT_TRUE(pixelIs(image, 3, 15, white(0.2)));
    EXPECT_TRUE(pixelIs(image, 0, 15, white(0.3)));
    EXPECT_TRUE(pixelIs(image, 70, 0, white(0.3)));
    // The red channel is enough for greys. The fill is 0.2 × 255 = 51 and the outline about 77, so
    // a maximum near 0.75 × 255 = 191 can only come from the icon.
    int brightest = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            brightest = std::max(brightest, image.pixelColor(x, y).red());
    EXPECT_NEAR(brightest, 191, 2) << "the icon is the dark appearance's grey (0.75)";
}

TEST(GVPaletteToggleButton, AnOnButtonUsesTheFullAccentOnlyInTheActiveWindow) {
    AppearanceScope light;
    QWidget window;
    window.setGeometry(10, 10, 60, 40);
    auto *button = toggle(&window, QRect(0, 0, 30, 20));
    button->setState(ns::Button::OnState);
    QWidget other;
    other.setGeometry(200, 200, 20, 20);
    window.show();
    other.show();
    QApplication::setActiveWindow(&other);
    EXPECT_TRUE(pixelIs(render(button), 3, 10, white(0.8)));

    // Installed after the first render and checked before the second, so that only the paints
    // caused by activation are counted.
    PaintCounter counter;
    button->installEventFilter(&counter);
    QApplication::setActiveWindow(&window);
    window.windowHandle()->requestActivate();
    QCoreApplication::processEvents();
    EXPECT_GT(counter.paints, 0) << "the button redisplays when its window becomes active";
    EXPECT_TRUE(pixelIs(render(button), 3, 10, QColor(0, 122, 255)));
}

TEST(GVPaletteToggleButton, ASegmentedRowIsOneBoxWithRoundedOuterCorners) {
    AppearanceScope light;
    QWidget row;
    row.resize(90, 20);
    // The frames touch without overlapping: columns 0–29, 30–59 and 60–89. The joins therefore lie
    // at 29/30 and 59/60, the columns sampled below.
    toggle(&row, QRect(0, 0, 30, 20), 1);
    toggle(&row, QRect(30, 0, 30, 20), 2);
    toggle(&row, QRect(60, 0, 30, 20), 3);
    const QImage image = render(&row);
    const QColor border = white(0.8), fill = white(0.95);
    // Straight top edge across both joins.
    for (int x : {29, 30, 59, 60})
        EXPECT_TRUE(pixelIs(image, x, 0, border)) << x;
    // No outline between the segments.
    for (int x : {29, 30, 59, 60})
        EXPECT_TRUE(pixelIs(image, x, 10, fill)) << x;
    // The outer edges are outlined and their corners rounded away.
    EXPECT_TRUE(pixelIs(image, 0, 10, border));
    EXPECT_TRUE(pixelIs(image, 89, 10, border));
    // A limit of 80 out of 255 instead of zero leaves room for antialiasing along the curve.
    EXPECT_LT(image.pixelColor(0, 0).alpha(), 80);
    EXPECT_LT(image.pixelColor(89, 19).alpha(), 80);
}

TEST(GVToolbarToggleButtonCell, PaintsAPlateOnlyWhenOn) {
    AppearanceScope light;
    // A 10 × 10 icon that is transparent but for its centre, so that the plate shows around it.
    QImage icon(10, 10, QImage::Format_ARGB32_Premultiplied);
    icon.fill(Qt::transparent);
    icon.setPixelColor(5, 5, Qt::black);
    ns::Button button;
    button.resize(30, 30);
    button.setImage(icon);
    button.setButtonType(ns::Button::ButtonType::Toggle);
    button.setCell(std::make_unique<GVToolbarToggleButtonCell>());
    // A centred icon covers 10 to 19 in both directions, so (11, 15) lies on its transparent part,
    // away from the black pixel, and shows whatever is behind it.
    EXPECT_EQ(render(&button).pixelColor(11, 15).alpha(), 0);
    button.setState(ns::Button::OnState);
    EXPECT_TRUE(pixelIs(render(&button), 11, 15, Qt::white));
}

TEST(GVPrefsDockIconImageButton, OnlySetSelectedRedisplays) {
    QWidget window;
    auto *button = new GVPrefsDockIconImageButton(&window);
    button->setGeometry(0, 0, 40, 40);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Showing the window causes paints of its own; they must be through before counting starts, or
    // the zero check would fail.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    PaintCounter counter;
    button->installEventFilter(&counter);
    button->setDrawSelected(true);
    QCoreApplication::processEvents();
    EXPECT_EQ(counter.paints, 0);
    // setDrawSelected changes the flag without a repaint. setSelected writes the same flag and
    // repaints, so the true set above reads false at the end.
    button->setSelected(false);
    QCoreApplication::processEvents();
    EXPECT_GT(counter.paints, 0);
    EXPECT_FALSE(button->drawSelected());
}
