/*
 * Fills in the shared service table of GVMiscDocument, so that documents reach the shell through
 * callbacks set here.
 */
#include "shell/GVMiscDocumentServices.h"

#include "document/GVMiscDocument.h"
#include "ns/Error.h"
#include "shell/GVAppDelegate.h"
#include "shell/GVApplication.h"
#include "shell/GVStartWindow.h"

void GVInstallMiscDocumentServices() {
    auto &services = GVMiscDocument::services();
    services.userBrushesFolder = [] { return GVApplication::userBrushesFolder(); };
    services.showDocument = [](const std::shared_ptr<GVDocument> &document) {
        GVStartWindow::closeWelcomeWindow();
        if (auto *app = GVApplication::sharedApplication()) app->showDocument(document);
    };
    // Scripts opened from files run through the same runner as scripts given on the command line.
    services.runScript = [](const QString &script, ns::Error *error) {
        // The hook is looked up on each call, so a runner set after this installation is still
        // found. An absent runner and one that returns false both end in the error below.
        const auto &run = GVAppDelegate::commandHooks().scriptRun;
        if (run && run(script)) return true;
        return ns::fail(error, ns::Error(QStringLiteral("Orvia"), 6,
                                         QStringLiteral("Opening scripts is not supported yet.")));
    };
}
