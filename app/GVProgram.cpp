#include "GVProgram.h"

#include "GVStartup.h"
#include "brushes/GVBrushesRegistration.h"
#include "canvas/GVCanvasDocumentViewState.h"
#include "commandbar/GVCommandBarRegistration.h"
#include "diagnostics/GVDiagnosticsRegistration.h"
#include "dialogs/GVDialogs.h"
#include "document/GVDocument.h"
#include "document/GVDocumentController.h"
#include "document/GVDocumentScripting.h"
#include "document/GVMiscDocument.h"
#include "export/GVWebExportRegistration.h"
#include "filterstack/GVQuickProcessController.h"
#include "filterstack/GVZaredaViewController.h"
#include "foundation/GVLog.h"
#include "graphics/GVShapeLayerScripting.h"
#include "layers/GVLayerScripting.h"
#include "ml/GVMLRegistration.h"
#include "ns/Application.h"
#include "ns/NotificationCenter.h"
#include "plugins/GVPluginManager.h"
#include "script/KJSConsoleController.h"
#include "script/KJSRegistration.h"
#include "script/KJSRuntime.h"
#include "shell/GVApplication.h"
#include "shell/GVMiscDocumentServices.h"
#include "shell/GVShellInfo.h"
#include "svg/KLSVGWebKitRender.h"
#include "svglayers/GVSVGLayersRegister.h"
#include "text/GVTextArea.h"
#include "tools/GVToolsRegistration.h"
#include "window/GVLayersListCellViewController.h"
#include "window/GVMViewController.h"
#include "window/GVShapePaletteViewController.h"
#include "window/GVWindowController.h"
#include "window/GVWindowDocumentActions.h"
#include "window/GVZoomPaletteViewController.h"

#include <QDir>

namespace {

// The runtime the script console evaluates typed lines in; "/reload" replaces it with a fresh one.
// Kept for the process's life (never destroyed after the application object at exit).
KJSRuntime::Ptr &GVConsoleRuntime() {
    static auto *runtime = new KJSRuntime::Ptr;
    return *runtime;
}

void GVConnectConsoleRuntime() {
    GVConsoleRuntime() = KJSRuntime::create();
    KJSConsoleController::sharedConsoleController()->setupHandlersForRuntime(GVConsoleRuntime());
}

void GVInstallConsoleRuntime() {
    // The console evaluates in the application's runtime, the one scripts from outside use.
    if (auto *app = GVApplication::sharedApplication()) {
        app->connectJSConsole();
        return;
    }
    static bool installed = false;
    if (installed) return;
    installed = true;
    GVConnectConsoleRuntime();
    ns::NotificationCenter::defaultCenter().addObserverForName(
        KJSConsoleControllerIsRequestingInterpreterReloadNotification, nullptr, [](const ns::Notification &) {
            GVLog(QStringLiteral("Restarting JS Runtime"));
            GVConnectConsoleRuntime();
        });
}

// What scripts reach of the application: its documents through the shared document controller.
void GVInstallScriptServices() {
    KJSRuntime::setBridgeSupportFolder(QDir(GVResourcesFolder()).filePath(QStringLiteral("bridgesupport")));
    ns::ObjectRuntime::shared().registerClass<GVDocument>(QStringLiteral("NSDocument"));
    // The documents' and layers' own methods for scripts.
    GVLayerScripting::registerScriptMethods();
    GVDocumentScripting::registerScriptMethods();
    GVShapeLayerScripting::registerScriptMethods();
    KJSApplicationServices services;
    services.openDocument = [](const QString &path, QString *error) -> ns::Id {
        ns::Error failure;
        auto document = GVDocumentController::gvshared().klOpenDocAtURL(path, &failure);
        if (!document && error) *error = failure.localizedDescription();
        return ns::Id::fromObject(document);
    };
    services.orderedDocuments = [] {
        QVariantList list;
        for (const auto &document : GVDocumentController::gvshared().documents())
            list.append(ns::Id::fromObject(document).toVariant());
        return list;
    };
    services.documentFilePath = [](const ns::Id &document) {
        auto d = document.as<GVDocument>();
        return d ? d->filePath() : QString();
    };
    services.dataOfType = [](const ns::Id &document, const QString &type) {
        auto d = document.as<GVDocument>();
        return d ? d->dataOfType(type) : QByteArray();
    };
    services.activate = [] {
        if (auto *application = ns::Application::sharedApplication())
            application->activateIgnoringOtherApps(true);
    };
    KJSSetApplicationServices(std::move(services));
    // GVLog and GVLogUp lines appear in the script console (GVLogUp brings it forward).
    KJSInstallConsoleAsLogHandler();
    GVInstallConsoleRuntime();
}

} // namespace

void GVRegisterProgram() {
    GVRegisterAtStartup();
    // Scripts find the program's bridge-support texts and reach its documents.
    GVInstallScriptServices();
    // Files that are not images reach the brushes folder and the script runner.
    GVInstallMiscDocumentServices();
    // An SVG opened with Alt held becomes a bitmap document through the SVG rasteriser (the document
    // stands above the SVG folder, so the program joins the two).
    GVMiscDocument::services().renderSVGData =
        [](const QByteArray &data, std::function<void(const cg::ImageRef &, const ns::Error &)> completion) {
            KLSVGWebKitRender::renderSVGData(data, std::move(completion));
        };
    // Documents open in document windows.
    GVRegisterWindowClasses();
    // The zoom tool's palette and the zoom sliders' transformers by name.
    GVRegisterZoomPaletteClasses();
    // The shape-processor palette (and its stand-in rows until the processor editors come).
    GVRegisterProcessorPaletteClasses();
    // The vector tools' palette "Text and Shapes".
    GVShapePaletteViewController::registerPaletteClass();
    // The filter palette and its input rows by name.
    GVRegisterFilterPaletteClasses();
    // Return over a shape layer's graphics (and Shape > Quick Process) opens the quick-process panel.
    GVQuickProcessController::install();
    // Every layer shows in the layers list through its own row controller.
    GVLayersListCellViewController::registerWithLayers();
    // New Image, Image Size, Canvas Size and the progress sheet.
    GVInstallDialogs();
    // File > Export… opens the export window; the Export Presets menu lists its presets.
    GVWebExportRegister();
    // The tools install their frame move (and later their fills) into the canvas and the layers.
    GVToolsRegister();
    // The brush engine: the painting tools' entries, the shared brush and the brush designer.
    GVBrushesRegister();
    // The text graphic classes join the graphic class registry.
    GVTextRegister();
    // The document's menu validation and window restoration see the canvas's view state.
    GVCanvasInstallDocumentViewState();
    GVInstallWindowDocumentActions();
    // SVG files open, paste and drop as shape layers; documents and shape layers write SVG.
    GVSVGLayersRegister();
    // The command bar: its script classes, the harvest at the end of the launch and the "/" key.
    GVCommandBarRegister();
    // The developer diagnostics, which scripts reach by name.
    GVDiagnosticsRegister();
    // Repair: the repair and model-fill brushes' entries and their palette.
    GVMLRegister();
    // The plug-in manager builds the Filter and Process menus and loads the plug-ins at launch.
    GVRegisterPluginManager();
}
