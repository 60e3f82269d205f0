/*
 * Sends synthesised mouse events to a GVActionLabel and checks where they end up: as actions at a
 * Receiver, as presses at the parent widget, or as calls of a value-drag handler. LabelWindow puts
 * the label in a shown parent and wires its target and action, and a new one is built for each
 * case, so no counts carry over. The tests set the label's fields and handler before the first
 * event, because the presses are judged by them.
 */
#include "foundation/GVActionLabel.h"
#include "ControlsTestSupport.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <gtest/gtest.h>

using namespace controlstest;

namespace {

// A parent that counts the presses that reach it.
class Superview : public QWidget {
public:
    int presses = 0;

protected:
    void mousePressEvent(QMouseEvent *) override { ++presses; }
    // Qt delivers the second press of a double click as its own event type, so both handlers
    // count; with the press handler alone a passed second press could go unseen.
    void mouseDoubleClickEvent(QMouseEvent *) override { ++presses; }
};

// The label is a child of the window and is deleted with it. The receiver is declared first, so it
// is destroyed last and the label's target outlives the label.
struct LabelWindow {
    Receiver receiver;
    Superview window;
    GVActionLabel *label = new GVActionLabel(&window);
    LabelWindow() {
        window.setGeometry(100, 100, 120, 60);
        label->setGeometry(10, 10, 60, 20);
        label->setText("Opacity");
        label->setTarget(&receiver);
        label->setAction("act:");
        window.show();
    }
    // The platform's double click: press, release, double-click press, release.
    void doubleClick() {
        const QPoint at(5, 5);
        QTest::mouseClick(label, Qt::LeftButton, {}, at);
        QMouseEvent second(QEvent::MouseButtonDblClick, at, label->mapToGlobal(at), Qt::LeftButton,
                           Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(label, &second);
        QTest::mouseRelease(label, Qt::LeftButton, {}, at);
    }
};

} // namespace

TEST(GVActionLabel, ClicksSendByTheTriggerCount) {
    struct Case {
        const char *name;
        qint64 trigger;
        bool doubleAction, passes;
        bool doubleClick;
        int actions, doubleActions, parentPresses;
    };
    // The last three numbers are the expected counts. With trigger 1 a double click sends the
    // action for press one and, if passing is on, hands press two to the parent; with trigger -1
    // both presses send, hence 2.
    const Case cases[] = {
        {"double click sends only the double action", 2, true, false, true, 0, 1, 0},
        {"a single click sends nothing", 2, true, false, false, 0, 0, 0},
        {"a single click passes to the parent", 2, true, true, false, 0, 0, 1},
        {"trigger 1 sends on the first press only", 1, true, false, true, 1, 0, 0},
        {"trigger 1 passes the second press", 1, true, true, true, 1, 0, 1},
        {"trigger -1 sends on every press", -1, false, false, true, 2, 0, 0},
        {"trigger 2 without a double action sends the action", 2, false, false, true, 1, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        LabelWindow w;
        w.label->clickCountToTrigger = c.trigger;
        if (c.doubleAction) w.label->doubleAction = "doubleAct:";
        w.label->passesSingleClicks = c.passes;
        if (c.doubleClick) {
            w.doubleClick();
        } else {
            QTest::mouseClick(w.label, Qt::LeftButton, {}, QPoint(5, 5));
        }
        EXPECT_EQ(w.receiver.actions, c.actions);
        EXPECT_EQ(w.receiver.doubleActions, c.doubleActions);
        EXPECT_EQ(w.window.presses, c.parentPresses);
    }
}

TEST(GVActionLabel, AScrubReportsItsPhasesAndOffsets) {
    struct Call {
        QPointF offset;
        int phase;
        bool operator==(const Call &) const = default;
    };
    // The round without moves shows that a press and a release alone still report phases 0 and 2.
    for (bool drags : {false, true}) {
        LabelWindow w;
        std::vector<Call> calls;
        w.label->setValueDragHandler([&](GVActionLabel *, QPointF offset, int phase) {
            calls.push_back({offset, phase});
        });
        EXPECT_EQ(w.label->cursor().shape(), Qt::SizeHorCursor);
        QTest::mousePress(w.label, Qt::LeftButton, {}, QPoint(5, 5));
        if (drags) {
            QTest::mouseMove(w.label, QPoint(9, 5));
            QTest::mouseMove(w.label, QPoint(15, 2));
        }
        QTest::mouseRelease(w.label, Qt::LeftButton, {}, QPoint(20, 8));
        // Offsets count from the press at (5, 5) with y growing upwards: the move to (15, 2) gives
        // (10, 3), and the release at (20, 8) gives (15, -3).
        std::vector<Call> expected = {{QPointF(0, 0), 0}};
        if (drags) {
            expected.push_back({QPointF(4, 0), 1});
            expected.push_back({QPointF(10, 3), 1});
        }
        expected.push_back({QPointF(15, -3), 2});
        EXPECT_EQ(calls, expected) << drags;
        EXPECT_EQ(w.receiver.actions, 0);
    }
}

TEST(GVActionLabel, ADisabledLabelWithAHandlerDoesNothingAndDrawsWhite) {
    LabelWindow w;
    int calls = 0;
    // An enabled label with trigger 1 sends on the first press, so the zero counts below come from
    // disabling it.
    w.label->clickCountToTrigger = 1;
    w.label->setValueDragHandler([&](GVActionLabel *, QPointF, int) { ++calls; });
    w.label->setEnabled(false);
    QTest::mouseClick(w.label, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(w.receiver.actions, 0);
    EXPECT_EQ(w.label->textColor(), QColor(Qt::white));
    EXPECT_NE(w.label->cursor().shape(), Qt::SizeHorCursor);
}

TEST(GVActionLabel, APressCanMoveTheWindow) {
    LabelWindow w;
    w.label->mouseDownMovesWindow = true;
    const QPoint start = w.window.pos();
    QTest::mousePress(w.label, Qt::LeftButton, {}, QPoint(5, 5));
    // From (5, 5) to (35, 25) is a shift of (30, 20). The label travels with the window, so the
    // release at the same local point must not add a second shift.
    QTest::mouseMove(w.label, QPoint(35, 25));
    QTest::mouseRelease(w.label, Qt::LeftButton, {}, QPoint(35, 25));
    EXPECT_EQ(w.window.pos() - start, QPoint(30, 20));
}
