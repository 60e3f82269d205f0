/*
 * Checks the questions that code can ask about modifier keys, mouse buttons and the current event.
 * Two sources are involved: a live input state, which the tests replace through a provider, and
 * the last input event delivered, which a tracker records. Arrow key distances combine both,
 * taking the direction from the event and the step size from the live shift key.
 */
#include "foundation/KLEventAdditions.h"
#include "ns/Log.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>
#include <gtest/gtest.h>

using E = KLEventAdditions;

namespace {

// Feeds a fixed live state for the duration of a test.
struct FakeState {
    E::InputState state;
    E::StateProvider previous;
    FakeState() {
        // The provider reads the member through this, so later calls of set() take effect without
        // installing it again. For the same reason the object must stay where it is while
        // installed.
        previous = E::setStateProvider([this] { return state; });
    }
    // Puts the earlier provider back before the state it would read is gone, so other tests are
    // not affected.
    ~FakeState() { E::setStateProvider(std::move(previous)); }
    // The parameters are not in the order of the structure, which takes the buttons before the
    // active flag.
    void set(quint32 modifiers, bool active, quint32 buttons = 0) { state = {modifiers, buttons, active}; }
};

} // namespace

TEST(KLEventAdditions, ModifierTestsByFamily) {
    FakeState fake;
    constexpr quint32 cmd = E::CommandKeyBit, shift = E::ShiftKeyBit, caps = E::CapsLockKeyBit,
                      opt = E::OptionKeyBit, ctrl = E::ControlKeyBit;
    // One row holds the modifier word, whether the application is active, the question asked and
    // its answer. Plain tests need an active application, as do some of the "only" tests, while
    // the InOrOutOfApp forms look at the keys alone.
    struct Case {
        quint32 word;
        bool active;
        bool (*test)();
        bool expected;
        const char *what;
    };
    const Case cases[] = {
        {caps | opt, true, E::onlyOptionKeyDown, true, "caps lock never spoils an only test"},
        {shift | opt, true, E::onlyOptionKeyDown, false, "another key does"},
        {opt, false, E::onlyOptionKeyDown, true, "onlyOptionKeyDown ignores the application"},
        {cmd, false, E::onlyCommandKeyDown, true, "onlyCommandKeyDown ignores the application"},
        {shift, false, E::shiftKeyDown, false, "inactive: plain test is false"},
        {shift, false, E::shiftKeyDownInOrOutOfApp, true, "inactive: InOrOutOfApp reads the bit"},
        {shift | cmd, true, E::shiftKeyDown, true, "plain test ignores other keys"},
        {ctrl, false, E::onlyControlKeyDown, false, "onlyControlKeyDown needs the application"},
        {ctrl, false, E::onlyControlKeyDownInOrOutOfApp, true, ""},
        {shift, false, E::onlyShiftKeyDown, false, "onlyShiftKeyDown needs the application"},
        {shift | opt | caps, true, E::onlyShiftAndOptionKeysDown, true, ""},
        {cmd | opt, true, E::onlyCommandAndOptionKeysDown, true, ""},
        {cmd | opt, false, E::onlyCommandAndOptionKeysDownInOrOutOfApp, true, ""},
        {cmd | shift, true, E::onlyCommandAndShiftKeysDown, true, ""},
        {cmd | shift | opt, true, E::onlyCommandAndShiftKeysDown, false, ""},
        {caps, true, E::hasModifierKeyDown, false, "caps lock is not a modifier"},
        {ctrl, true, E::hasModifierKeyDown, true, ""},
        {ctrl, false, E::hasModifierKeyDown, false, ""},
        {ctrl, false, E::hasModifierKeyDownInOrOutOfApp, true, ""},
        {ctrl, true, E::controlKeyDown, true, ""},
        {opt, true, E::optionKeyDown, true, ""},
        {cmd, true, E::commandKeyDown, true, ""},
        {opt, false, E::optionKeyDownInOrOutOfApp, true, ""},
        {cmd, false, E::commandKeyDownInOrOutOfApp, true, ""},
        {ctrl, false, E::controlKeyDownInOrOutOfApp, true, ""},
    };
    for (const Case &c : cases) {
        // The state is set anew for each row, so the order of the rows has no influence.
        fake.set(c.word, c.active);
        EXPECT_EQ(c.test(), c.expected) << std::hex << c.word << " active " << c.active << " " << c.what;
    }
}

