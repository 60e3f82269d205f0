/*
 * Checks the sliders and the option stepper by sending them mouse events and by painting the
 * slider track into an image. Delegates and a receiver record what the controls report, and the
 * tests compare those records with the expected calls. Painting goes straight through the slider's
 * cell, so colours and track height can be read from pixels without showing a window.
 */
#include "ControlsTestSupport.h"
#include "foundation/KLDoubleActionSlider.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>

using namespace controlstest;

namespace {

// Keeps the calls in order in one list, so a test sees missing, extra and swapped notifications
// alike.
struct Journal : KLDoubleActionSliderDelegate {
    QStringList calls;
    void doubleActionSliderDidStartMouseDown(KLDoubleActionSlider *) override { calls << "start"; }
    void doubleActionSliderWillEndMouseDown(KLDoubleActionSlider *) override { calls << "end"; }
};

// The rows of the bar that the gradient cell paints in a 100-wide bar of the given height.
int paintedRows(KLGradientBackgroundSlider &slider, double barHeight) {
    QImage image(100, int(barHeight), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        slider.cell()->drawBarInside(painter, QRectF(0, 0, 100, barHeight), true);
    }
    int rows = 0;
    // Counts down the middle column. The threshold of 128 leaves out faint rows, such as an
    // antialiased edge that is covered less than half.
    for (int y = 0; y < image.height(); ++y)
        rows += image.pixelColor(50, y).alpha() > 128;
    return rows;
}

} // namespace

TEST(KLDoubleActionSlider, ADoubleClickSendsTheDoubleActionWithoutMovingOrTelling) {
    Receiver receiver;
    Journal journal;
    GVDoubleActionSlider slider;
    slider.resize(200, 20);
    slider.setMaxValue(100);
    slider.setDoubleValue(50);
    slider.setTarget(&receiver);
    slider.setAction("act:");
    slider.setDoubleClickAction("doubleAct:");
    slider.setMouseDownDelegate(&journal);

    // The platform's double click: press, release, double-click press, release.
    auto doubleClick = [&slider](QPoint at) {
        QTest::mousePress(&slider, Qt::LeftButton, {}, at);
        QTest::mouseRelease(&slider, Qt::LeftButton, {}, at);
        // The second press is sent as a double-click event built by hand, so the test does not
        // depend on the system's double-click time.
        QMouseEvent second(QEvent::MouseButtonDblClick, at, slider.mapToGlobal(at), Qt::LeftButton,
                           Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&slider, &second);
        QTest::mouseRelease(&slider, Qt::LeftButton, {}, at);
    };
    doubleClick(QPoint(100, 10));
    EXPECT_EQ(receiver.doubleActions, 1);
    EXPECT_EQ(journal.calls, QStringList({"start", "end"})) << "only the first press is tracked";
    const double value = slider.doubleValue();
    journal.calls.clear();
    // At x 180 of 200 an ordinary press would move the knob far from 20 on the 0 to 100 range. An
    // unchanged value therefore shows that the press was not tracked.
    slider.setDoubleValue(20);
    QMouseEvent second(QEvent::MouseButtonDblClick, QPointF(180, 10), slider.mapToGlobal(QPointF(180, 10)),
                       Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&slider, &second);
    QTest::mouseRelease(&slider, Qt::LeftButton, {}, QPoint(180, 10));
    EXPECT_EQ(slider.doubleValue(), 20) << "the knob stays";
    EXPECT_TRUE(journal.calls.isEmpty());
    EXPECT_EQ(receiver.doubleActions, 2);

    // Without a double action the second press is an ordinary press.
    slider.setDoubleClickAction({});
    doubleClick(QPoint(100, 10));
    EXPECT_EQ(journal.calls, QStringList({"start", "end", "start", "end"}));
    EXPECT_EQ(receiver.doubleActions, 2);
    (void)value;
}

