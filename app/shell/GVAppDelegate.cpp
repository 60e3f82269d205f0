// The delegate's share of start-up: the defaults and their corrections, the launch sequence with the
// installs into the support folder, the preference observers, and what happens at quit.
#include "shell/GVAppDelegate.h"
#include "shell/GVHelpController.h"
#include "shell/GVMainMenu.h"
#include "shell/GVPreferencesWindowController.h"
#include "shell/KLImportantNewsWindowController.h"

#include "document/GVDocumentActions.h"
#include "document/GVDocumentController.h"
#include "foundation/GVAlertPanels.h"
#include "foundation/GVLog.h"
#include "foundation/GVTheme.h"
#include "foundation/KLDispatch.h"
#include "foundation/KLFolders.h"
#include "foundation/KLLocalizedString.h"
#include "foundation/KLSystemInformation.h"
#include "ns/Error.h"
#include "ns/NotificationCenter.h"
#include "ns/UserDefaults.h"
#include "shell/GVApplication.h"
#include "shell/GVDefaults.h"
#include "shell/GVFeedbackWindowController.h"
#include "shell/GVShellInfo.h"
#include "shell/GVStartWindow.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPointer>
#include <QProcess>
#include <QRectF>
#include <unistd.h>

namespace {

const QString kTabBarKey = QStringLiteral(
    "NSWindowTabbingShoudShowTabBarKey-GVDrawWindow-GVWindowController-GVWindowController-VT-FS");

// Hooks are optional: one that nobody has filled is skipped, where calling an empty std::function
// would throw.
void call(const std::function<void()> &hook) {
    if (hook) hook();
}

// A stored rectangle text "{{x, y}, {w, h}}" (or plain numbers) that reads as all zeros.
bool isZeroRectText(const QString &text) {
    // Braces and commas become spaces, so "{{0, 0}, {0, 0}}" and "0 0 0 0" both split into the
    // same four parts.
    QString digits = text;
    for (QChar c : {'{', '}', ','})
        digits.replace(c, ' ');
    const QStringList parts = digits.simplified().split(' ', Qt::SkipEmptyParts);
    if (parts.size() != 4) return false;
    for (const QString &part : parts) {
        bool ok = false;
        if (part.toDouble(&ok) != 0.0 || !ok) return false;
    }
    return true;
}

} // namespace

// Keeps a reference to the defaults and uses it again in the destructor, so they must outlive this
// object. The global flags are set before the delegate is announced to the application.
GVAppDelegate::GVAppDelegate(ns::UserDefaults &defaults, QObject *parent)
    : QObject(parent), defaults_(defaults) {
    updateGlobalPreferences();
    ns::setApplicationDelegate(this);
}

// The observers hold callbacks that capture this object, so they must not stay registered after it
// is gone.
GVAppDelegate::~GVAppDelegate() {
    for (const auto &token : observers_)
        defaults_.removeObserver(token);
}

// One set of callbacks shared by the whole program. Each has to be filled before the launch step
// that calls it, since an empty one is passed over without a message.
GVAppDelegate::Hooks &GVAppDelegate::hooks() {
    static Hooks instance;
    return instance;
}

// Corrects stored values first and registers the fallback table afterwards, so on a first call the
// checks see what was really stored and not the table's values.
void GVAppDelegate::setupDefaults(ns::UserDefaults &defaults) {
    QVariantMap table = GVRegisteredDefaultsTable();
    if (defaults.boolForKey("traceEvents")) {
        GVLog("Tracing events for beta version of Orvia");
        table["traceEvents"] = true;
    }
    if (defaults.boolForKey("fullContentViewAndTransparentToolbar")) {
        GVLog("Upgrading 8.3 fullContentViewAndTransparentToolbar to canvasLayout=1");
        // Removing the old key makes this a one-time step: on later launches it can't overwrite a
        // canvasLayout the user has chosen since.
        defaults.removeObjectForKey("fullContentViewAndTransparentToolbar");
        defaults.setInteger(1, "canvasLayout");
    }
    const QVariant frame = defaults.objectForKey("mainWindowFrame");
    // Only a text value of four zeros is dropped, so that a window doesn't get a frame without
    // size. Other types and unreadable text are left alone.
    if (frame.typeId() == QMetaType::QString && isZeroRectText(frame.toString()))
        defaults.removeObjectForKey("mainWindowFrame");
    defaults.removeObjectForKey(kTabBarKey);
    defaults.registerDefaults(table);
    // Written as a real value and not a fallback, so it overrides whatever was stored under this
    // key.
    defaults.setBool(false, "superComposite");
}

