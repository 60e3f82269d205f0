/*
 * Checks how Qt mouse, key and wheel events are turned into ns::Event values. Most tests build a
 * Qt event by hand, pass it to fromQt with the widget that receives it, and compare type,
 * position, flags and key data with fixed numbers. Event numbers and click counts depend on the
 * presses converted before, so the calls in those two tests must stay in their order. The windows
 * are never shown; their sizes matter because positions are measured from the bottom edge.
 */
#include "ns/Event.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

TEST(EventTest, PhysicalKeysGiveThePlatformsVirtualKeyCodes) {
    struct Case {
        quint32 evdev;
        quint16 code;
    } cases[] = {{28, 36},   {15, 48},   {57, 49},   {14, 51},   {1, 53},  {96, 76}, {111, 117},
                 {105, 123}, {106, 124}, {108, 125}, {103, 126}, {41, 50}, {86, 10}, {8, 26},
                 {30, 0},    {44, 6},    {186, 106}, {185, 113}, {59, 122}};
    // X11 key codes are the evdev codes plus 8, so evdev 30 is passed as 38 and must give 0. As 0
    // is a real key code here, it cannot also stand for an unknown key.
    for (const auto &c : cases)
        EXPECT_EQ(ns::Event::virtualKeyCodeForX11KeyCode(c.evdev + 8), c.code) << c.evdev;
    // 3 lies below the offset of 8, so no evdev code belongs to it, and the answer is the "no key"
    // value 0xffff.
    EXPECT_EQ(ns::Event::virtualKeyCodeForX11KeyCode(3), 0xffff);
}

TEST(EventTest, MouseEventsAreInWindowPointsWithYUpAndPlatformModifiers) {
    QWidget window;
    window.resize(200, 100);
    QWidget child(&window);
    child.setGeometry(20, 10, 50, 50);
    // The position is local to the child. With the child at (20, 10), the point (5, 5) is (25, 15)
    // from the window's top left; in a window 100 high, y counted upwards is 100 - 15 = 85.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                      Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier | Qt::ShiftModifier);
    const ns::Event event = ns::Event::fromQt(&press, &child);
    EXPECT_EQ(event.type(), ns::Event::LeftMouseDown);
    EXPECT_EQ(event.mask(), quint64(1) << 1);
    EXPECT_EQ(event.locationInWindow(), QPointF(25, 85));
    // Four Qt modifiers give four separate bits. The 0x100 bit that the key event test expects is
    // absent from mouse events.
    EXPECT_EQ(event.modifierFlags(), quint64(0x20000 | 0x40000 | 0x80000 | 0x100000));
    EXPECT_EQ(event.clickCount(), 1);
    EXPECT_EQ(event.window(), &window);

    // A move names no button of its own, so the kind of drag has to come from the buttons held
    // down.
    QMouseEvent drag(QEvent::MouseMove, QPointF(1, 1), QPointF(1, 1), Qt::NoButton, Qt::RightButton,
                     Qt::NoModifier);
    EXPECT_EQ(ns::Event::fromQt(&drag, &window).type(), ns::Event::RightMouseDragged);
    QMouseEvent other(QEvent::MouseButtonRelease, QPointF(1, 1), QPointF(1, 1), Qt::MiddleButton,
                      Qt::NoButton, Qt::NoModifier);
    EXPECT_EQ(ns::Event::fromQt(&other, &window).type(), ns::Event::OtherMouseUp);
}

