#include "dialogs/GVDialogs.h"

#include "canvas/GVCanvas.h"
#include "dialogs/GVCameraCaptureWindowController.h"
#include "dialogs/GVCanvasSizeController.h"
#include "dialogs/GVColorProfileSheetController.h"
#include "dialogs/GVDataMergeAccessory.h"
#include "dialogs/GVDataMergeController.h"
#include "dialogs/GVFillController.h"
#include "dialogs/GVGridPanelController.h"
#include "dialogs/GVImageDiffWindowController.h"
#include "dialogs/GVImageMetaWindowController.h"
#include "dialogs/GVImageSizeController.h"
#include "dialogs/GVNewCanvasGuideController.h"
#include "dialogs/GVNewDocumentController.h"
#include "dialogs/GVPDFReaderController.h"
#include "dialogs/GVProgressWindowController.h"
#include "dialogs/GVRawImportController.h"
#include "dialogs/GVRulerDrawingScale.h"
#include "document/GVDocument.h"
#include "document/GVDocumentActions.h"
#include "document/GVMiscDocument.h"
#include "shell/GVAppDelegate.h"

void GVInstallDialogs() {
    GVAppDelegate::hooks().showNewDocumentController = [] {
        GVNewDocumentController::showNewDocumentController();
    };
    GVAppDelegate::hooks().closeNewDocumentWindows = [] { GVNewDocumentController::closeAll(); };
    GVDocument::setProgressSheetMaker([](GVDocument &) -> std::shared_ptr<GVProgressSheet> {
        return GVProgressWindowController::progressWindowController();
    });
    GVDocument::setScaleImageSheetHook(
        [](GVDocument &document) { GVImageSizeController::showSizeControllerWithDocument(document); });
    GVDocument::setResizeCanvasSheetHook(
        [](GVDocument &document) { GVCanvasSizeController::canvasSizeControllerWithDocument(document); });

    // The grid and new-guide sheets.
    GVDocument::setShowGridSheetHook([](GVDocument &document, QPointF) {
        GVGridPanelController::showGridPanelControllerWithDocument(document);
    });
    GVDocument::setNewGuideSheetHook([](GVDocument &document, QPointF start) {
        GVNewCanvasGuideController::addNewCanvasGuideToDocument(document, start);
    });

    // The fill window, opened by the document's fill command once the floating image is placed.
    GVDocumentActionHooks::shared().showFillSheet = [](GVDocument &document) {
        GVFillController::fillControllerForDocument(document);
    };
    // The colour-profile sheet (assign or convert the document's profile, its bit depth).
    GVColorProfileSheetController::install();
    // The PDF import window, for PDF files and for PDF data on the clipboard.
    GVMiscDocument::services().showPDFImportWindow = [](const QByteArray &data, const QString &path) {
        GVPDFReaderController::openReaderControllerWithData(data, path);
    };
    // The camera RAW import window.
    GVMiscDocument::services().showRawImportWindow = [](const QString &path) {
        GVRawImportController::showRawImportControllerForFileAtURL(path);
    };
    // Data merge: the document's controller, its menu validation and the palette on the canvas.
    GVDataMergeController::registerWithDocument();
    GVDataMergeAccessory::registerWithCanvas();
    // The document's metadata window.
    GVImageMetaWindowController::install();
    // The camera window (a new image, or a new layer of a document).
    GVCameraCaptureWindowController::install();
    // The measuring rulers' drawing scale (read-out button and ruler menu).
    GVInstallRulerDrawingScale();
    // The image comparison window: the compare command of scripts and the command line, and
    // Window > Compare Two Front Windows.
    auto &commands = GVAppDelegate::commandHooks();
    commands.compareImageFiles = [](const QUrl &a, const QUrl &b) {
        return GVImageDiffWindowController::imageDiffWithURLA(a, b) != nullptr;
    };
    commands.compareTwoFrontWindows = [] { GVImageDiffWindowController::compareTwoFrontWindows(); };
    commands.canCompareTwoFrontWindows = [] {
        return GVImageDiffWindowController::canCompareTwoFrontWindows();
    };
}
