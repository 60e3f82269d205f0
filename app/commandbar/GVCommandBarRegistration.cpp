#include "commandbar/GVCommandBarRegistration.h"

#include "commandbar/GVABLoader.h"
#include "commandbar/GVGenerateImageCommand.h"
#include "document/GVDocument.h"
#include "document/GVDocumentScriptingServices.h"
#include "foundation/KLDispatch.h"
#include "layers/GVCanvasInterface.h"
#include "ns/Responder.h"
#include "shell/GVAppDelegate.h"
#include "shell/KLABController.h"
#include "window/GVWindowServices.h"

void GVCommandBarRegister() {
    KLABController::registerScriptClasses();
    // The controller is made on the main thread, before the launch's background work asks for it.
    KLABController::sharedController();
    GVAppDelegate::hooks().setupCommandBar = [] {
        KLDispatchInBackground([] { GVABLoader::installStandardABHelpers(); });
    };
    // "nb <prompt>": an image from the generative image service.
    GVABLoader::generateImageHandler() = GVGenerateImageFromPrompt;
    // A script runs an entry by name with the document's canvas as responder.
    GVDocumentScriptingServices::shared().runCommandBarEntry = [](GVDocument &document, const QString &name) {
        const KLABActionEntryPtr entry = KLABController::sharedController()->entryForCommandName(name);
        if (!entry) return QString();
        auto *responder = dynamic_cast<QObject *>(document.canvas().get());
        KLABController::sharedController()->invokeyEntry(entry, responder);
        return entry->title();
    };
    GVWindowServices::shared().openAwesomeBar = [] {
        ns::sendActionThroughChain(QStringLiteral("openAwesomeBarAction:"), nullptr, nullptr);
    };
}
