// The application object's event hook. notify() sees every event Qt delivers; input events (and the
// platform events posted through postEvent) go through sendEvent(), everything else straight to Qt.
// Exceptions escaping a handler stop here: Qt's own loop must never unwind through them.
#include "ns/Application.h"
#include "ns/ComboBoxTypeSelect.h"

#include "ns/Log.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleFactory>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace ns {

namespace {

// Carries a platform event posted by hand to the application object.
class PostedPlatformEvent : public QEvent {
public:
    // The static local registers the id on the first call, so posting and both type checks compare
    // against the same value.
    static QEvent::Type eventType() {
        static const auto type = QEvent::Type(QEvent::registerEventType());
        return type;
    }
    // Keeps its own copy of the event, because delivery happens later, after the caller's object
    // may be gone.
    explicit PostedPlatformEvent(const Event &event) : QEvent(eventType()), platformEvent(event) {}
    Event platformEvent;
};

// Marks a dispatch in progress at the current loop level.
struct HookScope {
    // Records the loop level of the dispatch for notify() to compare with. If a mouse-down is
    // dispatched at level 1, its re-delivery to a child at level 1 is not greater and goes
    // straight to Qt, while an event from a loop nested in the handler arrives at level 2 and is
    // counted as new.
    explicit HookScope(std::vector<int> &levels) : levels(levels) {
        levels.push_back(QThread::currentThread()->loopLevel());
    }
    // Popping in the destructor keeps the stack balanced when a handler throws. A leftover level
    // would make notify() take later events for re-deliveries.
    ~HookScope() { levels.pop_back(); }
    std::vector<int> &levels;
};

bool isDark(const QPalette &palette) {
    // Lightness runs from 0 to 255, so 128 splits it in half: the dark palette's window grey of 50
    // counts as dark.
    return palette.color(QPalette::Window).lightness() < 128;
}

} // namespace

Application::Application(int &argc, char **argv) : QApplication(argc, argv) {
    // Must be set before the next line, which derives the appearance from this palette while
    // nothing is forced.
    desktopPalette_ = palette();
    lastDark_ = effectiveAppearanceIsDark();
    // Focus moving to a window that is not a document window leaves the remembered main window as
    // it was.
    connect(this, &QApplication::focusChanged, this, [this](QWidget *, QWidget *) {
        if (QWidget *active = activeWindow(); active && isDocumentWindow(active)) mainWindow_ = active;
    });
}

Application::~Application() = default;

Application *Application::sharedApplication() {
    return qobject_cast<Application *>(QCoreApplication::instance());
}

bool Application::notify(QObject *receiver, QEvent *qevent) {
    try {
        // Tested first because the receiver here is the application object, which the
        // widget-or-window condition below would turn away.
        if (qevent->type() == PostedPlatformEvent::eventType()) {
            const Event event = static_cast<PostedPlatformEvent *>(qevent)->platformEvent;
            return sendEvent(receiver, qevent, event);
        }
        // An input event counts once: Qt re-delivers it from the window to the widget under it and up
        // the parent chain inside the first delivery. Events of a nested loop (a tracking loop inside
        // a mouse-down) count again.
        if (Event::isInputEvent(qevent) &&
            (hookLoopLevels_.empty() || QThread::currentThread()->loopLevel() > hookLoopLevels_.back()) &&
            (receiver->isWidgetType() || receiver->isWindowType())) {
            const Event event = Event::fromQt(qevent, receiver);
            return sendEvent(receiver, qevent, event);
        }
        return QApplication::notify(receiver, qevent);
    } catch (...) {
        // Answers true, so Qt sees the event as handled although its handler did not finish.
        return handleCaught(std::current_exception());
    }
}

bool Application::sendEvent(QObject *receiver, QEvent *qevent, const Event &event) {
    // Counted before the observer is asked, so a dropped event advances the index too.
    ++currentEventIndex_;
    if (eventObserver_ && !eventObserver_->shouldHandleEvent(this, event)) {
        qevent->accept();
        return true;
    }
    // A handler may run a nested loop that dispatches further events. The outer event is kept here
    // and put back afterwards, so the outer handler finds its own event current again.
    auto previous = std::move(currentEvent_);
    currentEvent_ = std::make_unique<Event>(event);
    bool handled = false;
    try {
        handled = dispatch(receiver, qevent);
    } catch (...) {
        // The catch in notify() knows nothing of the saved event, so it has to be restored here
        // before the exception travels on.
        currentEvent_ = std::move(previous);
        throw;
    }
    currentEvent_ = std::move(previous);
    // Runs once the previous event is current again, so the blocks do not see this mouse-down as
    // the current event. A vetoed or throwing mouse-down does not get here, and its blocks stay
    // queued.
    if (event.type() == Event::LeftMouseDown && !mouseUpBlocks_.empty()) runMouseUpBlocks();
    return handled;
}

