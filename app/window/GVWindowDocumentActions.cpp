#include "window/GVWindowDocumentActions.h"

#include "document/GVDocument.h"
#include "document/GVDocumentActions.h"
#include "window/GVNewViewWindowController.h"

void GVInstallWindowDocumentActions() {
    GVDocumentActionHooks::shared().openNewView = [](GVDocument &document) {
        GVNewViewWindowController::openNewCanvasViewForDocument(document.sharedDocument());
    };
}
