#pragma once

#include "ns/NotificationCenter.h"
#include "ns/Responder.h"

#include <QDateTime>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>
#include <functional>
#include <optional>
#include <vector>

namespace ns {
class Menu;
class MenuItem;
class UserDefaults;
} // namespace ns
namespace cg {
class GlobalHotKey;
class WindowServer;
struct WindowInfo;
} // namespace cg
class GVDocument;

// The application's delegate: registers the defaults, runs the launch sequence, keeps the preference
// observers and answers the application's requests (reopen, open files and URLs). It is the last
// responder of every chain, so the main-menu commands no window or document takes end here.
// Main thread.
class GVAppDelegate : public QObject, public ns::Responder {
    Q_OBJECT
public:
    explicit GVAppDelegate(ns::UserDefaults &defaults, QObject *parent = nullptr);
    ~GVAppDelegate() override;

    // Registers the table of defaults in `defaults` after the one-time corrections of stored values.
    static void setupDefaults(ns::UserDefaults &defaults);
    // Recomputes the process-wide flags from the preferences.
    void updateGlobalPreferences();
    // The observers of the preferences that change flags or post notifications while running.
    void registerPreferenceObservers();

    // The launch sequence. `files` and `urls` came from the command line (or a hand-over).
    void applicationWillFinishLaunching();
    void applicationDidFinishLaunching();
    void applicationWillTerminate();

    // Feedback windows open at quit come back at the next launch ("openFeedbacks").
    void saveFeedbackWindows();
    void loadFeedbackWindows();

    // Opening for a person (the command line, the file manager, the Open panel, the start window): files
    // by absolute path. A file that does not open is named in an alert with the reason, and the next one
    // is tried.
    void openFiles(const QStringList &paths);
    // Opening for a program that waits for the answer (an automation event): the same, without any
    // alert. Answers one text per file that did not open ("The document “name” could not be opened."
    // and the reason), in order; none when all opened.
    QStringList openFilesReportingFailures(const QStringList &paths);
    // File > Open…: the open panel, then the files chosen (commandHooks().runOpenPanel asks).
    // The panel lists every file, and offers a filter for each type a loaded plug-in reads.
    static QStringList openPanelNameFilters();
    Q_INVOKABLE void openDocument(QObject *sender);
    // File > Open Recent: the item's file (its represented object), and Clear Menu.
    Q_INVOKABLE void openRecentDocument(QObject *sender);
    Q_INVOKABLE void clearRecentDocuments(QObject *sender);
    bool applicationShouldHandleReopen(bool hasVisibleWindows);

    // The steps of the launch that later parts of the program fill in; each does nothing until set.
    struct Hooks {
        std::function<void()> setupMenus;
        std::function<void()> setupScreenshotHotKey;
        std::function<void()> checkForCrashReports;
        std::function<void()> checkForImportantNews;
        std::function<void()> buildHelpIndex;
        std::function<void()> loadPlugins;
        std::function<void()> setupCommandBar;
        std::function<void()> floatInspectorsPrefDidChange;
        std::function<void()> showNewDocumentController;
        // Closes every open New Image window (the delegate's paste: after making a document).
        std::function<void()> closeNewDocumentWindows;
        // Shows the brush designer (installed by the brushes).
        std::function<void()> showBrushDesigner;
        // File > New Image from Camera, and whether a camera exists (installed by the dialogs).
        std::function<void()> newImageFromCamera;
        std::function<bool()> cameraAvailable;
    };
    static Hooks &hooks();

    // Whether a document was opened since launch (decides the deferred start window).
    bool openedDocumentAtLaunch() const { return openedDocumentAtLaunch_; }
    // The window shown when no image is open.
    void showStartWindowIfNeeded();

    // Whether the deferred launch work ran, and whether it brought the application to the front.
    bool deferredWorkDone() const { return deferredWorkDone_; }
    bool activatedAfterUpgrade() const { return activatedAfterUpgrade_; }

