/*
 * Runs the command line program and the editor's own executable as child processes and checks
 * their exit status and standard output. The test process plays the editor: the fixture registers
 * event handlers and a service, and runProgram turns an event loop while the child runs, so a
 * script goes from the child over the bus to a handler and its reply comes back as the child's
 * output. The handlers note what arrives in the fixture's members, which the test bodies then
 * compare. The last test needs the opposite, a bus without that service, and uses shell scripts as
 * editors.
 */
#include "cli/GVOrviaCLI.h"

#include "ae/AppleEvent.h"
#include "ae/ScriptingDictionary.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>
#include <unistd.h>

// The tests run the program against event handlers of their own on a private session bus.
extern const bool orviaTestUsesPrivateSessionBus = true;

namespace {

struct ProgramRun {
    // Stays -1 when the program ran out of time or crashed, so such a run equals neither of the
    // expected codes 0 and 1.
    int status = -1;
    QString output;
};

// Runs the program and serves our events while it runs (the program waits for their replies).
ProgramRun runProgram(const QString &program, const QStringList &arguments, const QByteArray &input = {},
                      const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment()) {
    QProcess process;
    process.setProcessEnvironment(environment);
    // Standard error is kept out of the output, so the comparisons prove that a message, errors
    // included, went to standard output.
    process.setProcessChannelMode(QProcess::SeparateChannels);
    // A local event loop instead of waitForFinished: the handlers run in this very process, and
    // blocking here would leave the child waiting for a reply that nobody could send.
    QEventLoop loop;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&process, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
    // Upper limit of 60 seconds for a child that hangs. The loop is the timer's context object, so
    // a timer still pending when this function returns is dropped with it.
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    process.start(program, arguments);
    process.write(input);
    // Ends the child's standard input once the bytes are written. Without it the options that read
    // their input to the end, such as -jsio, would keep waiting, even when the input is empty.
    process.closeWriteChannel();
    loop.exec();
    ProgramRun run;
    // Still running here means that the time limit or a process error ended the loop. The child is
    // killed and the untouched defaults are returned, status -1 and no output.
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(2000);
        return run;
    }
    run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.output = QString::fromUtf8(process.readAllStandardOutput());
    return run;
}

ProgramRun runCLI(const QStringList &arguments, const QByteArray &input = {}) {
    return runProgram(QStringLiteral(ORVIACLI_PROGRAM), arguments, input);
}

// A short write counts as a failure too, so a test never goes on with a truncated script.
bool writeFile(const QString &path, const QByteArray &bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Stand-ins for the editor's handlers, recording what arrives.
class OrviaCLIEditorTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!QDBusConnection::sessionBus().isConnected()) GTEST_SKIP() << "no session bus";
        auto &manager = ae::EventManager::sharedManager();
        // The script is recorded before the refusal is considered, so `scripts` shows what was
        // sent even when the reply is an error.
        manager.setEventHandler(
            "sfri", "dojs", [this](const ae::AppleEvent &event, const ae::EventReplyPtr &reply) {
                scripts << event.directObject().toString();
                if (refuse) {
                    reply->setError(-10000, QStringLiteral("Orvia JavaScript automation is disabled."));
                    return;
                }
                // A result is set only when the sender asked for one through `rout` and the script
                // is not empty. The newline belongs to the result: the expected outputs hold it
                // once, which shows that the program prints a result as it is.
                if (event.parameters.value(QStringLiteral("rout")).toBool() &&
                    !event.directObject().toString().isEmpty())
                    reply->setResult(QStringLiteral("ran: ") + event.directObject().toString() +
                                     QLatin1Char('\n'));
            });
        manager.setEventHandler(
            "Orva", "diff", [this](const ae::AppleEvent &event, const ae::EventReplyPtr &) {
                diffs << ae::filePathFromValue(event.parameters.value(QStringLiteral("Pth1")))
                      << ae::filePathFromValue(event.parameters.value(QStringLiteral("Pth2")));
            });
        manager.setEventHandler(
            "Scrn", "shot",
            [this](const ae::AppleEvent &event, const ae::EventReplyPtr &) { shots << event.parameters; });
        manager.setEventHandler("misc", "actv", [this](const ae::AppleEvent &) { ++activations; });
        // Registered last, so that the handlers are in place before a child can find the service
        // and send to it.
        ASSERT_TRUE(manager.registerService());
    }
    // Google Test calls this after a skipped or failed SetUp as well. The manager is shared by the
    // whole process and the handlers hold `this`, so they must be gone before the fixture is
    // destroyed.
    void TearDown() override {
        auto &manager = ae::EventManager::sharedManager();
        manager.unregisterService();
        // Must name the same four events as SetUp. One left out would keep a handler that points
        // to a dead fixture while later tests run.
        const std::pair<const char *, const char *> events[] = {
            {"sfri", "dojs"}, {"Orva", "diff"}, {"Scrn", "shot"}, {"misc", "actv"}};
        for (const auto &[eventClass, eventID] : events)
            manager.removeEventHandler(eventClass, eventID);
    }
    QStringList scripts;
    QStringList diffs;
    QList<QVariantMap> shots;
    int activations = 0;
    // Set by a test before it starts the program; the script handler reads it when an event
    // arrives.
    bool refuse = false;
    // Made anew for each test and deleted with the fixture, together with the files written into
    // it.
    QTemporaryDir dir;
};

} // namespace

