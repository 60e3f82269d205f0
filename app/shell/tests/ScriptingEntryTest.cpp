// The application's scripting entry: scripts run in process and from other processes over the
// session bus (do JavaScript with its replies, the permission question, re-entrancy, the time limit),
// the application's other events and the include directive.

#include "ae/AppleEvent.h"
#include "ae/ScriptingDictionary.h"
#include "cg/Color.h"
#include "document/GVDocument.h"
#include "document/GVDocumentController.h"
#include "document/GVPasteboardHelper.h"
#include "foundation/KLAlert.h"
#include "layers/GVGroupLayer.h"
#include "ns/Log.h"
#include "ns/UndoManager.h"
#include "ns/UserDefaults.h"
#include "script/KJSRegistration.h"
#include "script/KJSRuntime.h"
#include "shell/GVAppDelegate.h"
#include "shell/GVApplication.h"
#include "shell/GVHandOver.h"
#include "shell/GVJavaScriptScriptingResult.h"
#include "shell/GVShellInfo.h"

#include <QClipboard>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// One set of defaults and one delegate for the whole binary: the application keeps pointers to them.
ns::UserDefaults &testDefaults() {
    // Both statics are heap objects that are never deleted, so no destructor at exit can take them
    // away from application code that still holds a pointer. The settings go to an ini file in a
    // fresh temporary folder, not to the user's own.
    static QTemporaryDir *dir = new QTemporaryDir;
    // The lambda runs once, on the first call. All tests therefore share one store, and a value
    // set by one test is still there in the next unless SetUp or the test itself overwrites it.
    static auto *defaults = [] {
        auto *d = new ns::UserDefaults(dir->filePath(QStringLiteral("scripting.ini")));
        GVAppDelegate::setupDefaults(*d);
        return d;
    }();
    return *defaults;
}

// Built on first use with the shared defaults, which are created first because they are the
// constructor's argument.
GVAppDelegate &testDelegate() {
    static auto *delegate = new GVAppDelegate(testDefaults());
    return *delegate;
}

struct ProcessResult {
    // Stays -1 when the program could not be started, which tells that case apart from exit codes
    // 0 and 1.
    int status = -1;
    QString output;
};

// Runs a program while this process's event loop answers its events.
ProcessResult runAnswering(const QString &program, const QStringList &arguments) {
    QProcess process;
    process.start(program, arguments);
    // A program that does not start within 10 seconds gives the default result: status -1 and
    // empty output.
    if (!process.waitForStarted(10000)) return {};
    // The called service lives in this very process, so the wait has to spin the event loop. A
    // blocking wait would leave the child waiting for a reply that this process could not send.
    // After 60 seconds the child is killed so that a hanging call cannot block the run.
    if (!QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 60000)) process.kill();
    // Trimming removes the final newline, so callers can compare the output with plain literals.
    // Error output is not part of the result.
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()).trimmed()};
}

// An event through the tests' sender: the reply with every value tagged with its D-Bus kind.
QJsonObject sendEvent(const QString &eventClass, const QString &eventID, const QJsonObject &parameters,
                      int *status = nullptr) {
    // The helper program takes class, ID and the parameters as one compact JSON argument and
    // prints the reply as JSON. It runs as a separate process, so the event really crosses the
    // bus.
    const ProcessResult result = runAnswering(
        QStringLiteral(ORVIA_EVENT_HELPER),
        {eventClass, eventID, QString::fromUtf8(QJsonDocument(parameters).toJson(QJsonDocument::Compact))});
    // The tests rely on 0 for a reply without an error and 1 for a reply that carries one.
    if (status) *status = result.status;
    // Output that is not a JSON object becomes an empty object here, so a lost reply shows up as
    // missing keys and not as a parse failure.
    return QJsonDocument::fromJson(result.output.toUtf8()).object();
}

// A call made with gdbus, the desktop's own D-Bus client: its printed answer.
QString gdbus(const QString &eventClass, const QString &eventID, const QString &parameters) {
    // The parameters are written in GVariant text form, where angle brackets mark a variant, as in
    // {'rout': <true>}. The answer comes back in the same notation as a tuple with one dictionary:
    // ({...},).
    return runAnswering(QStringLiteral("gdbus"), {"call", "--session", "--dest", "com.kestrelloom.Orvia",
                                                  "--object-path", "/com/kestrelloom/Orvia", "--method",
                                                  "com.kestrelloom.Orvia.Events.HandleEventWithReply",
                                                  eventClass, eventID, parameters})
        .output;
}

// The same event sent with dbus-send, the bus's own client, which sends only basic types: its
// parameters go as text in gdbus's form to the text method. Its printed answer without the first line
// (the call's time and serial numbers).
QString dbusSend(const QString &eventClass, const QString &eventID, const QString &parameters) {
    // Each argument needs the "string:" prefix, because dbus-send has to be told the type of every
    // value it sends.
    const QString answer =
        runAnswering(QStringLiteral("dbus-send"),
                     {"--session", "--print-reply", "--dest=com.kestrelloom.Orvia", "/com/kestrelloom/Orvia",
                      "com.kestrelloom.Orvia.Events.HandleEventWithParameterText", "string:" + eventClass,
                      "string:" + eventID, "string:" + parameters})
            .output;
    // Each line without its indentation and with single blanks (dbus-send pads by nesting depth).
    QStringList lines = answer.section(QLatin1Char('\n'), 1).split(QLatin1Char('\n'));
    // Matches runs of two or more blanks; single blanks stay as they are. The pattern also applies
    // inside printed strings, so expected answers must not contain double blanks.
    static const QRegularExpression blanks(QStringLiteral("  +"));
    // Turns a padded line such as "variant             string" into "variant string", which lets
    // the expected texts be written flat, without dbus-send's nesting.
    for (QString &line : lines)
        line = line.trimmed().replace(blanks, QStringLiteral(" "));
    return lines.join(QLatin1Char('\n'));
}

// The form a string takes in the helper's JSON: the value under its type tag. The other tags used
// in these tests are "i" and "x" for 32 and 64 bit integers, "d" for doubles, "b" for booleans,
// "list" for arrays, and "desc" with "value" for typed descriptors.
QJsonObject text(const QString &value) {
    return QJsonObject{{"s", value}};
}

// Puts the application's scripting entry on the session bus for each test and records what it
// shows and logs. The hooks, the defaults and the shared application are global, so SetUp brings
// them to a known state and TearDown removes what refers to the fixture.
class ScriptingEntryTest : public ::testing::Test {
protected:
    void SetUp() override {
        KJSRegisterScriptClasses();
        app = GVApplication::sharedApplication();
        ASSERT_NE(app, nullptr);
        app->installScriptingEntry(&testDelegate(), testDefaults());
        // Installing the entry must not by itself claim the bus name; registering is the separate
        // next step. The check also fails if an earlier test left the service registered.
        ASSERT_FALSE(ae::EventManager::sharedManager().isRegistered());
        ASSERT_TRUE(ae::EventManager::sharedManager().registerService());
        // Permission and time limit are set again for each test because the defaults are shared:
        // some tests switch the permission off, and one lowers the limit to 2 seconds.
        testDefaults().setBool(true, QStringLiteral("enableScriptRun"));
        testDefaults().setObject(300, QStringLiteral("scriptTimeLimit"));
        // No alert waits for a person: its message is recorded and the answer comes from the
        // test's responder, or is a default Response if none is set. The responder is looked up at
        // the time of the alert, so a test may assign or replace it midway.
        KLAlert::setAutomaticResponder([this](const KLAlert::Request &request) {
            alerts.append(request.messageText);
            return responder ? responder(request) : KLAlert::Response{};
        });
        // Collects the log lines so that tests can check messages that never reach the caller.
        ns::setLogSink([this](const QString &line) { logged.append(line); });
    }
    // The log sink and the alert responder capture this fixture, and the hooks capture local
    // variables of the tests. They are global, so they must be emptied before those objects are
    // gone.
    void TearDown() override {
        ns::setLogSink({});
        KLAlert::setAutomaticResponder({});
        // Drops a check set by a test, so that the next test's events are accepted again.
        ae::EventManager::sharedManager().setCallerCheck({});
        ae::EventManager::sharedManager().unregisterService();
        auto &hooks = GVAppDelegate::commandHooks();
        hooks.compareImageFiles = {};
        hooks.terminate = {};
        // A copy: closing removes the document from the controller's list.
        const auto documents = GVDocumentController::gvshared().documents();
        for (const auto &document : documents)
            document->close();
    }

    // With 'rout' true the reply is one text, the printed lines followed by the result. Without
    // 'rout' the tests below call sendEvent directly and get the result with its own type.
    QJsonObject doJavaScript(const QString &script, bool returningStdout = true) {
        return sendEvent("sfri", "dojs", {{"----", script}, {"rout", returningStdout}});
    }

