#include "GVProgram.h"

#include "GVStartup.h"
#include "brushes/GVBrushesRegistration.h"
#include "canvas/GVCanvasDocumentViewState.h"
#include "dialogs/GVDialogs.h"
#include "document/GVMiscDocument.h"
#include "shell/GVMiscDocumentServices.h"
#include "svg/KLSVGWebKitRender.h"
#include "tools/GVToolsRegistration.h"
#include "window/GVLayersListCellViewController.h"
#include "window/GVWindowController.h"
#include "window/GVWindowDocumentActions.h"
#include "window/GVZoomPaletteViewController.h"

void GVRegisterProgram() {
    GVRegisterAtStartup();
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
    // Every layer shows in the layers list through its own row controller.
    GVLayersListCellViewController::registerWithLayers();
    // New Image, Image Size, Canvas Size and the progress sheet.
    GVInstallDialogs();
    // The tools install their frame move (and later their fills) into the canvas and the layers.
    GVToolsRegister();
    // The brush engine: the painting tools' entries, the shared brush and the brush designer.
    GVBrushesRegister();
    // The document's menu validation and window restoration see the canvas's view state.
    GVCanvasInstallDocumentViewState();
    GVInstallWindowDocumentActions();
}
