#pragma once

#include <QPointF>
#include <QtGlobal>
#include <functional>
#include <memory>

class QEvent;
class QKeyEvent;

// The questions tools, palettes and the canvas ask while they run their own mouse and key handling.
// Modifier keys and mouse buttons are read live, at the moment of the question (not from the event
// being handled), so the answers are right inside nested tracking loops and timers.
//
// The modifier word uses the system's bits: Command 0x0100, Shift 0x0200, Caps Lock 0x0400, Option
// 0x0800, Control 0x1000. On this platform Command is the Ctrl key (the shortcut key), Option the Alt
// key and Control the Meta (Super) key; Caps Lock is never reported. The button word has bit 0 for
// the primary button, bit 1 for the secondary and bit 2 for the middle one.
class KLEventAdditions {
public:
    enum ModifierBit : quint32 {
        CommandKeyBit = 0x0100,
        ShiftKeyBit = 0x0200,
        CapsLockKeyBit = 0x0400,
        OptionKeyBit = 0x0800,
        ControlKeyBit = 0x1000,
    };

    struct InputState {
        quint32 modifiers = 0;
        quint32 buttons = 0;
        bool applicationActive = false;
    };
    // The live state from Qt: QGuiApplication::queryKeyboardModifiers, mouseButtons and the
    // application state.
    static InputState currentInputState();
    // Replaces where the live state comes from (tests); an empty function restores Qt. Returns the
    // previous provider.
    using StateProvider = std::function<InputState()>;
    static StateProvider setStateProvider(StateProvider provider);

    // Plain tests answer false while the application is not active; the InOrOutOfApp forms do not
    // look. The "only" tests ignore Caps Lock and require exactly the named keys.
    static bool hasModifierKeyDown();
    static bool hasModifierKeyDownInOrOutOfApp();
    static bool controlKeyDown();
    static bool optionKeyDown();
    static bool commandKeyDown();
    static bool shiftKeyDown();
    static bool controlKeyDownInOrOutOfApp();
    static bool optionKeyDownInOrOutOfApp();
    static bool commandKeyDownInOrOutOfApp();
    static bool shiftKeyDownInOrOutOfApp();
    static bool onlyControlKeyDown();
    static bool onlyControlKeyDownInOrOutOfApp();
    // Unlike onlyControlKeyDown and onlyShiftKeyDown, these two do not look at the application.
    static bool onlyOptionKeyDown();
    static bool onlyCommandKeyDown();
    static bool onlyShiftKeyDown();
    static bool onlyShiftAndOptionKeysDown();
    static bool onlyCommandAndOptionKeysDown();
    static bool onlyCommandAndOptionKeysDownInOrOutOfApp();
    static bool onlyCommandAndShiftKeysDown();

    // True when the primary button alone is held.
    static bool mouseIsDown();

    // The application's current event is the input event it delivered last. Watching starts with the
    // first question (or with installCurrentEventTracker, which the application calls at launch).
    static void installCurrentEventTracker();
    // True when the current event is a primary-button press or release, or a move with no button or
    // with the primary one held.
    static bool currentEventIsMouse();
    // The timestamp of the current event in seconds (the input event's own clock); 0 before the
    // first one.
    static double currentEventTimestamp();
    // A copy of the current event when it is a key press, else null.
    static std::unique_ptr<QKeyEvent> currentKeyDownEvent();
};

// How far an arrow key moves a selection: (0, +step) for up (y grows upward), (0, -step) for down,
// (-step, 0) for left and (+step, 0) for right; the step is 10 while Shift is held (live), else 1.
// Other keys give (0, 0). An event that is not a key press is logged and gives (0, 0).
QPointF distanceFromArrowKeys(const QEvent *event);