bool Application::dispatch(QObject *receiver, QEvent *qevent) {
    if (qevent->type() == PostedPlatformEvent::eventType()) {
        // A synthetic mouse or key event with a window goes to the widget under its location.
        const Event &event = static_cast<PostedPlatformEvent *>(qevent)->platformEvent;
        QWidget *window = event.window();
        // An event without a window has no widget to go to. It ends here, already counted and
        // shown to the observer.
        if (!window) return true;
        // The event measures y from the bottom of the window, Qt from the top: in a window 400
        // high, y 100 becomes 300.
        const QPointF qtPoint(event.locationInWindow().x(), window->height() - event.locationInWindow().y());
        QWidget *target = window->childAt(qtPoint.toPoint());
        // No child lies under the point, so the window itself receives the event.
        if (!target) target = window;
        const QPointF local = target->mapFrom(window, qtPoint);
        Qt::KeyboardModifiers modifiers;
        if (event.modifierFlags() & Event::ShiftKeyMask) modifiers |= Qt::ShiftModifier;
        // Command maps to Qt's Control and Control to Qt's Meta, the convention Qt itself uses on
        // macOS.
        if (event.modifierFlags() & Event::CommandKeyMask) modifiers |= Qt::ControlModifier;
        if (event.modifierFlags() & Event::OptionKeyMask) modifiers |= Qt::AltModifier;
        if (event.modifierFlags() & Event::ControlKeyMask) modifiers |= Qt::MetaModifier;
        HookScope scope(hookLoopLevels_);
        switch (event.type()) {
        case Event::LeftMouseDown:
        case Event::LeftMouseUp:
        case Event::LeftMouseDragged:
        case Event::MouseMoved: {
            const bool down = event.type() == Event::LeftMouseDown;
            const bool up = event.type() == Event::LeftMouseUp;
            const QEvent::Type type = down ? QEvent::MouseButtonPress
                                      : up ? QEvent::MouseButtonRelease
                                           : QEvent::MouseMove;
            const Qt::MouseButton button = (down || up) ? Qt::LeftButton : Qt::NoButton;
            // Qt expects the buttons held after the event: the left one for a press or a drag,
            // none for a release. This is also what tells a drag from a plain move, since both are
            // sent as MouseMove.
            const Qt::MouseButtons buttons =
                (down || event.type() == Event::LeftMouseDragged) ? Qt::LeftButton : Qt::NoButton;
            QMouseEvent mouse(type, local, target->mapToGlobal(local), button, buttons, modifiers);
            // The qualified call bypasses the override of notify(), so the event built here is not
            // counted a second time.
            return QApplication::notify(target, &mouse);
        }
        case Event::KeyDown:
        case Event::KeyUp: {
            QKeyEvent key(event.type() == Event::KeyDown ? QEvent::KeyPress : QEvent::KeyRelease, 0,
                          modifiers, event.characters(), event.isARepeat());
            // Keys go to the window's focus widget rather than to the widget under the event's
            // location.
            QWidget *focus = window->focusWidget() ? window->focusWidget() : window;
            return QApplication::notify(focus, &key);
        }
        default:
            return true;
        }
    }
    HookScope scope(hookLoopLevels_);
    if (qevent->type() == QEvent::KeyPress)
        if (auto *comboBox = qobject_cast<QComboBox *>(receiver);
            comboBox && typeSelectInComboBox(comboBox, static_cast<QKeyEvent *>(qevent))) {
            qevent->accept();
            return true;
        }
    return QApplication::notify(receiver, qevent);
}

void Application::runMouseUpBlocks() {
    // The list is emptied before any block runs. A block that queues another one adds it to the
    // fresh list, where it waits for a later mouse-down, and the loop below is not disturbed.
    auto blocks = std::move(mouseUpBlocks_);
    mouseUpBlocks_.clear();
    for (auto &[key, block] : blocks)
        block();
}

void Application::addBlockToExecuteAtEndOfEvent(std::function<void()> block) {
    // The zero timer fires when control is back in an event loop. With the application as context,
    // the block is dropped if the application is destroyed first.
    QTimer::singleShot(0, this, std::move(block));
}

void Application::addBlockToExecuteAtMouseUp(std::function<void()> block, const QString &key) {
    for (const auto &[existing, unused] : mouseUpBlocks_)
        if (existing == key) return;
    mouseUpBlocks_.emplace_back(key, std::move(block));
}

void Application::postEvent(const Event &event, bool atStart) {
    // Qt's queue takes ownership of the event. High priority puts it ahead of waiting normal
    // events, but several events posted this way keep their posting order.
    QCoreApplication::postEvent(this, new PostedPlatformEvent(event),
                                atStart ? Qt::HighEventPriority : Qt::NormalEventPriority);
}