TEST(EventTest, EveryPressTakesANewNumberThatItsDragsAndReleaseCarry) {
    QWidget window;
    window.resize(200, 100);
    QWidget child(&window);
    child.setGeometry(20, 10, 50, 50);
    // Local, scene and global positions are all the same point, and the time is set explicitly.
    // That lets the test present one press twice, or a later press at 1100 after the one at 1000.
    auto mouse = [](QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons held,
                    quint64 time) {
        auto event = std::make_unique<QMouseEvent>(type, at, at, at, button, held, Qt::NoModifier);
        event->setTimestamp(time);
        return event;
    };
    const auto press = mouse(QEvent::MouseButtonPress, QPointF(5, 5), Qt::LeftButton, Qt::LeftButton, 1000);
    const qint64 first = ns::Event::fromQt(press.get(), &window).eventNumber();
    // 0 is what key events report, so a press must not get it.
    EXPECT_NE(first, 0);
    // The same press handed on to the widget under it keeps its number.
    EXPECT_EQ(ns::Event::fromQt(press.get(), &child).eventNumber(), first);
    // The drag and the release are at (8, 5), not at the press's (5, 5), and go to the child
    // instead of the window: neither difference may change the number.
    const auto drag = mouse(QEvent::MouseMove, QPointF(8, 5), Qt::NoButton, Qt::LeftButton, 1010);
    const auto release = mouse(QEvent::MouseButtonRelease, QPointF(8, 5), Qt::LeftButton, Qt::NoButton, 1020);
    EXPECT_EQ(ns::Event::fromQt(drag.get(), &child).eventNumber(), first);
    EXPECT_EQ(ns::Event::fromQt(release.get(), &child).eventNumber(), first);
    // The next press, at the same place a moment later, and the double click that Qt sends with it.
    const auto second = mouse(QEvent::MouseButtonPress, QPointF(8, 5), Qt::LeftButton, Qt::LeftButton, 1100);
    const auto doubled =
        mouse(QEvent::MouseButtonDblClick, QPointF(8, 5), Qt::LeftButton, Qt::LeftButton, 1100);
    // The press must be converted before its double click: it takes the new number, and the double
    // click with the same time stamp then has to repeat it.
    const qint64 next = ns::Event::fromQt(second.get(), &child).eventNumber();
    EXPECT_GT(next, first);
    EXPECT_EQ(ns::Event::fromQt(doubled.get(), &child).eventNumber(), next);
    // Presses made by hand count too; key events have no number.
    const ns::Event made = ns::Event::mouseEvent(ns::Event::RightMouseDown, QPointF(1, 1), 0, 0, nullptr);
    // Presses made by hand draw from the same rising sequence as converted ones, so this number
    // lies above the last converted press.
    EXPECT_GT(made.eventNumber(), next);
    EXPECT_EQ(ns::Event::mouseEvent(ns::Event::RightMouseUp, QPointF(1, 1), 0, 0, nullptr).eventNumber(),
              made.eventNumber());
    EXPECT_EQ(ns::Event::keyEvent(ns::Event::KeyDown, QPointF(), 0, 0, nullptr, QStringLiteral("a"),
                                  QStringLiteral("a"), false, 0)
                  .eventNumber(),
              0);
}

// Qt gives releases no click count: the release that ends a press counts the press's clicks, so that
// the release of the second press of a double click counts two, as the tracking loops that end at a
// release read it.
TEST(EventTest, AReleaseCountsTheClicksOfThePressItEnds) {
    QWidget window;
    window.resize(200, 100);
    // Converts one event and returns its click count. The calls below form one running sequence,
    // because a release is counted from the earlier press of its button.
    auto clicks = [&](QEvent::Type type, Qt::MouseButton button) {
        // Qt's held buttons include the button being pressed but no longer the one being released.
        const Qt::MouseButtons held =
            type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
        QMouseEvent event(type, QPointF(5, 5), QPointF(5, 5), button, held, Qt::NoModifier);
        return ns::Event::fromQt(&event, &window).clickCount();
    };
    EXPECT_EQ(clicks(QEvent::MouseButtonPress, Qt::LeftButton), 1);
    EXPECT_EQ(clicks(QEvent::MouseButtonRelease, Qt::LeftButton), 1);
    EXPECT_EQ(clicks(QEvent::MouseButtonDblClick, Qt::LeftButton), 2);
    EXPECT_EQ(clicks(QEvent::MouseButtonPress, Qt::RightButton), 1) << "another button counts its own";
    EXPECT_EQ(clicks(QEvent::MouseButtonRelease, Qt::RightButton), 1);
    // The left button still remembers its double click, although a right press and release came in
    // between.
    EXPECT_EQ(clicks(QEvent::MouseButtonRelease, Qt::LeftButton), 2);
    EXPECT_EQ(clicks(QEvent::MouseMove, Qt::NoButton), 0);
    // A plain press starts the left button's count again at 1, and the release after it follows
    // with 1 instead of the earlier 2.
    EXPECT_EQ(clicks(QEvent::MouseButtonPress, Qt::LeftButton), 1);
    EXPECT_EQ(clicks(QEvent::MouseButtonRelease, Qt::LeftButton), 1);
}