TEST(KLEventAdditions, MouseIsDownMeansThePrimaryButtonAlone) {
    FakeState fake;
    fake.set(0, true, 1);
    EXPECT_TRUE(E::mouseIsDown());
    // The whole button word is compared, not just its lowest bit: 1 | 2 is 3, so a second button
    // held makes the answer false.
    fake.set(0, true, 1 | 2);
    EXPECT_FALSE(E::mouseIsDown());
    fake.set(0, true, 0);
    EXPECT_FALSE(E::mouseIsDown());
}

// No fake provider is installed here, so the answer comes from the default one.
TEST(KLEventAdditions, LiveStateComesFromQt) {
    // Nothing is held in a headless test run, and the answer does not come from any event.
    EXPECT_EQ(E::currentInputState().modifiers, 0u);
    EXPECT_EQ(E::currentInputState().buttons, 0u);
}

TEST(KLEventAdditions, CurrentEventIsTheLastDeliveredInputEvent) {
    // Events are recorded as they are delivered, so the tracker has to be in place before the
    // first one is sent.
    E::installCurrentEventTracker();
    QWidget widget;
    const auto send = [&](QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons buttons) {
        // The event is gone when this lambda returns, yet the checks afterwards still need to know
        // about it, so they depend on what the tracker kept.
        QMouseEvent event(type, QPointF(1, 1), QPointF(1, 1), button, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(&widget, &event);
    };
    send(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton);
    EXPECT_TRUE(E::currentEventIsMouse());
    // A move names no button of its own; only the held buttons show that this is a left drag.
    send(QEvent::MouseMove, Qt::NoButton, Qt::LeftButton);
    EXPECT_TRUE(E::currentEventIsMouse()) << "left drag";
    send(QEvent::MouseButtonPress, Qt::RightButton, Qt::RightButton);
    EXPECT_FALSE(E::currentEventIsMouse()) << "right mouse down";
    EXPECT_EQ(E::currentKeyDownEvent(), nullptr);

    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
    QCoreApplication::sendEvent(&widget, &key);
    EXPECT_FALSE(E::currentEventIsMouse());
    // The caller receives and owns an event object of its own.
    const std::unique_ptr<QKeyEvent> current = E::currentKeyDownEvent();
    ASSERT_NE(current, nullptr);
    EXPECT_EQ(current->key(), Qt::Key_A);
    QKeyEvent up(QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier, "a");
    QCoreApplication::sendEvent(&widget, &up);
    // The release is now the latest event, so the earlier press no longer counts.
    EXPECT_EQ(E::currentKeyDownEvent(), nullptr);
}

TEST(KLEventAdditions, DistanceFromArrowKeys) {
    FakeState fake;
    const auto press = [](int key, const QString &text = {}) {
        return QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, text);
    };
    fake.set(E::ShiftKeyBit, true);
    const QKeyEvent left = press(Qt::Key_Left), up = press(Qt::Key_Up), down = press(Qt::Key_Down),
                    right = press(Qt::Key_Right), letter = press(Qt::Key_A, "a");
    // Shift raises the step from 1 to 10, and y grows upwards, so the up arrow gives a positive
    // value.
    EXPECT_EQ(distanceFromArrowKeys(&left), QPointF(-10, 0));
    EXPECT_EQ(distanceFromArrowKeys(&up), QPointF(0, 10));
    fake.set(E::ShiftKeyBit, false);
    EXPECT_EQ(distanceFromArrowKeys(&left), QPointF(-1, 0)) << "shiftKeyDown needs the application active";
    fake.set(0, true);
    EXPECT_EQ(distanceFromArrowKeys(&down), QPointF(0, -1));
    EXPECT_EQ(distanceFromArrowKeys(&right), QPointF(1, 0));
    // A key that is not an arrow gives no movement, and unlike a key release it is a valid
    // argument.
    EXPECT_EQ(distanceFromArrowKeys(&letter), QPointF(0, 0));

    QStringList lines;
    auto previous = ns::setLogSink([&](const QString &line) { lines.append(line); });
    const QKeyEvent keyUp(QEvent::KeyRelease, Qt::Key_Left, Qt::NoModifier);
    EXPECT_EQ(distanceFromArrowKeys(&keyUp), QPointF(0, 0));
    // The sink is restored before the assertions, because a failing one leaves the test while the
    // sink would still refer to the local list.
    ns::setLogSink(std::move(previous));
    // The count must be right before the two lines are read by index.
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith("distanceFromArrowKeys:"));
    EXPECT_EQ(lines[1], "Calling deltaForArrowKeys when not a key down event.");
}
