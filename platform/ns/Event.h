#pragma once

#include <QPointF>
#include <QString>
#include <QtGlobal>

class QEvent;
class QObject;
class QWidget;

namespace ns {

// The platform's input event, made from a Qt input event (mouse, key, tablet, wheel, native gesture)
// or by hand. Types, masks, modifier bits and key codes are the platform's own numbers, so that code
// written against them (tools, key bindings, scripts) reads them unchanged.
//
// Location: in the window's content, in points, with y growing upwards from the bottom edge.
// Modifiers: Command is the Ctrl key, Option the Alt key and Control the Meta key (as
// KLEventAdditions maps them). Key codes come from the physical key (the X11 key code), so that they
// name the same position whatever the keyboard layout. Value type; any thread.
class Event {
public:
    enum Type : int {
        LeftMouseDown = 1,
        LeftMouseUp = 2,
        RightMouseDown = 3,
        RightMouseUp = 4,
        MouseMoved = 5,
        LeftMouseDragged = 6,
        RightMouseDragged = 7,
        MouseEntered = 8,
        MouseExited = 9,
        KeyDown = 10,
        KeyUp = 11,
        FlagsChanged = 12,
        AppKitDefined = 13,
        SystemDefined = 14,
        ApplicationDefined = 15,
        Periodic = 16,
        CursorUpdate = 17,
        Rotate = 18,
        ScrollWheel = 22,
        TabletPoint = 23,
        TabletProximity = 24,
        OtherMouseDown = 25,
        OtherMouseUp = 26,
        OtherMouseDragged = 27,
        Gesture = 29,
        Magnify = 30,
        Swipe = 31,
        SmartMagnify = 32,
    };
    static constexpr quint64 maskForType(Type type) { return quint64(1) << int(type); }

    enum ModifierFlag : quint64 {
        CapsLockKeyMask = 0x10000,
        ShiftKeyMask = 0x20000,
        ControlKeyMask = 0x40000,
        OptionKeyMask = 0x80000,
        CommandKeyMask = 0x100000,
        NumericPadKeyMask = 0x200000,
        HelpKeyMask = 0x400000,
        FunctionKeyMask = 0x800000,
        DeviceIndependentFlagsMask = 0xffff0000,
        // Set on every key event, as the platform's own key events carry it.
        KeyEventFlag = 0x100,
        // Left and right device bits.
        DeviceLeftControl = 0x1,
        DeviceLeftShift = 0x2,
        DeviceRightShift = 0x4,
        DeviceLeftCommand = 0x8,
        DeviceRightCommand = 0x10,
        DeviceLeftOption = 0x20,
        DeviceRightOption = 0x40,
        DeviceRightControl = 0x2000,
    };

    enum TabletSubtype : int { MouseSubtype = 0, TabletPointSubtype = 1, TabletProximitySubtype = 2 };
    enum PointingDeviceType : int {
        UnknownPointingDevice = 0,
        PenPointingDevice = 1,
        CursorPointingDevice = 2,
        EraserPointingDevice = 3
    };

    Event() = default;

    // The event for a Qt input event delivered to `receiver` (a widget or a window); null when the Qt
    // event is no input event. Key codes: fromQt reads the native scan code of key events.
    static bool isInputEvent(const QEvent *event);
    static Event fromQt(const QEvent *event, const QObject *receiver);

    // Made by hand (synthetic events, scripts, tests).
    static Event mouseEvent(Type type, QPointF location, quint64 modifierFlags, double timestamp,
                            QWidget *window, int clickCount = 1, double pressure = 1.0);
    static Event keyEvent(Type type, QPointF location, quint64 modifierFlags, double timestamp,
                          QWidget *window, const QString &characters,
                          const QString &charactersIgnoringModifiers, bool isARepeat, quint16 keyCode);
    static Event otherEvent(Type type, QPointF location, quint64 modifierFlags, double timestamp,
                            QWidget *window, short subtype, qint64 data1, qint64 data2);

    // The platform's virtual key code for an X11 key code (evdev code + 8); 0xffff when it has none.
    static quint16 virtualKeyCodeForX11KeyCode(quint32 x11KeyCode);
    // The platform's virtual key code for a Qt key (layout-dependent; used when no scan code is
    // known, e.g. for synthetic key events); 0xffff when it has none.
    static quint16 virtualKeyCodeForQtKey(int qtKey);
    // The modifier word for Qt's modifiers.
    static quint64 modifierFlagsForQt(Qt::KeyboardModifiers modifiers);

    Type type() const { return type_; }
    quint64 mask() const { return maskForType(type_); }
    bool isNull() const { return int(type_) == 0; }
    QPointF locationInWindow() const { return location_; }
    quint64 modifierFlags() const { return modifierFlags_; }
    double timestamp() const { return timestamp_; }
    QWidget *window() const { return window_; }
    // Key events.
    QString characters() const { return characters_; }
    QString charactersIgnoringModifiers() const { return charactersIgnoringModifiers_; }
    bool isARepeat() const { return repeat_; }
    quint16 keyCode() const { return keyCode_; }
    // Mouse events.
    int clickCount() const { return clickCount_; }
    // The number of the press a mouse event belongs to: every press (left, right or other, from Qt or
    // made by hand) takes the next number, and the drags, moves and release after it carry the same
    // one; a press delivered again (to the window, then the widget) keeps its number. 0 for other
    // events.
    qint64 eventNumber() const { return eventNumber_; }
    int buttonNumber() const { return buttonNumber_; }
    double pressure() const { return pressure_; }
    // Tablet events.
    short subtype() const { return subtype_; }
    int pointingDeviceType() const { return pointingDeviceType_; }
    quint32 vendorID() const { return vendorID_; }
    // Scroll wheel, in points (precise deltas when the device has them).
    double scrollingDeltaX() const { return scrollingDeltaX_; }
    double scrollingDeltaY() const { return scrollingDeltaY_; }
    bool hasPreciseScrollingDeltas() const { return preciseScrolling_; }
    // Gestures.
    double magnification() const { return magnification_; }
    double rotation() const { return rotation_; }
    // Application-defined events.
    qint64 data1() const { return data1_; }
    qint64 data2() const { return data2_; }

private:
    Type type_ = Type(0);
    QPointF location_;
    quint64 modifierFlags_ = 0;
    double timestamp_ = 0;
    QWidget *window_ = nullptr;
    QString characters_;
    QString charactersIgnoringModifiers_;
    bool repeat_ = false;
    quint16 keyCode_ = 0xffff;
    int clickCount_ = 0;
    qint64 eventNumber_ = 0;
    int buttonNumber_ = 0;
    double pressure_ = 0;
    short subtype_ = 0;
    int pointingDeviceType_ = 0;
    quint32 vendorID_ = 0;
    double scrollingDeltaX_ = 0;
    double scrollingDeltaY_ = 0;
    bool preciseScrolling_ = false;
    double magnification_ = 0;
    double rotation_ = 0;
    qint64 data1_ = 0;
    qint64 data2_ = 0;
};

} // namespace ns