TEST_F(OrviaCLIEditorTest, RunsScriptsAndPrintsTheirOutput) {
    // The umlaut and the sharp s check that the script stays intact from the file's UTF-8 through
    // the event and back to the output.
    const QByteArray script = "print(\"Grüße\");\n";
    const QString path = dir.filePath("script.js");
    ASSERT_TRUE(writeFile(path, script));
    const ProgramRun fromFile = runCLI({"-js", path});
    EXPECT_EQ(fromFile.status, 0);
    EXPECT_EQ(fromFile.output, "ran: " + QString::fromUtf8(script) + "\n");
    const ProgramRun fromInput = runCLI({"-jsio"}, "1 + 1");
    EXPECT_EQ(fromInput.status, 0);
    EXPECT_EQ(fromInput.output, "ran: 1 + 1\n");
    // An empty script is sent all the same; a reply without a result prints nothing.
    const ProgramRun empty = runCLI({"-jsio"});
    EXPECT_EQ(empty.status, 0);
    EXPECT_EQ(empty.output, "");
    EXPECT_EQ(scripts, (QStringList{QString::fromUtf8(script), "1 + 1", ""}));
    // Neither -js nor -jsio brings the editor to the front. The -jsa run below sends the same
    // script and adds exactly one activation.
    EXPECT_EQ(activations, 0);

    const ProgramRun activating = runCLI({"-jsa", path});
    EXPECT_EQ(activating.status, 0);
    EXPECT_EQ(activating.output, "ran: " + QString::fromUtf8(script) + "\n");
    EXPECT_EQ(activations, 1);
}

// The editor's own executable started with a client option hands the work to the tool beside it: the
// script runs in the running copy and its output is printed; its help is the client mode's own.
TEST_F(OrviaCLIEditorTest, TheEditorsClientOptionsRunThroughTheTool) {
    const QString path = dir.filePath("client.js");
    ASSERT_TRUE(writeFile(path, "print(2)"));
    const ProgramRun fromFile = runProgram(QStringLiteral(ORVIA_PROGRAM), {"-js", path});
    EXPECT_EQ(fromFile.status, 0);
    EXPECT_EQ(fromFile.output, "ran: print(2)\n");
    // An option that is not known is passed over, and the client option after it still takes
    // effect.
    const ProgramRun fromInput =
        runProgram(QStringLiteral(ORVIA_PROGRAM), {"--no-such-option", "-jsio"}, "3");
    EXPECT_EQ(fromInput.status, 0);
    EXPECT_EQ(fromInput.output, "ran: 3\n");
    EXPECT_EQ(scripts, (QStringList{"print(2)", "3"}));

    const ProgramRun missing = runProgram(QStringLiteral(ORVIA_PROGRAM), {"-js"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.output, "Error: missing path argument to -js\n");
    const ProgramRun diff = runProgram(QStringLiteral(ORVIA_PROGRAM), {"-diff", path});
    EXPECT_EQ(diff.status, 1);
    EXPECT_EQ(diff.output, "Error: diff needs two arguments.\n");
    // The first client option decides.
    const ProgramRun help = runProgram(QStringLiteral(ORVIA_PROGRAM), {"-h", "-js", path});
    EXPECT_EQ(help.status, 0);
    EXPECT_TRUE(help.output.startsWith("Usage: \norvia [options...]\n -diff <file1> <file2>"))
        << help.output.toStdString();
    EXPECT_FALSE(help.output.contains("-mcp")) << "the editor offers the five client options only";
    // Still the two scripts from the first runs: the failed calls sent nothing, and neither did
    // the help call, although a valid -js followed it.
    EXPECT_EQ(scripts.size(), 2);
}

TEST_F(OrviaCLIEditorTest, ReportsAFailedEventAsAFailure) {
    refuse = true;
    const ProgramRun run = runCLI({"-jsio"}, "print(1)");
    // The error text set by the handler comes back over the bus and is printed after `Error: `,
    // with exit status 1.
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, "Error: Orvia JavaScript automation is disabled.\n");
}

