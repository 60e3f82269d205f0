#pragma once

#include "ns/Application.h"
#include "ns/Error.h"
#include "ns/ObjectRuntime.h"
#include "script/KJSRuntime.h"
#include "shell/GVImageCache.h"

#include <QByteArray>
#include <QPointer>
#include <QString>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

class GVDocument;
class GVAppDelegate;
namespace ae {
class ScriptCommand;
class ScriptingDictionary;
} // namespace ae
namespace ns {
class UserDefaults;
}

// The application object of Orvia: the platform application with the application's folders, its
// documents, error reports through the feedback window, appearance and the operations scripts use.
// Main thread unless a function says otherwise.
class GVApplication : public ns::Application {
    Q_OBJECT
public:
    GVApplication(int &argc, char **argv);
    ~GVApplication() override;

    static GVApplication *sharedApplication();

    bool shouldActivate() const { return shouldActivate_; }
    void setShouldActivate(bool flag) { shouldActivate_ = flag; }
    qint64 scriptingCount() const { return scriptingCount_; }
    void setScriptingCount(qint64 count) { scriptingCount_ = count; }
    // The application-wide image cache, made with the application object; the filters keep their
    // generated images in it from the launch on.
    GVImageCache &imageCache() { return imageCache_; }

    // ---- Folders (created on demand; see the header of each) ----
    // $XDG_DATA_HOME/Orvia; empty when it cannot be created.
    static QString orviaApplicationSupportFolder();
    static QString applicationSupportFolder() { return orviaApplicationSupportFolder(); }
    // Empty when they cannot be created.
    static QString userBrushesFolder();
    static QString workflowScriptsFolder();
    static QString textStylesFolder();
    // The path even when it cannot be created.
    static QString orviaPluginsFolder();
    static QString actionsFolder();
    // "Orvia" in the desktop's pictures folder.
    static QString orviaPicturesFolder();

    // ---- Documents ----
    // The document pinned on the calling thread (a plug-in filter at work), else the front document.
    std::shared_ptr<GVDocument> currentDocument() const;
    // Pins `document` as the calling thread's current document (null unpins).
    static void setThreadCurrentDocument(const std::shared_ptr<GVDocument> &document);
    std::vector<std::shared_ptr<GVDocument>> allDocuments() const;
    void enumerateDocumentsUsingBlock(
        const std::function<void(const std::shared_ptr<GVDocument> &, size_t, bool &)> &block) const;
    std::shared_ptr<GVDocument> makeUntitledDocumentWithSize(QSizeF size);
    std::shared_ptr<GVDocument> makeDocumentWithSize(QSizeF size) {
        return makeUntitledDocumentWithSize(size);
    }
    // Closes every document. Unsaved documents are reviewed first (the review may cancel) unless
    // `discardChanges` is Discard.
    enum class UnsavedChanges { Review, Discard };
    bool closeAllDocuments(UnsavedChanges unsaved = UnsavedChanges::Review);
    // Uncompressed TIFF data of the open document's composite; any thread. Off the main thread it
    // waits for the main thread at most `timeoutSeconds` (then logs and returns an empty array).
    QByteArray tiffDataForOpenDocumentWithUUID(const QString &identifier, double timeoutSeconds = 10.0);
    // Shows the document's window, when the window layer has installed a way to show it.
    void showDocument(const std::shared_ptr<GVDocument> &document);
    using DocumentShower = std::function<void(const std::shared_ptr<GVDocument> &)>;
    static void setDocumentShower(DocumentShower shower);

    // ---- Preferences and appearance ----
    void setPreference(const QVariant &value, const QString &key);
    void setPreferenceInteger(qint64 value, const QString &key);
    // "aqua" forces the light, "darkAqua" the dark appearance; anything else follows the desktop.
    void updateMojaveAppearance();
    // The windows' icon: the named icon image, unless "skipTahoeIconInAppCheck" is on.
    void updateTahoeIcon();

