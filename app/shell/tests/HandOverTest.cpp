/*
 * Starts helper processes as later launches of the program and checks what reaches this test
 * process, which plays the copy already running. A helper passes its arguments over the session
 * bus as events, and the handlers installed here act on them from the event loop. A test must
 * therefore keep that loop running while it waits for such a helper to exit. The bus name, the
 * alert responder and the command hooks are process-wide, so the tests put them back at their end.
 * Argument parsing, crash reports, the desktop entry and client options are checked without a
 * running copy.
 */
#include "ae/AppleEvent.h"
#include "document/GVDocument.h"
#include "document/GVDocumentController.h"
#include "foundation/KLAlert.h"
#include "ns/NotificationCenter.h"
#include "ns/UserDefaults.h"
#include "shell/GVAppDelegate.h"
#include "shell/GVClientMode.h"
#include "shell/GVHandOver.h"
#include "shell/GVStartWindow.h"

#include <QDBusConnection>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// This test process as the running copy of the program: defaults of its own in `dir`, a delegate with
// the event handlers installed, and the bus name (`registered` when taken).
struct RunningCopy {
    // The member initialisers below have all run by now. The handlers go in before the name is
    // taken, so no event can arrive while there is nothing to handle it.
    RunningCopy() {
        GVInstallEventHandlers(delegate, defaults);
        // Nothing in this struct gives the name back; each test that uses it calls
        // unregisterService() itself.
        registered = ae::EventManager::sharedManager().registerService();
    }
    QTemporaryDir dir;
    ns::UserDefaults defaults{dir.filePath("d.ini")};
    // The comma expression places the setupDefaults() call between the construction of `defaults`
    // and that of `delegate`. Moving this member would change that order.
    bool defaultsRegistered = (GVAppDelegate::setupDefaults(defaults), true);
    GVAppDelegate delegate{defaults};
    bool registered = false;
};

} // namespace

TEST(HandOverTest, TheCommandLineSeparatesFilesURLsAndOptionValues) {
    // "-skrivent", "-plugin" and "-javacript" take the next argument as their value, so
    // "/p/x.plugin" is not listed as a file although it looks like one. "--style" takes none, so
    // "relative.png" after it is a file.
    const GVCommandLine line = GVParseCommandLine(
        {"/abs/picture.png", "x-orvia:default?k=a&v=1", "-skrivent", "print(1)", "-plugin", "/p/x.plugin",
         "X-ORVIA-ACTION://update", "-javacript", "code", "--style", "relative.png"});
    // The relative name is resolved against the working directory of the process that parses it,
    // because the running copy may have been started elsewhere.
    EXPECT_EQ(line.files,
              (QStringList{"/abs/picture.png", QDir::current().absoluteFilePath("relative.png")}));
    // The scheme is recognised in either case and the URL is passed on as typed.
    EXPECT_EQ(line.urls, (QStringList{"x-orvia:default?k=a&v=1", "X-ORVIA-ACTION://update"}));
    // The last "--menu-action" has no value after it: it adds no action and does not turn into a
    // file.
    const GVCommandLine menu = GVParseCommandLine({"--menu-action", "openWelcomeWindow:", "--menu-action"});
    EXPECT_EQ(menu.menuActions, QStringList{"openWelcomeWindow:"});
    EXPECT_TRUE(menu.files.isEmpty());
}

TEST(HandOverTest, HandedMenuActionsRunOnlyDockMenuItems) {
    if (!QDBusConnection::sessionBus().isConnected()) GTEST_SKIP() << "no session bus";
    RunningCopy copy;
    ASSERT_TRUE(copy.registered);
    auto &manager = ae::EventManager::sharedManager();
    int quits = 0;
    // The hook captures a local variable by reference, so it has to be cleared before this test
    // returns.
    GVAppDelegate::commandHooks().terminate = [&] { ++quits; };
    QProcess second;
    // One action belongs to the dock menu and the other does not. The second is ignored by the
    // running copy, and the helper still exits with 0.
    second.start(QStringLiteral(ORVIA_HANDOVER_HELPER),
                 {"--menu-action", "openWelcomeWindow:", "--menu-action", "terminate:"});
    ASSERT_TRUE(second.waitForStarted());
    // The event loop must run: this process is the running copy that answers.
    EXPECT_TRUE(QTest::qWaitFor([&] { return second.state() == QProcess::NotRunning; }, 10000));
    EXPECT_EQ(second.exitCode(), 0);
    // The window may appear only after the helper has ended, hence a wait of its own.
    EXPECT_TRUE(QTest::qWaitFor([] { return GVStartWindow::currentWindow() != nullptr; }, 3000));
    EXPECT_EQ(quits, 0);
    GVStartWindow::closeWelcomeWindow();
    GVAppDelegate::commandHooks() = {};
    manager.unregisterService();
}