    // ---- Commands (take the sender) ----
    Q_INVOKABLE void selectToolWithShortcut(QObject *sender);
    Q_INVOKABLE void showPreferences(QObject *sender);
    Q_INVOKABLE void openWelcomeWindow(QObject *sender);
    Q_INVOKABLE void hideWelcomeWindow(QObject *sender);
    // Window > Brush Designer: closes the start window and shows the designer (through the hook).
    Q_INVOKABLE void showBrushDesigner(QObject *sender);
    // Window > Compare Two Front Windows (through commandHooks(); enabled with two image documents).
    Q_INVOKABLE void compareTwoFrontWindows(QObject *sender);
    // Window > JavaScript Console: shows the application's script console.
    Q_INVOKABLE void showJSConsole(QObject *sender);
    void closeWelcomeWindow();
    // File > New Image from Clipboard: makeNewDocumentFromClipboard().
    Q_INVOKABLE void newDocumentFromClipboard(QObject *sender);
    // The one way to a new image from the clipboard, taken by the menu command, Paste with no document,
    // the New Image window, the scripting command and the automation intent: what the pasteboard helper
    // makes of the general clipboard, a new untitled document with its window shown; none (after a
    // beep) when nothing there makes an image.
    static std::shared_ptr<GVDocument> makeNewDocumentFromClipboard();
    // File > New Image from Camera: the camera window for a new image (through the hook).
    Q_INVOKABLE void newImageFromCamera(QObject *sender);
    // ---- New Image (GVAppDelegate+NewDocument.cpp) ----
    // File > New…: the New Image window (through hooks().showNewDocumentController).
    Q_INVOKABLE void newDocument(QObject *sender);
    // Paste with no document in front: a new document from the clipboard's image, and every New Image
    // window closes.
    Q_INVOKABLE void paste(QObject *sender);
    Q_INVOKABLE void reportABug(QObject *sender);
    void reportABugWithTitle(const QString &title, const QString &description);
    Q_INVOKABLE void showColorPaletteForActiveWell(QObject *sender);
    // Window > Command Bar (Ctrl+K): the command bar for the key window's focus widget (the window
    // itself when nothing inside has the focus), placed over that window.
    Q_INVOKABLE void openAwesomeBarAction(QObject *sender);
    Q_INVOKABLE void toggleRenderFarm(QObject *sender);
    Q_INVOKABLE void autoDockPalettes(QObject *sender);
    Q_INVOKABLE void movePalettesToDefaultLocations(QObject *sender);
    void catalinaMovePalettesToOnScreen();
    Q_INVOKABLE void hideDebugMenu(QObject *sender);
    Q_INVOKABLE void openKLWebsite(QObject *sender);
    Q_INVOKABLE void openAcknowledgements(QObject *sender);
    Q_INVOKABLE void openOnlineReleaseNotes(QObject *sender);
    Q_INVOKABLE void openBlog(QObject *sender);
    Q_INVOKABLE void openForums(QObject *sender);
    Q_INVOKABLE void openOnlineHelp(QObject *sender);
    Q_INVOKABLE void openOrviaTutorials(QObject *sender);
    Q_INVOKABLE void openOrviaKeyboardShortcuts(QObject *sender);
    Q_INVOKABLE void openSmartLayerExportHelp(QObject *sender);
    void openHelpFor(const QString &topic);
    // Opens the help item ({"subject", "url"}) the sender (a menu item) represents.
    Q_INVOKABLE void openHelpTopic(QObject *sender);
    // The dock menu (the desktop entry's actions run its items).
    ns::Menu *applicationDockMenu();
    // Runs a dock-menu action handed over from the desktop entry: only the dock menu's actions, and
    // only when the item validates. False when refused.
    bool performDockMenuAction(const QString &actionName);
    // Runs the script arguments of the process on the next turn of the main loop.
    void checkForSkriventArguments();
    // The scan itself over an argument list (the first is the program); answers whether to quit.
    bool runSkriventArguments(const QStringList &arguments);

    bool validateMenuItem(ns::MenuItem *item) override;

