// The Orvia program: carries older preferences over, registers the defaults, makes the application
// object, hands its command line to a copy already running (and exits) or becomes the running copy,
// makes every registration before any document opens and runs the launch sequence.
#include "GVStartup.h"
#include "ae/AppleEvent.h"
#include "canvas/GVCanvasDocumentViewState.h"
#include "dialogs/GVDialogs.h"
#include "ns/UserDefaults.h"
#include "shell/GVAppDelegate.h"
#include "shell/GVApplication.h"
#include "shell/GVCrashReporter.h"
#include "shell/GVHandOver.h"
#include "shell/GVMiscDocumentServices.h"
#include "shell/GVStartWindow.h"
#include "shell/GVUI.h"
#include "tools/GVToolsRegistration.h"
#include "window/GVLayersListCellViewController.h"
#include "window/GVWindowController.h"
#include "window/GVWindowDocumentActions.h"
#include "window/GVWorkflowRunner.h"
#include "window/GVZoomPaletteViewController.h"

#include <QTimer>

int main(int argc, char **argv) {
    GVInstallCrashHandler();
    GVCopyOldPrefs();
    ns::UserDefaults &defaults = ns::UserDefaults::standardUserDefaults();
    GVAppDelegate::setupDefaults(defaults);

    GVApplication app(argc, argv);
    QCoreApplication::setOrganizationName("Orvia");
    const GVCommandLine commandLine = GVParseCommandLine(app.arguments().mid(1));
    // One running copy: the first process owns the bus name. Without a bus every process runs alone.
    if (!ae::EventManager::sharedManager().registerService() && GVHandOverToRunningCopy(commandLine))
        return 0;

    GVRegisterAtStartup();
    // Files that are not images reach the brushes folder and the script runner.
    GVInstallMiscDocumentServices();
    // Documents open in document windows.
    GVRegisterWindowClasses();
    // The zoom tool's palette and the zoom sliders' transformers by name.
    GVRegisterZoomPaletteClasses();
    // Every layer shows in the layers list through its own row controller.
    GVLayersListCellViewController::registerWithLayers();
    // New Image, Image Size, Canvas Size and the progress sheet.
    GVInstallDialogs();
    // The tools install their frame move (and later their fills) into the canvas and the layers.
    GVToolsRegister();
    // The document's menu validation and window restoration see the canvas's view state.
    GVCanvasInstallDocumentViewState();
    GVInstallWindowDocumentActions();
    GVUI::installAtLaunch(defaults);
    auto *delegate = new GVAppDelegate(defaults, &app);
    // The screenshot hot key follows "FullScreenHotKeyCombo" and "layeredScreenshots".
    GVAppDelegate::hooks().setupScreenshotHotKey = [delegate] { delegate->setupScreenshotHotKey(); };
    GVInstallEventHandlers(*delegate, defaults);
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
