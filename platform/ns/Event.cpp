// Platform events from Qt's input events. The key-code table maps the physical key (the evdev code,
// X11 key code minus 8) to the platform's virtual key code, so that shortcuts named by key position
// work on every layout.
#include "ns/Event.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QTabletEvent>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <array>
#include <mutex>

namespace ns {

namespace {

// Marks a key without a virtual code. Zero cannot serve, because 0 is a real code (evdev 30 maps
// to it), and 0xffff is also what a fresh Event holds in keyCode_.
constexpr quint16 kNone = 0xffff;

// The numbering of presses. A Qt press is known again by its time, button and screen position (Qt
// hands one press to the window and then to the widget under it, and both are converted).
struct PressNumbering {
    // Guards every other field. Events may be made on any thread, and Qt's presses and hand-made
    // ones count in the same numbering.
    std::mutex lock;
    // The highest number handed out so far, to Qt presses and hand-made ones alike. The qt fields
    // below describe the last Qt press only, and qtNumber 0 means that there has been none yet.
    qint64 last = 0;
    quint64 qtTimestamp = 0;
    int qtButton = -1;
    QPointF qtGlobal;
    qint64 qtNumber = 0;
    // The click count of the last press, per button number: Qt gives a release no click count, and the
    // release that ends the second press of a double click counts two clicks, as its press did.
    int pressClicks[4] = {1, 1, 1, 1};
};

// One numbering for the whole process, built on first use. Callers take its lock before they read
// or write a field.
PressNumbering &pressNumbering() {
    static PressNumbering numbering;
    return numbering;
}

// Gives a press its number, and gives a move or release the latest number from either source. If
// the first Qt press gets 1, its second delivery finds the same time, button and position and gets
// 1 again; a release then also reads 1, and the next differing press gets 2. The event type is not
// compared, so a double-click event that matches the press before it in all three shares its
// number.
qint64 numberForQtMouseEvent(const QMouseEvent &mouse, bool press) {
    PressNumbering &n = pressNumbering();
    std::lock_guard guard(n.lock);
    if (!press) return n.last;
    // The test for qtNumber 0 makes the first press count as new even if its values happen to
    // equal the initial ones.
    if (n.qtNumber == 0 || mouse.timestamp() != n.qtTimestamp || int(mouse.button()) != n.qtButton ||
        mouse.globalPosition() != n.qtGlobal) {
        n.qtNumber = ++n.last;
        n.qtTimestamp = mouse.timestamp();
        n.qtButton = int(mouse.button());
        n.qtGlobal = mouse.globalPosition();
    }
    return n.qtNumber;
}

// Remembers the click count at a press and repeats it at the release. Press, release, double-click
// press, release on one button gives 1, 1, 2, 2. A move reports 0 and leaves the stored counts
// alone, so moving between press and release loses nothing.
int clickCountForQtMouseEvent(QEvent::Type type, int buttonNumber) {
    if (type == QEvent::MouseMove) return 0;
    PressNumbering &n = pressNumbering();
    std::lock_guard guard(n.lock);
    // The clamp keeps the index inside the four slots. Buttons beyond left, right and middle share
    // slot 3.
    int &clicks = n.pressClicks[std::clamp(buttonNumber, 0, 3)];
    if (type == QEvent::MouseButtonRelease) return clicks;
    clicks = type == QEvent::MouseButtonDblClick ? 2 : 1;
    return clicks;
}

// Advances only the common counter and leaves the qt fields as they are. A Qt press delivered a
// second time after a hand-made press is therefore still recognised and keeps its first number.
qint64 numberForMadeMouseEvent(bool press) {
    PressNumbering &n = pressNumbering();
    std::lock_guard guard(n.lock);
    return press ? ++n.last : n.last;
}

// evdev code → virtual key code.
constexpr std::pair<quint16, quint16> kEvdevToVirtual[] = {
    {1, 53},    {2, 18},    {3, 19},    {4, 20},    {5, 21},    {6, 23},    {7, 22},    {8, 26},
    {9, 28},    {10, 25},   {11, 29},   {12, 27},   {13, 24},   {14, 51},   {15, 48},   {16, 12},
    {17, 13},   {18, 14},   {19, 15},   {20, 17},   {21, 16},   {22, 32},   {23, 34},   {24, 31},
    {25, 35},   {26, 33},   {27, 30},   {28, 36},   {29, 55},   {30, 0},    {31, 1},    {32, 2},
    {33, 3},    {34, 5},    {35, 4},    {36, 38},   {37, 40},   {38, 37},   {39, 41},   {40, 39},
    {41, 50},   {42, 56},   {43, 42},   {44, 6},    {45, 7},    {46, 8},    {47, 9},    {48, 11},
    {49, 45},   {50, 46},   {51, 43},   {52, 47},   {53, 44},   {54, 60},   {55, 67},   {56, 58},
    {57, 49},   {58, 57},   {59, 122},  {60, 120},  {61, 99},   {62, 118},  {63, 96},   {64, 97},
    {65, 98},   {66, 100},  {67, 101},  {68, 109},  {69, 71},   {71, 89},   {72, 91},   {73, 92},
    {74, 78},   {75, 86},   {76, 87},   {77, 88},   {78, 69},   {79, 83},   {80, 84},   {81, 85},
    {82, 82},   {83, 65},   {86, 10},   {87, 103},  {88, 111},  {96, 76},   {97, 54},   {98, 75},
    {100, 61},  {102, 115}, {103, 126}, {104, 116}, {105, 123}, {106, 124}, {107, 119}, {108, 125},
    {109, 121}, {110, 114}, {111, 117}, {113, 74},  {114, 73},  {115, 72},  {117, 81},  {125, 59},
    {126, 62},  {183, 105}, {184, 107}, {185, 113}, {186, 106}, {187, 64},  {188, 79},  {189, 80},
    {190, 90},
};

// Codes that get FunctionKeyMask. Besides the F keys these are Insert/Help, Home, End, Page Up,
// Page Down, forward delete (114 to 117, 119, 121) and the arrows (123 to 126).
bool isFunctionKeyCode(quint16 code) {
    switch (code) {
    case 122:
    case 120:
    case 99:
    case 118:
    case 96:
    case 97:
    case 98:
    case 100:
    case 101:
    case 109:
    case 103:
    case 111:
    case 105:
    case 107:
    case 113:
    case 106:
    case 64:
    case 79:
    case 80:
    case 90:
    case 114:
    case 115:
    case 116:
    case 117:
    case 119:
    case 121:
    case 123:
    case 124:
    case 125:
    case 126:
        return true;
    default:
        return false;
    }
}

// In code order left, right, down, up. Arrows count as function keys as well, so fromQt gives them
// both masks.
bool isArrowKeyCode(quint16 code) {
    return code >= 123 && code <= 126;
}

// The gaps in the numbers matter: 90, for one, lies between keypad codes but belongs to the
// function keys.
bool isKeypadKeyCode(quint16 code) {
    return code == 65 || code == 67 || code == 69 || code == 71 || code == 75 || code == 76 || code == 78 ||
           code == 81 || (code >= 82 && code <= 89) || code == 91 || code == 92;
}

// Finds the top-level widget behind a receiver, or nullptr when it is neither a widget nor the
// native window of a current top-level widget. The const is cast away because Event stores a plain
// QWidget pointer.
QWidget *windowOf(const QObject *receiver) {
    if (auto *widget = qobject_cast<const QWidget *>(receiver))
        return const_cast<QWidget *>(widget)->window();
    // A QWindow holds no pointer to its widget, so the top-level widgets are searched for the one
    // that owns this handle.
    if (auto *window = qobject_cast<const QWindow *>(receiver)) {
        for (QWidget *top : QApplication::topLevelWidgets())
            if (top->windowHandle() == window) return top;
    }
    return nullptr;
}

// A point of the receiver in Qt coordinates → the window's content, y up.
QPointF locationInWindowFor(const QObject *receiver, QPointF local) {
    // Only a widget's point needs mapping to the window. A point delivered to a QWindow is already
    // relative to that window and is used as it is.
    QWidget *window = windowOf(receiver);
    QPointF inWindow = local;
    if (auto *widget = qobject_cast<const QWidget *>(receiver); widget && window)
        inWindow = widget->mapTo(window, local);
    // Flips the axis: in a window 600 high, a Qt y of 150 becomes 450. Without a window the height
    // counts as 0, so y is merely negated.
    const double height = window ? window->height() : 0.0;
    return {inWindow.x(), height - inWindow.y()};
}

// Tells which of a pair of modifier keys was struck. The physical code decides first, since Qt's
// key value is the same for left and right.
quint64 deviceBitsForKey(int qtKey, quint32 evdev) {
    switch (evdev) {
    case 29:
        return Event::DeviceLeftCommand; // left Ctrl = Command
    case 97:
        return Event::DeviceRightCommand;
    case 42:
        return Event::DeviceLeftShift;
    case 54:
        return Event::DeviceRightShift;
    case 56:
        return Event::DeviceLeftOption;
    case 100:
        return Event::DeviceRightOption;
    case 125:
        return Event::DeviceLeftControl;
    case 126:
        return Event::DeviceRightControl;
    default:
        break;
    }
    // Without a known physical code (evdev 0) the side cannot be told, so the left key is
    // reported. Caps Lock has no device bit and yields 0.
    switch (qtKey) {
    case Qt::Key_Control:
        return Event::DeviceLeftCommand;
    case Qt::Key_Shift:
        return Event::DeviceLeftShift;
    case Qt::Key_Alt:
        return Event::DeviceLeftOption;
    case Qt::Key_Meta:
        return Event::DeviceLeftControl;
    default:
        return 0;
    }
}

// Qt stamps input events in milliseconds, while Event keeps seconds: 1500 becomes 1.5.
double seconds(const QInputEvent *event) {
    return double(event->timestamp()) / 1000.0;
}

} // namespace

quint16 Event::virtualKeyCodeForX11KeyCode(quint32 x11KeyCode) {
    // The subtraction below is unsigned and would wrap round for small values. A key event without
    // a scan code reports 0 and leaves here, which sends fromQt to its fallback.
    if (x11KeyCode < 8) return kNone;
    const quint32 evdev = x11KeyCode - 8;
    // The first match wins, so each evdev code should stand in the table once. For example, X11
    // code 38 is evdev 30, which gives virtual code 0.
    for (const auto &[from, to] : kEvdevToVirtual)
        if (from == evdev) return to;
    return kNone;
}

quint16 Event::virtualKeyCodeForQtKey(int key) {
    if (key >= Qt::Key_A && key <= Qt::Key_Z) {
        // The positions of the ANSI layout.
        static const quint16 codes[26] = {0,  11, 8,  2,  14, 3, 5,  4,  34, 38, 40, 37, 46,
                                          45, 31, 35, 12, 15, 1, 17, 32, 9,  13, 7,  16, 6};
        // Qt numbers A to Z without gaps, so the letter's offset is the index: C is entry 2 and
        // gives 8, the same code the table has for evdev 46.
        return codes[key - Qt::Key_A];
    }
    if (key >= Qt::Key_0 && key <= Qt::Key_9) {
        // Starts with the digit 0, whose code is 29, although that key stands at the right end of
        // the row.
        static const quint16 codes[10] = {29, 18, 19, 20, 21, 23, 22, 26, 28, 25};
        return codes[key - Qt::Key_0];
    }
    switch (key) {
    case Qt::Key_Return:
        return 36;
    case Qt::Key_Enter:
        return 76;
    case Qt::Key_Tab:
    // Qt reports Shift-Tab as a key of its own, but it is the same physical key.
    case Qt::Key_Backtab:
        return 48;
    case Qt::Key_Space:
        return 49;
    case Qt::Key_Backspace:
        return 51;
    case Qt::Key_Escape:
        return 53;
    case Qt::Key_Delete:
        return 117;
    case Qt::Key_Left:
        return 123;
    case Qt::Key_Right:
        return 124;
    case Qt::Key_Down:
        return 125;
    case Qt::Key_Up:
        return 126;
    case Qt::Key_Home:
        return 115;
    case Qt::Key_End:
        return 119;
    case Qt::Key_PageUp:
        return 116;
    case Qt::Key_PageDown:
        return 121;
    case Qt::Key_Help:
    // Help and Insert share one code, the one that the table gives evdev 110.
    case Qt::Key_Insert:
        return 114;
    case Qt::Key_Minus:
        return 27;
    case Qt::Key_Equal:
        return 24;
    case Qt::Key_BracketLeft:
        return 33;
    case Qt::Key_BracketRight:
        return 30;
    case Qt::Key_Semicolon:
        return 41;
    case Qt::Key_Apostrophe:
        return 39;
    case Qt::Key_Backslash:
        return 42;
    case Qt::Key_Comma:
        return 43;
    case Qt::Key_Period:
        return 47;
    case Qt::Key_Slash:
        return 44;
    case Qt::Key_QuoteLeft:
        return 50;
    case Qt::Key_F1:
        return 122;
    case Qt::Key_F2:
        return 120;
    case Qt::Key_F3:
        return 99;
    case Qt::Key_F4:
        return 118;
    case Qt::Key_F5:
        return 96;
    case Qt::Key_F6:
        return 97;
    case Qt::Key_F7:
        return 98;
    case Qt::Key_F8:
        return 100;
    case Qt::Key_F9:
        return 101;
    case Qt::Key_F10:
        return 109;
    case Qt::Key_F11:
        return 103;
    case Qt::Key_F12:
        return 111;
    case Qt::Key_F13:
        return 105;
    case Qt::Key_F14:
        return 107;
    case Qt::Key_F15:
        return 113;
    case Qt::Key_F16:
        return 106;
    // Qt does not say which side a modifier is on, so these are the codes of the left keys: 56 for
    // Shift, where the right one would be 60.
    case Qt::Key_Shift:
        return 56;
    case Qt::Key_Control:
        return 55;
    case Qt::Key_Alt:
        return 58;
    case Qt::Key_Meta:
        return 59;
    case Qt::Key_CapsLock:
        return 57;
    default:
        return kNone;
    }
}

// Ctrl with Shift gives 0x100000 | 0x20000 = 0x120000. Qt's modifiers have no Caps Lock bit, so
// CapsLockKeyMask is never set here, and the left and right device bits are added by fromQt.
quint64 Event::modifierFlagsForQt(Qt::KeyboardModifiers modifiers) {
    quint64 flags = 0;
    if (modifiers & Qt::ShiftModifier) flags |= ShiftKeyMask;
    if (modifiers & Qt::ControlModifier) flags |= CommandKeyMask;
    if (modifiers & Qt::AltModifier) flags |= OptionKeyMask;
    if (modifiers & Qt::MetaModifier) flags |= ControlKeyMask;
    if (modifiers & Qt::KeypadModifier) flags |= NumericPadKeyMask;
    return flags;
}

// Decides what fromQt converts, and also which events the EventTracker may hold back during
// tracking. A type added here needs its own case in fromQt, otherwise its Event stays null.
bool Event::isInputEvent(const QEvent *event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Wheel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::TabletEnterProximity:
    case QEvent::TabletLeaveProximity:
    case QEvent::NativeGesture:
        return true;
    default:
        return false;
    }
}

