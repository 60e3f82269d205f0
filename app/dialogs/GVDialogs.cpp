#include "dialogs/GVDialogs.h"

#include "dialogs/GVCanvasSizeController.h"
#include "dialogs/GVImageSizeController.h"
#include "dialogs/GVProgressWindowController.h"
#include "document/GVDocument.h"

void GVInstallDialogs() {
    GVDocument::setProgressSheetMaker(
        [](GVDocument &) -> std::shared_ptr<GVProgressSheet> { return GVProgressWindowController::progressWindowController(); });
    GVDocument::setScaleImageSheetHook([](GVDocument &document) { GVImageSizeController::showSizeControllerWithDocument(document); });
    GVDocument::setResizeCanvasSheetHook(
        [](GVDocument &document) { GVCanvasSizeController::canvasSizeControllerWithDocument(document); });
}
