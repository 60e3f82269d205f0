// The Orvia program: runs as a command-line client when asked to, carries older preferences over,
// registers the defaults, makes the application object, hands its command line to a copy already
// running (and exits) or becomes the running copy, makes every registration before any document
// opens and runs the launch sequence.
#include "GVProgram.h"
#include "GVStartup.h"
#include "ae/AppleEvent.h"
#include "intents/GVIntentsService.h"
#include "ns/UserDefaults.h"
#include "shell/GVAppDelegate.h"
#include "shell/GVApplication.h"
#include "shell/GVClientMode.h"
#include "shell/GVCrashReporter.h"
#include "shell/GVHandOver.h"
#include "shell/GVStartWindow.h"
#include "shell/GVUI.h"
#include "window/GVWorkflowRunner.h"

#include <QTimer>

int main(int argc, char **argv) {
    // Started with a client option the program is a command-line client of a running copy (and
    // does not return from here).
    GVCheckArguments(argc, argv);
    GVInstallCrashHandler();
    GVCopyOldPrefs();
    ns::UserDefaults &defaults = ns::UserDefaults::standardUserDefaults();
    GVAppDelegate::setupDefaults(defaults);

    GVApplication app(argc, argv);
    QCoreApplication::setOrganizationName("Orvia");
    const GVCommandLine commandLine = GVParseCommandLine(app.arguments().mid(1));
    // One running copy: the first process owns the bus name. Without a bus every process runs alone.
    int handedOverStatus = 0;
    if (!ae::EventManager::sharedManager().registerService() &&
        GVHandOverToRunningCopy(commandLine, &handedOverStatus))
        return handedOverStatus;

    // Every registration before the first document opens.
    GVRegisterProgram();
    // The automation intents join the service on the session bus.
    GVIntentsRegister();
    GVUI::installAtLaunch(defaults);
    auto *delegate = new GVAppDelegate(defaults, &app);
    // The screenshot hot key follows "FullScreenHotKeyCombo" and "layeredScreenshots".
    GVAppDelegate::hooks().setupScreenshotHotKey = [delegate] { delegate->setupScreenshotHotKey(); };
    GVInstallEventHandlers(*delegate, defaults);
    // The scripting entry: do JavaScript and the application's other events, the scripts' runtime.
    app.installScriptingEntry(delegate, defaults);
    delegate->applicationWillFinishLaunching();
    delegate->applicationDidFinishLaunching();
    GVHandleCommandLine(*delegate, defaults, commandLine);
    QObject::connect(&app, &QCoreApplication::aboutToQuit, [delegate] {
        GVStartWindow::saveRecentDocuments();
        delegate->applicationWillTerminate();
    });
    // Workflow run folders older than a day go at quit.
    QObject::connect(&app, &QCoreApplication::aboutToQuit, [] { GVWorkflowRunner::removeOldRunFolders(); });
    return app.exec();
}
