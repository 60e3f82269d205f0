/*
 * Answers questions about held modifier keys, mouse buttons and the last input event. Two sources
 * feed the answers. Key and button tests call currentInputState, which asks the installed provider
 * or else Qt, and they keep nothing between calls. Questions about the current event read a
 * tracker object that filters the application's events and remembers the latest one; it sees only
 * events delivered after it was installed, so it should be installed early. distanceFromArrowKeys
 * combines both, taking the key from the event and Shift from the live state.
 */
#include "foundation/KLEventAdditions.h"

#include "ns/Log.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>

namespace {

// Holding the provider in a function-local static means it is constructed on first use. The
// returned reference lets setStateProvider swap it in place.
KLEventAdditions::StateProvider &stateProvider() {
    static KLEventAdditions::StateProvider provider;
    return provider;
}

quint32 modifierWord() {
    return KLEventAdditions::currentInputState().modifiers;
}

bool isActive() {
    return KLEventAdditions::currentInputState().applicationActive;
}

// Caps Lock is masked out before an exact comparison. Shift with Caps Lock is 0x0600, which
// becomes 0x0200 and equals ShiftKeyBit; Shift with Option is 0x0A00 and does not match.
bool onlyKeys(quint32 keys) {
    return (modifierWord() & ~quint32(KLEventAdditions::CapsLockKeyBit)) == keys;
}

// Caps Lock is left out, so having it on does not count as holding a modifier.
constexpr quint32 kAnyModifier = KLEventAdditions::ControlKeyBit | KLEventAdditions::OptionKeyBit |
                                 KLEventAdditions::CommandKeyBit | KLEventAdditions::ShiftKeyBit;

// Records the input event the application delivered last.
class CurrentEventTracker : public QObject {
public:
    QEvent::Type type = QEvent::None;
    Qt::MouseButton button = Qt::NoButton;
    Qt::MouseButtons buttons;
    // Set only while the last recorded event is a key press; a recorded mouse, wheel, tablet or
    // key release event clears it.
    std::unique_ptr<QKeyEvent> keyEvent;
    // The timestamp of the input event (milliseconds) and whether one was seen.
    quint64 timestamp = 0;
    bool seenTimestamp = false;

    bool eventFilter(QObject *, QEvent *event) override {
        // The timestamp is taken from every input event, including types the switch below does not
        // record. It can therefore be newer than the event described by type.
        if (event->isInputEvent()) {
            timestamp = static_cast<const QInputEvent *>(event)->timestamp();
            seenTimestamp = true;
        }
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove: {
            const auto *mouse = static_cast<const QMouseEvent *>(event);
            type = event->type();
            button = mouse->button();
            buttons = mouse->buttons();
            keyEvent.reset();
            break;
        }
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Wheel:
        case QEvent::TabletPress:
        case QEvent::TabletRelease:
        case QEvent::TabletMove:
            type = event->type();
            // The delivered event belongs to its sender and may be gone after delivery, so a clone
            // is kept.
            keyEvent.reset(event->type() == QEvent::KeyPress
                               ? static_cast<QKeyEvent *>(static_cast<const QKeyEvent *>(event)->clone())
                               : nullptr);
            break;
        default:
            break;
        }
        // Returning false lets the event travel on to its receiver; the tracker only watches.
        return false;
    }
};

CurrentEventTracker *tracker() {
    // The application owns the tracker as its child. When the application is destroyed the
    // QPointer turns null, so a later application gets a new tracker; with no application the
    // result is null and callers must check for it.
    static QPointer<CurrentEventTracker> instance;
    if (!instance && QCoreApplication::instance()) {
        instance = new CurrentEventTracker;
        instance->setParent(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(instance);
    }
    return instance;
}

} // namespace

KLEventAdditions::InputState KLEventAdditions::currentInputState() {
    if (const StateProvider &provider = stateProvider()) return provider();
    InputState state;
    // Without a GUI application the default state is returned: no keys, no buttons, not active.
    // Tests that require an active application then answer false.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance())) return state;
    const Qt::KeyboardModifiers modifiers = QGuiApplication::queryKeyboardModifiers();
    // Qt's names differ from the bits used here: Ctrl sets Command and Meta sets Control. Holding
    // Ctrl and Shift gives 0x0300.
    if (modifiers & Qt::ControlModifier) state.modifiers |= CommandKeyBit;
    if (modifiers & Qt::ShiftModifier) state.modifiers |= ShiftKeyBit;
    if (modifiers & Qt::AltModifier) state.modifiers |= OptionKeyBit;
    if (modifiers & Qt::MetaModifier) state.modifiers |= ControlKeyBit;
    const Qt::MouseButtons buttons = QGuiApplication::mouseButtons();
    if (buttons & Qt::LeftButton) state.buttons |= 1;
    if (buttons & Qt::RightButton) state.buttons |= 2;
    if (buttons & Qt::MiddleButton) state.buttons |= 4;
    state.applicationActive = QGuiApplication::applicationState() == Qt::ApplicationActive;
    return state;
}