TEST(HandOverTest, TheRunningCopyOpensHandedFilesAndAsksAboutHandedURLs) {
    if (!QDBusConnection::sessionBus().isConnected()) GTEST_SKIP() << "no session bus";
    RunningCopy copy;
    ASSERT_TRUE(copy.registered);
    QTemporaryDir &dir = copy.dir;
    ns::UserDefaults &defaults = copy.defaults;
    const QString picture = dir.filePath("picture.png");
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(picture));
    auto &manager = ae::EventManager::sharedManager();
    // The bus itself owns this name, so taking it must fail, and registerService() has to report
    // that as false.
    EXPECT_FALSE(ae::EventManager::sharedManager().registerService("org.freedesktop.DBus"));

    int opened = 0;
    auto token = ns::NotificationCenter::defaultCenter().addObserverForName(
        GVDocumentDidOpenNotification, nullptr, [&](const ns::Notification &) { ++opened; });
    QStringList alerts;
    // The responder answers each alert with its first button, so no dialog waits for a person, and
    // it keeps the text for the checks below.
    auto previous = KLAlert::setAutomaticResponder([&](const KLAlert::Request &request) {
        alerts << request.messageText;
        return KLAlert::Response{KLAlert::FirstButtonReturn, false};
    });
    // A second start, as a separate process: hands over and exits 0 at once.
    QProcess second;
    // One launch carries a file and a URL. The file opens without an alert, so the first alert
    // recorded is the question about the preference.
    second.start(QStringLiteral(ORVIA_HANDOVER_HELPER), {picture, "x-orvia:default?k=showPixelGrid&v=0"});
    ASSERT_TRUE(second.waitForStarted());
    // qWait() processes events between the checks. A blocking waitForFinished() would stop the
    // loop that has to answer the helper.
    while (second.state() != QProcess::NotRunning)
        QTest::qWait(10);
    EXPECT_EQ(second.exitCode(), 0);
    // Gives events still queued after the helper's exit time to be handled before the responder
    // and the observer go.
    QTest::qWait(50);
    // Both callbacks capture locals of this test, so they are taken out before those locals are
    // destroyed.
    KLAlert::setAutomaticResponder(previous);
    ns::NotificationCenter::defaultCenter().removeObserver(token);

    EXPECT_TRUE(GVDocumentController::gvshared().documentForPath(picture) != nullptr);
    EXPECT_EQ(opened, 1);
    // value(0) yields an empty string when no alert came, so the comparison fails instead of
    // reading past the end of the list.
    EXPECT_EQ(alerts.value(0), "Change Preference?");
    EXPECT_FALSE(defaults.boolForKey("showPixelGrid"));

    // A start without arguments asks the running copy to reopen: with no document, the start window.
    if (auto document = GVDocumentController::gvshared().documentForPath(picture))
        GVDocumentController::gvshared().removeDocument(document.get());
    QProcess third;
    third.start(QStringLiteral(ORVIA_HANDOVER_HELPER), {});
    ASSERT_TRUE(third.waitForStarted());
    while (third.state() != QProcess::NotRunning)
        QTest::qWait(10);
    EXPECT_EQ(third.exitCode(), 0);
    EXPECT_NE(GVStartWindow::currentWindow(), nullptr);
    GVStartWindow::closeWelcomeWindow();

    // A caller of another user is refused.
    manager.setCallerCheck([](uint) { return false; });
    // The event is sent from this very process. The check refuses whatever id it is given, so even
    // this open documents event comes back as false.
    EXPECT_FALSE(
        ae::EventManager::sendEvent({"aevt", "odoc", {{ae::DirectObjectKeyword, QStringList{picture}}}}));
    // An empty function takes the place of the refusing one, which would otherwise turn away the
    // events of later tests.
    manager.setCallerCheck({});
    if (auto document = GVDocumentController::gvshared().documentForPath(picture))
        GVDocumentController::gvshared().removeDocument(document.get());
    manager.unregisterService();
}