TEST(KLNSSlider, TellsItsDelegateAboutThePressAndTheReleaseWithThePressEvent) {
    struct Delegate : KLNSSliderDelegate {
        std::vector<std::pair<QString, QPointF>> calls;
        void sliderDidMouseDown(KLNSSlider *, const QMouseEvent *event) override {
            calls.push_back({"down", event->position()});
        }
        void sliderDidMouseUp(KLNSSlider *, const QMouseEvent *event) override {
            calls.push_back({"up", event->position()});
        }
    } delegate;
    KLNSSlider slider;
    slider.resize(200, 20);
    slider.setKldelegate(&delegate);
    QTest::mousePress(&slider, Qt::LeftButton, {}, QPoint(30, 10));
    QTest::mouseRelease(&slider, Qt::LeftButton, {}, QPoint(150, 10));
    // The up call also carries the press position, 30, although the button was released at 150. A
    // delegate cannot learn the release point from this event.
    const std::vector<std::pair<QString, QPointF>> expected = {{"down", QPointF(30, 10)},
                                                               {"up", QPointF(30, 10)}};
    EXPECT_EQ(delegate.calls, expected);
}

TEST(KLGradientBackgroundSlider, TrackHeightIsLimitedToTheBar) {
    KLGradientBackgroundSlider slider;
    slider.setBackgroundColors({Qt::red});
    struct Case {
        double trackHeight, barHeight;
        int rows;
    };
    // The height is held between 1 and the bar: 0 still paints one row, 30 is cut to 21, and 8
    // fits and is kept.
    for (const Case &c : {Case{0, 21, 1}, Case{30, 21, 21}, Case{8, 20, 8}}) {
        slider.setBackgroundTrackHeight(c.trackHeight);
        EXPECT_EQ(paintedRows(slider, c.barHeight), c.rows) << c.trackHeight;
    }
}

TEST(KLGradientBackgroundSlider, OneColourIsASolidTrackAndDisabledIsFaded) {
    KLGradientBackgroundSlider slider;
    EXPECT_EQ(slider.backgroundTrackHeight(), 8);
    slider.setBackgroundColors({Qt::red});
    QImage image(100, 21, QImage::Format_ARGB32_Premultiplied);
    // Clears the image on every call, so that pixels of an earlier track cannot satisfy a later
    // check. The painter ends when the lambda returns.
    auto draw = [&] {
        image.fill(Qt::transparent);
        QPainter painter(&image);
        slider.cell()->drawBarInside(painter, QRectF(0, 0, 100, 21), true);
    };
    draw();
    // Near both ends and in the middle, since a gradient would differ somewhere along the track.
    for (int x : {10, 50, 90})
        EXPECT_TRUE(pixelIs(image, x, 10, Qt::red)) << x;
    slider.setEnabled(false);
    draw();
    // Disabled, the same red is painted at an alpha of 115, about 45% of 255.
    EXPECT_TRUE(pixelIs(image, 50, 10, QColor(255, 0, 0, 115)));
    slider.setEnabled(true);

    // Vertical sliders and no colours give the platform track, which is not red.
    for (bool vertical : {true, false}) {
        slider.setVertical(vertical);
        // The vertical pass runs first with red still set, so the orientation alone must rule it
        // out. The horizontal pass then clears the colours.
        if (!vertical) slider.setBackgroundColors({});
        draw();
        EXPECT_FALSE(pixelIs(image, 50, 10, Qt::red)) << vertical;
    }
    slider.setVertical(false);
    slider.setBackgroundColor(Qt::black, Qt::white);
    // The gradient is optional, so its presence is asserted before it is dereferenced below.
    ASSERT_TRUE(slider.backgroundGradient());
    EXPECT_EQ(slider.backgroundGradient()->size(), 2);
}

TEST(GVOptionStepper, AltAtThePressMakesTheStepFine) {
    LiveState live;
    GVOptionStepper stepper;
    stepper.resize(13, 22);
    stepper.setMaxValue(10);
    // Without this a press that is held could step more than once, and the exact values below
    // would depend on timing.
    stepper.setAutorepeat(false);
    live.state.modifiers = KLEventAdditions::OptionKeyBit;
    QTest::mousePress(&stepper, Qt::LeftButton, {}, QPoint(6, 3));
    // Option is let go before the release. The step must still be 0.1, because the modifier counts
    // at the press.
    live.state.modifiers = 0;
    QTest::mouseRelease(&stepper, Qt::LeftButton, {}, QPoint(6, 3));
    EXPECT_FLOAT_EQ(float(stepper.doubleValue()), 0.1f);
    QTest::mouseClick(&stepper, Qt::LeftButton, {}, QPoint(6, 3));
    // A plain click adds a full step: 0.1 + 1 = 1.1. Comparing as floats allows for 0.1 having no
    // exact binary form.
    EXPECT_FLOAT_EQ(float(stepper.doubleValue()), 1.1f);
}