KLEventAdditions::StateProvider KLEventAdditions::setStateProvider(StateProvider provider) {
    // The old provider is handed back so that the caller can reinstall it afterwards.
    return std::exchange(stateProvider(), std::move(provider));
}

bool KLEventAdditions::hasModifierKeyDown() {
    // The plain tests all follow this pattern: the activity check comes first, then the
    // InOrOutOfApp form does the bit test.
    return isActive() && hasModifierKeyDownInOrOutOfApp();
}
bool KLEventAdditions::hasModifierKeyDownInOrOutOfApp() {
    return modifierWord() & kAnyModifier;
}
bool KLEventAdditions::controlKeyDown() {
    return isActive() && controlKeyDownInOrOutOfApp();
}
bool KLEventAdditions::optionKeyDown() {
    return isActive() && optionKeyDownInOrOutOfApp();
}
bool KLEventAdditions::commandKeyDown() {
    return isActive() && commandKeyDownInOrOutOfApp();
}
bool KLEventAdditions::shiftKeyDown() {
    return isActive() && shiftKeyDownInOrOutOfApp();
}
bool KLEventAdditions::controlKeyDownInOrOutOfApp() {
    return modifierWord() & ControlKeyBit;
}
bool KLEventAdditions::optionKeyDownInOrOutOfApp() {
    return modifierWord() & OptionKeyBit;
}
bool KLEventAdditions::commandKeyDownInOrOutOfApp() {
    return modifierWord() & CommandKeyBit;
}
bool KLEventAdditions::shiftKeyDownInOrOutOfApp() {
    return modifierWord() & ShiftKeyBit;
}
bool KLEventAdditions::onlyControlKeyDown() {
    return isActive() && onlyKeys(ControlKeyBit);
}
bool KLEventAdditions::onlyControlKeyDownInOrOutOfApp() {
    return onlyKeys(ControlKeyBit);
}
bool KLEventAdditions::onlyOptionKeyDown() {
    return onlyKeys(OptionKeyBit);
}
bool KLEventAdditions::onlyCommandKeyDown() {
    return onlyKeys(CommandKeyBit);
}
bool KLEventAdditions::onlyShiftKeyDown() {
    return isActive() && onlyKeys(ShiftKeyBit);
}
bool KLEventAdditions::onlyShiftAndOptionKeysDown() {
    return isActive() && onlyKeys(ShiftKeyBit | OptionKeyBit);
}
bool KLEventAdditions::onlyCommandAndOptionKeysDown() {
    return isActive() && onlyKeys(CommandKeyBit | OptionKeyBit);
}
bool KLEventAdditions::onlyCommandAndOptionKeysDownInOrOutOfApp() {
    return onlyKeys(CommandKeyBit | OptionKeyBit);
}
bool KLEventAdditions::onlyCommandAndShiftKeysDown() {
    return isActive() && onlyKeys(CommandKeyBit | ShiftKeyBit);
}

bool KLEventAdditions::mouseIsDown() {
    // Equality rather than a bit test: primary and secondary held together give 3, which answers
    // false.
    return currentInputState().buttons == 1;
}

void KLEventAdditions::installCurrentEventTracker() {
    tracker();
}

bool KLEventAdditions::currentEventIsMouse() {
    const CurrentEventTracker *current = tracker();
    if (!current) return false;
    switch (current->type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
        // A press or release is judged by the button that caused it. A move has no such button, so
        // the case below looks at the buttons held.
        return current->button == Qt::LeftButton;
    case QEvent::MouseMove:
        return current->buttons == Qt::NoButton || current->buttons == Qt::LeftButton;
    default:
        return false;
    }
}

double KLEventAdditions::currentEventTimestamp() {
    const CurrentEventTracker *current = tracker();
    if (!current || !current->seenTimestamp) return 0;
    // Milliseconds to seconds: 2500 becomes 2.5.
    return double(current->timestamp) / 1000.0;
}

std::unique_ptr<QKeyEvent> KLEventAdditions::currentKeyDownEvent() {
    const CurrentEventTracker *current = tracker();
    if (!current || !current->keyEvent) return nullptr;
    // The caller owns this second clone, and the tracker keeps its own for further questions.
    return std::unique_ptr<QKeyEvent>(static_cast<QKeyEvent *>(current->keyEvent->clone()));
}

QPointF distanceFromArrowKeys(const QEvent *event) {
    if (!event || event->type() != QEvent::KeyPress) {
        ns::log(QStringLiteral("%1:%2").arg(QLatin1String(__func__)).arg(__LINE__));
        ns::log(QStringLiteral("Calling deltaForArrowKeys when not a key down event."));
        return {};
    }
    // Shift comes from the live state, not from the event's modifiers. It also reads as up while
    // the application is inactive, which gives a step of 1.
    const double step = KLEventAdditions::shiftKeyDown() ? 10 : 1;
    switch (static_cast<const QKeyEvent *>(event)->key()) {
    case Qt::Key_Up:
        return {0, step};
    case Qt::Key_Down:
        return {0, -step};
    case Qt::Key_Left:
        return {-step, 0};
    case Qt::Key_Right:
        return {step, 0};
    default:
        return {};
    }
}
