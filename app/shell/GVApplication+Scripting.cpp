// The command-line tool link (installing and removing "orvia" in the tool folder), and the scripting
// entry: the application-wide runtime, the scripts run in it for callers in this program and for
// other processes (the do JavaScript event), the application's other events, and the conveniences
// scripts call on the application object.
#include "shell/GVApplication.h"

#include "ae/AppleEvent.h"
#include "ae/ObjectReference.h"
#include "ae/ScriptingDictionary.h"
#include "cg/WindowServices.h"
#include "document/GVDocument.h"
#include "document/GVDocumentController.h"
#include "document/GVDocumentScripting.h"
#include "document/GVDocumentScriptingCommands.h"
#include "document/GVDocumentScriptingServices.h"
#include "foundation/GVLog.h"
#include "foundation/KLAlert.h"
#include "foundation/KLDispatch.h"
#include "foundation/KLLocalizedString.h"
#include "foundation/KLNSMenuAdditions.h"
#include "layers/GVBitmapLayer.h"
#include "ns/Log.h"
#include "ns/Menu.h"
#include "ns/NotificationCenter.h"
#include "ns/UserDefaults.h"
#include "script/KJSConsoleController.h"
#include "script/KJSSkriventPreprocessor.h"
#include "script/KJSValue.h"
#include "shell/GVAppDelegate.h"
#include "shell/GVJavaScriptScriptingResult.h"
#include "shell/GVPreferenceRule.h"
#include "shell/GVScriptingReferences.h"
#include "shell/GVShellInfo.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMutex>
#include <QPointer>
#include <QProcess>
#include <QThread>
#include <QTimer>
#include <cstdio>
#include <optional>
#include <unistd.h>