TEST_F(OrviaCLIEditorTest, RefusesUnreadableInput) {
    const ProgramRun missing = runCLI({"-js", dir.filePath("none.js")});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.output,
              "Error: could not read JavaScript from path: `" + dir.filePath("none.js") + "`.\n");
    // -jsa brings the editor to the front before it reads the file.
    const ProgramRun activating = runCLI({"-jsa", dir.filePath("none.js")});
    EXPECT_EQ(activating.status, 1);
    EXPECT_EQ(activating.output,
              "Error: could not read JavaScript from path: `" + dir.filePath("none.js") + "`.\n");
    EXPECT_EQ(activations, 1);
    // The bytes ff and fe occur nowhere in valid UTF-8, so the input must be turned down as a
    // whole and not sent with replacement characters.
    const ProgramRun binary = runCLI({"-jsio"}, QByteArray("print(\xff\xfe)"));
    EXPECT_EQ(binary.status, 1);
    EXPECT_EQ(binary.output, "Error: could not read UTF-8 JavaScript from stdin.\n");
    // None of the three runs got as far as sending a script, not even the one that had already
    // activated the editor.
    EXPECT_TRUE(scripts.isEmpty());
}

TEST_F(OrviaCLIEditorTest, OpensImagesComparesAndTakesScreenshots) {
    // The quotes and the space in the name check that the path is escaped when it is placed in the
    // script.
    const QString image = dir.filePath("odd \"name\".png");
    ASSERT_TRUE(writeFile(image, "x"));
    const ProgramRun open = runCLI({"-foo", image});
    EXPECT_EQ(open.status, 0);
    EXPECT_EQ(open.output, "");
    ASSERT_EQ(scripts.size(), 1);
    EXPECT_EQ(scripts[0], "orvia.open(" + GVJavaScriptStringLiteral(image) + ");");
    EXPECT_EQ(activations, 1);

    // A bare argument is taken as an image path. A folder exists but is not a file, so it is
    // refused before the editor is activated, and the count goes from 1 to only 2 with the
    // comparison below.
    const ProgramRun folder = runCLI({dir.path()});
    EXPECT_EQ(folder.status, 1);
    EXPECT_EQ(folder.output, "Error: image file does not exist: `" + dir.path() + "`.\n");

    const ProgramRun diff = runCLI({"-diff", "/tmp/one.png", "/tmp/x/../two.png"});
    EXPECT_EQ(diff.status, 0);
    // The paths arrive absolute and tidied, `/tmp/x/../two.png` as `/tmp/two.png`, and the files
    // need not exist for the event to be sent.
    EXPECT_EQ(diffs, (QStringList{"/tmp/one.png", "/tmp/two.png"}));
    EXPECT_EQ(activations, 2);

    EXPECT_EQ(runCLI({"-screenshot"}).status, 0);
    EXPECT_EQ(activations, 3);
    EXPECT_EQ(runCLI({"-screenshot", "0", "Finder"}).status, 0);
    EXPECT_EQ(activations, 3); // a given delay, even 0, leaves the front application alone
    ASSERT_EQ(shots.size(), 2);
    // A QVariantMap keeps its keys sorted, so this order does not depend on the order in which the
    // program set them.
    EXPECT_EQ(shots[0].keys(), (QStringList{"dlay", "wlyr"}));
    EXPECT_EQ(shots[0].value("wlyr"), true);
    EXPECT_EQ(shots[1].value("appn"), "Finder");
    EXPECT_EQ(shots[1].value("dlay").toDouble(), 0.0);
}

TEST(OrviaCLIProgramTest, HelpGoesToStandardOutput) {
    const ProgramRun run = runCLI({"--help"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, GVCLIHelpText("orviacli"));
}

// With -mcp the program answers the automation protocol on standard output, one message a line, and
// its tools run their scripts in the editor.
TEST_F(OrviaCLIEditorTest, ServesTheAutomationProtocolWithScriptsRunInTheEditor) {
    // Two requests, one on each line; the end of input then lets the program finish with status 0.
    // The second request needs the delimiter `j` because its text contains a parenthesis followed
    // by a quote, in `print(1)"`, which would end a plain raw string early.
    const QByteArray input =
        R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-06-18"}})"
        "\n"
        R"j({"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"name":"run_javascript",)j"
        R"j("arguments":{"javascript":"print(1)"}}})j"
        "\n";
    const ProgramRun run = runCLI({"-mcp"}, input);
    EXPECT_EQ(run.status, 0);
    const QStringList lines = run.output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Exactly two lines: anything else printed to standard output would break a client that reads
    // one message per line.
    ASSERT_EQ(lines.size(), 2) << run.output.toStdString();
    const QJsonObject initialized = QJsonDocument::fromJson(lines[0].toUtf8()).object();
    EXPECT_EQ(initialized.value("id").toInt(), 1);
    EXPECT_TRUE(initialized.value("result").toObject().contains("serverInfo"));
    const QJsonObject called = QJsonDocument::fromJson(lines[1].toUtf8()).object();
    EXPECT_EQ(called.value("id").toInt(), 2);
    const QJsonArray content = called.value("result").toObject().value("content").toArray();
    ASSERT_FALSE(content.isEmpty()) << lines[1].toStdString();
    EXPECT_EQ(content[0].toObject().value("text").toString(), "ran: print(1)\n");
    EXPECT_EQ(scripts, QStringList{"print(1)"});
}