    // ---- Panels ----
    // The shared, modeless font dialog.
    void orderFrontFontPanel();
    // Every mode and effect bit below bit 16 but the shadow effect (bit 12).
    static constexpr quint32 validModesForFontPanel() { return 0xefff; }
    // Closes the start window and shows the about box with the version and build. With Alt+Ctrl,
    // Ctrl alone, Meta alone or Alt alone held, the address of the preference "aboutLink1" …
    // "aboutLink4" (in that order) opens in the browser instead, when it is set.
    void orderFrontStandardAboutPanel();
    // The about box while it shows (it is not modal); none otherwise.
    static QWidget *aboutPanel();
    // Orvia > About Orvia.
    Q_INVOKABLE void orderFrontStandardAboutPanel(QObject *) { orderFrontStandardAboutPanel(); }

    // ---- Tests ----
    static void beginAutomatedTest();
    static void endAutomatedTest();
    static bool isRunningAutomatedTest();

    // ---- Errors ----
    // Formats the exception and opens the feedback window 0.25 s later (asking for a restart). Any
    // thread. An exception thrown while a report is made is logged and not reported again.
    void reportException(const std::exception_ptr &exception) override;
    void reportExceptionText(const QString &name, const QString &reason);
    void reportSimpleError(const QString &text);
    void reportSimpleError(const QString &text, bool shouldRestart);

    // Quits after the will-terminate work (defaults written).
    void terminate();
    // The Quit command: every document with unsaved changes is shown and asked about in turn (Save,
    // Don't Save, Cancel); Cancel, or a save that failed, stops the quit and leaves every document
    // open as it was. Otherwise the documents close and the application quits.
    Q_INVOKABLE void terminate(QObject *sender);
    // The review of the Quit command on its own: true when the quit may go ahead.
    bool reviewUnsavedDocuments();

    bool isDocumentWindow(const QWidget *window) const override;

    // ---- Command-line tool (GVApplication+Scripting.cpp) ----
    // A symbolic link "orvia" in the tool folder ("/usr/local/bin") to the command-line program
    // "orviacli" beside this executable. Install and removal run on the calling thread and call the
    // completion (when given) once before they return. Where the folder is missing or not writable
    // the work runs through `pkexec` with a fixed script and the paths as arguments; a dismissed
    // password prompt gives the user-cancelled error.
    using ToolCompletion = std::function<void(bool success, const ns::Error &error)>;
    static QString orviaToolURL();
    static bool orviaToolIsInstalled();
    static void installOrviaToolWithCompletionHandler(const ToolCompletion &completion);
    static void installOrviaTool() { installOrviaToolWithCompletionHandler({}); }
    static void uninstallOrviaToolWithCompletionHandler(const ToolCompletion &completion);
    static void uninstallOrviaTool() { uninstallOrviaToolWithCompletionHandler({}); }
    // Where the link goes and what it points to (tests use a temporary folder); empty restores the
    // defaults.
    static void setOrviaToolFolder(const QString &folder);
    static void setOrviaCommandLineToolPath(const QString &path);
    // Runs a privileged command (an argument array, never a shell text): answers its exit status and
    // its error output. The default runs `pkexec`.
    using PrivilegedRunner = std::function<int(const QStringList &arguments, QString *errorOutput)>;
    static void setPrivilegedRunner(PrivilegedRunner runner);