// Picks the Event type from the Qt type and fills only the fields that belong to it; the rest keep
// their defaults. The static casts below rely on the event's type, so each case must list only
// types of the class it casts to.
Event Event::fromQt(const QEvent *qevent, const QObject *receiver) {
    Event event;
    if (!isInputEvent(qevent)) return event;
    event.window_ = windowOf(receiver);
    switch (qevent->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove: {
        auto *mouse = static_cast<const QMouseEvent *>(qevent);
        // A double click arrives as a type of its own in place of a press, and counts as a press
        // here.
        const bool press =
            qevent->type() != QEvent::MouseButtonRelease && qevent->type() != QEvent::MouseMove;
        const bool release = qevent->type() == QEvent::MouseButtonRelease;
        const Qt::MouseButton button = mouse->button();
        if (press || release) {
            if (button == Qt::LeftButton)
                event.type_ = press ? LeftMouseDown : LeftMouseUp;
            else if (button == Qt::RightButton)
                event.type_ = press ? RightMouseDown : RightMouseUp;
            else
                event.type_ = press ? OtherMouseDown : OtherMouseUp;
        } else {
            // On a move, button() names no button, so the held buttons decide. With several held,
            // left wins over right and right over the others.
            const Qt::MouseButtons buttons = mouse->buttons();
            event.type_ = (buttons & Qt::LeftButton)    ? LeftMouseDragged
                          : (buttons & Qt::RightButton) ? RightMouseDragged
                          : buttons                     ? OtherMouseDragged
                                                        : MouseMoved;
        }
        event.buttonNumber_ = button == Qt::LeftButton     ? 0
                              : button == Qt::RightButton  ? 1
                              : button == Qt::MiddleButton ? 2
                                                           : 3;
        // Must follow the button number, which chooses the slot where the press left its click
        // count.
        event.clickCount_ = clickCountForQtMouseEvent(qevent->type(), int(event.buttonNumber_));
        event.eventNumber_ = numberForQtMouseEvent(*mouse, press);
        // A mouse has no pressure sensor, so this is 1 for a press of any button or while the left
        // one is held, and 0 otherwise.
        event.pressure_ = (mouse->buttons() & Qt::LeftButton) || press ? 1.0 : 0.0;
        event.location_ = locationInWindowFor(receiver, mouse->position());
        event.modifierFlags_ = modifierFlagsForQt(mouse->modifiers());
        event.timestamp_ = seconds(mouse);
        break;
    }
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        auto *key = static_cast<const QKeyEvent *>(qevent);
        event.type_ = qevent->type() == QEvent::KeyPress ? KeyDown : KeyUp;
        // The physical position comes first, so that shortcuts hold on every layout. The Qt key,
        // which depends on the layout, is used only when the scan code is missing or not in the
        // table.
        quint16 code = virtualKeyCodeForX11KeyCode(key->nativeScanCode());
        if (code == kNone) code = virtualKeyCodeForQtKey(key->key());
        event.keyCode_ = code;
        const int qtKey = key->key();
        const bool isModifierKey = qtKey == Qt::Key_Shift || qtKey == Qt::Key_Control ||
                                   qtKey == Qt::Key_Alt || qtKey == Qt::Key_Meta || qtKey == Qt::Key_CapsLock;
        // Replaces KeyDown and KeyUp alike: pressing and releasing a modifier are both reported as
        // a change of flags.
        if (isModifierKey) event.type_ = FlagsChanged;
        quint64 flags = modifierFlagsForQt(key->modifiers()) | KeyEventFlag;
        if (isFunctionKeyCode(code)) flags |= FunctionKeyMask;
        // Added to the function bit, not instead of it. The Up key (126) without modifiers ends
        // with 0x800000 | 0x200000 | 0x100 = 0xa00100.
        if (isArrowKeyCode(code) || isKeypadKeyCode(code)) flags |= NumericPadKeyMask;
        // Turns the X11 code into the evdev code, with 0 for unknown so that the subtraction
        // cannot wrap. Left Shift is X11 50, evdev 42, and sets 0x2.
        if (isModifierKey)
            flags |= deviceBitsForKey(qtKey, key->nativeScanCode() >= 8 ? key->nativeScanCode() - 8 : 0);
        event.modifierFlags_ = flags;
        event.characters_ = key->text();
        // The key's own character without Control, Option and Command: Shift still counts (Shift-I
        // gives "I", as Qt's key already gives "{" for Shift-[), Caps Lock does not.
        if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
            event.charactersIgnoringModifiers_ =
                QString(QChar(((key->modifiers() & Qt::ShiftModifier) ? 'A' : 'a') + (qtKey - Qt::Key_A)));
        else if (qtKey >= 0x20 && qtKey < 0x7f)
            event.charactersIgnoringModifiers_ = QString(QChar(qtKey));
        else
            event.charactersIgnoringModifiers_ = key->text();
        event.repeat_ = key->isAutoRepeat();
        event.timestamp_ = seconds(key);
        break;
    }
    case QEvent::Wheel: {
        auto *wheel = static_cast<const QWheelEvent *>(qevent);
        event.type_ = ScrollWheel;
        event.location_ = locationInWindowFor(receiver, wheel->position());
        event.modifierFlags_ = modifierFlagsForQt(wheel->modifiers());
        // Pixel deltas come only from devices that scroll finely. Without them the angle is
        // divided by 120, Qt's usual step for one wheel notch, so an angle of 240 gives 2.0.
        event.preciseScrolling_ = !wheel->pixelDelta().isNull();
        const QPointF delta =
            event.preciseScrolling_ ? QPointF(wheel->pixelDelta()) : QPointF(wheel->angleDelta()) / 120.0;
        event.scrollingDeltaX_ = delta.x();
        event.scrollingDeltaY_ = delta.y();
        event.timestamp_ = seconds(wheel);
        break;
    }
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::TabletEnterProximity:
    case QEvent::TabletLeaveProximity: {
        auto *tablet = static_cast<const QTabletEvent *>(qevent);
        const auto t = qevent->type();
        // Only the pen coming near or going away becomes TabletProximity. Contact and movement are
        // reported as left-button mouse events, so that code written for the mouse also works with
        // a pen.
        if (t == QEvent::TabletEnterProximity || t == QEvent::TabletLeaveProximity) {
            event.type_ = TabletProximity;
            event.subtype_ = TabletProximitySubtype;
        } else {
            event.type_ = t == QEvent::TabletPress               ? LeftMouseDown
                          : t == QEvent::TabletRelease           ? LeftMouseUp
                          : (tablet->buttons() & Qt::LeftButton) ? LeftMouseDragged
                                                                 : MouseMoved;
            // A pen that moves without the left button down is a TabletPoint, which overrides the
            // MouseMoved chosen just above.
            if (t == QEvent::TabletMove && !(tablet->buttons() & Qt::LeftButton)) event.type_ = TabletPoint;
            // Lets a receiver tell a pen's LeftMouseDown from a mouse's, whose subtype stays 0.
            event.subtype_ = TabletPointSubtype;
        }
        event.location_ = locationInWindowFor(receiver, tablet->position());
        event.modifierFlags_ = modifierFlagsForQt(tablet->modifiers());
        event.pressure_ = tablet->pressure();
        const auto pointer = tablet->pointerType();
        event.pointingDeviceType_ = pointer == QPointingDevice::PointerType::Pen      ? PenPointingDevice
                                    : pointer == QPointingDevice::PointerType::Eraser ? EraserPointingDevice
                                    : pointer == QPointingDevice::PointerType::Cursor ? CursorPointingDevice
                                                                                      : UnknownPointingDevice;
        // Takes the upper 32 bits of the device's unique id: 0x0000001200000034 gives 0x12. An
        // event without a device gives 0.
        event.vendorID_ =
            quint32(tablet->pointingDevice() ? (tablet->pointingDevice()->uniqueId().numericId() >> 32) : 0);
        // Pen presses do not go through the stored click counts, so a press or release always
        // counts one click.
        event.clickCount_ = (t == QEvent::TabletPress || t == QEvent::TabletRelease) ? 1 : 0;
        event.timestamp_ = seconds(tablet);
        break;
    }
    case QEvent::NativeGesture: {
        auto *gesture = static_cast<const QNativeGestureEvent *>(qevent);
        event.location_ = locationInWindowFor(receiver, gesture->position());
        event.modifierFlags_ = modifierFlagsForQt(gesture->modifiers());
        event.timestamp_ = seconds(gesture);
        // What value() means depends on the gesture, so it is stored as a magnification or a
        // rotation, and for the other gestures it is not kept.
        switch (gesture->gestureType()) {
        case Qt::ZoomNativeGesture:
            event.type_ = Magnify;
            event.magnification_ = gesture->value();
            break;
        case Qt::RotateNativeGesture:
            event.type_ = Rotate;
            event.rotation_ = gesture->value();
            break;
        case Qt::SmartZoomNativeGesture:
            event.type_ = SmartMagnify;
            break;
        case Qt::SwipeNativeGesture:
            event.type_ = Swipe;
            break;
        // Covers the gesture types not named above, such as the begin and end marks around a zoom.
        default:
            event.type_ = Gesture;
            break;
        }
        break;
    }
    // Not reached as long as the cases above cover every type that isInputEvent accepts.
    default:
        break;
    }
    return event;
}