    // ---- Menus filled at launch (and the Actions menu while running) ----
    // There are no system sharing services for images here: the Share menu stays empty.
    void installShareMenu();
    void installTextStyles();
    void installLegacyActionScripts();
    void loadActionItems();
    void loadExportPresets();
    Q_INVOKABLE void openActionsFolder(QObject *sender);
    Q_INVOKABLE void openActionsHelp(QObject *sender);
    // The export window's presets, reached through this hook until the export window exists: their
    // names in order and each one's encoder options.
    struct ExportPresetSource {
        std::function<QStringList()> orderedWebExportPresetNames;
        std::function<QVariantMap(const QString &)> presetSettingsWithName;
    };
    static ExportPresetSource &exportPresetSource();

    // ---- Installation checks and diagnostics ----
    // Crash reports of this program ("Orvia_…" or "Orvia-…") in the folder (the crash-report folder
    // when empty) born after the later of the last check and 14 days ago; records the check.
    QStringList pathsToCrashReportFile(const QString &folder = {});
    // Offers the new reports in the feedback window (unless "skipCrashReportCheck").
    void checkForPreviousCrash(const QString &folder = {});
    // Counts launches while "askForReview" is on; the fifteenth asks for the rating prompt.
    void checkForAReview();
    // Warns (and offers to quit) when the program's file was moved or renamed since launch.
    void applicationDidBecomeActive();
    static void setExecutablePathAtLaunch(const QString &path);
    // Times fills of large images under every renderer and pixel backing and shows the table in the
    // feedback window. The settings it changes are restored at the end.
    Q_INVOKABLE void performPerfTestsAction(QObject *sender);
    QString runFillBenchmark(const QList<int> &sides);

    // What the commands reach in later parts of the program; each may be empty.
    struct CommandHooks {
        // The tool switcher of the main document window: its current tool tag, whether it agrees to
        // change, and the change.
        std::function<int()> currentToolTag;
        std::function<bool(int)> shouldChangeToTool;
        std::function<void(int)> selectToolWithTag;
        // Runs script text; false when scripting is not available.
        std::function<bool(const QString &)> scriptRun;
        // The floating palette window and tools window, when they exist.
        std::function<QWidget *()> floatingPaletteWindow;
        std::function<QWidget *()> floatingToolsWindow;
        // Opens an address (the desktop's browser by default).
        std::function<void(const QUrl &)> openURL;
        // Ends the application (GVApplication::terminate by default).
        std::function<void()> terminate;
        // The open panel: the files chosen, none when cancelled (a file dialog by default).
        std::function<QStringList()> runOpenPanel;
        // The image comparison window for two image files (the compare command of scripts and of the
        // command line): false, after logging which file it was, when either cannot be read.
        std::function<bool(const QUrl &, const QUrl &)> compareImageFiles;
        // Window > Compare Two Front Windows: the comparison of the first two open image documents,
        // and whether there are two.
        std::function<void()> compareTwoFrontWindows;
        std::function<bool()> canCompareTwoFrontWindows;
    };
    static CommandHooks &commandHooks();

    // The address of a help topic: "" is the start page; a topic without "#" not ending in ".html"
    // gets ".html"; the pages are the ones shipped in the resources' "help" folder.
    static QString helpPathForTopic(const QString &topic);
    static QUrl helpURLForTopic(const QString &topic);
    // The retouching cycle of tag 27: smudge 27 → dodge 28 → burn 29 → clone 30 → smudge.
    static int toolTagForShortcut(int tag, int currentTool);