    // ---- Scripting (GVApplication+Scripting.cpp) ----
    // The application-wide runtime, made on first use with the program's globals and constants and
    // the time limit of "scriptTimeLimit" (seconds; 0 none), which is applied again before every run.
    KJSRuntime::Ptr kljsRuntime();
    // Logs "Restarting JS Runtime", shuts the runtime down and makes a new one for the console.
    void reloadJSRuntime();
    // Who asks for a script run: the user in this program (a script opened after its confirmation,
    // the command line), or another process, which must pass `allowScriptRun` first.
    enum class ScriptOrigin { User, OtherProcess };
    // Runs script text, or the file of an absolute path ("/…" that can be read): ".skrivent" and
    // ".vokett" files (or every script while "preprocessJS" is on) are preprocessed first. The result
    // object, nil on failure (after the re-entrancy alert when a script is running already).
    ns::Id scriptRun(const QString &script, ScriptOrigin origin = ScriptOrigin::User);
    // The same, then calls the script's function main(input) and answers its result.
    ns::Id scriptRun(const QString &script, const ns::Id &input, ScriptOrigin origin = ScriptOrigin::User);
    // The do JavaScript command (another process).
    void scriptingScriptRun(ae::ScriptCommand &command);
    // True when "enableScriptRun" is on, else after the user allows it in the alert (its "do not ask
    // again" box stores the preference when allowing).
    bool allowScriptRun();
    // The text with every "//DKIncludeOrviaSetupJS" replaced by "orviasetup.js" of the script's
    // folder, else of its parent; unchanged (and logged) when neither reads.
    static QString processGVIncludeDirectiveFromSource(const QString &source, const QUrl &baseURL);
    bool isBeingScripted() const { return scriptingCount_ > 0; }
    // Connects the console to the runtime (once) and answers its reload request with reloadJSRuntime.
    void connectJSConsole();
    // Connects the console to the runtime once, then brings it to the front.
    Q_INVOKABLE void showJSConsole(QObject *sender = nullptr);
    // Appends the text and a line break to the output a running do JavaScript collects, if any. Any
    // thread.
    static void appendStringToJSOUT(const QString &text);
    // Logs the text and appends it to the console (bringing it forward when asked). Any thread.
    static void log(const QString &text, bool showWindow = false);

    // Conveniences for scripts.
    static int system(const QString &commandLine);
    // A key press and release of Return to the focus widget, past the application's event hook.
    static void sendEnterEvent();
    static void beginWarningSuppress();
    static void endWarningSuppress();
    static bool isARM64();
    void closeDocumentPathIfOpen(const QString &path);

    // The command handlers of the application's events (bound by `installScriptingEntry`).
    void handleDiffCommand(ae::ScriptCommand &command);
    void handleScreenshotCommand(ae::ScriptCommand &command);
    void handleTauntScriptCommand(ae::ScriptCommand &command);
    void handleSandOpenScriptCommand(ae::ScriptCommand &command);
    void handleRelaunchCommand(ae::ScriptCommand &command);
    void handleNewFromClipboard(ae::ScriptCommand &command);
    void scriptingSetPref(ae::ScriptCommand &command);

    // Reads the scripting dictionary (resources/scripting/Orvia.sdef), binds the handlers above to its
    // command terms on the shared event manager, installs the script runner of opened scripts and
    // the command line (commandHooks().scriptRun), registers the application's script methods and
    // answers the console's reload request. The delegate takes screenshots and makes documents.
    void installScriptingEntry(GVAppDelegate *delegate, ns::UserDefaults &defaults);
    static const ae::ScriptingDictionary &scriptingDictionary();

signals:
    void willTerminate();

private:
    // The permission and re-entrancy checks of a run, then the runtime; none (with the refusal's
    // reply in `refused`, or nil) when the run may not go ahead.
    KJSRuntime::Ptr runtimeForRun(ScriptOrigin origin, const QString &failureLine, ns::Id *refused);

    bool shouldActivate_ = true;
    qint64 scriptingCount_ = 0;
    KJSRuntime::Ptr kljs_;
    bool consoleConnected_ = false;
    QPointer<QObject> scriptingDelegate_; // the GVAppDelegate
    ns::UserDefaults *scriptingDefaults_ = nullptr;
    GVImageCache imageCache_;
    bool reporting_ = false;
};

// `text` in single quotes for a shell, each single quote inside written as '\''.
QString GVShellQuotedString(const QString &text);
// `text` in double quotes with backslashes doubled and double quotes escaped.
QString GVAppleScriptQuotedString(const QString &text);

// Set while automated tests run.
extern bool GVIsRunningAutomatedTest;