    GVApplication *app = nullptr;
    // Message texts of the alerts in the order they were shown, including those the responder
    // answered.
    QStringList alerts;
    QStringList logged;
    // Empty unless a test sets it. It may itself send events, as the re-entrancy test does.
    KLAlert::Responder responder;
};

TEST_F(ScriptingEntryTest, GdbusGetsWhatTheScriptPrintedThenItsResult) {
    // The script prints 2 and a, and its last expression is 3. The answer is therefore the three
    // lines "2", "a" and "3", each ended by a newline, which gdbus prints as \n.
    const QString answer = gdbus("sfri", "dojs", "{'----': <'print(1+1); print(\"a\"); 3'>, 'rout': <true>}");
    EXPECT_EQ(answer, QStringLiteral("({'----': <'2\\na\\n3\\n'>},)"));
    // A script that returns nothing answers its printed lines alone.
    EXPECT_EQ(doJavaScript("print('only')").value("----").toObject(), text("only\n"));
}

TEST_F(ScriptingEntryTest, DbusSendGetsTheAnswersGdbusGets) {
    auto document = app->makeUntitledDocumentWithSize(QSizeF(1000, 1000));
    ASSERT_TRUE(document);
    // Read from the document instead of being assumed, because the error text for a bad layer
    // index quotes the count.
    const qint64 layerCount = qint64(document->baseGroup()->layers().size());
    // One event with the answer expected from each client: gdbus's own notation, and dbus-send's
    // after the clean-up in dbusSend.
    struct Case {
        const char *eventClass;
        const char *eventID;
        QString parameters;
        QString gdbusAnswer;
        QString dbusSendAnswer;
    };
    // The flat form of a reply whose single entry is a text; %1 takes that text, newlines
    // included.
    const QString printed = QStringLiteral(R"(array [
dict entry(
string "----"
variant string "%1"
)
])");
    // The flat form of an error reply: the number goes into %1 and the message into %2, in the
    // order of the two arg calls.
    const QString failed = QStringLiteral(R"(array [
dict entry(
string "errn"
variant int32 %1
)
dict entry(
string "errs"
variant string "%2"
)
])");
    // The cases cover both reply shapes and the number widths: 7 travels as int32, while 2 to the
    // power of 40 does not fit and travels as int64. The object {a: [1, null], b: 2.5} becomes a
    // 'reco' structure whose 'usrf' list alternates keys and values.
    const Case cases[] = {
        {"sfri", "dojs", "{'----': <'print(1+1); print(\"a\"); 3'>, 'rout': <true>}",
         "({'----': <'2\\na\\n3\\n'>},)", printed.arg("2\na\n3\n")},
        {"sfri", "dojs", "{'rout': <true>}",
         "({'errn': <-10000>, 'errs': <'You must provied a script or file to execute.'>},)",
         failed.arg(-10000).arg("You must provied a script or file to execute.")},
        {"sfri", "dojs", "{'file': <'/nonexistent/folder/s.js'>}",
         "({'errn': <-10000>, 'errs': <'Could not read the file.'>},)",
         failed.arg(-10000).arg("Could not read the file.")},
        {"sfri", "dojs", "{'----': <'7'>}", "({'----': <7>},)", R"(array [
dict entry(
string "----"
variant int32 7
)
])"},
        {"sfri", "dojs", "{'----': <'Math.pow(2, 40)'>}", "({'----': <int64 1099511627776>},)", R"(array [
dict entry(
string "----"
variant int64 1099511627776
)
])"},
        {"sfri", "dojs", "{'----': <'({a: [1, null], b: 2.5})'>}",
         "({'----': <('reco', <{'usrf': <[<'a'>, <[<1>, <('null', <''>)>]>, <'b'>, <2.5>]>}>)>},)", R"(array [
dict entry(
string "----"
variant struct {
string "reco"
variant array [
dict entry(
string "usrf"
variant array [
variant string "a"
variant array [
variant int32 1
variant struct {
string "null"
variant string ""
}
]
variant string "b"
variant double 2.5
]
)
]
}
)
])"},
        {"Orvd", "Crop", "{'Rect': <[<1>, <2>, <3>]>}",
         "({'errn': <-10000>, 'errs': <'The bounds must be a list of 4 integers'>},)",
         failed.arg(-10000).arg("The bounds must be a list of 4 integers")},
        {"core", "delo", "{'----': <('obj ', <{'key': <'layers'>, 'form': <'indx'>, 'seld': <int64 -1>}>)>}",
         QStringLiteral("({'errn': <1>, 'errs': <'The index -1 is beyond the layer count (%1)'>},)")
             .arg(layerCount),
         failed.arg(1).arg(QStringLiteral("The index -1 is beyond the layer count (%1)").arg(layerCount))},
    };
    // Each case is sent twice, once per client, so no case may change what the second one sees.
    // That is why the document commands in the table are ones that get refused.
    for (const Case &c : cases) {
        // Compared as std::string so that a failure prints readable text.
        EXPECT_EQ(gdbus(c.eventClass, c.eventID, c.parameters).toStdString(), c.gdbusAnswer.toStdString())
            << c.parameters.toStdString();
        EXPECT_EQ(dbusSend(c.eventClass, c.eventID, c.parameters).toStdString(),
                  c.dbusSendAnswer.toStdString())
            << c.parameters.toStdString();
    }
    // What dbus-send asks of the document happens as it does from gdbus.
    EXPECT_EQ(dbusSend("Orvd", "Crop", "{'Rect': <[<10>, <10>, <100>, <50>]>}"), "array [\n]");
    // The last two numbers of the rectangle are width and height, not a far corner: {10, 10, 100,
    // 50} gives 100 by 50, where corners would have given 90 by 40.
    EXPECT_EQ(document->canvasSize(), QSizeF(100, 50));
    // Without permission the alert asks; Deny refuses.
    testDefaults().setBool(false, QStringLiteral("enableScriptRun"));
    // The first button is Deny, and false leaves the suppression box unticked.
    responder = [](const KLAlert::Request &) { return KLAlert::Response{KLAlert::FirstButtonReturn, false}; };
    // For do JavaScript with 'rout' the refusal comes back as the text result, ended by a newline,
    // and not as an error number. The screenshot, save and export commands report the same refusal
    // under 'errs'.
    EXPECT_EQ(dbusSend("sfri", "dojs", "{'----': <'1+2'>, 'rout': <true>}"),
              printed.arg("Orvia JavaScript automation is disabled.\n"));
    EXPECT_TRUE(alerts.contains("Allow JavaScript?"));
    // Text that is no dictionary of variants runs nothing and says where it stopped.
    const QString unreadable = dbusSend("sfri", "dojs", "{'----': 'print(1)'}");
    // The value lacks the angle brackets of a variant, so the text describes a dictionary of
    // strings, which the method does not take.
    EXPECT_TRUE(unreadable.contains("int32 -50")) << unreadable.toStdString();
    EXPECT_TRUE(unreadable.contains("The parameters could not be read:")) << unreadable.toStdString();
}

TEST_F(ScriptingEntryTest, WithoutPermissionTheAlertAsksAndOnlyAllowWithTheBoxStoresIt) {
    testDefaults().setBool(false, QStringLiteral("enableScriptRun"));
    struct Case {
        const char *name;
        int button;
        bool box;
        QString expected;
        bool stored;
    };
    // The order matters: the last case stores the permission, after which no alert would appear,
    // so a case added behind it would fail. The first case shows that a ticked box does not store
    // anything when the answer is Deny.
    const Case cases[] = {
        {"DenyWithTheBox", KLAlert::FirstButtonReturn, true, "Orvia JavaScript automation is disabled.\n",
         false},
        {"AllowWithoutTheBox", KLAlert::SecondButtonReturn, false, "3\n", false},
        {"AllowWithTheBox", KLAlert::SecondButtonReturn, true, "3\n", true},
    };
    for (const Case &c : cases) {
        alerts.clear();
        // Assigned anew in each round because it refers to the current case. It also checks that
        // Deny comes first, which is what gives the button constants in the table their meaning.
        responder = [&](const KLAlert::Request &request) {
            EXPECT_EQ(request.buttonTitles, QStringList({"Deny", "Allow"}));
            EXPECT_TRUE(request.showsSuppressionButton);
            return KLAlert::Response{c.button, c.box};
        };
        EXPECT_EQ(doJavaScript("1+2").value("----").toObject(), text(c.expected)) << c.name;
        // The whole list is compared, so a second question for the same script would fail too.
        EXPECT_EQ(alerts, QStringList{"Allow JavaScript?"}) << c.name;
        EXPECT_EQ(testDefaults().boolForKey("enableScriptRun"), c.stored) << c.name;
    }
    // Once stored, nobody is asked.
    alerts.clear();
    // The permission stored by the last case is still in the defaults, so this script has to run
    // without an alert.
    doJavaScript("1");
    EXPECT_TRUE(alerts.isEmpty());
}