TEST(OrviaCLIProgramTest, WithoutAnEditorToFindOrStartItFails) {
    if (!QDBusConnection::sessionBus().isConnected()) GTEST_SKIP() << "no session bus";
    // A service still registered on this bus would answer the program, and the failures expected
    // below would not happen.
    ASSERT_FALSE(ae::EventManager::serviceIsRunning());
    // A copy of the program in a folder of its own, with nothing beside it and nothing on the search
    // path (a hard link where the file system allows, so nothing large is copied).
    QTemporaryDir folder(QCoreApplication::applicationDirPath() + "/cli-XXXXXX");
    ASSERT_TRUE(folder.isValid());
    const QString program = folder.filePath("orviacli");
    // A hard link cannot cross file systems, which is why the folder lies beside the test program
    // and not in the temporary folder. A copy takes over when linking fails.
    if (::link(ORVIACLI_PROGRAM, program.toLocal8Bit().constData()) != 0) {
        ASSERT_TRUE(QFile::copy(ORVIACLI_PROGRAM, program));
    }
    const QString script = folder.filePath("s.js");
    ASSERT_TRUE(writeFile(script, "print(1)"));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // This folder is never created, so a search along the path finds nothing.
    environment.insert("PATH", folder.filePath("empty"));

    const ProgramRun none = runProgram(program, {"-js", script}, {}, environment);
    EXPECT_EQ(none.status, 1);
    EXPECT_EQ(none.output, "Error: could not locate Orvia.app to run JavaScript.\n");
    const ProgramRun activating = runProgram(program, {"-jsa", script}, {}, environment);
    EXPECT_EQ(activating.status, 1);
    // With -jsa the program announces the launch before it looks for the editor, so the line
    // appears even though the search then fails.
    EXPECT_EQ(activating.output, "Launching.\nError: could not locate Orvia.app to run JavaScript.\n");

    // An editor that ends without ever answering fails at once, with the reason: the one on the search
    // path when none is beside the program, and the one beside it first.
    const auto writeEditor = [](const QString &path) {
        // The script leaves an empty file named after itself, `bin/orvia.ran` for `bin/orvia`, as
        // proof that it was started, then exits with 3. The permissions are set afterwards because
        // a newly written file is not executable.
        return writeFile(path, "#!/bin/sh\n: >\"$0.ran\"\nexit 3\n") &&
               QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    };
    ASSERT_TRUE(QDir(folder.path()).mkdir("bin"));
    ASSERT_TRUE(writeEditor(folder.filePath("bin/orvia")));
    environment.insert("PATH", folder.filePath("bin"));
    const QString endedMessage =
        "Error: could not launch Orvia.app to run JavaScript: it ended before it was ready.\n";
    const ProgramRun fromPath = runProgram(program, {"-screenshot"}, {}, environment);
    EXPECT_EQ(fromPath.status, 1);
    EXPECT_EQ(fromPath.output, endedMessage);
    EXPECT_TRUE(QFile::exists(folder.filePath("bin/orvia.ran")));

    ASSERT_TRUE(writeEditor(folder.filePath("orvia")));
    // The old mark has to go, or the last check could not tell whether the editor on the search
    // path was started again.
    ASSERT_TRUE(QFile::remove(folder.filePath("bin/orvia.ran")));
    // The search path still leads to `bin`, so both editors can be found and the marks show which
    // one was chosen.
    const ProgramRun beside = runProgram(program, {"-screenshot"}, {}, environment);
    EXPECT_EQ(beside.status, 1);
    EXPECT_EQ(beside.output, endedMessage);
    EXPECT_TRUE(QFile::exists(folder.filePath("orvia.ran")));
    EXPECT_FALSE(QFile::exists(folder.filePath("bin/orvia.ran")));
}