// Copies preferences into global flags, so a changed value takes effect only after this has run
// again; the observers see to that.
void GVAppDelegate::updateGlobalPreferences() {
    GVPreCanvasBlit = defaults_.boolForKey("preCanvasBlit");
    GVIOSurfaceBatchDabs = defaults_.boolForKey("IOSurfaceBatchDabs");
    GVFullMetalDraw = defaults_.boolForKey("GVFullMetalDraw");
    GVColorUI = defaults_.boolForKey("colorPalette") || KLIsDarkMode();
    // A Boolean YES reads as 1: only an explicit count of 9 or more changes the batch size.
    const QVariant dabs = defaults_.objectForKey("IOSurfaceBatchDabs");
    const qint64 count = dabs.typeId() == QMetaType::Bool ? 0 : defaults_.integerForKey("IOSurfaceBatchDabs");
    // A stored 12 gives 12, while 5, a plain YES or no value at all gives 8.
    GVIOSurfaceBatchDabsCount = count >= 9 ? int(count) : 8;
}

void GVAppDelegate::registerPreferenceObservers() {
    auto observe = [this](const QString &key, std::function<void()> effect) {
        // The effect is queued to the main thread and gets neither the old nor the new value, so
        // it must read the defaults itself. The token is kept for the destructor.
        observers_.push_back(defaults_.addObserverForKey(
            key, [effect](const QVariant &, const QVariant &) { KLDispatchAsyncOnMainThread(effect); }));
    };
    auto flags = [this] { updateGlobalPreferences(); };
    observe("layeredScreenshots", [] { call(hooks().setupScreenshotHotKey); });
    observe("FullScreenHotKeyCombo", [] { call(hooks().setupScreenshotHotKey); });
    observe("preCanvasBlit", flags);
    observe("IOSurfaceBatchDabs", flags);
    observe("GVFullMetalDraw", flags);
    observe("colorPalette", [this] {
        // The flags are refreshed before the notification goes out, so that receivers already find
        // the new GVColorUI.
        updateGlobalPreferences();
        ns::NotificationCenter::defaultCenter().postNotificationName(GVColorUIDidChangeNotification);
    });
    observe("floatInspectors", [] { call(hooks().floatInspectorsPrefDidChange); });
    observe("iconJailBreak", [] { GVPreferencesWindowController::postDockIconChangeNotification(); });
    observe("rulerUnitsTag", [] {
        ns::NotificationCenter::defaultCenter().postNotificationName(
            QStringLiteral("GVCanvasBorderRulerUnitsDidChangeNotification"));
    });
    observe("autosaveBehavior", [] {
        // Each open document re-evaluates whether it autosaves in place when asked next; nothing is
        // cached per document here.
    });
}