TEST_F(ScriptingEntryTest, MissingScriptAndUnreadableFileReplyErrors) {
    int status = 0;
    // Only 'rout' is sent, with neither a script nor a file to take one from.
    QJsonObject reply = sendEvent("sfri", "dojs", {{"rout", true}}, &status);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(reply.value("errn").toObject(), QJsonObject({{"i", -10000}}));
    EXPECT_EQ(reply.value("errs").toObject(), text("You must provied a script or file to execute."));
    reply = sendEvent("sfri", "dojs", {{"file", "/nonexistent/folder/s.js"}});
    EXPECT_EQ(reply.value("errs").toObject(), text("Could not read the file."));
    // A direct parameter ending in .js is taken as a path, so a missing file is reported as
    // unreadable and its name is not run as a script.
    reply = sendEvent("sfri", "dojs", {{"----", "/nonexistent/folder/s.js"}});
    EXPECT_EQ(reply.value("errs").toObject(), text("Could not read the file."));
}

TEST_F(ScriptingEntryTest, ResultsReplyAsTheirDescriptors) {
    // Without 'rout' the result keeps its type, here a record instead of printed text.
    const QJsonObject record = sendEvent("sfri", "dojs", {{"----", "({a: [1, null], b: 2.5})"}});
    // The object's own keys have no four-letter codes, so they go into one flat list under 'usrf':
    // a, [1, null], b, 2.5. The null inside the array keeps its place as a descriptor of type
    // 'null' with an empty value.
    const QJsonObject expected{
        {"desc", "reco"},
        {"value",
         QJsonObject{
             {"usrf",
              QJsonObject{
                  {"list", QJsonArray{text("a"),
                                      QJsonObject{{"list", QJsonArray{QJsonObject{{"i", 1}},
                                                                      QJsonObject{{"desc", "null"},
                                                                                  {"value", text("")}}}}},
                                      text("b"), QJsonObject{{"d", 2.5}}}}}}}}};
    EXPECT_EQ(record.value("----").toObject(), expected) << QJsonDocument(record).toJson().toStdString();
    struct Case {
        const char *script;
        QJsonObject expected;
    };
    // Whole numbers take the smallest integer type that holds them. The edges are tested on both
    // sides: -2147483648 is still 32 bit, while 2147483648 is one above the largest 32 bit value
    // and becomes 64 bit.
    const Case cases[] = {
        {"7", {{"i", 7}}},
        {"Math.pow(2, 40)", {{"x", qint64(1) << 40}}},
        {"-Math.pow(2, 31)", {{"i", std::numeric_limits<qint32>::min()}}},
        {"Math.pow(2, 31)", {{"x", qint64(1) << 31}}},
        {"2.5", {{"d", 2.5}}},
        {"true", {{"b", true}}},
        {"'words'", text("words")},
        {"null", {{"desc", "null"}, {"value", text("")}}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(sendEvent("sfri", "dojs", {{"----", c.script}}).value("----").toObject(), c.expected)
            << c.script;
}

TEST_F(ScriptingEntryTest, ARunawayScriptStopsAtTheTimeLimitAndTheNextEventIsAnswered) {
    // Two seconds keep the test short; SetUp restores 300 for the next one.
    testDefaults().setObject(2, QStringLiteral("scriptTimeLimit"));
    // The message about the limit arrives in the text result, so a caller that asked for the
    // output sees why its script ended.
    const QString output = doJavaScript("while(true){}").value("----").toObject().value("s").toString();
    EXPECT_TRUE(output.contains("The script ran longer than 2 seconds and was stopped."))
        << output.toStdString();
    // Both the printed line and the result must come back, which shows that stopping one script
    // leaves the runtime usable for the next.
    EXPECT_EQ(doJavaScript("print('after'); 1").value("----").toObject(), text("after\n1\n"));
    // A count left above zero would make later requests look like re-entrant ones and meet the
    // alert instead of running.
    EXPECT_EQ(app->scriptingCount(), 0);
}

TEST_F(ScriptingEntryTest, ASecondScriptWhileOneWaitsInAnAlertGetsTheReentrancyAlertAndNoResult) {
    QJsonObject second;
    bool sentSecond = false;
    // The first script is still inside runModal when this is called, so the second event arrives
    // while the first is being handled. The alert that the second one raises comes through this
    // same responder, and the text check sends it straight to the default answer.
    responder = [&](const KLAlert::Request &request) {
        if (request.messageText == QStringLiteral("Waiting") && !sentSecond) {
            sentSecond = true;
            // The event loop runs here as it does under a modal alert.
            second = doJavaScript("print('second'); 2");
        }
        return KLAlert::Response{};
    };
    // The alert sits in the middle of the script, so the text "first" and the result 1 also show
    // that the script goes on normally after the interruption.
    const QJsonObject first = doJavaScript(
        "var a = SKVAlertWindow.new(); a.setMessageText_('Waiting'); a.runModal(); print('first'); 1");
    EXPECT_EQ(first.value("----").toObject(), text("first\n1\n"));
    // The second caller still gets a reply, otherwise its helper would wait, but the reply carries
    // no result value.
    EXPECT_TRUE(second.value("----").isUndefined()) << QJsonDocument(second).toJson().toStdString();
    EXPECT_TRUE(alerts.contains("Already executing JavaScript"));
    EXPECT_EQ(app->scriptingCount(), 0);
}

TEST_F(ScriptingEntryTest, AnEventFromAnotherUserIsRefused) {
    // The check returns true for a user it lets in. Tests cannot easily send as somebody else, so
    // the comparison is turned round: this process's own user, under which the helper runs, counts
    // as the stranger.
    ae::EventManager::sharedManager().setCallerCheck([](uint uid) { return uid != getuid(); });
    int status = 0;
    const QJsonObject reply = doJavaScript("print('never'); 1");
    (void)status;
    EXPECT_FALSE(reply.contains("----"));
    EXPECT_EQ(reply.value("errn").toObject(), QJsonObject({{"i", -1708}}));
    // The log entry names the event's class and ID, so a refusal can be traced on the receiving
    // side as well.
    EXPECT_TRUE(std::any_of(logged.begin(), logged.end(),
                            [](const QString &l) { return l.startsWith("Refused an event sfri/dojs"); }));
}

TEST_F(ScriptingEntryTest, CompareNeedsTwoPathsAndOpensTheComparison) {
    QList<std::pair<QUrl, QUrl>> compared;
    // Stands in for the comparison window and records the pair it was asked to open; returning
    // true reports success.
    GVAppDelegate::commandHooks().compareImageFiles = [&](const QUrl &a, const QUrl &b) {
        compared.append({a, b});
        return true;
    };
    int status = 0;
    QJsonObject reply = sendEvent("Orva", "diff", {{"Pth1", "/tmp/a.png"}}, &status);
    EXPECT_EQ(reply.value("errs").toObject(), text("diff requires to paths to be passed."));
    EXPECT_TRUE(compared.isEmpty());
    // One path is plain and the other is a file URL. Both forms must reach the hook as equal file
    // URLs.
    reply = sendEvent("Orva", "diff", {{"Pth1", "/tmp/a.png"}, {"Pth2", "file:///tmp/b.png"}}, &status);
    EXPECT_EQ(status, 0);
    // An assertion and not an expectation, because the next lines index into the list.
    ASSERT_EQ(compared.size(), 1);
    EXPECT_EQ(compared[0].first, QUrl::fromLocalFile("/tmp/a.png"));
    EXPECT_EQ(compared[0].second, QUrl::fromLocalFile("/tmp/b.png"));
}

TEST_F(ScriptingEntryTest, TheScreenshotRepliesAtOnceCapturesAfterTheDelayAndAsksFirst) {
    int captures = 0;
    auto &sources = GVAppDelegate::screenshotSources();
    // The sources are global, so the originals are kept here and put back at the end. The test
    // uses no ASSERT, which would return early and skip that step.
    const auto saved = sources;
    // A single made-up screen of 64 by 48 replaces the real ones, so the test depends on no
    // display.
    sources.screens = [] { return QList<GVAppDelegate::ScreenshotScreen>{{QRect(0, 0, 64, 48), 1}}; };
    sources.flatScreenImage = [&](const GVAppDelegate::ScreenshotScreen &) {
        ++captures;
        QImage image(64, 48, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::red);
        return image;
    };
    int status = -1;
    // The caller must not wait out the delay: the helper has its reply and has ended before the
    // half second is over.
    sendEvent("Scrn", "shot", {{"dlay", 0.5}}, &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(captures, 0) << "the reply comes before the capture";
    EXPECT_TRUE(QTest::qWaitFor([&] { return captures == 1; }, 10000));

    // Without permission and with Deny nothing is captured.
    testDefaults().setBool(false, QStringLiteral("enableScriptRun"));
    responder = [](const KLAlert::Request &) { return KLAlert::Response{KLAlert::FirstButtonReturn, false}; };
    // Sent without a delay, so a capture that got past the refusal would come soon.
    const QJsonObject refused = sendEvent("Scrn", "shot", {}, &status);
    EXPECT_EQ(refused.value("errs").toObject(), text("Orvia JavaScript automation is disabled."));
    // Gives a capture scheduled behind the reply time to happen; without the wait the count could
    // look right merely because it was read too early.
    QTest::qWait(300);
    EXPECT_EQ(captures, 1);
    sources = saved;
}

TEST_F(ScriptingEntryTest, SetPreferenceTakesOnlyOutsideKeysWithTheirTypes) {
    int status = 0;
    // The value is tagged explicitly as a 32 bit integer, the kind that integerForKey reads back.
    sendEvent("Orva", "SPrf", {{"Pkey", "gridSpacing"}, {"Pval", QJsonObject{{"i", 12}}}}, &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(testDefaults().integerForKey("gridSpacing"), 12);
    // Switched off first, so that a value of true that got through would be visible in the last
    // check.
    testDefaults().setBool(false, QStringLiteral("enableScriptRun"));
    // The permission itself is not settable by event; otherwise another process could grant it to
    // itself and the alert would never ask.
    const QJsonObject refused =
        sendEvent("Orva", "SPrf", {{"Pkey", "enableScriptRun"}, {"Pval", true}}, &status);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(refused.value("errs").toObject(),
              text("The preference 'enableScriptRun' cannot be set from outside."));
    EXPECT_FALSE(testDefaults().boolForKey("enableScriptRun"));
    // An empty key or no value changes nothing and is no error.
    sendEvent("Orva", "SPrf", {{"Pkey", ""}, {"Pval", 3}}, &status);
    EXPECT_EQ(status, 0);
}

TEST_F(ScriptingEntryTest, ACancelledReviewCancelsTheRelaunch) {
    int quits = 0;
    // Replaces quitting, which would end the test program, with a counter.
    GVAppDelegate::commandHooks().terminate = [&] { ++quits; };
    auto document = app->makeUntitledDocumentWithSize(QSizeF(20, 20));
    ASSERT_TRUE(document);
    // Only a document with changes makes the relaunch ask about saving, so one is marked as
    // edited.
    document->updateChangeCount(ns::Document::ChangeType::ChangeDone);
    // The save question is recognised by its three buttons, the third being Cancel. Other alerts
    // get their first button.
    responder = [](const KLAlert::Request &request) {
        // The save review: Cancel.
        return KLAlert::Response{request.buttonTitles.size() == 3 ? KLAlert::ThirdButtonReturn
                                                                  : KLAlert::FirstButtonReturn,
                                 false};
    };
    int status = 0;
    const QJsonObject reply = sendEvent("Orva", "Rlch", {}, &status);
    EXPECT_EQ(reply.value("errs").toObject(), text("Relaunch was cancelled."));
    EXPECT_TRUE(std::any_of(alerts.begin(), alerts.end(),
                            [](const QString &a) { return a.startsWith("Do you want to save"); }));
    // A quit could be scheduled after the reply, so the test waits before it counts.
    QTest::qWait(400);
    EXPECT_EQ(quits, 0);
    EXPECT_TRUE(document->isDocumentEdited());
}

// New image from clipboard: the reply names the document made of the clipboard's image; a clipboard
// with nothing that makes an image replies nothing, makes no document and beeps.
TEST_F(ScriptingEntryTest, NewImageFromClipboardAnswersTheDocumentMadeOfTheClipboard) {
    int beeps = 0;
    // Global like the other hooks and bound to a local counter, so it is removed again at the end
    // of the test.
    GVPasteboardHelper::setBeep([&beeps] { ++beeps; });
    // Unequal sides, 12 by 7, so that swapped width and height would be noticed.
    QImage image(12, 7, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QGuiApplication::clipboard()->setImage(image);
    auto &controller = GVDocumentController::gvshared();
    const size_t before = controller.documents().size();
    int status = -1;
    const QJsonObject clip = sendEvent("Orva", "NwCl", {}, &status);
    EXPECT_EQ(status, 0);
    ASSERT_EQ(controller.documents().size(), before + 1);
    // A new document is appended, so the last one in the list is the one just made.
    const auto made = controller.documents().back();
    EXPECT_EQ(made->canvasSize(), QSizeF(12, 7));
    EXPECT_EQ(clip.value("----").toObject().value("desc").toString(), "obj ");
    // The reference selects by the document's session identifier, which later commands can pass
    // back as 'subj'.
    EXPECT_EQ(clip.value("----").toObject().value("value").toObject().value("seld").toObject(),
              text(made->sessionUUID()));
    EXPECT_EQ(beeps, 0);

    // Text replaces the image on the clipboard, so there is nothing left from which to make a
    // document.
    QGuiApplication::clipboard()->setText(QStringLiteral("only words"));
    const QJsonObject nothing = sendEvent("Orva", "NwCl", {}, &status);
    EXPECT_EQ(status, 0);
    // Accepts a reply without a value as well as one of another type; what it must not be is an
    // object reference.
    EXPECT_FALSE(nothing.value("----").toObject().value("desc").toString() == "obj ")
        << QJsonDocument(nothing).toJson().toStdString();
    EXPECT_EQ(controller.documents().size(), before + 1);
    EXPECT_EQ(beeps, 1);
    GVPasteboardHelper::setBeep({});
    QGuiApplication::clipboard()->clear();
}

TEST_F(ScriptingEntryTest, TheOtherCommandsAnswer) {
    const QJsonObject taunt = sendEvent("Orva", "Tant", {});
    EXPECT_FALSE(taunt.value("----").toObject().value("s").toString().isEmpty());
    EXPECT_TRUE(alerts.contains("Orvia is taunting you"));
    int status = -1;
    // Checks no more than that the command is answered without an error.
    sendEvent("Orva", "Sand", {{"----", "/tmp/x.png"}}, &status);
    EXPECT_EQ(status, 0);
}

// ---- Document commands ----

QJsonObject layerReference(const char *form, const QJsonValue &selector) {
    // An object reference as it travels: the container's key, the way of selecting and the
    // selector. These tests use "indx" with a number counted from 0 and "name" with a text.
    return {{"desc", "obj "}, {"value", QJsonObject{{"key", "layers"}, {"form", form}, {"seld", selector}}}};
}

TEST_F(ScriptingEntryTest, CropAndResizeCheckTheirArguments) {
    // The commands below send no 'subj', and they act on this newly made document.
    auto document = app->makeUntitledDocumentWithSize(QSizeF(1000, 1000));
    ASSERT_TRUE(document);
    int status = 0;
    QJsonObject reply = sendEvent("Orvd", "Crop", {{"Rect", QJsonArray{1, 2, 3}}}, &status);
    EXPECT_EQ(reply.value("errs").toObject(), text("The bounds must be a list of 4 integers"))
        << QJsonDocument(reply).toJson().toStdString();
    reply = sendEvent("Orvd", "Crop", {}, &status);
    EXPECT_EQ(reply.value("errs").toObject(), text("Need to supply bounds for the crop"));
    // Checked after both refusals: bad arguments must leave the canvas as it was.
    EXPECT_EQ(document->canvasSize(), QSizeF(1000, 1000));
    sendEvent("Orvd", "Crop", {{"Rect", QJsonArray{10, 10, 100, 50}}}, &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(document->canvasSize(), QSizeF(100, 50));

    // A valid resolution is applied even when the width is then refused.
    reply = sendEvent("Orvd", "RsIm", {{"Resl", 300}, {"Wdth", 0}}, &status);
    EXPECT_EQ(reply.value("errs").toObject(), text("The width must be greater than 0"));
    EXPECT_EQ(document->dpi(), QSizeF(300, 300));
    // A resolution of 0 is refused, and the value from the command before stays.
    reply = sendEvent("Orvd", "RsIm", {{"Resl", 0}}, &status);
    EXPECT_EQ(reply.value("errs").toObject(), text("The resolution needs to be greater than 0"));
    EXPECT_EQ(document->dpi(), QSizeF(300, 300));
    // The same canvas size again records no undo step.
    QCoreApplication::processEvents();
    // The name is compared as well as the flag: if there already is something to undo, a further
    // step would leave canUndo true and show itself only by its name.
    const QString undoName = document->undoManager()->undoActionName();
    const bool couldUndo = document->undoManager()->canUndo();
    // 100 by 50 is the size that the crop above left behind.
    sendEvent("Orvd", "RsCv", {{"Wdth", 100}, {"Hght", 50}}, &status);
    QCoreApplication::processEvents();
    EXPECT_EQ(document->undoManager()->canUndo(), couldUndo);
    EXPECT_EQ(document->undoManager()->undoActionName(), undoName);
}

TEST_F(ScriptingEntryTest, DeleteRefusesIndicesOutsideTheLayersAndUnknownNames) {
    auto document = app->makeUntitledDocumentWithSize(QSizeF(40, 40));
    ASSERT_TRUE(document);
    const qint64 count = qint64(document->baseGroup()->layers().size());
    // At least one layer is needed, because the end of the test deletes index 0.
    ASSERT_GE(count, 1);
    // The two values just outside the valid range of 0 to count - 1. A negative index is refused,
    // not counted from the end.
    for (qint64 index : {count, qint64(-1)}) {
        int status = 0;
        const QJsonObject reply =
            sendEvent("core", "delo", {{"----", layerReference("indx", index)}}, &status);
        EXPECT_EQ(reply.value("errn").toObject(), QJsonObject({{"i", 1}})) << index;
        EXPECT_EQ(reply.value("errs").toObject(),
                  text(QStringLiteral("The index %1 is beyond the layer count (%2)").arg(index).arg(count)));
    }
    const QJsonObject missing = sendEvent("core", "delo", {{"----", layerReference("name", "x")}});
    EXPECT_EQ(missing.value("errs").toObject(), text("Can't find layer named 'x'"));
    // None of the three refused deletions may have removed a layer.
    EXPECT_EQ(qint64(document->baseGroup()->layers().size()), count);
    sendEvent("core", "delo", {{"----", layerReference("indx", 0)}});
    EXPECT_EQ(qint64(document->baseGroup()->layers().size()), count - 1);
}

TEST_F(ScriptingEntryTest, SaveWritesACopyOnlyWithPermission) {
    auto document = app->makeUntitledDocumentWithSize(QSizeF(30, 20));
    ASSERT_TRUE(document);
    QTemporaryDir dir;
    // Starts at -1 so that the 0 expected below must come from the helper.
    int status = -1;
    // Untitled and no destination: logged, no reply value.
    QJsonObject reply = sendEvent("core", "save", {}, &status);
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(reply.contains("----"));
    EXPECT_TRUE(logged.contains("No valid save location provided."));

    const QString copy = dir.filePath("copy.png");
    // The destination is the direct parameter and 'fltp' names the file type as a uniform type
    // identifier.
    reply = sendEvent("core", "save", {{"----", copy}, {"fltp", "public.png"}}, &status);
    EXPECT_EQ(status, 0) << QJsonDocument(reply).toJson().toStdString();
    // The reply is a file URL descriptor, so the caller gets a reference to what was written.
    EXPECT_EQ(reply.value("----").toObject().value("desc").toString(), "furl");
    // Reading the file back proves that it is a complete image of the document's 30 by 20 size and
    // not just an existing file.
    EXPECT_EQ(QImage(copy).size(), QSize(30, 20));
    EXPECT_TRUE(document->filePath().isEmpty()) << "a copy: the document keeps no file";

    // Without permission and with Deny nothing is written.
    testDefaults().setBool(false, QStringLiteral("enableScriptRun"));
    responder = [](const KLAlert::Request &) { return KLAlert::Response{KLAlert::FirstButtonReturn, false}; };
    // A new name, because the file from the permitted save already exists and would hide a wrong
    // write.
    const QString refused = dir.filePath("refused.png");
    reply = sendEvent("core", "save", {{"----", refused}, {"fltp", "public.png"}}, &status);
    EXPECT_EQ(reply.value("errs").toObject(), text("Orvia JavaScript automation is disabled."));
    EXPECT_FALSE(QFileInfo::exists(refused));
}

TEST_F(ScriptingEntryTest, OpenRepliesWithTheOpenedDocument) {
    // SetUp does not install these handlers itself, so the tests that open files through the
    // 'odoc' event call this first.
    GVInstallEventHandlers(testDelegate(), testDefaults());
    QTemporaryDir dir;
    const QString path = dir.filePath("opened.png");
    QImage image(1000, 1000, QImage::Format_ARGB32);
    image.fill(Qt::green);
    ASSERT_TRUE(image.save(path));
    int status = -1;
    const QJsonObject reply = sendEvent("aevt", "odoc", {{"----", QJsonArray{path}}}, &status);
    EXPECT_EQ(status, 0);
    const QJsonObject reference = reply.value("----").toObject();
    EXPECT_EQ(reference.value("desc").toString(), "obj ") << QJsonDocument(reply).toJson().toStdString();
    // The code is four characters long, so the two trailing blanks belong to it.
    EXPECT_EQ(reference.value("value").toObject().value("form").toObject(), text("ID  "));
    const QString identifier =
        reference.value("value").toObject().value("seld").toObject().value("s").toString();
    std::shared_ptr<GVDocument> opened;
    // The identifier in the reply is matched against the open documents, which shows that the
    // reference points to something that exists in this process.
    for (const auto &document : GVDocumentController::gvshared().documents())
        if (document->sessionUUID() == identifier) opened = document;
    ASSERT_TRUE(opened) << "the reply names an open document";
    EXPECT_EQ(opened->canvasSize(), QSizeF(1000, 1000));
    // The reference names the document for the next command: crop it.
    sendEvent("Orvd", "Crop", {{"subj", reference}, {"Rect", QJsonArray{0, 0, 10, 20}}}, &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(opened->canvasSize(), QSizeF(10, 20));
}

// A record as the workflow actions send it: user fields, keys and values alternating.
QJsonObject record(const QJsonArray &fields) {
    // For example {"scaleAmount", 50, "scaleTag", 1} stands for two fields. The list must have an
    // even length, with each key directly before its value.
    return {{"desc", "reco"}, {"value", QJsonObject{{"usrf", fields}}}};
}

// An image file with a transparent border of `border` pixels around an opaque blue middle.
QString writeBorderedImage(const QString &path, int width, int height, int border) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    // The blue area is (width - 2 * border) by (height - 2 * border): 60 by 40 with a border of 5
    // leaves 50 by 30. A border of 0 fills the whole image.
    for (int y = border; y < height - border; ++y)
        for (int x = border; x < width - border; ++x)
            image.setPixelColor(x, y, QColor(0, 0, 255));
    image.save(path);
    return path;
}

// A program that asks for the reply waits for it and sees no window: the files that do not open come
// back as the reply's error (after the reference of the one that did open), and no alert is left
// waiting for a person.
TEST_F(ScriptingEntryTest, OpenAnswersFilesThatDoNotOpenWithAnErrorAndShowsNoAlert) {
    GVInstallEventHandlers(testDelegate(), testDefaults());
    QTemporaryDir dir;
    const QString picture = writeBorderedImage(dir.filePath("picture.png"), 8, 6, 0);
    const QString notes = dir.filePath("notes.txt");
    const QString broken = dir.filePath("broken.png");
    // Both files hold the same text, so one fails as a document that is no picture and the other
    // despite its image extension. Each file is closed at the end of its round, before the event
    // is sent.
    for (const QString &path : {notes, broken}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("no picture in here\n");
    }
    int status = -1;
    // The readable picture stands between the two bad files, which shows that a failure does not
    // stop the files after it from opening.
    const QJsonObject reply =
        sendEvent("aevt", "odoc", {{"----", QJsonArray{notes, picture, broken}}}, &status);
    // One failed file is enough for an error status, even though the reply also carries the
    // document that did open.
    EXPECT_EQ(status, 1) << QJsonDocument(reply).toJson().toStdString();
    EXPECT_EQ(reply.value("errn").toObject().value("i").toInt(), -10000);
    // One line per failed file, in the order in which the files were sent.
    const QStringList lines = reply.value("errs").toObject().value("s").toString().split('\n');
    ASSERT_EQ(lines.size(), 2) << lines.join(" | ").toStdString();
    EXPECT_TRUE(
        lines[0].startsWith(QStringLiteral("The document \u201cnotes.txt\u201d could not be opened. ")))
        << lines[0].toStdString();
    EXPECT_TRUE(
        lines[1].startsWith(QStringLiteral("The document \u201cbroken.png\u201d could not be opened. ")))
        << lines[1].toStdString();
    // The line must be longer than its fixed beginning, since the wording of the reason is not
    // fixed here.
    EXPECT_GT(lines[1].size(),
              QStringLiteral("The document \u201cbroken.png\u201d could not be opened. ").size())
        << "the reason follows";
    EXPECT_EQ(reply.value("----").toObject().value("desc").toString(), "obj ");
    EXPECT_NE(GVDocumentController::gvshared().documentForPath(picture), nullptr);
    EXPECT_TRUE(alerts.isEmpty()) << alerts.join(" | ").toStdString();
}

TEST_F(ScriptingEntryTest, TheWorkflowScaleTakesItsRecord) {
    // Odd sides, so that halving gives fractions: 50.5 becomes 51 and 25.5 becomes 26.
    auto document = app->makeUntitledDocumentWithSize(QSizeF(101, 51));
    ASSERT_TRUE(document);
    int status = -1;
    const QJsonObject reply = sendEvent(
        "Orvd", "AScl", {{"Opts", record({"scaleAmount", 50, "scaleTag", QJsonObject{{"i", 1}}})}}, &status);
    EXPECT_EQ(status, 0) << QJsonDocument(reply).toJson().toStdString();
    EXPECT_EQ(document->canvasSize(), QSizeF(51, 26)) << "each side rounds up";
    // An unknown tag is only logged and leaves the size alone; scaling again would have made it 26
    // by 13.
    sendEvent("Orvd", "AScl", {{"Opts", record({"scaleAmount", 50, "scaleTag", 9})}}, &status);
    EXPECT_EQ(document->canvasSize(), QSizeF(51, 26));
    EXPECT_TRUE(logged.contains("Unknown scale tag: 9"));
}

TEST_F(ScriptingEntryTest, TheWorkflowExportWritesTheFileOnlyWithPermission) {
    QTemporaryDir dir;
    const QString source = writeBorderedImage(dir.filePath("in.png"), 30, 20, 0);
    auto document = GVDocumentController::gvshared().klOpenDocAtURL(source);
    ASSERT_TRUE(document);
    int status = -1;
    QJsonObject reply = sendEvent(
        "Orvd", "AExp", {{"Opts", record({"folderPath", dir.path(), "fileName", "out.png"})}}, &status);
    EXPECT_EQ(status, 0) << QJsonDocument(reply).toJson().toStdString();
    const QImage written(dir.filePath("out.png"));
    ASSERT_FALSE(written.isNull());
    EXPECT_EQ(written.size(), QSize(30, 20));
    // Both opposite corners and the middle, so a shifted or cropped export would be noticed.
    for (const QPoint point : {QPoint(0, 0), QPoint(15, 10), QPoint(29, 19)}) {
        const QColor a = written.pixelColor(point);
        const QColor b = QImage(source).pixelColor(point);
        // The differences of the four channels are added up and may reach 2, which leaves room for
        // rounding in colour conversion.
        EXPECT_LE(std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
                      std::abs(a.blue() - b.blue()) + std::abs(a.alpha() - b.alpha()),
                  2)
            << point.x() << "," << point.y();
    }
    // A name with a separator is refused and writes nothing.
    reply = sendEvent("Orvd", "AExp", {{"Opts", record({"folderPath", dir.path(), "fileName", "../x.png"})}},
                      &status);
    EXPECT_EQ(status, 1);
    // Without permission and with Deny nothing is written.
    testDefaults().setBool(false, QStringLiteral("enableScriptRun"));
    responder = [](const KLAlert::Request &) { return KLAlert::Response{KLAlert::FirstButtonReturn, false}; };
    // Uses a name not written before, so the check for the file cannot be met by the earlier
    // export.
    reply = sendEvent("Orvd", "AExp", {{"Opts", record({"folderPath", dir.path(), "fileName", "no.png"})}},
                      &status);
    EXPECT_EQ(reply.value("errs").toObject(), text("Orvia JavaScript automation is disabled."));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("no.png")));
}

TEST_F(ScriptingEntryTest, OpenTrimAndSaveDropTheTransparentBorder) {
    GVInstallEventHandlers(testDelegate(), testDefaults());
    QTemporaryDir dir;
    // The 5 pixel border on each side is what the trim has to remove: 60 by 40 becomes 50 by 30.
    const QString path = writeBorderedImage(dir.filePath("bordered.png"), 60, 40, 5);
    int status = -1;
    const QJsonObject opened = sendEvent("aevt", "odoc", {{"----", QJsonArray{path}}}, &status);
    const QJsonObject reference = opened.value("----").toObject();
    ASSERT_EQ(reference.value("desc").toString(), "obj ");
    QJsonObject reply =
        sendEvent("Orvd", "ATrm",
                  {{"subj", reference}, {"Opts", record({"trimOptIndex", QJsonObject{{"i", 0}}})}}, &status);
    EXPECT_EQ(status, 0) << QJsonDocument(reply).toJson().toStdString();
    // No destination is given, and since this document was opened from a file the save goes back
    // to that file. The untitled document in the save test had none and was only logged.
    reply = sendEvent("core", "save", {{"subj", reference}}, &status);
    EXPECT_EQ(status, 0) << QJsonDocument(reply).toJson().toStdString();
    // The same path is read again, so the new size shows that the original file was overwritten.
    const QImage saved(path);
    EXPECT_EQ(saved.size(), QSize(50, 30));
    EXPECT_EQ(saved.pixelColor(0, 0).alpha(), 255) << "the border is gone";
}

TEST_F(ScriptingEntryTest, TheWatermarkIsPlacedByAnchorWithItsOpacityInHundredths) {
    auto document = app->makeUntitledDocumentWithSize(QSizeF(100, 100));
    ASSERT_TRUE(document);
    QTemporaryDir dir;
    const QString mark = writeBorderedImage(dir.filePath("mark.png"), 10, 10, 0);
    int status = -1;
    // The opacity 0.756 is cut to hundredths, giving 0.75; rounding would have given 0.76.
    const QJsonObject reply = sendEvent(
        "Orvd", "AWtr",
        {{"Opts", record({"watermarkFile", mark, "anchor", "bottom right", "opacity", 0.756})}}, &status);
    EXPECT_EQ(status, 0) << QJsonDocument(reply).toJson().toStdString();
    // The layer made for a watermark carries the full file name, extension included, unlike the
    // layer made by the insert command.
    auto layer = document->baseGroup()->firstLayerNamed("mark.png");
    ASSERT_TRUE(layer);
    EXPECT_FLOAT_EQ(layer->opacity(), 0.75f);
    // The y axis points up, so "bottom" means y = 0, and "right" means x = 100 - 10 = 90. Qt's
    // topLeft is simply the corner with the smallest coordinates.
    EXPECT_EQ(layer->frame().topLeft(), QPointF(90, 0));
}

TEST_F(ScriptingEntryTest, FillSelectFrameAndTheCommandsWithoutTheirServices) {
    auto document = app->makeUntitledDocumentWithSize(QSizeF(20, 10));
    ASSERT_TRUE(document);
    int status = -1;
    QJsonObject reply = sendEvent("Orvd", "Fill", {{"Colr", QJsonArray{1, 2}}}, &status);
    EXPECT_EQ(reply.value("errs").toObject(), text("Invalid color, must be a list of 3 or 4 integers"));
    // Colour components run from 0 to 65535, so 32768 is about one half and becomes an alpha of
    // 128.
    reply = sendEvent("Orvd", "Fill", {{"Colr", QJsonArray{65535, 0, 0, 32768}}}, &status);
    EXPECT_EQ(status, 0) << QJsonDocument(reply).toJson().toStdString();
    // The format without premultiplied alpha is needed here: red then reads as 255, where a
    // premultiplied pixel would hold about 128.
    const QImage filled = document->newCGImage()->toQImage(QImage::Format_ARGB32);
    EXPECT_EQ(filled.pixelColor(5, 5).red(), 255);
    EXPECT_NEAR(filled.pixelColor(5, 5).alpha(), 128, 2) << "half-transparent red over the transparent layer";
    for (const auto &[id, missing, four] :
         {std::tuple{"SFrm", "Need to supply frame for the select", "The frame must be a list of 4 integers"},
          std::tuple{"SOvl", "Need to supply oval frame for the select",
                     "The oval frame must be a list of 4 integers"}}) {
        // The two selection commands share their checks: first no rectangle at all, then one with
        // three numbers, each with its own message.
        reply = sendEvent("Orvd", id, {}, &status);
        EXPECT_EQ(reply.value("errs").toObject(), text(missing));
        reply = sendEvent("Orvd", id, {{"Rect", QJsonArray{1, 2, 3}}}, &status);
        EXPECT_EQ(reply.value("errs").toObject(), text(four));
    }
    reply = sendEvent("Orvd", "AFlt", {{"Name", 3}}, &status);
    EXPECT_EQ(reply.value("errs").toObject(), text("Filter name must be a string."));
    reply = sendEvent("Orvd", "AFlt", {{"Name", "NoSuchFilter"}}, &status);
    EXPECT_EQ(reply.value("errs").toObject(), text("The filter 'NoSuchFilter' does not exist"));
    // The filter's name has to be a known one, otherwise the command would stop at the name and
    // never look at the parameters.
    reply = sendEvent("Orvd", "AFlt", {{"Name", "CIFalseColor"}, {"Prms", 3}}, &status);
    EXPECT_EQ(reply.value("errs").toObject(), text("Filter parameters must be a record or dictionary."));
    reply = sendEvent("Orvd", "RTxt", {{"STxt", ""}, {"RTxt", "b"}}, &status);
    EXPECT_EQ(reply.value("errs").toObject(), text("Empty search text"));
    // An absent replacement is an error of its own, distinct from the empty search text above.
    reply = sendEvent("Orvd", "RTxt", {{"STxt", "a"}}, &status);
    EXPECT_EQ(reply.value("errs").toObject(), text("Missing replace text"));
    reply = sendEvent("Orvd", "MTxt", {{"RTxt", "b"}}, &status);
    EXPECT_EQ(reply.value("errs").toObject(), text("Missing Meta ID"));
    reply = sendEvent("Orvd", "CBar", {}, &status);
    EXPECT_EQ(reply.value("errs").toObject(), text("Missing named action"));
    reply = sendEvent("Orvd", "CBar", {{"ANam", "zzq nothing"}}, &status);
    EXPECT_EQ(reply.value("errs").toObject(), text("Could not find an action matching 'zzq nothing'"));
    // An unknown preset shows its alert.
    reply = sendEvent("Orvd", "CPre", {{"PNam", " nope "}}, &status);
    EXPECT_TRUE(alerts.contains("Preset Not Found")) << alerts.join(", ").toStdString();
}

TEST_F(ScriptingEntryTest, InsertImageTakesAFileURLAtAClampedIndex) {
    auto document = app->makeUntitledDocumentWithSize(QSizeF(40, 40));
    ASSERT_TRUE(document);
    QTemporaryDir dir;
    const QString path = writeBorderedImage(dir.filePath("inserted.png"), 10, 10, 0);
    const size_t before = document->baseGroup()->layers().size();
    int status = -1;
    // The file comes as a file URL descriptor, and the index -5 lies before the first layer.
    sendEvent("Orvd", "InsI",
              {{"file", QJsonObject{{"desc", "furl"}, {"value", QUrl::fromLocalFile(path).toString()}}},
               {"Indx", -5}},
              &status);
    ASSERT_EQ(document->baseGroup()->layers().size(), before + 1);
    EXPECT_EQ(document->baseGroup()->layers().front()->layerName(), "inserted")
        << "clamped to 0, named without extension";
    // A text that gives no usable file URL inserts nothing, so the count is still one more than
    // before.
    sendEvent("Orvd", "InsI", {{"file", "not a url"}}, &status);
    EXPECT_EQ(document->baseGroup()->layers().size(), before + 1);
}

TEST_F(ScriptingEntryTest, ACommandToAMissingDocumentFails) {
    int status = 0;
    // The reference selects by name, and no open document is called that, so the command must fail
    // instead of picking another target.
    const QJsonObject reply = sendEvent(
        "Orvd", "Undo",
        {{"subj",
          QJsonObject{{"desc", "obj "},
                      {"value", QJsonObject{{"key", "documents"}, {"form", "name"}, {"seld", "nope"}}}}}},
        &status);
    EXPECT_EQ(reply.value("errn").toObject(), QJsonObject({{"i", -1728}}));
}

// ---- In process ----

class ScriptRunTest : public ScriptingEntryTest {
protected:
    // Writes a file into the test's own folder and returns its full path. Missing subfolders are
    // created, so "sub/t.js" works, and the file is closed before the caller uses the path.
    QString write(const QString &name, const QByteArray &contents) {
        const QString path = dir.filePath(name);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(contents);
        return path;
    }
    QTemporaryDir dir;
};

TEST_F(ScriptRunTest, PathsAreReadTextsRunAndOlderScriptsPreprocessed) {
    // The argument is a path to a readable file, so its contents are run and 42 comes back as a
    // typed value.
    EXPECT_EQ(app->scriptRun(write("t.js", "6 * 7")).value().toDouble(), 42);
    // A path whose file does not read is the script itself (and fails as one).
    EXPECT_TRUE(app->scriptRun(dir.filePath("missing.txt")).isNil());
    EXPECT_EQ(app->scriptRun(QStringLiteral("'plain text'")).value().toString(),
              QStringLiteral("plain text"));
    // The extension selects the preprocessing: the typed declaration, the bracket call and the @
    // string are not JavaScript and must be rewritten first. Joining "hi" and 5 gives "hi5".
    EXPECT_EQ(app->scriptRun(write("old.skrivent", "int x = 5; [NSString stringWithString:@\"hi\"] + x"))
                  .value()
                  .toString(),
              QStringLiteral("hi5"));
    EXPECT_EQ(app->scriptingCount(), 0);
}

TEST_F(ScriptRunTest, DoJavaScriptReadsScriptPathsAndRunsOtherTexts) {
    const QString js = write("t.js", "print(6 * 7)");
    const QString txt = write("t.txt", "print(6 * 7)");
    const QString older = write("t.skrivent", "[NSString stringWithString:@\"hi\"]");
    struct Case {
        const char *name;
        QJsonObject parameters;
        QString expected;
    };
    // For the direct parameter the extension decides whether it is a path. The 'file' parameter is
    // read whatever its extension, but loses to a direct parameter when both are sent.
    const Case cases[] = {
        {"a .js path is read", {{"----", js}, {"rout", true}}, "42\n"},
        {"a .skrivent path is read and preprocessed", {{"----", older}, {"rout", true}}, "hi\n"},
        {"a file alone is read", {{"file", txt}, {"rout", true}}, "42\n"},
        {"with text and file the text runs", {{"----", "print(7)"}, {"file", js}, {"rout", true}}, "7\n"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(sendEvent("sfri", "dojs", c.parameters).value("----").toObject(), text(c.expected))
            << c.name;
    // Any other path is the script itself, and fails as one: the file is not run.
    const QString output = sendEvent("sfri", "dojs", {{"----", txt}, {"rout", true}})
                               .value("----")
                               .toObject()
                               .value("s")
                               .toString();
    // The number would appear only if the .txt file had been read and run.
    EXPECT_FALSE(output.contains("42")) << output.toStdString();
}

TEST_F(ScriptRunTest, TheIncludeDirectiveReadsTheSetupFileOfTheFolderOrItsParent) {
    // The setup file counts its own runs in a global: the first run finds it undefined and sets 1,
    // the second sets 2.
    write("orviasetup.js", "var included = (typeof included == 'undefined' ? 0 : included) + 1;");
    // The script lies one folder below the setup file, so the parent has to be searched. The
    // directive stands twice, and the result 2 shows that each occurrence includes the file again.
    const QString script = write("sub/t.js", "//DKIncludeOrviaSetupJS\n//DKIncludeOrviaSetupJS\nincluded");
    EXPECT_EQ(app->scriptRun(script).value().toDouble(), 2);
    // A second folder without a setup file, so that the include has nothing to find there.
    QTemporaryDir lonely;
    const QString alone = lonely.filePath("t.js");
    QFile file(alone);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("//DKIncludeOrviaSetupJS\n'ran'");
    file.close();
    // A missing setup file is only logged; the rest of the script still runs.
    EXPECT_EQ(app->scriptRun(alone).value().toString(), QStringLiteral("ran"));
    EXPECT_TRUE(std::any_of(logged.begin(), logged.end(), [](const QString &l) {
        return l.startsWith("Could not read orviasetup.js from");
    }));
}

TEST_F(ScriptRunTest, WithAnInputMainIsCalledAndAThrowLeavesTheCountAtZero) {
    // The script text merely defines main; passing an input makes the application call it with
    // that value, and 21 comes back doubled.
    EXPECT_EQ(app->scriptRun(QStringLiteral("function main(x) { return x * 2; }"), ns::Id::number(21))
                  .value()
                  .toDouble(),
              42);
    // The exception leaves the script early, and the running count must still be taken back.
    app->scriptRun(QStringLiteral("function main(x) { throw new Error('boom'); }"), ns::Id::number(1));
    EXPECT_EQ(app->scriptingCount(), 0);
    // The next request is not stuck behind the re-entrancy alert.
    alerts.clear();
    EXPECT_EQ(app->scriptRun(QStringLiteral("1 + 1")).value().toDouble(), 2);
    EXPECT_FALSE(alerts.contains("Already executing JavaScript"));
}

// The collection after a script comes once scripts are quiet: an object only a script held goes.
TEST_F(ScriptRunTest, WhatAScriptLeftBehindIsCollectedOnceScriptsAreQuiet) {
    auto color = std::make_shared<cg::Color>(cg::Color::rgb(1, 0, 0));
    // Watches the object without keeping it alive, so its end can be observed from here.
    const std::weak_ptr<cg::Color> weak = color;
    const KJSRuntime::Ptr runtime = app->kljsRuntime();
    ASSERT_TRUE(runtime);
    runtime->setObjectForKeyedSubscript(ns::Id::fromObject(color), QStringLiteral("leftBehind"));
    // Gives up the test's own reference, which leaves the script's global to hold the object.
    color.reset();
    // The script clears the global and returns a boolean. Returning the object itself would keep
    // it alive through the result.
    EXPECT_EQ(app->scriptRun(QStringLiteral("var seen = leftBehind != null; leftBehind = null; seen"))
                  .value()
                  .toBool(),
              true);
    QDeadlineTimer deadline(10000);
    // The collection runs later, from the event loop, so the wait has to process events and not
    // just sleep.
    while (!weak.expired() && !deadline.hasExpired())
        QTest::qWait(20);
    EXPECT_TRUE(weak.expired()) << "still held after the scripts went quiet";
}

TEST_F(ScriptRunTest, TheExceptionLogNamesTheFileNotTheSource) {
    app->scriptRun(write("bad.js", "var secretSourceText = 1; throw new Error('bad');"));
    const QString joined = logged.join('\n');
    // The path is what a maintainer needs to find the failing script.
    EXPECT_TRUE(joined.contains(dir.filePath("bad.js"))) << joined.toStdString();
    EXPECT_FALSE(joined.contains("secretSourceText")) << joined.toStdString();
}

TEST_F(ScriptRunTest, ReloadingForgetsTheGlobals) {
    app->scriptRun(QStringLiteral("var keptBefore = 5;"));
    // Globals survive from one run to the next, which is the state that the reload has to clear.
    EXPECT_EQ(app->scriptRun(QStringLiteral("keptBefore")).value().toDouble(), 5);
    // Emptied so that the message checked below must come from this reload.
    logged.clear();
    app->reloadJSRuntime();
    EXPECT_TRUE(logged.contains("Restarting JS Runtime"));
    // typeof is used because reading an undeclared name directly would throw.
    EXPECT_EQ(app->scriptRun(QStringLiteral("typeof keptBefore")).value().toString(),
              QStringLiteral("undefined"));
}

TEST_F(ScriptRunTest, TheScriptGlobalsAndConstants) {
    // The constants are joined into one text so that a single run checks them all; the last two
    // names share the value 9.
    EXPECT_EQ(app->scriptRun(QStringLiteral(
                                 "[OVBitmapLayer, OVShapeLayer, OVGroupLayer, OVMaskLayer, OVPolygonGraphic, "
                                 "OVProcessorPrototypeGraphic].join(',')"))
                  .value()
                  .toString(),
              QStringLiteral("1,2,3,5,9,9"));
    // Two checks in one text: the type of console.show is "function", and the comparison of the
    // two global names adds "true".
    EXPECT_EQ(app->scriptRun(QStringLiteral("typeof console.show + (orvia === Orvia)")).value().toString(),
              QStringLiteral("functiontrue"));
    // Compared with the native answer, because the right value depends on the machine running the
    // test.
    EXPECT_EQ(app->scriptRun(QStringLiteral("orvia.isARM64()")).value().toBool(), GVApplication::isARM64());
    // The documents of the windows, as the command-line tool's scripts list them.
    EXPECT_EQ(app->scriptRun(QStringLiteral("typeof orvia.allDocuments().count()")).value().toString(),
              QStringLiteral("number"));
    // The script must see as many documents as the native call returns at the same moment.
    EXPECT_EQ(app->scriptRun(QStringLiteral("orvia.allDocuments().count()")).value().toInt(),
              int(app->allDocuments().size()));
}

TEST(ScriptingDictionaryTest, TheShippedDictionaryHasTheFixedCodes) {
    ae::ScriptingDictionary dictionary;
    ns::Error error;
    // An assertion, because the checks that follow need a loaded dictionary; the error text names
    // the reason when it fails.
    ASSERT_TRUE(dictionary.loadFile(QDir(GVResourcesFolder()).filePath("scripting/Orvia.sdef"), &error))
        << error.localizedDescription().toStdString();
    const auto *run = dictionary.commandNamed("do JavaScript");
    ASSERT_NE(run, nullptr);
    // Class and ID together are the eight letters of the command's code, the same pair that the
    // event tests above send as "sfri" and "dojs".
    EXPECT_EQ(run->eventClass + run->eventID, QStringLiteral("sfridojs"));
    EXPECT_EQ(run->parameterWithKey("returningStdout")->code, QStringLiteral("rout"));
    EXPECT_EQ(run->parameterWithKey("automatorinput")->code, QStringLiteral("Auin"));
    // Callers use the readable parameter names, and the dictionary translates them into the codes
    // that travel: withLayers becomes wlyr and bundleID becomes Bnid.
    const auto event =
        dictionary.eventForCommand("layered screenshot", {{"withLayers", true}, {"bundleID", "x"}});
    ASSERT_TRUE(event);
    EXPECT_EQ(event->eventClass + event->eventID, QStringLiteral("Scrnshot"));
    EXPECT_EQ(event->parameters, (QVariantMap{{"wlyr", true}, {"Bnid", "x"}}));
    for (const char *term : {"compare two images", "taunt", "sandopen", "relaunch",
                             "new image from clipboard", "set preference"})
        EXPECT_NE(dictionary.commandNamed(term), nullptr) << term;
    // A command code is made of class and ID, four letters each, so one of three letters makes the
    // load fail.
    EXPECT_FALSE(dictionary.loadData("<dictionary><suite><command name='x' code='abc'/></suite></dictionary>",
                                     &error));
}

TEST(ScriptingDictionaryTest, TheDocumentCommandsUseTheWorkflowTermsAndTheClassesTheirKeys) {
    ae::ScriptingDictionary dictionary;
    ASSERT_TRUE(dictionary.loadFile(QDir(GVResourcesFolder()).filePath("scripting/Orvia.sdef")));
    // The workflow actions build their events by these terms.
    for (const char *term : {"autom export options", "autom scale options", "autom watermark options",
                             "autom trim options", "call filter preset with name", "crop", "save"})
        EXPECT_NE(dictionary.commandNamed(term), nullptr) << term;
    // The parameter called "options" must end up under 'Opts', the code the event tests send their
    // records with.
    const auto event = dictionary.eventForCommand(
        "autom scale options", {{"options", ae::recordDescriptor({"scaleAmount", 50, "scaleTag", 1})}});
    ASSERT_TRUE(event);
    EXPECT_EQ(event->eventClass + event->eventID, QStringLiteral("OrvdAScl"));
    EXPECT_TRUE(event->parameters.contains("Opts"));
    const auto *document = dictionary.classNamed("document");
    ASSERT_NE(document, nullptr);
    EXPECT_NE(document->propertyWithKey("scriptingWidth"), nullptr);
    EXPECT_NE(document->propertyWithKey("scriptingCurrentLayer"), nullptr);
    ASSERT_FALSE(document->elements.isEmpty());
    // The first element is checked by position, so the order of the elements in the dictionary
    // matters here.
    EXPECT_EQ(document->elements.front().key, QStringLiteral("scriptingLayers"));
    const auto *layer = dictionary.classNamed("layer");
    ASSERT_NE(layer, nullptr);
    ASSERT_NE(layer->propertyWithKey("scriptingBounds"), nullptr);
    // The bounds can only be read, while the origin can also be set, so scripts move a layer
    // through its origin.
    EXPECT_TRUE(layer->propertyWithKey("scriptingBounds")->readOnly);
    EXPECT_FALSE(layer->propertyWithKey("scriptingOrigin")->readOnly);
    const auto *shape = dictionary.classNamed("shape layer");
    ASSERT_NE(shape, nullptr);
    // A shape layer gets the layer's properties through inheritance; the six elements counted next
    // are listed on the class itself.
    EXPECT_EQ(shape->inherits, QStringLiteral("layer"));
    EXPECT_EQ(shape->elements.size(), 6);
}

} // namespace
