#pragma once

#include "ns/Event.h"

#include <QApplication>
#include <QPalette>
#include <QPointer>
#include <QString>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace ns {

class Application;

// Asked before an input event is dispatched; answering false drops the event.
class ApplicationEventObserver {
public:
    virtual ~ApplicationEventObserver() = default;
    virtual bool shouldHandleEvent(Application *application, const Event &event) = 0;
};

// The application object: Qt's application with the platform's event hook. Every input event goes
// through sendEvent() (from notify()): it is counted, shown to the event observer (which may drop
// it), dispatched, and — for a left mouse-down, whose dispatch returns only after the tracking loop
// inside it ended at the mouse-up — followed by the blocks queued for the mouse-up. An exception
// thrown while an event is handled is caught here and handed to reportException(); the loop goes on.
// Main thread.
class Application : public QApplication {
    Q_OBJECT
public:
    Application(int &argc, char **argv);
    ~Application() override;

    // The application object, when the process's Qt application is one (else null).
    static Application *sharedApplication();

    bool notify(QObject *receiver, QEvent *event) override;

    // The input event being dispatched (null outside dispatch).
    const Event *currentEvent() const { return currentEvent_.get(); }
    quint64 currentEventIndex() const { return currentEventIndex_; }
    void setCurrentEventIndex(quint64 index) { currentEventIndex_ = index; }

    // The observer is not owned; it is forgotten when destroyed only if it clears itself.
    ApplicationEventObserver *eventObserver() const { return eventObserver_; }
    void setEventObserver(ApplicationEventObserver *observer) { eventObserver_ = observer; }

    // Runs the block after the event being handled (queued on the main loop).
    void addBlockToExecuteAtEndOfEvent(std::function<void()> block);
    // Keeps the block until the current left mouse-down has been dispatched; a block already waiting
    // under the key wins and the new one is dropped.
    void addBlockToExecuteAtMouseUp(std::function<void()> block, const QString &key);
    bool hasBlocksWaitingForMouseUp() const { return !mouseUpBlocks_.empty(); }

    // Application-defined (and other synthetic) events: delivered through sendEvent() as real ones are,
    // at the front of the queue when `atStart`.
    void postEvent(const Event &event, bool atStart);

    // Handed every exception caught at the event boundary. The default logs it.
    virtual void reportException(const std::exception_ptr &exception);

    // Key window: the active window. Main window: the most recently active window that is a document
    // window (as decided by isDocumentWindow, which subclasses refine).
    QWidget *keyWindow() const;
    QWidget *mainWindow() const;
    virtual bool isDocumentWindow(const QWidget *window) const;

    // Activation and attention.
    void activateIgnoringOtherApps(bool flag);
    virtual void requestUserAttention();

    // The effective appearance: "darkAqua" or "aqua", following the desktop's palette unless an
    // appearance was forced ("aqua" a light, "darkAqua" a dark Fusion palette); an empty name
    // follows the desktop again.
    void setForcedAppearance(const QString &name);
    QString forcedAppearance() const { return forcedAppearance_; }
    QString effectiveAppearance() const;
    bool effectiveAppearanceIsDark() const;

    static QPalette lightPalette();
    static QPalette darkPalette();

    // ---- Application-modal session (Application+Modal.cpp) ----
    // While a window runs application-modal, every other window refuses input. Sessions nest: the
    // newest is the one stopped and the one modalWindow() names. They work on any QApplication (tests
    // run on a plain one), hence static.
    struct ModalSession;
    // Runs the window application-modal in a nested event loop until stopModalWithCode() or
    // abortModal(); answers the code. The window is shown (and its modality restored afterwards); it
    // is not hidden here.
    static int runModalForWindow(QWidget *window);
    // Stops the newest session still running with the code (its loop returns it); nothing without one.
    static void stopModalWithCode(int code);
    static void stopModal();
    // Stops the newest session with the abort code.
    static void abortModal();
    // The window of the newest session not yet ended; null without one.
    static QWidget *modalWindow();
    // The non-blocking form: the window application-modal and shown until endModalSession(); the
    // caller drives events itself. runModalSession() answers the stop code once stopped, else
    // ModalResponseContinue.
    static ModalSession *beginModalSessionForWindow(QWidget *window);
    static int runModalSession(ModalSession *session);
    static void endModalSession(ModalSession *session);

signals:
    void effectiveAppearanceChanged();

protected:
    // The hook for every input event; calls dispatch() unless the observer vetoes.
    virtual bool sendEvent(QObject *receiver, QEvent *qevent, const Event &event);
    bool dispatch(QObject *receiver, QEvent *event);
    bool event(QEvent *event) override;

private:
    bool handleCaught(const std::exception_ptr &exception);
    void runMouseUpBlocks();

    std::unique_ptr<Event> currentEvent_;
    quint64 currentEventIndex_ = 0;
    ApplicationEventObserver *eventObserver_ = nullptr;
    std::vector<std::pair<QString, std::function<void()>>> mouseUpBlocks_;
    QPointer<QWidget> mainWindow_;
    QString forcedAppearance_;
    QPalette desktopPalette_;
    bool lastDark_ = false;
    std::vector<int> hookLoopLevels_;
};

} // namespace ns