// Takes its values as given: the location must already be in window coordinates with y upwards,
// and the time in seconds. Only the event number and button number are derived, and the click
// counts remembered for Qt presses are not touched.
Event Event::mouseEvent(Type type, QPointF location, quint64 modifierFlags, double timestamp, QWidget *window,
                        int clickCount, double pressure) {
    Event event;
    event.type_ = type;
    event.location_ = location;
    event.modifierFlags_ = modifierFlags;
    event.timestamp_ = timestamp;
    event.window_ = window;
    event.clickCount_ = clickCount;
    event.pressure_ = pressure;
    const bool press = type == LeftMouseDown || type == RightMouseDown || type == OtherMouseDown;
    const bool mouse = press || type == LeftMouseUp || type == RightMouseUp || type == OtherMouseUp ||
                       type == LeftMouseDragged || type == RightMouseDragged || type == OtherMouseDragged ||
                       type == MouseMoved;
    // Only a press takes a new number; drags, moves and releases read the current one.
    // MouseEntered and other types outside the list keep 0.
    if (mouse) event.eventNumber_ = numberForMadeMouseEvent(press);
    // The type alone cannot say which other button is meant, so those events are given 2, the
    // number fromQt uses for the middle button.
    event.buttonNumber_ = (type == RightMouseDown || type == RightMouseUp || type == RightMouseDragged)   ? 1
                          : (type == OtherMouseDown || type == OtherMouseUp || type == OtherMouseDragged) ? 2
                                                                                                          : 0;
    return event;
}

