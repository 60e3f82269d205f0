/*
 * Checks how a colour well shares a mouse click with its delegate. Each case builds a fresh well,
 * sends it a synthetic press and release, and compares how often the delegate was asked and
 * whether the well ended up active.
 */
#include "filterstack/GVZaredaColorWell.h"

#include <QApplication>
#include <QMouseEvent>
#include <gtest/gtest.h>

namespace {

struct Delegate : GVZaredaColorWellDelegate {
    bool answer = true;
    int asked = 0;
    bool zaredaColorWell(GVZaredaColorWell *, QMouseEvent *) override {
        ++asked;
        return answer;
    }
};

void click(QWidget *well) {
    const QPointF at(5, 5);
    QMouseEvent press(QEvent::MouseButtonPress, at, well->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(well, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, well->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(well, &release);
}

} // namespace

TEST(GVZaredaColorWell, ThePressGoesToTheDelegateOnlyWhenEnabledAndTaken) {
    struct Case {
        bool hasDelegate, enabled, answer;
        int asked;
        bool activeAfter;
    };
    // An answer of true means the delegate has taken the press, so the well stays inactive. With
    // false, or without a delegate, the well activates itself. A disabled well neither asks nor
    // activates.
    for (const Case &test : {Case{true, true, true, 1, false}, Case{true, true, false, 1, true},
                             Case{false, true, false, 0, true}, Case{true, false, true, 0, false}}) {
        GVZaredaColorWell well;
        well.resize(44, 23);
        Delegate delegate;
        delegate.answer = test.answer;
        if (test.hasDelegate) well.setZaredaDelegate(&delegate);
        well.setEnabled(test.enabled);
        click(&well);
        EXPECT_EQ(delegate.asked, test.asked);
        EXPECT_EQ(well.isActive(), test.activeAfter);
        // Ends the activation before the next case builds its own well.
        if (well.isActive()) well.deactivate();
    }
}
