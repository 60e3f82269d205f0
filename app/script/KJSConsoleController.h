#pragma once

#include "ns/WindowController.h"
#include "script/KJSColoredView.h"
#include "script/KJSConsoleEntryViewController.h"
#include "script/KJSConsoleInputField.h"
#include "script/KJSRuntime.h"

#include <QListView>
#include <QMenu>
#include <QToolButton>

#include <QPointer>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

class KJSConsoleController;
class KJSConsoleEntryModel;

// Told of every output entry of a console (held weakly by the console).
class KJSConsoleDelegate {
public:
    virtual ~KJSConsoleDelegate() = default;
    virtual void consoleControllerDidWriteToConsole(KJSConsoleController *console, const QString &text) = 0;
};

// Posted (no object) by "/reload": the application rebuilds its runtime and reconnects the console.
inline const QString KJSConsoleControllerIsRequestingInterpreterReloadNotification =
    QStringLiteral("KJSConsoleControllerIsRequestingInterpreterReloadNotification");

// The script console: a tool window listing what scripts print, their errors and the console's own
// notices, with an input field that evaluates typed lines in the connected runtime or runs the slash
// commands "/clear", "/copy", "/help", "/defaults" and "/reload". Appending works from any thread (the
// entry is made on the main thread while the caller waits); everything else is main thread.
class KJSConsoleController : public ns::WindowController {
    Q_OBJECT
public:
    KJSConsoleController();
    ~KJSConsoleController() override;

    // The application's console, made on first use (no runtime connected yet).
    static KJSConsoleController *sharedConsoleController();
    // A separate console connected to the runtime; the caller owns it.
    static std::unique_ptr<KJSConsoleController> consoleControllerWithRuntime(const KJSRuntime::Ptr &runtime);

    // Points the runtime's exception and print handlers at this console (held weakly both ways).
    void setupHandlersForRuntime(const KJSRuntime::Ptr &runtime);
    KJSRuntime::Ptr lastRuntime() const { return lastRuntime_.lock(); }

    void setConsoleDelegate(std::weak_ptr<KJSConsoleDelegate> delegate) {
        consoleDelegate_ = std::move(delegate);
    }

    // Appends the text as an entry of the type (output by default).
    void appendToConsole(const QString &text, unsigned type = KJSConsoleEntryViewController::Output);
    // A missing object is logged and appends nothing; other objects show as their description.
    void appendObjectToConsole(const ns::Id &object, unsigned type = KJSConsoleEntryViewController::Output);
    // A line of the application's log (already written to the system log, so not echoed to standard
    // output); showWindow brings a hidden console forward.
    void appendLogLine(const QString &text, bool showWindow);
    void print(const QString &text) { appendToConsole(text); }
    void log(const QString &text) { appendToConsole(text); }
    void write(const QString &text) { appendToConsole(text); }

    // Removes every entry (on the main thread, waiting for it); clearConsole: on the calling thread.
    void clear();
    Q_INVOKABLE void clearConsole(QObject *sender = nullptr);
    Q_INVOKABLE void copyConsole(QObject *sender = nullptr);
    Q_INVOKABLE void reloadInterpreter(QObject *sender = nullptr);
    Q_INVOKABLE void showHelpAction(QObject *sender = nullptr);
    Q_INVOKABLE void showConsolePopupAction(QObject *sender = nullptr);
    Q_INVOKABLE void evaluateTextFieldAction(QObject *sender = nullptr);

    // Brings a hidden window to the front with the focus in the input field.
    void popOutWindow();
    // Sends the process's standard output and error into the console (a pipe read on a thread).
    void redirectSTDERRAndSTDOUTToConsole();
    bool isCapturingOutput() const { return capturing_; }
    // Up in the empty input field: the last entered line returns to the field.
    void consoleDidKepressUp(KJSConsoleInputField *field);

    const std::vector<std::unique_ptr<KJSConsoleEntryViewController>> &entryViewControllers() const {
        return entries_;
    }
    QListView *outputTableView() const { return outputTableView_; }
    KJSConsoleInputField *consoleInputField() const { return consoleInputField_; }
    QToolButton *consoleInputImageWidgetButton() const { return consoleInputImageWidgetButton_; }
    KJSColoredView *consoleBottomHack() const { return consoleBottomHack_; }
    QMenu *consoleMenu() const { return menu_; }

    // The widget button's image at a size, drawn in the current appearance's colours.
    static QImage widgetButtonImage(const QSize &size);

protected:
    QWidget *loadWindow() override;
    void awakeFromNib() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void appendOnMainThread(const QString &text, unsigned type, bool echo);
    // The list scrolls to its last entry after the current pass of the event loop, if it is shown.
    void scrollToBottomSoon();
    void parseAndSetDefaultsValue(const QString &line);

    QPointer<QListView> outputTableView_;
    QPointer<KJSConsoleInputField> consoleInputField_;
    QPointer<QToolButton> consoleInputImageWidgetButton_;
    QPointer<KJSColoredView> consoleBottomHack_;
    QPointer<QMenu> menu_;
    KJSConsoleEntryModel *model_ = nullptr;
    std::weak_ptr<KJSConsoleDelegate> consoleDelegate_;
    std::weak_ptr<KJSRuntime> lastRuntime_;
    std::vector<std::unique_ptr<KJSConsoleEntryViewController>> entries_;
    std::atomic<bool> capturing_{false};
    bool scrollScheduled_ = false;
    int stdEOOutputPipe_[2] = {-1, -1};
    int stdEOReadHandle_ = -1;
    int savedStdout_ = -1;
    int savedStderr_ = -1;
    std::thread reader_;
    // Lets the console's handlers and queued blocks see whether it still exists.
    std::shared_ptr<KJSConsoleController *> self_;
};

// Shows the application's console.
void kjsShowConsole();
// Routes GVLog and GVLogUp lines into the application's console (GVLogUp brings it forward).
void KJSInstallConsoleAsLogHandler();