void GVAppDelegate::applicationWillFinishLaunching() {
    GVDebugOn = defaults_.boolForKey("GVDebugOn");
    // The menu has to exist before the debug menu can be hidden and before the setupMenus hook
    // further down.
    GVMainMenu::build();
    if (!defaults_.boolForKey("showDebugMenu")) hideDebugMenu(nullptr);
    // The last document closed: the start window, when the preferences ask for it.
    QPointer<GVAppDelegate> self(this);
    // The controller is shared and may outlive the delegate, hence the weak pointer in the hook.
    GVDocumentController::gvshared().setOpenWelcomeWindowHook([self] {
        if (self) self->openWelcomeWindow(nullptr);
    });
    GVDocumentController::gvshared().setRecentDocumentsDidChangeHook([] {
        // The list is saved whether or not a start window is open; an open one is then reloaded.
        GVStartWindow::saveRecentDocuments();
        if (GVStartWindow *window = GVStartWindow::currentWindow()) window->reloadRecentDocuments();
    });
    call(hooks().setupMenus);
    if (auto *app = GVApplication::sharedApplication()) {
        connect(app, &ns::Application::effectiveAppearanceChanged, this, [] {
            ns::NotificationCenter::defaultCenter().postNotificationName(
                QStringLiteral("GVApplicationAppearanceDidChangeNotification"));
        });
    }
}

// The order matters: shipped files are copied before the plug-ins are loaded and before the menus
// read the same folders, so that a first launch already shows them.
void GVAppDelegate::applicationDidFinishLaunching() {
    didFinishLaunching_ = true;
    call(hooks().setupScreenshotHotKey);
    GVInstallShippedFiles(GVResourcesFolder() + "/InstalledPlugins", GVApplication::orviaPluginsFolder(),
                          ".js", defaults_);
    GVInstallShippedFiles(GVResourcesFolder() + "/textstyles", GVApplication::textStylesFolder(), ".rtf",
                          defaults_);
    if (auto *app = GVApplication::sharedApplication()) app->updateTahoeIcon();
    KLApplicationSupportSubfolder("LUTs");
    call(hooks().loadPlugins);
    // The quarantine check never finds a flag on this platform.
    defaults_.removeObjectForKey("quarantineCheck");
    // On a later turn of the main loop, after launch has returned.
    QPointer<GVAppDelegate> self(this);
    // The detour through the background queue means that the deferred work is only queued to the
    // main thread from there, not run within this call.
    KLDispatchInBackground([self] {
        KLDispatchAsyncOnMainThread([self] {
            if (self) self->runDeferredLaunchWork();
        });
    });
    registerPreferenceObservers();
    GVInstallPresetOnce("LayerStyles.plist", "LayerStyles");
    GVInstallPresetOnce("Gradients.plist", "gradients");
    GVCheckForKLNews(defaults_);
    call(hooks().checkForImportantNews);
    // The second hook doesn't depend on the delegate and runs even if that is gone after the
    // second has passed.
    KLDispatchAsyncOnMainThreadAfter(
        [self] {
            if (self) self->checkForPreviousCrash();
            call(hooks().checkForCrashReports);
        },
        1.0);
    checkForAReview();
    // Connected only now, so an activation that happened earlier in the launch doesn't reach
    // applicationDidBecomeActive this way.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive) applicationDidBecomeActive();
    });
    // The menus filled from the system and the user's folders.
    KLDispatchAsyncOnMainThread([self] {
        if (self) self->installShareMenu();
    });
    // Must follow the GVInstallShippedFiles calls above: this reads the folder that the text
    // styles were just copied into.
    installTextStyles();
    installLegacyActionScripts();
    loadActionItems();
    loadExportPresets();
    GVHelpController::setupHelpIndex();
    call(hooks().buildHelpIndex);
    call(hooks().setupCommandBar);
    catalinaMovePalettesToOnScreen();
    checkForSkriventArguments();
}

// Only visible windows are stored. With none, the key is removed, so that windows from an earlier
// session don't come back at the next launch.
void GVAppDelegate::saveFeedbackWindows() {
    QVariantList saved;
    for (auto *controller : GVFeedbackWindowController::openControllers())
        if (controller->isVisible()) saved << controller->propertyListRepresentation();
    if (saved.isEmpty())
        defaults_.removeObjectForKey("openFeedbacks");
    else
        defaults_.setObject(saved, "openFeedbacks");
}