    // ---- Screenshots (GVAppDelegate+Screenshots.cpp) ----
    // A screen as the window server sees it: its bounds in the server's pixels (origin top left) and
    // its backing scale (pixels per point).
    struct ScreenshotScreen {
        QRect bounds;
        double backingScale = 1;
    };
    // Where the screenshots look: the window server (none on Wayland), the screens, the flat capture
    // of a screen where there is no window server, and the wait of the delayed forms.
    struct ScreenshotSources {
        std::function<cg::WindowServer *()> windowServer;
        std::function<QList<ScreenshotScreen>()> screens;
        std::function<QImage(const ScreenshotScreen &)> flatScreenImage;
        std::function<void(int milliseconds, std::function<void()>)> after;
    };
    static ScreenshotSources &screenshotSources();
    // The hot key's action: a layered screenshot when "layeredScreenshots" is on, else a flat one.
    Q_INVOKABLE void takeScreenshotAction(QObject *sender);
    // The menu command; with Option alone held, waits screenshotDelaySeconds() first.
    Q_INVOKABLE void takeLayeredScreenshot(QObject *sender = nullptr);
    std::vector<std::shared_ptr<GVDocument>> takeLayeredScreenshotWithOptions(const QVariantMap &options);
    std::shared_ptr<GVDocument> makeUntitledDocumentWithWindowsInScreen(const ScreenshotScreen &screen,
                                                                        const QVariantMap &options);
    std::vector<std::shared_ptr<GVDocument>> takeNonLayerdScreenshot();
    // The automation entry: waits the delay without blocking the main thread, takes the screenshots,
    // saves them in the temporary folder under unique names and hands their URLs to `completion`.
    void handleGVTakeScreenshotWithAppName(const QString &appName, double delay, bool layered,
                                           bool withShadows, std::function<void(QList<QUrl>)> completion);
    // There is no Touch Bar here: does nothing.
    void captureTouchBar() {}
    static bool windowInfoIsMenuBar(const cg::WindowInfo &info);
    // Registers the hot key of "FullScreenHotKeyCombo" (none without an X11 display).
    void setupScreenshotHotKey();
    cg::GlobalHotKey *fullScreenShotHotKey() const { return fsmHotKey_; }
    void updateLayeredScreenshotMenuShortcut();
    // "screenshotDelayTime", at least 1 second; 10 when nothing is stored.
    static int screenshotDelaySeconds(ns::UserDefaults &defaults);
    // "Screenshot <number> <date>.orvia" in the folder, made unique with a counter when taken.
    static QString screenshotFilePath(const QString &folder, int number, const QDateTime &date);

private:
    cg::GlobalHotKey *fsmHotKey_ = nullptr;

private:
    void runDeferredLaunchWork();
    // Opens one file and shows its document; false with the alert's title and reason when it did not
    // open.
    bool openFile(const QString &path, QString *failureTitle, QString *failureReason);
    void openWebPage(const QString &path);
    QPointer<ns::Menu> dockMenu_;
    std::shared_ptr<void> actionsWatcher_;

    ns::UserDefaults &defaults_;
    bool deferredWorkDone_ = false;
    bool activatedAfterUpgrade_ = false;
    std::vector<ns::ObserverToken> observers_;
    bool openedDocumentAtLaunch_ = false;
    bool didFinishLaunching_ = false;
};

// Docking the floating palettes at the screen edge, on rectangles in the platform's convention (y up).
struct GVDockInput {
    QList<QRectF> screenVisibleFrames;
    int targetScreen = -1; // index into the frames; -1: no target screen
    QRectF paletteFrame;
    double paletteMinHeight = 0;
    // The colour panel, when it exists and is visible.
    std::optional<QRectF> colorPanelFrame;
    double colorPanelMinHeight = 0;
    QRectF toolsFrame;
    int gatherWindowWidth = 0;
};
struct GVDockResult {
    QRectF paletteFrame;
    std::optional<QRectF> colorPanelFrame;
    QRectF toolsFrame;
};
GVDockResult GVComputeDockedPalettes(const GVDockInput &input);

// Copies the previous major version's preference and recent-documents files beside the current ones
// in `folder`, when the current ones are missing. Never overwrites, never deletes.
void GVCopyOldPrefs(const QString &folder);
void GVCopyOldPrefs();

// The shell command that waits for process `pid` to end (probing every 0.1 s) and then starts the
// program at `path`; the path is quoted for the shell.
QString PKLRelaunchCommand(const QString &path, qint64 pid);
// Starts that command detached for the current process. The caller ends its process right after.
void PKLRelaunchInBackground(const QString &path);
