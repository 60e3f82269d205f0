#include "export/GVWebExportRegistration.h"

#include "document/GVDocument.h"
#include "document/GVDocumentActions.h"
#include "document/GVDocumentScriptingServices.h"
#include "encoder/KLImageEncoder.h"
#include "export/GVSaveOptionsController.h"
#include "export/GVSmartLayerExportAccessory.h"
#include "export/GVWebExportController.h"
#include "ns/Responder.h"
#include "shell/GVAppDelegate.h"

void GVWebExportRegister() {
    // The save and export panels' accessory with the writable formats and their options.
    GVSaveOptionsController::registerAsSaveOptionsControllerFactory();
    // The smart-export frame and palette behind the document's smart-export setup command.
    GVSmartLayerExportAccessory::registerWithCanvas();
    GVDocument::setWebExportHook([](GVDocument &document) -> std::shared_ptr<void> {
        GVWebExportController *controller =
            GVWebExportController::webExportForDocument(document.sharedDocument());
        if (!controller) return nullptr;
        // The window lives in the open-object list; the answer only points at it.
        return std::shared_ptr<void>(static_cast<QObject *>(controller), [](void *) {});
    });
    // The scripting command's web export encodes through the image encoder.
    GVDocumentScriptingServices::shared().encodeImage = [](const cg::ImageRef &image, const QString &type,
                                                           const QVariantMap &options) {
        auto encoder = KLImageEncoder::encoderWithUTI(type);
        if (!encoder) return QByteArray();
        QVariantMap all = options;
        all.insert(QStringLiteral("uti"), type);
        encoder->setOptions(all);
        return encoder->encodeImage(image);
    };
    // Data merge's export: this window in data-merge mode.
    GVDocumentActionHooks::shared().dataMergeExport = [](GVDocument &document) {
        GVWebExportController::webExportForDataMerge(document.sharedDocument());
    };
    GVAppDelegate::ExportPresetSource &source = GVAppDelegate::exportPresetSource();
    source.orderedWebExportPresetNames = [] { return GVWebExportController::orderedWebExportPresetNames(); };
    source.presetSettingsWithName = [](const QString &name) {
        return GVWebExportController::presetSettingsWithName(name);
    };
    GVWebExportController::presetsDidChangeHook() = [] {
        // The application's delegate (none in most tests) rebuilds its menu.
        if (auto *delegate = qobject_cast<GVAppDelegate *>(ns::applicationDelegate()))
            delegate->loadExportPresets();
    };
}
