#pragma once

#include "ns/NotificationCenter.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace ns {
class UserDefaults;
}

// The application's delegate: registers the defaults, runs the launch sequence, keeps the preference
// observers and answers the application's requests (reopen, open files and URLs). Main thread.
class GVAppDelegate : public QObject {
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

    // Opening from outside: files by absolute path, "x-orvia:" / "x-orvia-action:" URLs.
    void openFiles(const QStringList &paths);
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
    };
    static Hooks &hooks();

    // Whether a document was opened since launch (decides the deferred start window).
    bool openedDocumentAtLaunch() const { return openedDocumentAtLaunch_; }
    // The window shown when no image is open.
    void showStartWindowIfNeeded();

    // Whether the deferred launch work ran, and whether it brought the application to the front.
    bool deferredWorkDone() const { return deferredWorkDone_; }
    bool activatedAfterUpgrade() const { return activatedAfterUpgrade_; }

private:
    void runDeferredLaunchWork();

    ns::UserDefaults &defaults_;
    bool deferredWorkDone_ = false;
    bool activatedAfterUpgrade_ = false;
    std::vector<ns::ObserverToken> observers_;
    bool openedDocumentAtLaunch_ = false;
    bool didFinishLaunching_ = false;
};

// Copies the previous major version's preference and recent-documents files beside the current ones
// in `folder`, when the current ones are missing. Never overwrites, never deletes.
void GVCopyOldPrefs(const QString &folder);
void GVCopyOldPrefs();

// The shell command that waits for process `pid` to end (probing every 0.1 s) and then starts the
// program at `path`; the path is quoted for the shell.
QString PKLRelaunchCommand(const QString &path, qint64 pid);
// Starts that command detached for the current process. The caller ends its process right after.
void PKLRelaunchInBackground(const QString &path);
