/*
 * Tests installing and removing the command line tool's link, the preferences button for it, and
 * the dock icon choice with its bus signal. The tool tests stay inside a temporary folder: the
 * fixture writes a small executable script, creates an empty bin folder and points GVApplication's
 * static paths at both, then resets them afterwards. Results come through completion handlers,
 * which the fixture's wrappers turn into return values. Where the tool folder can't be used
 * directly, the work goes to a runner that a test can replace. The dock icon test needs a real
 * session bus, with a second connection as the listener.
 */
#include "foundation/GVPaletteToggleButton.h"
#include "foundation/KLAlert.h"
#include "ns/UserDefaults.h"
#include "shell/GVApplication.h"
#include "shell/GVPreferencesWindowController.h"

#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

struct ToolFixture : ::testing::Test {
    QTemporaryDir folder;
    QString tool;
    QString link;
    ToolFixture() {
        tool = folder.filePath("orviacli");
        QFile file(tool);
        // EXPECT rather than ASSERT, because ASSERT returns from the function with a value, which
        // a constructor does not allow.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n");
        file.close();
        file.setPermissions(file.permissions() | QFile::ExeOwner);
        QDir().mkpath(folder.filePath("bin"));
        GVApplication::setOrviaToolFolder(folder.filePath("bin"));
        GVApplication::setOrviaCommandLineToolPath(tool);
        // Read after the folder is set, since the link path is built from it.
        link = GVApplication::orviaToolURL();
    }
    ~ToolFixture() override {
        GVApplication::setOrviaToolFolder({});
        GVApplication::setOrviaCommandLineToolPath({});
        // A runner set by a test captures that test's locals by reference, so it must not stay in
        // place after the test.
        GVApplication::setPrivilegedRunner({});
    }
    std::pair<bool, ns::Error> install() {
        std::pair<bool, ns::Error> result{false, {}};
        // The handler has to run before the install call returns, because its result is handed
        // back straight away; the count checks that it runs exactly once.
        int calls = 0;
        GVApplication::installOrviaToolWithCompletionHandler([&](bool ok, const ns::Error &error) {
            result = {ok, error};
            ++calls;
        });
        EXPECT_EQ(calls, 1);
        return result;
    }
    // Depends on the handler running before the call returns, as install does; if it never ran,
    // the result would stay false with an empty error.
    std::pair<bool, ns::Error> uninstall() {
        std::pair<bool, ns::Error> result{false, {}};
        GVApplication::uninstallOrviaToolWithCompletionHandler([&](bool ok, const ns::Error &error) {
            result = {ok, error};
        });
        return result;
    }
};

TEST_F(ToolFixture, InstallReplacesAFileRefusesAFolderAndUninstallRemovesOnlyLinks) {
    EXPECT_EQ(link, folder.filePath("bin/orvia"));
    EXPECT_FALSE(GVApplication::orviaToolIsInstalled());
    // Nothing installed: uninstall succeeds.
    EXPECT_TRUE(uninstall().first);

    // A folder at the link path: error 2, nothing changes.
    QDir().mkpath(link + "/inside");
    auto [ok, error] = install();
    EXPECT_FALSE(ok);
    EXPECT_EQ(error.domain(), "com.kestrelloom.Orvia.installOrviaTool");
    EXPECT_EQ(error.code(), 2);
    EXPECT_EQ(error.localizedDescription(),
              QString("Could not install the Orvia command line tool: %1 is a directory.").arg(link));
    EXPECT_TRUE(QFileInfo(link + "/inside").isDir());
    // Left in place, the folder would make the next install fail with error 2 again.
    QDir(link).removeRecursively();

    // A stale regular file is replaced by the link.
    QFile stale(link);
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();
    EXPECT_TRUE(install().first);
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), tool);
    EXPECT_TRUE(GVApplication::orviaToolIsInstalled());
    EXPECT_TRUE(uninstall().first);
    EXPECT_FALSE(QFileInfo::exists(link));
    // exists follows links and is also false for one whose target is gone, so this second check is
    // what proves the link itself was removed.
    EXPECT_FALSE(QFileInfo(link).isSymLink());

    // Without the tool beside the program: error 1.
    GVApplication::setOrviaCommandLineToolPath(folder.filePath("missing"));
    EXPECT_EQ(install().second.code(), 1);
}

TEST_F(ToolFixture, PrivilegedStepPassesPathsAsArgumentsAndADismissedPromptIsCancelled) {
    // A missing (or unwritable) tool folder goes through the privileged runner.
    const QString locked = folder.filePath("it's missing");
    // The folder is never created, and its name holds a space and an apostrophe, which would break
    // a command made by pasting the path into shell text.
    GVApplication::setOrviaToolFolder(locked);
    QStringList seen;
    // Captured by reference, so the test can change the outcome between installs: 126, the
    // dismissed prompt, gives code 3072, while 1 gives code 5 with the runner's output at the end
    // of the message.
    int status = 126;
    GVApplication::setPrivilegedRunner([&](const QStringList &arguments, QString *output) {
        seen = arguments;
        *output = "denied";
        return status;
    });
    auto [ok, error] = install();
    EXPECT_FALSE(ok);
    EXPECT_EQ(error.code(), 3072);
    ASSERT_EQ(seen.size(), 7);
    EXPECT_EQ(seen[0], "/bin/sh");
    EXPECT_EQ(seen[4], locked + "/orvia"); // the quote arrives intact, outside any shell text
    EXPECT_FALSE(seen[2].contains(locked));
    status = 1;
    // ok and error are the bindings from the first install; std::tie assigns the second result to
    // them.
    std::tie(ok, error) = install();
    EXPECT_EQ(error.code(), 5);
    EXPECT_TRUE(error.localizedDescription().endsWith(": denied"));
    // The runner above only records its arguments, and install must not create the folder by
    // itself either.
    EXPECT_FALSE(QFileInfo::exists(locked));
}

