/*
 * Exercises the combo slider's pop-up panel from the click that opens it to the fade that removes
 * it. ComboWindow ties a text field to the combo and uses a hand-driven clock, so the timeouts run
 * without waiting. Values flow from the field into the slider on opening and back through the
 * slider's action, which also fires the field's own action. Whether the panel closes depends on
 * its timer and on the real cursor position, so the tests move both deliberately.
 */
#include "foundation/GVComboSlider.h"
#include "ControlsTestSupport.h"

#include <QApplication>
#include <QCursor>
#include <QHBoxLayout>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

using namespace controlstest;

namespace {

// The clock is declared first, so it exists before the widgets and outlives them.
struct ComboWindow {
    ManualClock clock;
    Receiver receiver;
    QWidget window;
    ns::TextField *field = new ns::TextField(&window);
    GVComboSlider *combo = new GVComboSlider(&window);
    ComboWindow() {
        window.setGeometry(100, 100, 200, 60);
        field->setGeometry(10, 10, 60, 22);
        combo->setGeometry(70, 10, 17, 22);
        combo->setTextField(field);
        field->setTarget(&receiver);
        field->setAction("act:");
        field->setDoubleValue(12);
        window.show();
        QApplication::setActiveWindow(&window);
        // Parks the pointer away from the panel, which would otherwise be held open.
        QCursor::setPos(0, 0);
    }
    void click() { QTest::mouseClick(combo, Qt::LeftButton); }
    // Moves the clock past the fade, then delivers deferred deletions by hand, since no event loop
    // is running to do it. Each call uses up 0.25 seconds, also when the answer is false.
    bool closedAfterFade() {
        clock.advance(0.25);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return combo->sliderWindow() == nullptr;
    }
};

} // namespace

TEST(GVComboSlider, AClickOpensThePanelUnderTheFieldWithTheDefaultRange) {
    ComboWindow w;
    w.click();
    GVComboSliderWindow *panel = w.combo->sliderWindow();
    ASSERT_TRUE(panel);
    // The panel hangs from the field's lower left corner, 22 being the field's height. The slider
    // is inset by 4 on each side: 100 - 8 = 92.
    EXPECT_EQ(panel->geometry(), QRect(w.field->mapToGlobal(QPoint(0, 22)), QSize(100, 20)));
    EXPECT_EQ(panel->windowSlider()->geometry(), QRect(4, 0, 92, 20));
    EXPECT_EQ(w.combo->slider(), panel->windowSlider());
    EXPECT_EQ(panel->windowSlider()->minValue(), 0);
    EXPECT_EQ(panel->windowSlider()->maxValue(), 100);
    EXPECT_EQ(panel->windowSlider()->doubleValue(), 12);
    EXPECT_FALSE(panel->canBecomeKeyWindow());

    // A second click closes it at once.
    w.click();
    EXPECT_EQ(w.combo->sliderWindow(), nullptr);
}

TEST(GVComboSlider, TheSliderWritesWholeNumbersAndSendsTheFieldsAction) {
    ComboWindow w;
    w.click();
    ns::Slider *slider = w.combo->slider();
    slider->setDoubleValue(37.8);
    slider->sendAction();
    // Truncated, not rounded: 37.8 is written as 37.
    EXPECT_EQ(w.field->doubleValue(), 37);
    EXPECT_EQ(w.receiver.actions, 1);

    // One wheel notch raises the value by 1; the timer stays as it was.
    const auto timer = w.combo->sliderWindow()->fadeTimer();
    QWheelEvent wheel(QPointF(50, 10), slider->mapToGlobal(QPointF(50, 10)), QPoint(), QPoint(0, 120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(slider, &wheel);
    EXPECT_EQ(w.field->doubleValue(), 38);
    EXPECT_EQ(w.receiver.actions, 2);
    EXPECT_EQ(w.combo->sliderWindow()->fadeTimer(), timer);
    EXPECT_TRUE(w.combo->sliderWindow());
}

TEST(GVComboSlider, ThePanelFadesAfterThreeSecondsUnlessThePointerIsInside) {
    {
        ComboWindow w;
        w.click();
        w.clock.advance(2.9);
        EXPECT_TRUE(w.combo->sliderWindow());
        w.clock.advance(0.2);
        EXPECT_TRUE(w.closedAfterFade());
    }
    {
        ComboWindow w;
        w.click();
        GVComboSliderWindow *panel = w.combo->sliderWindow();
        QCursor::setPos(panel->geometry().center());
        w.clock.advance(3.1);
        EXPECT_FALSE(w.closedAfterFade());
        // The timer has fired and was not armed again, so from here the panel closes only after a
        // new event such as the pointer leaving.
        EXPECT_EQ(panel->fadeTimer(), 0u);

        // Leaving arms one second; entering again cancels it.
        QCursor::setPos(0, 0);
        panel->mouseExited();
        panel->mouseEntered();
        // The pointer is really at (0, 0), so a timer that was still armed would close the panel
        // now. That it stays shows that entering cancelled the timer.
        w.clock.advance(1.1);
        EXPECT_FALSE(w.closedAfterFade());
        panel->mouseExited();
        w.clock.advance(1.0);
        EXPECT_TRUE(w.closedAfterFade());
    }
}

TEST(GVComboSlider, ActivatingAnotherWindowOrReturnClosesThePanel) {
    {
        ComboWindow w;
        w.click();
        QWidget other;
        other.setGeometry(400, 400, 50, 50);
        other.show();
        QApplication::setActiveWindow(&other);
        other.windowHandle()->requestActivate();
        // Activation can arrive through queued events, so they are run before the check.
        QCoreApplication::processEvents();
        EXPECT_TRUE(w.closedAfterFade());
    }
    {
        ComboWindow w;
        w.click();
        QTest::keyClick(w.combo->slider(), Qt::Key_Return);
        EXPECT_TRUE(w.closedAfterFade());
    }
}