// The counterpart of saveFeedbackWindows: each stored map is turned back into a window. A missing
// key gives an empty list and opens nothing.
void GVAppDelegate::loadFeedbackWindows() {
    for (const QVariant &entry : defaults_.arrayForKey("openFeedbacks"))
        GVFeedbackWindowController::fromPropertyList(entry.toMap());
}

void GVAppDelegate::runDeferredLaunchWork() {
    showStartWindowIfNeeded();
    // The number is stored as text at quit. If it was never written it reads as 0, so a first
    // launch counts as an upgrade too; a stored 100 against build 105 brings the application to
    // the front.
    const qint64 last = defaults_.stringForKey("lastCFBundleVersion").toLongLong();
    if (last < GVBuildNumber() && !defaults_.boolForKey("ignoreVersionUpgradeActivate")) {
        if (auto *app = GVApplication::sharedApplication()) app->activateIgnoringOtherApps(true);
        activatedAfterUpgrade_ = true;
    }
    loadFeedbackWindows();
    // Set last, so the flag tells that the start window, the upgrade check and the feedback
    // windows have all been dealt with.
    deferredWorkDone_ = true;
}

// The build number is written only here. After a session that ended without this call, the next
// launch still compares with the older number. Synchronizing comes last so that both values are
// included.
void GVAppDelegate::applicationWillTerminate() {
    saveFeedbackWindows();
    defaults_.setObject(QString::number(GVBuildNumber()), "lastCFBundleVersion");
    defaults_.synchronize();
}

void GVAppDelegate::showStartWindowIfNeeded() {
    if (!defaults_.boolForKey("showStartWindow")) return;
    // A document that was opened during launch takes the place of the start window.
    if (!GVDocumentController::gvshared().documents().empty()) return;
    GVStartWindow::openWelcomeWindow();
}

// Returns true for a file that was read, even when it gave no document. Both text pointers are
// written without a check on failure, so they must not be null; on success they are left
// untouched.
bool GVAppDelegate::openFile(const QString &path, QString *failureTitle, QString *failureReason) {
    ns::Error error;
    std::shared_ptr<GVDocument> document;
    if (!GVDocumentController::gvshared().openDocumentWithContentsOfURL(path, &document, &error)) {
        // Never an empty reason: a reader that failed without saying why still gets one.
        const QString reason = error.description().trimmed().isEmpty()
                                   ? KLLocalizedString("The file could not be read.")
                                   : error.description().trimmed();
        GVLog(QStringLiteral("Could not open %1: %2").arg(path, reason));
        *failureTitle = KLLocalizedString("The document \u201c%1\u201d could not be opened.")
                            .arg(QFileInfo(path).fileName());
        *failureReason = reason;
        return false;
    }
    // Presets, scripts and folders do their job without an image document.
    if (!document) return true;
    openedDocumentAtLaunch_ = true;
    // The start window goes only once a real document has arrived; a failed file or a preset
    // leaves it open.
    GVStartWindow::closeWelcomeWindow();
    if (auto *app = GVApplication::sharedApplication()) app->showDocument(document);
    return true;
}

// Every failure gets its own alert, and the loop then goes on with the next file.
void GVAppDelegate::openFiles(const QStringList &paths) {
    for (const QString &path : paths) {
        QString title, reason;
        if (!openFile(path, &title, &reason)) GVRunAlertPanel(title, reason);
    }
}

// The same loop for callers that can't show alerts: each failure becomes one text of title, space
// and reason, and an empty list means that all files were read.
QStringList GVAppDelegate::openFilesReportingFailures(const QStringList &paths) {
    QStringList failures;
    for (const QString &path : paths) {
        QString title, reason;
        if (!openFile(path, &title, &reason)) failures << title + QLatin1Char(' ') + reason;
    }
    return failures;
}

QStringList GVAppDelegate::openPanelNameFilters() {
    QStringList filters{KLLocalizedString("All Files (*)")};
    for (const GVPluginFileType &plugin : GVDocumentActionHooks::shared().pluginTypes(false))
        filters << plugin.nameFilter();
    return filters;
}