TEST(EventTest, KeyEventsCarryCharactersRepeatAndTheKeyFlag) {
    QWidget window;
    // The native scan code 38 is evdev 30 plus 8, which the key table maps to 0. The final
    // argument marks the event as an auto-repeat.
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::ShiftModifier, 38, 0, 0, "A", true);
    const ns::Event event = ns::Event::fromQt(&key, &window);
    EXPECT_EQ(event.type(), ns::Event::KeyDown);
    EXPECT_EQ(event.keyCode(), 0);
    EXPECT_EQ(event.characters(), "A");
    EXPECT_EQ(event.charactersIgnoringModifiers(), "A") << "Shift counts: Shift-I is not I";
    EXPECT_TRUE(event.isARepeat());
    // 0x20000 comes from Shift; 0x100 is the extra bit expected on key events.
    EXPECT_EQ(event.modifierFlags(), quint64(0x20000 | 0x100));
    // Control, Option and Command are ignored, and so is Caps Lock (which gives no modifier here).
    const struct {
        Qt::KeyboardModifiers modifiers;
        const char *text;
        const char *ignoring;
    } letters[] = {{Qt::NoModifier, "a", "a"},
                   {Qt::NoModifier, "A", "a"},
                   {Qt::ControlModifier, "\x01", "a"},
                   {Qt::AltModifier, "a", "a"},
                   {Qt::ControlModifier | Qt::ShiftModifier, "\x01", "A"},
                   {Qt::AltModifier | Qt::ShiftModifier, "A", "A"}};
    // With Control the text is the control character 0x01, so the expected letter cannot be read
    // from the text; its case follows Shift alone. That is also why "A" without a modifier gives
    // "a".
    for (const auto &c : letters) {
        QKeyEvent letter(QEvent::KeyPress, Qt::Key_A, c.modifiers, 38, 0, 0, QString::fromLatin1(c.text));
        EXPECT_EQ(ns::Event::fromQt(&letter, &window).charactersIgnoringModifiers(), c.ignoring)
            << "modifiers " << int(c.modifiers) << ", text " << c.text;
    }

    // No scan code is given here, so 96 has to be found from the Qt key itself.
    QKeyEvent f5(QEvent::KeyRelease, Qt::Key_F5, Qt::NoModifier);
    const ns::Event f5Event = ns::Event::fromQt(&f5, &window);
    EXPECT_EQ(f5Event.type(), ns::Event::KeyUp);
    EXPECT_EQ(f5Event.keyCode(), 96);
    EXPECT_TRUE(f5Event.modifierFlags() & ns::Event::FunctionKeyMask);

    // Pressing a modifier key alone reports a change of flags, not a key down.
    QKeyEvent shift(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier, 50, 0, 0);
    EXPECT_EQ(ns::Event::fromQt(&shift, &window).type(), ns::Event::FlagsChanged);
}

TEST(EventTest, WheelEventsGiveScrollingDeltas) {
    QWidget window;
    window.resize(100, 100);
    // The pixel delta (-6) and the angle delta (120) have opposite signs, so the check on y shows
    // that the pixel delta is used when there is one.
    QWheelEvent wheel(QPointF(10, 10), QPointF(10, 10), QPoint(3, -6), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    const ns::Event event = ns::Event::fromQt(&wheel, &window);
    EXPECT_EQ(event.type(), ns::Event::ScrollWheel);
    EXPECT_TRUE(event.hasPreciseScrollingDeltas());
    EXPECT_EQ(event.scrollingDeltaY(), -6);
    EXPECT_EQ(event.locationInWindow(), QPointF(10, 90));
}