// A person opening a file that is no picture from the file manager or the command line while a copy
// runs: the later start hands it over and exits at once, and the running copy names the file in an
// alert with the reason, as when the person opens it there.
TEST(HandOverTest, AHandedFileThatDoesNotOpenIsNamedInTheRunningCopysAlert) {
    if (!QDBusConnection::sessionBus().isConnected()) GTEST_SKIP() << "no session bus";
    RunningCopy copy;
    ASSERT_TRUE(copy.registered);
    QTemporaryDir &dir = copy.dir;
    const QString notes = dir.filePath("notes.txt");
    {
        // The inner block destroys the file object at its end, which writes out the buffered text
        // before the helper names the file.
        QFile file(notes);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("no picture in here\n");
    }
    auto &manager = ae::EventManager::sharedManager();
    // Whole requests are kept here, since both the message and the explanatory text are checked.
    QList<KLAlert::Request> alerts;
    auto previous = KLAlert::setAutomaticResponder([&](const KLAlert::Request &request) {
        alerts << request;
        return KLAlert::Response{KLAlert::FirstButtonReturn, false};
    });
    QProcess second;
    second.start(QStringLiteral(ORVIA_HANDOVER_HELPER), {notes});
    ASSERT_TRUE(second.waitForStarted());
    EXPECT_TRUE(QTest::qWaitFor([&] { return second.state() == QProcess::NotRunning; }, 10000));
    EXPECT_EQ(second.exitCode(), 0);
    // The helper may be gone before the alert is raised, so the alert gets its own wait.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !alerts.isEmpty(); }, 3000));
    KLAlert::setAutomaticResponder(previous);
    manager.unregisterService();
    // A failing ASSERT leaves the test at once. It therefore comes after the responder has been
    // restored and the bus name released.
    ASSERT_EQ(alerts.size(), 1);
    // The alert shows the file name alone, without its folder.
    EXPECT_EQ(alerts[0].messageText,
              QStringLiteral("The document \u201cnotes.txt\u201d could not be opened."));
    // Only the presence of a reason is checked, not its wording.
    EXPECT_FALSE(alerts[0].informativeText.trimmed().isEmpty());
}

// A later start with a script: the running copy runs it as the do JavaScript event, and the later start
// prints what it printed and exits 0; a script the copy refuses or cannot run prints the reason and
// exits 1. Before, the script was dropped and the start exited 0 as if it had run.
TEST(HandOverTest, AHandedScriptRunsInTheRunningCopyWhichAnswersWithItsOutput) {
    if (!QDBusConnection::sessionBus().isConnected()) GTEST_SKIP() << "no session bus";
    // The values of both script options are collected in the order given, and the value of
    // "-plugin" is passed over.
    EXPECT_EQ(GVParseCommandLine({"-skrivent", "print(1)", "-plugin", "/p/x.plugin", "-javacript", "/s.js"})
                  .scripts,
              (QStringList{"print(1)", "/s.js"}));
    auto &manager = ae::EventManager::sharedManager();
    // There is no RunningCopy here: the test installs a single handler of its own, so the replies
    // are exactly those chosen below and no script really runs.
    ASSERT_TRUE(manager.registerService());
    QStringList received;
    manager.setEventHandler("sfri", "dojs", [&](const ae::AppleEvent &event, const ae::EventReplyPtr &reply) {
        const QString script = event.directObject().toString();
        received << script;
        // Every script event a later start sends must carry this parameter as true.
        EXPECT_TRUE(event.parameters.value(QStringLiteral("rout")).toBool());
        if (script == QLatin1String("refused"))
            reply->setError(-10000, QStringLiteral("Could not read the file."));
        else
            reply->setResult(QStringLiteral("ran %1\n").arg(script));
    });
    struct Case {
        QStringList arguments;
        QByteArray printed;
        int status;
    };
    // In the first case two options send two events, whose results are printed one after the other
    // as they are, and the status is 0. In the second the error text is printed after "Error: "
    // and the status is 1.
    const Case cases[] = {
        {{"-skrivent", "one", "-skriventa", "two"}, "ran one\nran two\n", 0},
        {{"-javacript", "refused"}, "Error: Could not read the file.\n", 1},
    };
    for (const Case &c : cases) {
        // The handler keeps appending to this list across cases, so it is emptied before each
        // start.
        received.clear();
        QProcess later;
        later.start(QStringLiteral(ORVIA_HANDOVER_HELPER), c.arguments);
        ASSERT_TRUE(later.waitForStarted());
        // The loop keeps events flowing, because the helper waits for the handler's reply before
        // it can print.
        while (later.state() != QProcess::NotRunning)
            QTest::qWait(10);
        EXPECT_EQ(later.exitCode(), c.status) << c.arguments.join(' ').toStdString();
        EXPECT_EQ(later.readAllStandardOutput(), c.printed) << c.arguments.join(' ').toStdString();
        // Each script is an option and its value, so four arguments mean two events and two
        // arguments mean one.
        EXPECT_EQ(received.size(), c.arguments.size() / 2);
    }
    // The handler refers to `received`, so it must go before the test returns.
    manager.removeEventHandler("sfri", "dojs");
    manager.unregisterService();
}

