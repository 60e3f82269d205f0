/*
 * Closes documents that are already open, either those of given paths or all at once. Closing one
 * takes two steps: the document's own close, then its removal from the shared controller.
 */
#include "intents/GVCloseImage.h"

#include "document/GVDocument.h"
#include "document/GVDocumentController.h"
#include "foundation/GVLog.h"
#include "intents/GVIntentFiles.h"
#include "shell/GVApplication.h"

GVIntentResult GVCloseImage::perform() {
    for (const QString &path : GVIntentFiles::gatherFilesAndFolders(inputImages)) {
        GVLog(QStringLiteral("Closing: ") + path);
        if (const auto document = GVDocumentController::gvshared().documentForPath(path)) {
            document->close();
            GVDocumentController::gvshared().removeDocument(document.get());
        }
    }
    return GVIntentResult::success({});
}

GVIntentResult GVCloseAllImages::perform() {
    // Without an application object nothing is closed and the run still succeeds.
    if (auto *application = GVApplication::sharedApplication())
        application->closeAllDocuments(GVApplication::UnsavedChanges::Discard);
    return GVIntentResult::success(inputImages);
}