TEST_F(ToolFixture, ButtonOffersUninstallAndShowsTheFailure) {
    // A regular file at the link path is enough for the button to offer uninstalling, but
    // uninstalling refuses to delete anything that is not a link.
    QFile::copy(tool, link);
    QFile::setPermissions(link, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QStringList alerts;
    // Answers the alert in code and keeps its texts, so the click below can finish without a user.
    auto previous = KLAlert::setAutomaticResponder([&](const KLAlert::Request &request) {
        alerts << request.messageText << request.informativeText;
        return KLAlert::Response{};
    });
    GVPreferencesWindowController controller;
    controller.loadAdvancedPrefs(nullptr);
    EXPECT_EQ(controller.orviaToolInstallButton()->text(), "Uninstall `orvia` Command Line Tool");
    controller.orviaToolInstallButton()->click();
    // One alert adds two strings, its message and its informative text.
    ASSERT_EQ(alerts.size(), 2);
    EXPECT_EQ(alerts[0], "Tool Uninstall Failed");
    EXPECT_TRUE(alerts[1].contains("is not a symbolic link"));
    EXPECT_TRUE(controller.orviaToolInstallButton()->isEnabled());
    EXPECT_TRUE(QFileInfo(link).isFile());
    QFile::remove(link);
    // Loading the pane again refreshes the button's text now that the file is gone.
    controller.loadAdvancedPrefs(nullptr);
    EXPECT_EQ(controller.orviaToolInstallButton()->text(), "Install `orvia` Command Line Tool");
    KLAlert::setAutomaticResponder(previous);
}

// Keeps the names of received signals in order of arrival and ignores their map. It is a QObject
// with a slot because the D-Bus connect call below takes its receiver as a SLOT string.
class SignalCounter : public QObject {
    Q_OBJECT
public:
    QStringList names;
public slots:
    void notification(const QString &name, const QVariantMap &) { names << name; }
};

TEST(DockIcon, OptionClickResetsAndEveryChangeEmitsTheBusSignal) {
    auto &defaults = ns::UserDefaults::standardUserDefaults();
    // A connection of its own name acts as an outside observer, separate from the one the program
    // sends on.
    QDBusConnection second = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "dock-icon-observer");
    ASSERT_TRUE(second.isConnected());
    SignalCounter counter;
    // The empty service name accepts the signal from any sender on the bus.
    ASSERT_TRUE(second.connect(QString(), "/com/kestrelloom/Orvia/Notifications",
                               "com.kestrelloom.Orvia.Notifications", "Notification", &counter,
                               SLOT(notification(QString, QVariantMap))));

    GVPreferencesWindowController controller;
    controller.loadHalvikPrefs(nullptr);
    EXPECT_EQ(controller.windowTitle(), "Halvik Mode");
    QTest::mouseClick(controller.dockIconTahoe(), Qt::LeftButton);
    EXPECT_EQ(defaults.stringForKey("iconJailBreakName"), GVPreferencesWindowController::TahoeIconName);
    EXPECT_TRUE(controller.dockIconTahoe()->drawSelected());
    EXPECT_FALSE(controller.dockIconTolvar()->drawSelected());

    // Alt is the Option key here: the click removes the stored name instead of choosing this icon,
    // so neither icon is drawn as selected.
    QTest::mouseClick(controller.dockIconTolvar(), Qt::LeftButton, Qt::AltModifier);
    EXPECT_FALSE(defaults.objectForKey("iconJailBreakName").isValid());
    EXPECT_FALSE(controller.dockIconTahoe()->drawSelected());
    EXPECT_FALSE(controller.dockIconTolvar()->drawSelected());
    // Signals arrive through the event loop, so allow up to 3 seconds for at least two, one for
    // the choice and one for the reset.
    EXPECT_TRUE(QTest::qWaitFor([&] { return counter.names.size() >= 2; }, 3000));

    // The check box's key posts too, though the name stays as it is.
    const qsizetype before = counter.names.size();
    GVPreferencesWindowController::postDockIconChangeNotification();
    EXPECT_TRUE(QTest::qWaitFor([&] { return counter.names.size() > before; }, 3000));
    EXPECT_EQ(counter.names.last(), GVPreferencesWindowController::IconDidChangeNotification);
    // QtDBus keeps named connections in a list of its own, so this one is closed by name.
    QDBusConnection::disconnectFromBus("dock-icon-observer");
}

} // namespace

#include "ToolInstallTest.moc"