TEST(HandOverTest, WithoutABusNobodyTakesTheHandOver) {
    QProcess alone;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The socket path does not exist, so the helper cannot reach a bus. The setting applies to the
    // child alone, and the rest of the environment is copied unchanged.
    environment.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
    alone.setProcessEnvironment(environment);
    alone.start(QStringLiteral(ORVIA_HANDOVER_HELPER), {"/tmp/none.png"});
    // A blocking wait works here because this process has no event to answer.
    ASSERT_TRUE(alone.waitForFinished(10000));
    EXPECT_EQ(alone.exitCode(), 3); // the helper's "ran alone" answer
}

TEST(CrashReportTest, AFaultLeavesOneReportNamingTheSignalWithABacktrace) {
    QTemporaryDir dir;
    QProcess crasher;
    crasher.start(QStringLiteral(ORVIA_CRASH_HELPER), {dir.path()});
    ASSERT_TRUE(crasher.waitForFinished(10000));
    // CrashExit means the signal really ended the process: writing the report must not turn the
    // fault into an ordinary exit.
    EXPECT_EQ(crasher.exitStatus(), QProcess::CrashExit);
    const QStringList reports = QDir(dir.path()).entryList({"Orvia_*.crash"});
    ASSERT_EQ(reports.size(), 1);
    QFile file(dir.filePath(reports.first()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_TRUE(text.contains("Crash: SIGSEGV"));
    EXPECT_TRUE(text.contains("Thread: main"));
    EXPECT_TRUE(text.contains("Backtrace:\n"));
    EXPECT_GT(text.count('\n'), 6);
}

TEST(DesktopEntryTest, TheEntryValidates) {
    // The validator is a separate program looked up on the PATH; without it the test is skipped.
    if (QStandardPaths::findExecutable("desktop-file-validate").isEmpty())
        GTEST_SKIP() << "desktop-file-validate";
    QProcess validate;
    validate.start("desktop-file-validate", {QStringLiteral(ORVIA_DESKTOP_ENTRY)});
    ASSERT_TRUE(validate.waitForFinished(10000));
    // The validator's own output is added to the failure message.
    EXPECT_EQ(validate.exitCode(), 0) << validate.readAllStandardOutput().toStdString();
}

TEST(ClientModeTest, TheFirstClientOptionDecidesAndTheRestGoesToTheTool) {
    using Kind = GVClientModeRequest::Kind;
    struct Case {
        QStringList arguments;
        Kind kind;
        QStringList toolArguments;
    };
    // The first argument is the program name. In "a.png -jsa s.js -h" the option "-jsa" comes
    // first, so everything from it onwards goes to the tool, including "-h", and the file before
    // it is dropped. In "--help -js s.js" help comes first and nothing is passed on. Matching
    // respects case, so "-JS" is no client option.
    const Case cases[] = {
        {{"orvia"}, Kind::None, {}},
        {{"orvia", "/tmp/a.png", "-plugin", "x.ovplugin"}, Kind::None, {}},
        {{"orvia", "-js", "s.js"}, Kind::HandToTool, {"-js", "s.js"}},
        {{"orvia", "-javascript"}, Kind::HandToTool, {"-javascript"}},
        {{"orvia", "a.png", "-jsa", "s.js", "-h"}, Kind::HandToTool, {"-jsa", "s.js", "-h"}},
        {{"orvia", "-jsio"}, Kind::HandToTool, {"-jsio"}},
        {{"orvia", "-diff", "a.png", "b.png"}, Kind::HandToTool, {"-diff", "a.png", "b.png"}},
        {{"orvia", "--help", "-js", "s.js"}, Kind::Help, {}},
        {{"orvia", "-h"}, Kind::Help, {}},
        // Options of the tool alone and the older script option are not client options here.
        {{"orvia", "-mcp", "-screenshot", "-JS", "-javacript", "x"}, Kind::None, {}},
    };
    for (const Case &c : cases) {
        const GVClientModeRequest request = GVClientModeForArguments(c.arguments);
        EXPECT_EQ(request.kind, c.kind) << c.arguments.join(' ').toStdString();
        EXPECT_EQ(request.toolArguments, c.toolArguments) << c.arguments.join(' ').toStdString();
    }
    const QStringList usage = GVClientModeUsageText(QStringLiteral("orvia")).split('\n');
    // The text ends with a newline, so splitting ten lines gives an empty eleventh element.
    ASSERT_EQ(usage.size(), 11);
    EXPECT_EQ(usage[0], "Usage: ");
    EXPECT_EQ(usage[1], "orvia [options...]");
    EXPECT_EQ(usage[6], " -jsio                      Run JavaScript code read from stdin.");
    EXPECT_TRUE(usage[9].endsWith("/skills/orvia-javascript-api"));
    EXPECT_EQ(usage[10], "");
}