Event Event::keyEvent(Type type, QPointF location, quint64 modifierFlags, double timestamp, QWidget *window,
                      const QString &characters, const QString &charactersIgnoringModifiers, bool isARepeat,
                      quint16 keyCode) {
    Event event;
    event.type_ = type;
    event.location_ = location;
    // The caller need not pass the key-event bit, nor the function bit below, which follows from
    // keyCode. The other modifier bits are the caller's to supply.
    event.modifierFlags_ = modifierFlags | KeyEventFlag;
    if (isFunctionKeyCode(keyCode)) event.modifierFlags_ |= FunctionKeyMask;
    event.timestamp_ = timestamp;
    event.window_ = window;
    event.characters_ = characters;
    event.charactersIgnoringModifiers_ = charactersIgnoringModifiers;
    event.repeat_ = isARepeat;
    event.keyCode_ = keyCode;
    return event;
}

// Nothing is derived here: the flags stay exactly as passed and the event number stays 0, whatever
// the type.
Event Event::otherEvent(Type type, QPointF location, quint64 modifierFlags, double timestamp, QWidget *window,
                        short subtype, qint64 data1, qint64 data2) {
    Event event;
    event.type_ = type;
    event.location_ = location;
    event.modifierFlags_ = modifierFlags;
    event.timestamp_ = timestamp;
    event.window_ = window;
    event.subtype_ = subtype;
    event.data1_ = data1;
    event.data2_ = data2;
    return event;
}

} // namespace ns
