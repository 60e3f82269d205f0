// Files that are not images, opened the way the desktop opens them, reach what the application supplies.

#include "document/GVDocumentController.h"
#include "document/GVMiscDocument.h"
#include "foundation/KLAlert.h"
#include "ns/UserDefaults.h"
#include "shell/GVAppDelegate.h"
#include "shell/GVApplication.h"
#include "shell/GVMiscDocumentServices.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(MiscDocumentServicesTest, AScriptFileRunsThroughTheApplicationsRunnerAfterRun) {
    // The services are one shared value that the test overwrites through the returned reference,
    // so this copy is what the last line puts back for later tests.
    const GVMiscDocument::Services saved = GVMiscDocument::services();
    GVInstallMiscDocumentServices();
    EXPECT_EQ(GVMiscDocument::services().userBrushesFolder(), GVApplication::userBrushesFolder());

    QTemporaryDir dir;
    const QString script = dir.filePath("hello.js");
    {
        // The inner block closes the file, which flushes its text to disk before openFiles reads
        // it.
        QFile file(script);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("print('hello')");
    }
    QStringList ran;
    auto &hooks = GVAppDelegate::commandHooks();
    const auto savedRun = hooks.scriptRun;
    hooks.scriptRun = [&](const QString &text) {
        ran << text;
        return true;
    };
    // The responder captures this by reference, so changing it between the two opens turns Cancel
    // into the second button without installing a new responder.
    int answer = KLAlert::FirstButtonReturn;
    const auto previous =
        KLAlert::setAutomaticResponder([&](const KLAlert::Request &) { return KLAlert::Response{answer}; });
    ns::UserDefaults defaults(dir.filePath("d.ini"));
    GVAppDelegate delegate(defaults);
    // Taken before the opens, because running a script must leave the count as it was, whatever
    // documents were there already.
    const size_t documents = GVDocumentController::gvshared().documents().size();

    delegate.openFiles({script}); // Cancel, the default
    EXPECT_TRUE(ran.isEmpty());
    answer = KLAlert::SecondButtonReturn;
    delegate.openFiles({script});
    EXPECT_EQ(ran, QStringList{"print('hello')"});
    EXPECT_EQ(GVDocumentController::gvshared().documents().size(), documents);

    // Without scripting the open fails and says so.
    hooks.scriptRun = nullptr;
    ns::Error error;
    // Goes to the controller directly, since openFiles is given no error object from which the
    // text could be read.
    EXPECT_FALSE(GVDocumentController::gvshared().openDocumentWithContentsOfURL(script, nullptr, &error));
    EXPECT_TRUE(error.description().contains("not supported yet"));

    KLAlert::setAutomaticResponder(previous);
    hooks.scriptRun = savedRun;
    GVMiscDocument::services() = saved;
}
