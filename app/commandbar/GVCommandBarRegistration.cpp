#include "commandbar/GVCommandBarRegistration.h"

#include "commandbar/GVABLoader.h"
#include "commandbar/GVGenerateImageCommand.h"
#include "foundation/KLDispatch.h"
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
    GVWindowServices::shared().openAwesomeBar = [] {
        ns::sendActionThroughChain(QStringLiteral("openAwesomeBarAction:"), nullptr, nullptr);
    };
}