void GVAppDelegate::openDocument(QObject *) {
    QStringList paths;
    // When the hook is set it replaces the file dialog altogether, so its result is used even if
    // empty. Cancelling gives an empty list and opens nothing.
    if (const auto &panel = commandHooks().runOpenPanel)
        paths = panel();
    else
        paths = QFileDialog::getOpenFileNames(QApplication::activeWindow(), KLLocalizedString("Open"),
                                              QString(), openPanelNameFilters().join(QStringLiteral(";;")));
    if (!paths.isEmpty()) openFiles(paths);
}

void GVAppDelegate::openRecentDocument(QObject *sender) {
    auto *item = qobject_cast<ns::MenuItem *>(sender);
    // A sender that isn't a menu item, or an item without a path, leads to an empty path and is
    // ignored.
    const QString path = item ? item->representedObject().toString() : QString();
    if (!path.isEmpty()) openFiles({path});
}

void GVAppDelegate::clearRecentDocuments(QObject *) {
    GVStartWindow::clearRecentDocuments();
}

// What counts is whether documents are open, not whether windows are visible. The start window
// opens here even when the showStartWindow preference is off.
bool GVAppDelegate::applicationShouldHandleReopen(bool hasVisibleWindows) {
    if (GVDocumentController::gvshared().documents().empty())
        GVStartWindow::openWelcomeWindow();
    else if (auto *app = GVApplication::sharedApplication())
        app->activateIgnoringOtherApps(true);
    (void)hasVisibleWindows;
    return true;
}

void GVCopyOldPrefs(const QString &folder) {
    if (folder.isEmpty()) return;
    const QDir dir(folder);
    auto copy = [&](const QString &oldName, const QString &newName, const QString &message) {
        const QString oldPath = dir.filePath(oldName), newPath = dir.filePath(newName);
        // Copies only when the old file exists and the new one doesn't, so newer settings aren't
        // overwritten and a second run changes nothing.
        if (!QFileInfo::exists(oldPath) || QFileInfo::exists(newPath)) return;
        GVLog(message);
        if (!QFile::copy(oldPath, newPath))
            GVLog("Warning- could not copy preferences file over to it's new location");
    };
    // The target name is taken from the current defaults file, while the folder is the one passed
    // in.
    copy("com.kestrelloom.Orvia7.ini", QFileInfo(ns::UserDefaults::standardFilePath()).fileName(),
         "Copying Orvia 7 prefs to Orvia 8 prefs");
    copy("com.kestrelloom.Orvia7.RecentDocuments.plist", "com.kestrelloom.Orvia.RecentDocuments.plist",
         "Copying Orvia 7 recent items to Orvia 8");
}

void GVCopyOldPrefs() {
    // Looks for the old files beside the current defaults file. To copy settings that way, it has
    // to run before that file is first written.
    GVCopyOldPrefs(QFileInfo(ns::UserDefaults::standardFilePath()).absolutePath());
}

QString PKLRelaunchCommand(const QString &path, qint64 pid) {
    QString quoted = path;
    // A single quote can't stand inside single quotes in the shell, so each one closes the text,
    // adds an escaped quote and opens it again: it's becomes 'it'\''s'. Spaces and dollar signs in
    // the path then need no further care.
    quoted.replace("'", "'\\''");
    quoted = "'" + quoted + "'";
    // The file's attributes are left as they are: nothing is stripped before the start.
    return QStringLiteral("(while /bin/kill -0 %1 >/dev/null 2>&1; do sleep 0.1; done; exec %2) &")
        .arg(pid)
        .arg(quoted);
}

// Passes this process's own id, and kill -0 only asks whether that process exists without ending
// it. The shell checks every 0.1 seconds and starts the path once the process is gone, so the
// caller still has to quit. Being detached, the shell outlives this program.
void PKLRelaunchInBackground(const QString &path) {
    QProcess::startDetached("/bin/sh", {"-c", PKLRelaunchCommand(path, getpid())});
}