bool Application::handleCaught(const std::exception_ptr &exception) {
    try {
        // This is virtual and an override may throw. The catch below keeps such an exception from
        // leaving notify().
        reportException(exception);
    } catch (...) {
        // A failure in the report path is logged, never reported again.
        ns::log(QStringLiteral("An exception was thrown while an exception was being reported"));
    }
    return true;
}

void Application::reportException(const std::exception_ptr &exception) {
    try {
        // Rethrowing is how the type behind the pointer is recovered. The pointer must not be
        // null.
        std::rethrow_exception(exception);
    } catch (const std::exception &caught) {
        ns::log(QStringLiteral("Uncaught exception: %1").arg(QString::fromUtf8(caught.what())));
    } catch (...) {
        ns::log(QStringLiteral("Uncaught exception of an unknown type"));
    }
}

bool Application::event(QEvent *event) {
    if (event->type() == QEvent::ApplicationPaletteChange) {
        // While an appearance is forced, palette() is the forced one and must not replace the
        // remembered desktop palette.
        if (forcedAppearance_.isEmpty()) desktopPalette_ = palette();
        const bool dark = effectiveAppearanceIsDark();
        // The remembered value limits the signal to real flips between light and dark. A palette
        // change that stays on the same side is silent.
        if (dark != lastDark_) {
            lastDark_ = dark;
            emit effectiveAppearanceChanged();
        }
    }
    return QApplication::event(event);
}

QWidget *Application::keyWindow() const {
    return activeWindow();
}

QWidget *Application::mainWindow() const {
    if (QWidget *active = activeWindow(); active && isDocumentWindow(active)) return active;
    // The guarded pointer yields null once the remembered window has been destroyed.
    return mainWindow_.data();
}

bool Application::isDocumentWindow(const QWidget *window) const {
    // A window that never set the property gives an invalid variant, which reads as false.
    return window && window->isWindow() && window->property("documentWindow").toBool();
}

// The flag is ignored. Without an active window, the first visible top-level window is raised
// instead, and with none visible nothing happens.
void Application::activateIgnoringOtherApps(bool) {
    QWidget *window = activeWindow();
    if (!window) {
        for (QWidget *top : topLevelWidgets())
            if (top->isVisible()) {
                window = top;
                break;
            }
    }
    if (window) {
        window->raise();
        window->activateWindow();
    }
}

void Application::requestUserAttention() {
    activateIgnoringOtherApps(true);
    if (QWidget *window = activeWindow()) QApplication::alert(window);
}

QPalette Application::lightPalette() {
    return QStyleFactory::create("Fusion")->standardPalette();
}

QPalette Application::darkPalette() {
    QPalette p;
    const QColor window(50, 50, 50), base(30, 30, 30), text(230, 230, 230), button(60, 60, 60);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, window);
    p.setColor(QPalette::ToolTipBase, window);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, button);
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::BrightText, Qt::red);
    p.setColor(QPalette::Highlight, QColor(10, 100, 220));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Link, QColor(80, 160, 255));
    p.setColor(QPalette::PlaceholderText, QColor(140, 140, 140));
    // The calls above set a colour for every group, including Disabled, so these overrides have to
    // come last.
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(120, 120, 120));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(120, 120, 120));
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(120, 120, 120));
    return p;
}

void Application::setForcedAppearance(const QString &name) {
    // An unknown name is treated like an empty one and returns to the desktop's appearance.
    QString forced = (name == "aqua" || name == "darkAqua") ? name : QString();
    if (forced == forcedAppearance_) return;
    // Saved only when leaving the desktop's appearance. Going from "aqua" to "darkAqua", palette()
    // is the forced light one and the earlier copy must survive.
    if (forcedAppearance_.isEmpty()) desktopPalette_ = palette();
    // Set before setPalette(), whose palette-change event reaches event() and consults this name.
    forcedAppearance_ = forced;
    if (forced == "aqua")
        setPalette(lightPalette());
    else if (forced == "darkAqua")
        setPalette(darkPalette());
    else
        setPalette(desktopPalette_);
    // event() may already have noticed the flip during setPalette(). It then updated lastDark_
    // too, so the signal is not emitted twice.
    const bool dark = effectiveAppearanceIsDark();
    if (dark != lastDark_) {
        lastDark_ = dark;
        emit effectiveAppearanceChanged();
    }
}

bool Application::effectiveAppearanceIsDark() const {
    if (forcedAppearance_ == "darkAqua") return true;
    if (forcedAppearance_ == "aqua") return false;
    // Judges the remembered desktop palette, not the current one, so the answer does not depend on
    // whether setPalette() has run yet.
    return isDark(desktopPalette_);
}

QString Application::effectiveAppearance() const {
    return effectiveAppearanceIsDark() ? QStringLiteral("darkAqua") : QStringLiteral("aqua");
}

} // namespace ns