namespace {

// The codes are numbered separately in the two domains: code 1 is a missing orviacli when
// installing, and a path that is not a symbolic link when uninstalling. A caller has to look at
// domain and code together.
const QString InstallDomain = QStringLiteral("com.kestrelloom.Orvia.installOrviaTool");
const QString UninstallDomain = QStringLiteral("com.kestrelloom.Orvia.uninstallOrviaTool");
// Cocoa's own number for a cancelled operation. userCancelledError() pairs it with
// NSCocoaErrorDomain, so a caller can tell a dismissed password prompt from a real failure and
// stay quiet about it.
constexpr int UserCancelledError = 3072;
// pkexec's status when the user dismissed the password prompt (or was not authorised).
constexpr int PkexecDismissed = 126;

// The override lives in a function-local static and is handed out by reference, so the setter
// assigns through it. An empty string means no override; toolFolder() then falls back to its
// default.
QString &toolFolderOverride() {
    static QString folder;
    return folder;
}
QString &toolPathOverride() {
    static QString path;
    return path;
}
GVApplication::PrivilegedRunner &privilegedRunner() {
    static GVApplication::PrivilegedRunner runner;
    return runner;
}

QString toolFolder() {
    return toolFolderOverride().isEmpty() ? QStringLiteral("/usr/local/bin") : toolFolderOverride();
}

// Without an override the tool is looked for beside the running executable. The result is just a
// path; installOrviaToolWithCompletionHandler() checks that a file is there.
QString commandLineToolPath() {
    if (!toolPathOverride().isEmpty()) return toolPathOverride();
    return QCoreApplication::applicationDirPath() + QStringLiteral("/orviacli");
}

ns::Error GVOrviaToolInstallError(int code, const QString &description) {
    return ns::Error(InstallDomain, code, description);
}
ns::Error GVOrviaToolUninstallError(int code, const QString &description) {
    return ns::Error(UninstallDomain, code, description);
}
// The output of the privileged step travels in the error's user info instead of its description,
// which keeps the text shown to a person short.
ns::Error userCancelledError(const QString &output) {
    return ns::Error(QStringLiteral("NSCocoaErrorDomain"), UserCancelledError,
                     QStringLiteral("The operation was cancelled."), {{QStringLiteral("output"), output}});
}

// False for a missing folder as well as for a protected one. Installing then takes the privileged
// way, whose script makes the folder with mkdir -p before it links.
bool folderIsWritable(const QString &folder) {
    const QFileInfo info(folder);
    return info.exists() && info.isDir() && access(QFile::encodeName(folder).constData(), W_OK) == 0;
}

// Whether something sits at the path itself (a dangling link counts).
bool itemExists(const QString &path) {
    // exists() follows a link and answers false when its target is gone, so the link itself has to
    // be asked about separately.
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// Answers the exit status of the command, or -1 when it could not be started or was ended by a
// crash; -1 cannot be mistaken for success (0) or a dismissed prompt (126). A runner set with
// setPrivilegedRunner() replaces pkexec entirely and has to fill errorOutput itself.
int runPrivileged(const QStringList &arguments, QString *errorOutput) {
    if (const auto &runner = privilegedRunner()) return runner(arguments, errorOutput);
    QProcess process;
    process.start(QStringLiteral("pkexec"), arguments);
    if (!process.waitForStarted(10000)) {
        *errorOutput = QStringLiteral("pkexec could not be started: %1").arg(process.errorString());
        return -1;
    }
    // No time limit here, because pkexec is waiting for a person to type a password. The calling
    // thread is blocked for that time; the ten seconds above cover just the start of the process.
    process.waitForFinished(-1);
    *errorOutput = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// The fixed scripts of the privileged steps: the paths arrive as positional arguments, so no shell
// text is ever built from them.
const QString InstallScript = QStringLiteral(
    "if [ -e \"$1\" ] && [ ! -L \"$1\" ] && [ -d \"$1\" ]; then echo \"$1 is a directory.\" >&2; exit 1; fi; "
    "/bin/mkdir -p \"$2\" && /bin/rm -f \"$1\" && /bin/ln -s \"$3\" \"$1\"");
// An absent item ends with status 0, matching uninstallOrviaToolWithCompletionHandler(), which
// also counts nothing to remove as success. Anything other than a link is refused here too, since
// the item may have changed while the password prompt was up.
const QString UninstallScript = QStringLiteral(
    "if [ ! -e \"$1\" ] && [ ! -L \"$1\" ]; then exit 0; fi; "
    "if [ ! -L \"$1\" ]; then echo \"$1 is not a symbolic link.\" >&2; exit 1; fi; /bin/rm -f \"$1\"");

void complete(const GVApplication::ToolCompletion &completion, bool success, const ns::Error &error = {}) {
    if (completion) completion(success, error);
}

} // namespace

// A single quote cannot be escaped inside single quotes, so the quoted text is closed, an escaped
// quote is added and the text is opened again: it's becomes 'it'\''s'. An empty text becomes '',
// which the shell still counts as an argument.
QString GVShellQuotedString(const QString &text) {
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

QString GVAppleScriptQuotedString(const QString &text) {
    QString quoted = text;
    // Backslashes have to be doubled before the quotes are escaped. The other way round, the
    // backslash just put before a quote would be doubled as well, and the quote would end the
    // string early.
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    quoted.replace(QLatin1Char('"'), QStringLiteral("\\\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString GVApplication::orviaToolURL() {
    return toolFolder() + QStringLiteral("/orvia");
}

// QFileInfo looks through the link, so a link whose tool has been moved or deleted counts as not
// installed, and installing again replaces it.
bool GVApplication::orviaToolIsInstalled() {
    const QFileInfo info(orviaToolURL());
    return info.exists() && info.isExecutable();
}

// An empty folder brings back /usr/local/bin. Both the link's path and the writability test follow
// this folder, so installing and uninstalling have to run under the same setting to meet the same
// link.
void GVApplication::setOrviaToolFolder(const QString &folder) {
    toolFolderOverride() = folder;
}

void GVApplication::setOrviaCommandLineToolPath(const QString &path) {
    toolPathOverride() = path;
}

// An empty runner brings back pkexec.
void GVApplication::setPrivilegedRunner(PrivilegedRunner runner) {
    privilegedRunner() = std::move(runner);
}

// Checks first that there is a tool to link to and that no real directory is in the way, then
// makes the link directly when the folder is writable and through the privileged script otherwise.
// The completion is called once, before this method returns, on success and on failure alike; it
// may be empty.
void GVApplication::installOrviaToolWithCompletionHandler(const ToolCompletion &completion) {
    const QString tool = commandLineToolPath();
    if (!QFileInfo(tool).isFile()) {
        const ns::Error error =
            GVOrviaToolInstallError(1, QStringLiteral("Could not install the Orvia command line tool: "
                                                      "orviacli was not found in the application bundle."));
        GVLogUp(error.localizedDescription());
        return complete(completion, false, error);
    }
    const QString link = orviaToolURL();
    const QFileInfo linkInfo(link);
    // isDir() follows links, so a link that leads to a directory would pass for one. The second
    // test lets such a link through to be replaced and stops only at a real directory.
    if (linkInfo.isDir() && !linkInfo.isSymLink()) {
        const ns::Error error = GVOrviaToolInstallError(
            2, QStringLiteral("Could not install the Orvia command line tool: %1 is a directory.").arg(link));
        GVLogUp(error.localizedDescription());
        return complete(completion, false, error);
    }
    const QString folder = toolFolder();
    if (folderIsWritable(folder)) {
        // QFile::link() does not overwrite, so whatever is at the path goes first; itemExists()
        // makes sure that a dangling link is removed too. QFile::remove() takes away the link
        // itself and leaves its target alone.
        if (itemExists(link) && !QFile::remove(link)) {
            GVLog(QStringLiteral("Could not remove the existing Orvia command line tool at %1: %2")
                      .arg(link, "removal failed"));
            return complete(
                completion, false,
                GVOrviaToolInstallError(
                    3, QStringLiteral("Could not remove the existing Orvia command line tool at %1.")
                           .arg(link)));
        }
        if (!QFile::link(tool, link)) {
            GVLog(QStringLiteral("Could not install the Orvia command line tool at %1: %2")
                      .arg(link, "the link could not be made"));
            return complete(
                completion, false,
                GVOrviaToolInstallError(
                    4, QStringLiteral("Could not install the Orvia command line tool at %1.").arg(link)));
        }
        return complete(completion, true);
    }
    QString output;
    // With sh -c, the first argument after the script becomes $0. The extra "sh" fills that place,
    // so that link, folder and tool arrive as $1, $2 and $3, the numbers InstallScript uses.
    const int status = runPrivileged({QStringLiteral("/bin/sh"), QStringLiteral("-c"), InstallScript,
                                      QStringLiteral("sh"), link, folder, tool},
                                     &output);
    if (status == 0) {
        GVLogUp(QStringLiteral("Welcome to the Orvia console!"));
        GVLogUp(QStringLiteral("Orvia’s shell tool is now installed at %1").arg(link));
        return complete(completion, true);
    }
    if (status == PkexecDismissed) return complete(completion, false, userCancelledError(output));
    // The script's own words are preferred, such as a line saying that the path is a directory.
    // When it failed silently with status 1, the message ends in "status 1" instead.
    const ns::Error error = GVOrviaToolInstallError(
        5, QStringLiteral("Could not install the Orvia command line tool at %1: %2")
               .arg(link, output.isEmpty() ? QStringLiteral("status %1").arg(status) : output));
    GVLogUp(error.localizedDescription());
    complete(completion, false, error);
}

// Removes the link and leaves the tool it points to. A regular file or directory of that name is
// refused with code 1, because it was not put there by the installation, which makes links.
void GVApplication::uninstallOrviaToolWithCompletionHandler(const ToolCompletion &completion) {
    const QString link = orviaToolURL();
    const QFileInfo linkInfo(link);
    // Nothing at the path is already the wanted state, so a second uninstall succeeds without
    // asking for a password. A dangling link does not end here: itemExists() counts it, and it is
    // removed below.
    if (!itemExists(link)) return complete(completion, true);
    if (!linkInfo.isSymLink()) {
        const ns::Error error = GVOrviaToolUninstallError(
            1, QStringLiteral("Could not uninstall the Orvia command line tool: %1 is not a symbolic link.")
                   .arg(link));
        GVLogUp(error.localizedDescription());
        return complete(completion, false, error);
    }
    if (folderIsWritable(toolFolder())) {
        if (!QFile::remove(link)) {
            GVLog(QStringLiteral("Could not uninstall the Orvia command line tool at %1: %2")
                      .arg(link, "removal failed"));
            return complete(
                completion, false,
                GVOrviaToolUninstallError(
                    2, QStringLiteral("Could not uninstall the Orvia command line tool at %1.").arg(link)));
        }
        return complete(completion, true);
    }
    QString output;
    const int status = runPrivileged(
        {QStringLiteral("/bin/sh"), QStringLiteral("-c"), UninstallScript, QStringLiteral("sh"), link},
        &output);
    if (status == 0) return complete(completion, true);
    if (status == PkexecDismissed) return complete(completion, false, userCancelledError(output));
    const ns::Error error = GVOrviaToolUninstallError(
        3, QStringLiteral("Could not uninstall the Orvia command line tool at %1: %2")
               .arg(link, output.isEmpty() ? QStringLiteral("status %1").arg(status) : output));
    GVLogUp(error.localizedDescription());
    complete(completion, false, error);
}

// ---- The scripting entry ----
// Whatever a script does, the count of running scripts and the per-run globals are restored on every
// way out, and a request from another process runs only after the permission check.

namespace {

constexpr int kScriptError = -10000;

// The lock guards the three fields below it. It is not recursive: code that holds it must not call
// appendStringToJSOUT() or anything that may print, as these take the same lock and would wait for
// themselves.
struct ScriptRunState {
    QMutex lock;
    // What the running script is, for the exception handler's log line: the file path, or
    // "(script text)"; never the source itself.
    QString runningJavaScript;
    // KLCurrentExecutingJavaScriptPath: the file of the do JavaScript run, empty without one.
    QString currentPath;
    // KLCurrentExecutingJavaScriptSTDOUTString: collected while a do JavaScript run asked for it.
    std::optional<QString> collected;
};

// Allocated once and not freed, so print and exception handlers that still fire while the process
// is winding down find a valid state and mutex.
ScriptRunState &runState() {
    static auto *state = new ScriptRunState;
    return *state;
}

// Layer kinds and graphic kinds are two separate series, so a value has meaning only within its
// own: OVBitmapLayer and OVRectangleGraphic are both 1. Within the graphics,
// OVProcessorPrototypeGraphic shares 9 with OVPolygonGraphic. Scripts see these as constants
// through kljsRuntime().
const QList<std::pair<const char *, int>> kScriptConstants = {
    {"OVBitmapLayer", 1},      {"OVShapeLayer", 2},
    {"OVGroupLayer", 3},       {"OVMaskLayer", 5},
    {"OVRectangleGraphic", 1}, {"OVOvalGraphic", 2},
    {"OVLineGraphic", 3},      {"OVTextGraphic", 4},
    {"OVImageGraphic", 5},     {"OVBezierGraphic", 6},
    {"OVStarGraphic", 7},      {"OVArrowGraphic", 8},
    {"OVPolygonGraphic", 9},   {"OVProcessorPrototypeGraphic", 9}};

// Files with these endings are run through the preprocessor even when "preprocessJS" is off. The
// comparison is case-sensitive.
bool isOlderKind(const QString &path) {
    return path.endsWith(QLatin1String(".vokett")) || path.endsWith(QLatin1String(".skrivent"));
}

// No value means that the file could not be opened. An empty file gives an empty string, which
// callers treat as a valid script with nothing in it.
std::optional<QString> readUTF8File(const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    return QString::fromUtf8(file.readAll());
}

// The object of a script's value, read inside the runtime's hold.
ns::Id objectOf(const KJSRuntime::Ptr &runtime, const KJSValuePtr &value) {
    if (!value) return {};
    ns::Id object;
    // The block writes to a local variable by reference, so this depends on dispatchOnQueue()
    // having finished the block when it returns. An asynchronous dispatch here would write to a
    // dead stack frame.
    runtime->dispatchOnQueue([&] { object = value->toObject(); });
    return object;
}

// Raises and lowers the count of running scripts and sets and clears the per-run globals, whatever
// way the run ends.
class ScriptRunScope {
public:
    // A count above zero is what runtimeForRun() and scriptingScriptRun() test to refuse a second
    // script while one is running. The earlier description is kept and put back at the end, so
    // nested scopes unwind correctly.
    ScriptRunScope(GVApplication *app, const QString &what) : app_(app) {
        app_->setScriptingCount(app_->scriptingCount() + 1);
        QMutexLocker guard(&runState().lock);
        previous_ = std::exchange(runState().runningJavaScript, what);
    }
    ~ScriptRunScope() {
        {
            // The inner block releases the lock before the application is called, so
            // setScriptingCount() does not run with it held.
            QMutexLocker guard(&runState().lock);
            runState().runningJavaScript = previous_;
        }
        app_->setScriptingCount(app_->scriptingCount() - 1);
    }

private:
    GVApplication *app_;
    QString previous_;
};

void showReentrancyAlert() {
    KLAlert alert;
    alert.setMessageText(KLLocalizedString("Already executing JavaScript"));
    alert.setInformativeText(KLLocalizedString("Trying to run JavaScript reentrantly will cause problems"));
    alert.addButtonWithTitle(KLLocalizedString("OK"));
    alert.runModal();
}

// Callers hand this text back as the result of the script, in the place of a value; the line break
// ends the line for a sender that prints the answer as it comes.
QString refusalText() {
    return KLLocalizedString("Orvia JavaScript automation is disabled.") + QLatin1Char('\n');
}

// The exception handler of a runtime not (yet) connected to the console.
void handleScriptException(const KJSNativeException &exception) {
    QString what;
    {
        // The description is copied and the lock released at once. The end of this function calls
        // appendStringToJSOUT(), which takes the same lock, so holding it throughout would hang.
        QMutexLocker guard(&runState().lock);
        what = runState().runningJavaScript;
    }
    ns::log(QStringLiteral("GVApplicationRunningJavaScript: %1")
                .arg(what.isEmpty() ? QStringLiteral("(null)") : what));
    const QVariantMap info = exception.userInfo();
    QString line = QStringLiteral("Exception:");
    if (info.contains(QStringLiteral("line")) && info.contains(QStringLiteral("column")))
        line +=
            QStringLiteral(" line %1:%2").arg(info.value("line").toString(), info.value("column").toString());
    if (info.contains(QStringLiteral("sourceURL")))
        line += QStringLiteral(" of %1").arg(info.value("sourceURL").toString());
    line += QStringLiteral("\n%1\n").arg(exception.description());
    std::fputs(line.toUtf8().constData(), stdout);
    // Standard output is buffered when it goes to a pipe or file; flushing lets a reader see the
    // exception when it happens and not at exit.
    std::fflush(stdout);
    GVApplication::log(exception.description(), true);
    GVApplication::appendStringToJSOUT(exception.description());
}

// The console tells the application of every output entry.
class GVConsoleForwarder : public KJSConsoleDelegate {
public:
    // Reaches a sender only while a do JavaScript run asked for its output; at other times
    // appendStringToJSOUT() drops the text.
    void consoleControllerDidWriteToConsole(KJSConsoleController *, const QString &text) override {
        GVApplication::appendStringToJSOUT(text);
    }
};
std::shared_ptr<GVConsoleForwarder> &consoleForwarder() {
    // One forwarder serves the whole process and is kept alive here, so the delegate stays valid
    // whatever kind of reference the console holds, and reconnecting after a restart reuses it.
    static auto *forwarder = new std::shared_ptr<GVConsoleForwarder>(std::make_shared<GVConsoleForwarder>());
    return *forwarder;
}

// The console's handlers for the runtime, with the collected output of do JavaScript and the log line
// of the failing script kept: the console shows errors as error entries, which it does not report to
// its delegate.
void connectConsole(const KJSRuntime::Ptr &runtime) {
    auto *console = KJSConsoleController::sharedConsoleController();
    console->setupHandlersForRuntime(runtime);
    console->setConsoleDelegate(consoleForwarder());
    if (!runtime) return;
    // Read after setupHandlersForRuntime(), so that the handler that call leaves in place is the
    // one wrapped. Taken earlier, it would be a handler from before, and the console's would be
    // overwritten by the wrapper and not run.
    auto consoleHandler = runtime->exceptionHandler();
    runtime->setExceptionHandler(
        [consoleHandler](const KJSRuntime::Ptr &rt, const KJSNativeException &exception) {
            QString what;
            {
                // Copied under the lock, then released: the console's handler and
                // appendStringToJSOUT() run below, and the latter locks again.
                QMutexLocker guard(&runState().lock);
                what = runState().runningJavaScript;
            }
            if (!what.isEmpty()) ns::log(QStringLiteral("GVApplicationRunningJavaScript: %1").arg(what));
            if (consoleHandler) consoleHandler(rt, exception);
            GVApplication::appendStringToJSOUT(exception.description());
        });
}

// Until installScriptingEntry() has stored the application's defaults the pointer is null, and the
// standard defaults stand in.
ns::UserDefaults &scriptingDefaults(ns::UserDefaults *defaults) {
    return defaults ? *defaults : ns::UserDefaults::standardUserDefaults();
}

// The application's functions and conveniences for scripts (below); made before the first runtime,
// whose set-up script uses them.
void registerApplicationScriptMethods();

// One dictionary for the process, empty until installScriptingEntry() loads the file into it. The
// get and set handlers read the same object later, so it must outlive them and is not freed.
ae::ScriptingDictionary &dictionary() {
    static auto *loaded = new ae::ScriptingDictionary;
    return *loaded;
}

} // namespace

const ae::ScriptingDictionary &GVApplication::scriptingDictionary() {
    return dictionary();
}

// Makes the runtime on the first call and returns the same one afterwards, so globals left by one
// script are visible to the next until reloadJSRuntime(). When creation fails nothing is stored,
// and the next call tries again.
KJSRuntime::Ptr GVApplication::kljsRuntime() {
    if (kljs_) return kljs_;
    registerApplicationScriptMethods();
    KJSRuntime::Ptr runtime = KJSRuntime::create();
    if (!runtime) return nullptr;
    KJSRuntime::setUseSynchronousGarbageCollectForDebugging(true);
    runtime->setExceptionHandler([](const KJSRuntime::Ptr &, const KJSNativeException &exception) {
        handleScriptException(exception);
    });
    runtime->setPrintHandler([](const KJSRuntime::Ptr &, const QString &text) { appendStringToJSOUT(text); });
    // Stored before the set-up scripts run: if one of them leads back into kljsRuntime(), it finds
    // this runtime instead of starting a second one.
    kljs_ = runtime;
    // "kjsShowConsole" and console.show are the registered C function of the console; the globals
    // and constants follow.
    runtime->evaluateScript(
        QStringLiteral("const Orvia = NSApplication.sharedApplication(); const orvia=Orvia;"));
    // Builds one text of lines such as "const OVShapeLayer=2;" and evaluates it in one go. A const
    // cannot be declared twice in the same global scope, so this set-up must run once per runtime;
    // storing kljs_ above sees to that.
    QString constants;
    for (const auto &[name, value] : kScriptConstants)
        constants += QStringLiteral("const %1=%2;\n").arg(QLatin1String(name)).arg(value);
    runtime->evaluateScript(constants);
    runtime->evaluateScript(QStringLiteral("console.show=kjsShowConsole"));
    return runtime;
}

void GVApplication::reloadJSRuntime() {
    GVLog(QStringLiteral("Restarting JS Runtime"));
    // The old runtime is shut down before the reference is dropped, because others may still hold
    // one and keep the object itself alive. With kljs_ empty, kljsRuntime() below has to build a
    // new runtime, and the globals of earlier scripts are gone.
    if (kljs_) kljs_->shutdown();
    kljs_.reset();
    KJSRuntime::Ptr runtime = kljsRuntime();
    // Handlers belong to a runtime, so the new one has to be connected again. connectJSConsole()
    // does nothing once connected, hence the direct call in the second case; in the first case it
    // also adds the observer for reload requests.
    if (!consoleConnected_)
        connectJSConsole();
    else
        connectConsole(runtime);
}

void GVApplication::connectJSConsole() {
    // A second pass would add another observer, and a single reload request from the console would
    // then restart the interpreter twice.
    if (consoleConnected_) return;
    consoleConnected_ = true;
    connectConsole(kljsRuntime());
    // The notification block can outlive the application object, so it holds a guarded pointer
    // that turns null instead of a raw this.
    QPointer<GVApplication> self(this);
    ns::NotificationCenter::defaultCenter().addObserverForName(
        KJSConsoleControllerIsRequestingInterpreterReloadNotification, nullptr,
        [self](const ns::Notification &) {
            if (self) self->reloadJSRuntime();
        });
}

void GVApplication::showJSConsole(QObject *) {
    connectJSConsole();
    KJSConsoleController::sharedConsoleController()->popOutWindow();
}

// Collects one entry with a line break after it, and does nothing unless a do JavaScript run has
// switched collecting on. Output reaches it from the print handler, the console's delegate and the
// exception handlers.
void GVApplication::appendStringToJSOUT(const QString &text) {
    QMutexLocker guard(&runState().lock);
    if (runState().collected) *runState().collected += text + QLatin1Char('\n');
}

void GVApplication::log(const QString &text, bool showWindow) {
    ns::log(text);
    // The log line above is written at once on the calling thread, while the console is a window
    // and has to be touched on the main thread. The text is captured by value because the caller's
    // string may be gone by then.
    KLDispatchAsyncOnMainThread([text, showWindow] {
        KJSConsoleController::sharedConsoleController()->appendLogLine(text, showWindow);
    });
}

// The permission question for requests from other processes: scripts, screenshots and document
// commands that name files. Once "enableScriptRun" is on it answers yes without asking, and that
// holds for the three kinds together.
bool GVApplication::allowScriptRun() {
    ns::UserDefaults &defaults = scriptingDefaults(scriptingDefaults_);
    if (defaults.boolForKey(QStringLiteral("enableScriptRun"))) return true;
    KLAlert alert;
    alert.setMessageText(KLLocalizedString("Allow JavaScript?"));
    alert.setInformativeText(
        KLLocalizedString("A 3rd party process is attempting to control Orvia with JavaScript."));
    alert.addButtonWithTitle(KLLocalizedString("Deny"));
    alert.addButtonWithTitle(KLLocalizedString("Allow"));
    alert.setShowsSuppressionButton(true);
    // Deny was added first, so Allow is the second button. Any other way of ending the alert
    // counts as a refusal.
    if (alert.runModal() != KLAlert::SecondButtonReturn) return false;
    // The tick box is honoured only together with Allow. A refusal is not remembered, so the next
    // request asks again.
    if (alert.suppressionButtonState()) defaults.setBool(true, QStringLiteral("enableScriptRun"));
    return true;
}

// Replaces the directive with the contents of orviasetup.js, looked for beside the script and then
// one folder up: for /a/b/s.js that is /a/b/orviasetup.js, then /a/orviasetup.js. The first
// readable file wins. When neither can be read the source is returned unchanged; the directive
// starts with two slashes, so the engine takes it for a comment.
QString GVApplication::processGVIncludeDirectiveFromSource(const QString &source, const QUrl &baseURL) {
    static const QString directive = QStringLiteral("//DKIncludeOrviaSetupJS");
    if (!source.contains(directive)) return source;
    const QDir folder = QFileInfo(baseURL.toLocalFile()).dir();
    QString lastTried;
    for (const QString &candidate : {folder.filePath(QStringLiteral("orviasetup.js")),
                                     QDir::cleanPath(folder.filePath(QStringLiteral("../orviasetup.js")))}) {
        lastTried = candidate;
        if (const auto contents = readUTF8File(candidate)) {
            QString result = source;
            // Each occurrence is replaced, but the inserted text is not searched again, so a
            // directive inside orviasetup.js itself is not expanded and cannot loop.
            result.replace(directive, *contents);
            return result;
        }
    }
    GVLog(QStringLiteral("Could not read orviasetup.js from %1")
              .arg(QUrl::fromLocalFile(lastTried).toString()));
    return source;
}

namespace {

// A script text, or the file of a readable absolute path.
struct ScriptSource {
    QString source;
    QString path; // empty for a text
    bool older = false;
};

ScriptSource scriptSourceOf(const QString &script) {
    // A leading slash does not prove a path, as a script may well begin with a // comment. The
    // text counts as a file only when it can be read as one; otherwise it is run as it stands,
    // with an empty path.
    if (script.startsWith(u'/'))
        if (const auto contents = readUTF8File(script)) return {*contents, script, isOlderKind(script)};
    return {script, QString(), false};
}

QString describedScript(const QString &path) {
    return path.isEmpty() ? QStringLiteral("(script text)") : path;
}

// The application runtime's collection is a synchronous walk of the whole heap, some milliseconds: on
// the main thread it runs once scripts have been quiet for a quarter second, so a burst of events or
// console lines pays for one collection instead of one each (the engine still collects on its own
// when scripts allocate). Elsewhere it runs at once.
void collectGarbageWhenQuiet(const KJSRuntime::Ptr &runtime) {
    // A timer needs the event loop of the thread it lives on, and the one below belongs to the
    // application object. Without an application, or on another thread, the collection therefore
    // happens directly.
    if (!qApp || QThread::currentThread() != qApp->thread()) {
        runtime->garbageCollect();
        return;
    }
    // Weak, so a waiting collection does not keep alive a runtime that reloadJSRuntime() has
    // dropped; the timer then finds nothing and does nothing. Of several runtimes in one quiet
    // period, the latest is collected.
    static std::weak_ptr<KJSRuntime> pending;
    static QPointer<QTimer> timer;
    pending = runtime;
    // The timer is a child of the application object and dies with it. The guarded pointer notices
    // this, and a new timer is made for a new application object.
    if (!timer) {
        timer = new QTimer(qApp);
        timer->setSingleShot(true);
        timer->setInterval(250);
        QObject::connect(timer, &QTimer::timeout, [] {
            if (const KJSRuntime::Ptr collected = pending.lock()) collected->garbageCollect();
        });
    }
    // Starting a running timer begins its interval anew. Runs ending at 0, 100 and 200 ms
    // therefore lead to one collection at about 450 ms.
    timer->start();
}

// Evaluates with the time limit of "scriptTimeLimit", counted as a running script; a C++ exception
// on the way is logged with the script's file (never its source) and gives nil.
ns::Id evaluateCounted(GVApplication *app, ns::UserDefaults &defaults, const KJSRuntime::Ptr &runtime,
                       const QString &source, const QUrl &url) {
    // Set before each run, since the runtime is shared and the preference may have changed since
    // the last one.
    runtime->setExecutionTimeLimit(defaults.doubleForKey(QStringLiteral("scriptTimeLimit")));
    const QString what = describedScript(url.isValid() ? url.toLocalFile() : QString());
    ns::Id result;
    ScriptRunScope scope(app, what);
    try {
        // The conversion to an object is inside the try as well, because it goes back into the
        // runtime and can fail like the evaluation itself.
        result = objectOf(runtime, runtime->evaluateScript(source, url));
    } catch (const std::exception &exception) {
        GVLog(QStringLiteral("%1: %2").arg(what, QString::fromUtf8(exception.what())));
        result = {};
    }
    collectGarbageWhenQuiet(runtime);
    return result;
}

} // namespace

// The common gate of both scriptRun() forms: permission, then re-entry, then the runtime. All
// three can end in a null result, but only a refused permission fills refused. Callers return that
// variable as it is, so the sender gets the refusal text in the first case and nil in the others.
KJSRuntime::Ptr GVApplication::runtimeForRun(ScriptOrigin origin, const QString &failureLine,
                                             ns::Id *refused) {
    if (origin == ScriptOrigin::OtherProcess && !allowScriptRun()) {
        *refused = ns::Id::fromValue(refusalText());
        return nullptr;
    }
    // Tested after the permission question, so a script that started while the alert was open is
    // noticed. The runtime is shared, and a second script in the middle of the first would change
    // its globals.
    if (scriptingCount_ != 0) {
        showReentrancyAlert();
        return nullptr;
    }
    KJSRuntime::Ptr runtime = kljsRuntime();
    if (!runtime) {
        QApplication::beep();
        GVLog(failureLine);
    }
    return runtime;
}

ns::Id GVApplication::scriptRun(const QString &script, ScriptOrigin origin) {
    ns::Id refused;
    const KJSRuntime::Ptr runtime =
        runtimeForRun(origin, QStringLiteral("Could not create a KJSRuntime instance!"), &refused);
    if (!runtime) return refused;
    ScriptSource read = scriptSourceOf(script);
    const QUrl scriptURL = read.path.isEmpty() ? QUrl() : QUrl::fromLocalFile(read.path);
    ns::UserDefaults &defaults = scriptingDefaults(scriptingDefaults_);
    // Older kinds are written in the syntax the preprocessor translates, so the file's ending is
    // enough; for other scripts the preference decides.
    if (read.older || defaults.boolForKey(QStringLiteral("preprocessJS"))) {
        read.source = KJSSkriventPreprocessor::preprocessCode(read.source, scriptURL);
        // A plain assignment and not a const, because the runtime is reused: a second const
        // declaration of the same name would fail on the next run.
        runtime->evaluateScript(QStringLiteral("nil = null;"));
    }
    // Comes after the preprocessor, so the contents of orviasetup.js are inserted untranslated and
    // have to be plain JavaScript. A script given as text has no folder to search from and is left
    // alone.
    if (scriptURL.isValid()) read.source = processGVIncludeDirectiveFromSource(read.source, scriptURL);
    return evaluateCounted(this, defaults, runtime, read.source, scriptURL);
}

// For scripts that define a main function: the source is evaluated first to define it, then main
// is called with the input as its single argument, and its result is the answer. The value of the
// source itself is dropped.
ns::Id GVApplication::scriptRun(const QString &script, const ns::Id &input, ScriptOrigin origin) {
    ns::Id refused;
    const KJSRuntime::Ptr runtime =
        runtimeForRun(origin, QStringLiteral("Could not create a KLJSRuntime instance!"), &refused);
    if (!runtime) return refused;
    ScriptSource read = scriptSourceOf(script);
    ns::UserDefaults &defaults = scriptingDefaults(scriptingDefaults_);
    if (read.older || defaults.boolForKey(QStringLiteral("preprocessJS"))) {
        read.source = KJSSkriventPreprocessor::preprocessCode(read.source);
        runtime->evaluateScript(QStringLiteral("nil = null;"));
    }
    runtime->setExecutionTimeLimit(defaults.doubleForKey(QStringLiteral("scriptTimeLimit")));
    // The count and the globals come back on every way out, an exception included.
    ScriptRunScope scope(this, describedScript(read.path));
    runtime->evaluateScript(read.source);
    return objectOf(runtime, runtime->callFunctionNamed(QStringLiteral("main"), {input}));
}

// The do JavaScript event: checks permission and re-entry, finds the source, prepares it as
// scriptRun() does and answers with either the collected output or the value. Each way out sets a
// result, so the sender is answered even when nothing ran.
void GVApplication::scriptingScriptRun(ae::ScriptCommand &command) {
    const QVariant direct = command.directParameter();
    const QString text = direct.isValid() ? direct.toString() : QString();
    const bool hasText = direct.isValid() && !text.isEmpty();
    const QString file = command.argument(QStringLiteral("file")).toString();
    const bool returningStdout = command.argument(QStringLiteral("returningStdout")).toBool();

    // Handled before the checks below because scriptRun() makes the same ones in runtimeForRun().
    // Were it placed after them, the sender's user would be asked for permission twice.
    if (command.hasArgument(QStringLiteral("automatorinput"))) {
        KJSValue::setCaptureJSValueInstancesForDebugging(false);
        const ns::Id input = ns::Id::fromValue(command.argument(QStringLiteral("automatorinput")));
        const ns::Id result = scriptRun(text, input, ScriptOrigin::OtherProcess);
        command.setResult(GVJavaScriptScriptingResult::resultWithValue(result)->scriptingAnyDescriptor());
        return;
    }
    if (!allowScriptRun()) {
        command.setResult(refusalText());
        return;
    }
    if (scriptingCount_ != 0) {
        showReentrancyAlert();
        command.setResult({});
        return;
    }
    KJSValue::setCaptureJSValueInstancesForDebugging(false);
    if (!hasText && file.isEmpty()) {
        command.setScriptErrorNumber(kScriptError);
        command.setScriptErrorString(QStringLiteral("You must provied a script or file to execute."));
        command.setResult({});
        return;
    }
    const bool older = isOlderKind(text);
    QString source;
    QUrl scriptURL;
    bool mustRead = false;
    QString readPath;
    // With both a text and a file, the text is run, and the file serves as its URL for messages
    // and for finding orviasetup.js. A file alone is read. A text alone is read from disk only
    // when it looks like an absolute script path: "/tmp/a.js" is opened, "/tmp/a.txt" is run as
    // source.
    if (!file.isEmpty() && hasText) {
        source = text;
        scriptURL = QUrl::fromLocalFile(file);
    } else if (!file.isEmpty()) {
        mustRead = true;
        readPath = file;
        scriptURL = QUrl::fromLocalFile(file);
    } else if (text.startsWith(u'/') && (older || text.endsWith(QLatin1String(".js")))) {
        mustRead = true;
        readPath = text;
        scriptURL = QUrl::fromLocalFile(text);
    } else {
        source = text;
    }
    if (mustRead) {
        const auto contents = readUTF8File(readPath);
        // Unlike scriptSourceOf(), which falls back to running the text, an unreadable file is an
        // error here, since the sender has clearly named a file.
        if (!contents) {
            command.setScriptErrorNumber(kScriptError);
            command.setScriptErrorString(QStringLiteral("Could not read the file."));
            command.setResult({});
            return;
        }
        source = *contents;
    }
    KJSRuntime::Ptr runtime = kljsRuntime();
    if (!runtime) {
        command.setScriptErrorNumber(kScriptError);
        command.setScriptErrorString(QStringLiteral("Could not create JavaScript instance."));
        command.setResult({});
        return;
    }
    if (older || scriptingDefaults(scriptingDefaults_).boolForKey(QStringLiteral("preprocessJS"))) {
        runtime->evaluateScript(QStringLiteral("nil = null;"));
        source = KJSSkriventPreprocessor::preprocessCode(source, scriptURL);
    }
    if (scriptURL.isValid()) source = processGVIncludeDirectiveFromSource(source, scriptURL);

    {
        QMutexLocker guard(&runState().lock);
        runState().currentPath = scriptURL.isValid() ? scriptURL.toLocalFile() : QString();
        // An empty string switches collecting on, whereas no value means off. It has to be set
        // before the run, or the first lines printed would be lost.
        if (returningStdout) runState().collected = QString();
    }
    const ns::Id result =
        evaluateCounted(this, scriptingDefaults(scriptingDefaults_), runtime, source, scriptURL);
    std::optional<QString> collected;
    {
        // evaluateCounted() turns standard exceptions into nil, so this is reached after a failed
        // script too. Taking the text and leaving no value switches collecting off, and later
        // output does not pile up for nobody.
        QMutexLocker guard(&runState().lock);
        runState().currentPath.clear();
        collected = std::exchange(runState().collected, std::nullopt);
    }
    if (returningStdout) {
        // The script's printed lines come first, then the description of its value on a line of
        // its own. A script that prints a and b and gives nil answers "a", "b" and no third line.
        QString output = collected.value_or(QString());
        if (!result.isNil()) output += ns::ObjectRuntime::description(result) + QLatin1Char('\n');
        command.setResult(output);
        return;
    }
    command.setResult(GVJavaScriptScriptingResult::resultWithValue(result)->scriptingAnyDescriptor());
}

// ---- Conveniences ----

int GVApplication::system(const QString &commandLine) {
    QProcess process;
    // The command's output goes to this process's own standard output and error; the script that
    // called system: receives the exit status and not the text.
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), commandLine});
    if (!process.waitForStarted()) return -1;
    process.waitForFinished(-1);
    // A command killed by a signal has no exit status of its own and answers -1, the same as one
    // that could not be started.
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

void GVApplication::sendEnterEvent() {
    QWidget *target = QApplication::focusWidget();
    if (!target) target = QApplication::activeWindow();
    if (!target) return;
    // sendEvent() delivers before it returns and does not take ownership, which is why the events
    // can live on the stack. Posting them instead would need heap objects.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    // Straight to the widget: the application's own event hooks do not see it.
    QCoreApplication::sendEvent(target, &press);
    QCoreApplication::sendEvent(target, &release);
}

void GVApplication::beginWarningSuppress() {
    GVSetIsTestingOnCurrentThread(true);
}

void GVApplication::endWarningSuppress() {
    GVSetIsTestingOnCurrentThread(false);
}

// Decided when the program is compiled: it tells the kind of build and not the machine, so an x86
// build running under emulation answers false.
bool GVApplication::isARM64() {
#if defined(__aarch64__)
    return true;
#else
    return false;
#endif
}

// Compares absolute paths as text, without resolving symbolic links, so a document opened through
// a link is found by the link's path and not by the target's. Untitled documents have no path and
// are skipped. The first match is closed and the search ends.
void GVApplication::closeDocumentPathIfOpen(const QString &path) {
    const QString wanted = QFileInfo(path).absoluteFilePath();
    // Held as a copy, not a reference: removeDocument() changes the controller's list during the
    // loop, and the copy also keeps the document alive until this method returns.
    const auto documents = GVDocumentController::gvshared().documents();
    for (const auto &document : documents)
        if (!document->filePath().isEmpty() && QFileInfo(document->filePath()).absoluteFilePath() == wanted) {
            // As closing all documents does: the closed document leaves the controller's list too (it
            // stayed listed, and in the scripts' documents, with its window gone).
            document->close();
            GVDocumentController::gvshared().removeDocument(document.get());
            return;
        }
}

// ---- The application's events ----

void GVApplication::handleDiffCommand(ae::ScriptCommand &command) {
    const QString first = command.argument(QStringLiteral("path1")).toString();
    const QString second = command.argument(QStringLiteral("path2")).toString();
    if (first.isEmpty() || second.isEmpty()) {
        command.setScriptErrorNumber(kScriptError);
        command.setScriptErrorString(QStringLiteral("diff requires to paths to be passed."));
        command.setResult({});
        return;
    }
    activateIgnoringOtherApps(true);
    // The hook may be empty, in which case nothing is compared. The answer is the same empty
    // result either way; an unreadable image shows in the log.
    if (const auto &compare = GVAppDelegate::commandHooks().compareImageFiles)
        compare(QUrl::fromLocalFile(first), QUrl::fromLocalFile(second));
    command.setResult({});
}

void GVApplication::handleScreenshotCommand(ae::ScriptCommand &command) {
    // A capture shows other programs' windows: the same question as a script.
    if (!allowScriptRun()) {
        command.setScriptErrorNumber(kScriptError);
        command.setScriptErrorString(KLLocalizedString("Orvia JavaScript automation is disabled."));
        command.setResult({});
        return;
    }
    const QString bundleID = command.argument(QStringLiteral("bundleID")).toString();
    const QString appName = command.argument(QStringLiteral("appName")).toString();
    // Stays 0 when there is no window server, when the sender names no program, or when no window
    // belongs to the named one.
    qint64 owner = 0;
    if (cg::WindowServer *server = GVAppDelegate::screenshotSources().windowServer()) {
        const auto windows = server->windowListCopyWindowInfo();
        // The identifier takes precedence over the name, ignores case and stops at the first
        // window that fits: "org.example.Viewer" finds a window owned by "viewer". The plain name
        // has to match exactly.
        if (!bundleID.isEmpty()) {
            // A desktop identifier ("org.example.Viewer") names its program by the last part.
            const QString program = bundleID.section(u'.', -1);
            for (const cg::WindowInfo &window : windows)
                if (window.ownerName.compare(bundleID, Qt::CaseInsensitive) == 0 ||
                    window.ownerName.compare(program, Qt::CaseInsensitive) == 0) {
                    owner = window.ownerPID;
                    break;
                }
        } else if (!appName.isEmpty()) {
            for (const cg::WindowInfo &window : windows)
                if (window.ownerName == appName) owner = window.ownerPID; // the last match
        }
    }
    const double delay = command.argument(QStringLiteral("delay")).toFloat();
    const bool layered = command.argument(QStringLiteral("withLayers")).toBool();
    const bool hideShadows = command.argument(QStringLiteral("hideShadows")).toBool();
    // The capture may run seconds later, when the delegate can already be gone; the guarded
    // pointer is then null and the block ends quietly.
    QPointer<QObject> delegate = scriptingDelegate_;
    KLDispatchAsyncOnMainThreadAfter(
        [delegate, owner, layered, hideShadows] {
            // The stored pointer has the type QObject, and the cast is sound because
            // installScriptingEntry() accepts nothing but a GVAppDelegate for it. Another writer
            // of that field would have to keep to this.
            auto *target = static_cast<GVAppDelegate *>(delegate.data());
            if (!target) return;
            if (layered)
                target->takeLayeredScreenshotWithOptions(
                    {{QStringLiteral("ownerPID"), owner}, {QStringLiteral("hideShadows"), hideShadows}});
            else
                target->takeNonLayerdScreenshot();
        },
        std::max(0.0, delay));
    // The sender is answered before the picture is taken, so an empty result says that the capture
    // was scheduled and not that it is finished.
    command.setResult({});
}

void GVApplication::handleTauntScriptCommand(ae::ScriptCommand &command) {
    const QString message =
        KLLocalizedString("Your layers are in a muddle and your brushes smell of turpentine!");
    KLAlert alert;
    alert.setMessageText(KLLocalizedString("Orvia is taunting you"));
    alert.setInformativeText(message);
    alert.addButtonWithTitle(KLLocalizedString("Begone, knave"));
    // Waits for the button, so the sender gets its answer, the same text as shown, after the alert
    // has been closed.
    alert.runModal();
    command.setResult(message);
}

// Accepts the event and answers with an empty result, so a sender that uses the term gets no
// error.
void GVApplication::handleSandOpenScriptCommand(ae::ScriptCommand &command) {
    command.setResult({});
}

void GVApplication::handleRelaunchCommand(ae::ScriptCommand &command) {
    // A normal termination first: unsaved documents are reviewed, and a cancelled review keeps
    // everything as it was.
    if (!reviewUnsavedDocuments()) {
        command.setScriptErrorNumber(kScriptError);
        command.setScriptErrorString(KLLocalizedString("Relaunch was cancelled."));
        command.setResult({});
        return;
    }
    // The new copy reads its preferences from storage at launch, so pending changes have to be
    // written before this process goes away.
    scriptingDefaults(scriptingDefaults_).synchronize();
    command.setResult({});
    // The new copy starts only once this one has ended (the relaunch waits for this process).
    connect(
        this, &QCoreApplication::aboutToQuit, this,
        [] { PKLRelaunchInBackground(QCoreApplication::applicationFilePath()); }, Qt::SingleShotConnection);
    // The reply leaves before the quit.
    KLDispatchAsyncOnMainThreadAfter(
        [this] {
            // The review above has already asked about unsaved changes. Discarding here keeps the
            // documents from asking a second time and holding up the quit.
            closeAllDocuments(UnsavedChanges::Discard);
            if (const auto &quit = GVAppDelegate::commandHooks().terminate)
                quit();
            else
                terminate();
        },
        0.2);
}

void GVApplication::handleNewFromClipboard(ae::ScriptCommand &command) {
    const auto document = GVAppDelegate::makeNewDocumentFromClipboard();
    // The sender gets a reference it can use in further events. An empty answer means that the
    // clipboard held nothing that makes an image.
    command.setResult(document ? GVDocumentScripting::documentReference(*document) : QVariant());
}

void GVApplication::scriptingSetPref(ae::ScriptCommand &command) {
    const QString key = command.argument(QStringLiteral("key")).toString();
    // An event without a key or without a value is answered with an empty result and no error, and
    // no preference is touched.
    if (key.isEmpty() || !command.hasArgument(QStringLiteral("value"))) {
        command.setResult({});
        return;
    }
    // Only what the outside-preference rule allows, typed as registered; nothing else changes.
    const auto outcome = GVPreferenceMayBeSetFromOutside(key)
                             ? GVApplyExternalPreference(scriptingDefaults(scriptingDefaults_), key,
                                                         command.argument(QStringLiteral("value")))
                             : GVExternalPreferenceResult::RefusedKey;
    // A key outside the rule and a value that does not suit the key give the sender the same
    // message. Other outcomes end without an error.
    if (outcome == GVExternalPreferenceResult::RefusedKey ||
        outcome == GVExternalPreferenceResult::RefusedValue) {
        command.setScriptErrorNumber(kScriptError);
        command.setScriptErrorString(
            QStringLiteral("The preference '%1' cannot be set from outside.").arg(key));
    }
    command.setResult({});
}

// ---- Installation ----

namespace {

// The script functions below are free functions without an application object at hand, so the
// delegate is kept here as well as in scriptingDelegate_. installScriptingEntry() sets both
// together, and the guarded pointer turns null when the delegate is destroyed.
QPointer<QObject> &installedDelegate() {
    static QPointer<QObject> delegate;
    return delegate;
}
GVAppDelegate *scriptingAppDelegate() {
    return static_cast<GVAppDelegate *>(installedDelegate().data());
}

// Registered below under the name kjsShowConsole, so console.show goes through the application,
// which connects the console to the runtime before it shows the window. The plain function serves
// when there is no application object.
void showConsoleFromScript() {
    if (auto *app = GVApplication::sharedApplication())
        app->showJSConsole(nullptr);
    else
        kjsShowConsole();
}

ns::Id sharedApplicationObject() {
    const ns::Class *cls = ns::ObjectRuntime::shared().classNamed(QStringLiteral("NSApplication"));
    return cls ? ns::ObjectRuntime::send(ns::Id::fromClass(cls), "sharedApplication") : ns::Id();
}

// The document an event names in "subj": a reference by index (from 0, front to back), by name or
// by session identifier; the front document when the event names none.
std::shared_ptr<GVDocument> documentOfEvent(const ae::AppleEvent &event) {
    const auto &documents = GVDocumentController::gvshared().documents();
    const auto reference =
        ae::ObjectReference::fromDescriptor(event.parameters.value(QStringLiteral("subj")));
    // An event that names no document means the front one: the application's current document,
    // else the first in the controller's list, else none. A reference that was given but finds
    // nothing is not replaced by the front document, so a command cannot land on the wrong image.
    if (!reference) {
        if (auto *app = GVApplication::sharedApplication())
            if (auto front = app->currentDocument()) return front;
        return documents.empty() ? nullptr : documents.front();
    }
    return GVScriptingReferences::documentOfReference(*reference);
}

QVariantList documentList(const std::vector<std::shared_ptr<GVDocument>> &documents) {
    QVariantList list;
    for (const auto &document : documents)
        list.append(ns::Id::fromObject(document).toVariant());
    return list;
}

// The application's conveniences on the scripts' application object (NSApplication), and the class
// GVApplication beside it.
void registerApplicationScriptMethods() {
    static std::once_flag once;
    // Both kljsRuntime() and installScriptingEntry() call this, in either order, and the object
    // runtime is shared by the process; the flag makes the second call do nothing.
    std::call_once(once, [] {
        ns::ObjectRuntime &r = ns::ObjectRuntime::shared();
        r.registerFunction<&showConsoleFromScript>("kjsShowConsole");
        // The registrations last as long as the process, so the methods look the application up at
        // the time of the call instead of keeping a pointer from now. They test it for null before
        // use.
        auto app = [] { return GVApplication::sharedApplication(); };
        r.registerClass(QStringLiteral("NSApplication"))
            .method("system:",
                    [](const ns::Id &, const QString &line) { return qint64(GVApplication::system(line)); })
            .method("vkzTestMenuItemWithAction:",
                    [](const ns::Id &, const QString &action) -> ns::Id {
                        // Menu items are not objects of scripts: the item's title stands for it.
                        ns::MenuItem *item = menuItemWithAction(action);
                        return item ? ns::Id::fromValue(item->title()) : ns::Id();
                    })
            .method("sendEnterEvent", [](const ns::Id &) { GVApplication::sendEnterEvent(); })
            .method("beginWarningSuppress", [](const ns::Id &) { GVApplication::beginWarningSuppress(); })
            .method("endWarningSuppress", [](const ns::Id &) { GVApplication::endWarningSuppress(); })
            .method("isARM64", [](const ns::Id &) { return GVApplication::isARM64(); })
            .method("isBeingScripted", [app](const ns::Id &) { return app() && app()->isBeingScripted(); })
            .method("takeLayeredScreenshot",
                    [](const ns::Id &) {
                        auto *delegate = scriptingAppDelegate();
                        return delegate ? documentList(delegate->takeLayeredScreenshotWithOptions({}))
                                        : QVariantList();
                    })
            .method("takeLayeredScreenshotWithOptions:",
                    [](const ns::Id &, const QVariantMap &options) {
                        auto *delegate = scriptingAppDelegate();
                        return delegate ? documentList(delegate->takeLayeredScreenshotWithOptions(options))
                                        : QVariantList();
                    })
            .method("allDocuments",
                    [app](const ns::Id &) {
                        return app() ? documentList(app()->allDocuments()) : QVariantList();
                    })
            .method("closeDocumentPathIfOpen:",
                    [app](const ns::Id &, const QString &path) {
                        if (app()) app()->closeDocumentPathIfOpen(path);
                    })
            .method("log:", [](const ns::Id &, const QString &text) { GVApplication::log(text, false); })
            .method("log:showWindow:",
                    [](const ns::Id &, const QString &text, bool show) { GVApplication::log(text, show); })
            .method("showJSConsole:", [app](const ns::Id &, const ns::Id &) {
                if (app()) app()->showJSConsole(nullptr);
            });
        // sharedApplication and gvapp both answer the NSApplication object, so a script works on
        // the same application whichever class it starts from.
        r.registerClass(QStringLiteral("GVApplication"), QStringLiteral("NSApplication"))
            .classMethod("sharedApplication", []() { return sharedApplicationObject(); })
            .classMethod("gvapp", []() { return sharedApplicationObject(); })
            .classMethod("standardUserDefaults", []() {
                return ns::ObjectRuntime::send(sharedApplicationObject(), "standardUserDefaults");
            });
    });
}

} // namespace

// Connects events, scripts and the console to this application. The steps have an order: the
// dictionary is loaded before handlers are bound, because binding looks terms up in it. The
// defaults are kept by address, so they must outlive the application's use of scripting.
void GVApplication::installScriptingEntry(GVAppDelegate *delegate, ns::UserDefaults &defaults) {
    scriptingDelegate_ = delegate;
    installedDelegate() = delegate;
    scriptingDefaults_ = &defaults;
    registerApplicationScriptMethods();

    ns::Error error;
    // The dictionary is shared by the process, so a second installation finds its commands present
    // and does not load the file again. A failed load is logged and the set-up goes on; the
    // bindings below then log their missing terms.
    if (dictionary().commands().isEmpty() &&
        !dictionary().loadFile(QDir(GVResourcesFolder()).filePath(QStringLiteral("scripting/Orvia.sdef")),
                               &error))
        GVLog(
            QStringLiteral("The scripting dictionary was not loaded: %1").arg(error.localizedDescription()));
    auto &manager = ae::EventManager::sharedManager();
    // The terms have to be spelled as in the dictionary file. One that is missing there costs its
    // own command and a log line, while the rest are still bound.
    const std::pair<const char *, void (GVApplication::*)(ae::ScriptCommand &)> bindings[] = {
        {"do JavaScript", &GVApplication::scriptingScriptRun},
        {"compare two images", &GVApplication::handleDiffCommand},
        {"layered screenshot", &GVApplication::handleScreenshotCommand},
        {"taunt", &GVApplication::handleTauntScriptCommand},
        {"sandopen", &GVApplication::handleSandOpenScriptCommand},
        {"relaunch", &GVApplication::handleRelaunchCommand},
        {"new image from clipboard", &GVApplication::handleNewFromClipboard},
        {"set preference", &GVApplication::scriptingSetPref}};
    // The event manager is shared and may keep the handlers longer than this object lives, so they
    // hold a guarded pointer and do nothing once it is null.
    QPointer<GVApplication> self(this);
    for (const auto &binding : bindings) {
        // A copy of the member pointer for the handler (clang does not capture structured bindings).
        const auto handler = binding.second;
        if (!dictionary().bindHandler(manager, QString::fromLatin1(binding.first),
                                      [self, handler](ae::ScriptCommand &command) {
                                          if (self) (self.data()->*handler)(command);
                                      }))
            GVLog(QStringLiteral("The scripting dictionary has no command '%1'")
                      .arg(QLatin1String(binding.first)));
    }

    // The documents' test hooks read the program's resources (the odd test profile).
    GVDocumentScriptingServices::shared().resourceData = [](const QString &path) {
        // Paths are relative to the resources folder. A file that cannot be opened gives empty
        // data.
        QFile file(QDir(GVResourcesFolder()).filePath(path));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };

    // Properties and references: get and set.
    dictionary().bindHandler(manager, QStringLiteral("get"), [](ae::ScriptCommand &command) {
        GVScriptingReferences::handleGet(command, dictionary());
    });
    dictionary().bindHandler(manager, QStringLiteral("set"), [](ae::ScriptCommand &command) {
        GVScriptingReferences::handleSet(command, dictionary());
    });

    // The document commands, on the document the event names.
    for (const GVDocumentScriptCommand &entry : GVDocumentScriptCommands()) {
        // The entry is captured by value, because the handler runs long after the loop variable is
        // gone.
        const bool bound = dictionary().bindHandler(
            manager, QString::fromLatin1(entry.term), [self, entry](ae::ScriptCommand &command) {
                if (!self) return;
                // The document is looked up before the permission question, so a user is not asked
                // to allow a command that has no document to work on.
                const auto document = documentOfEvent(command.appleEvent());
                if (!document) {
                    command.setScriptErrorNumber(-1728);
                    command.setScriptErrorString(QStringLiteral("The document was not found."));
                    return;
                }
                // Files the sender names are read or written only with the user's permission.
                if (entry.namesFiles && entry.namesFiles(command) && !self->allowScriptRun()) {
                    command.setScriptErrorNumber(kScriptError);
                    command.setScriptErrorString(
                        KLLocalizedString("Orvia JavaScript automation is disabled."));
                    return;
                }
                entry.handler(*document, command);
            });
        if (!bound)
            GVLog(QStringLiteral("The scripting dictionary has no command '%1'")
                      .arg(QLatin1String(entry.term)));
    }

    // Scripts the user opens (after confirming) and the command line's scripts.
    GVAppDelegate::commandHooks().scriptRun = [self](const QString &script) {
        if (!self) return false;
        // The origin User skips the permission question, since the person at this program started
        // the script. The true below means that the script was handed over, not that it succeeded;
        // false is answered when the application object is gone.
        self->scriptRun(script, ScriptOrigin::User);
        return true;
    };
    // Makes the runtime now and not at the first script. It comes last, when the script functions
    // are registered and the delegate they call is in place.
    connectJSConsole();
}
