// The host program on the real editor: orvia started on the offscreen platform, on this test binary's
// private session bus and home, and one action run on a real file.
#include "ae/AppleEvent.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <gtest/gtest.h>

// A const at namespace scope is private to its source file by default; extern gives it external
// linkage, so that other sources of the test binary can refer to it.
extern const bool orviaTestUsesPrivateSessionBus = true;

namespace {

// What one run of the host program left behind. A status of -1 means that there is no exit code to
// trust: the run did not finish in time, did not start or crashed.
struct ProgramRun {
    int status = -1;
    QString output;
    QString errors;
};

// Runs the host program to its end and blocks for up to two minutes. Output and errors are read
// only after the process has finished, so they are complete.
ProgramRun runAction(const QStringList &arguments) {
    QProcess process;
    process.start(QStringLiteral(ORVIA_ACTION_PROGRAM), arguments);
    ProgramRun run;
    // This also covers a program that could not be started. The run goes back with its defaults,
    // status -1 and empty texts, so a check for status 0 fails.
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished(2000);
        return run;
    }
    // An exit code has a meaning only after a normal exit, so a crash is mapped to -1.
    run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.output = QString::fromUtf8(process.readAllStandardOutput());
    run.errors = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// Files named by other programs' commands are written with the person's permission, given here once
// for all.
bool allowOutsideScripts() {
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    QDir().mkpath(config + "/Orvia");
    // Opening for writing replaces earlier contents. The file is closed, and so flushed, when this
    // object goes out of scope on return; callers must therefore call this before they start a
    // program that reads it.
    QFile preferences(config + "/Orvia/com.kestrelloom.Orvia.ini");
    return preferences.open(QIODevice::WriteOnly) &&
           preferences.write("[Defaults]\nenableScriptRun=true\n") > 0;
}

// Returns the path on success and an empty string when the image could not be saved, which callers
// can test with isEmpty().
QString writeImage(const QString &path, QSize size, QColor color) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(color);
    return image.save(path, "PNG") ? path : QString();
}

// A short write counts as a failure and gives an empty string, just as a file that cannot be
// opened does.
QString writeText(const QString &path, const QByteArray &text) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size() ? path : QString();
}

// Gives each test its own editor process and temporary folder, so documents left open by one test
// cannot change the counts in the next. The folder is declared before the process and so outlives
// it, which matters because the editor's log lies in it.
class OrviaActionProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!QDBusConnection::sessionBus().isConnected()) GTEST_SKIP() << "no session bus";
        ASSERT_TRUE(allowOutsideScripts());

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        editor_.setProcessEnvironment(environment);
        // Both output channels go into orvia.log, so a test can search one file for whatever the
        // editor reported.
        editor_.setProcessChannelMode(QProcess::MergedChannels);
        editor_.setStandardOutputFile(dir_.filePath("orvia.log"));
        editor_.start(QStringLiteral(ORVIA_PROGRAM), {});
        ASSERT_TRUE(editor_.waitForStarted(10000));
        // A started process is not yet ready for events. The wait ends when the editor's service
        // is running, and fails after 60 seconds.
        ASSERT_TRUE(QTest::qWaitFor([] { return ae::EventManager::serviceIsRunning(); }, 60000))
            << "orvia did not take its service name";
    }
    void TearDown() override {
        // TearDown runs after a skipped or failed SetUp too, when there may be no editor to stop.
        if (editor_.state() == QProcess::NotRunning) return;
        editor_.terminate();
        // The editor gets ten seconds to end by itself before it is killed, so that the next test
        // does not meet this one's service.
        if (!editor_.waitForFinished(10000)) {
            editor_.kill();
            editor_.waitForFinished(5000);
        }
    }
    QTemporaryDir dir_;
    QProcess editor_;
};

} // namespace

TEST_F(OrviaActionProgramTest, ChangeTypeWritesACopyInTheChosenTypeBesideTheFile) {
    // A name with a double quote and a backslash reaches the editor as that one file.
    const QString input =
        writeImage(dir_.filePath("sample \"one\" \\ two.png"), {24, 16}, QColor(200, 40, 10));
    ASSERT_FALSE(input.isEmpty());
    const QString parameters = writeText(dir_.filePath("change.json"), R"({"fileUTI": "com.microsoft.bmp"})");

    const ProgramRun run = runAction({"FormatSwitch", "--parameters", parameters, input});
    const QString output = dir_.filePath("sample \"one\" \\ two.bmp");
    EXPECT_EQ(run.status, 0) << run.errors.toStdString();
    // This action passes on the path of the new copy, not the input path.
    EXPECT_EQ(run.output, output + "\n");
    QImage written(output, "BMP");
    ASSERT_FALSE(written.isNull()) << run.errors.toStdString();
    EXPECT_EQ(written.size(), QSize(24, 16));
    EXPECT_EQ(written.pixelColor(3, 3).red(), 200);
    EXPECT_EQ(written.pixelColor(3, 3).green(), 40);
    // The input is left as it was.
    EXPECT_EQ(QImage(input).size(), QSize(24, 16));

    // Again, with the image still open in the editor from the first run: the open document is saved.
    ASSERT_TRUE(QFile::remove(output));
    const ProgramRun again = runAction({"FormatSwitch", "--parameters", parameters, input});
    EXPECT_EQ(again.status, 0) << again.errors.toStdString();
    // The first copy was removed above, so a readable image here can only come from the second
    // run.
    EXPECT_EQ(QImage(output, "BMP").size(), QSize(24, 16)) << again.errors.toStdString();
}

TEST_F(OrviaActionProgramTest, ExportToFolderWritesEachImageUnderItsNewName) {
    const QString input = writeImage(dir_.filePath("photo.png"), {10, 30}, QColor(0, 90, 250));
    ASSERT_FALSE(input.isEmpty());
    const QString folder = dir_.filePath("out");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString parameters = dir_.filePath("export.plist");
    QFile file(parameters);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
               "<key>formatType</key><string>BMP</string><key>renameTag</key><integer>2</integer>"
               "<key>prefixPostfixValue</key><string>-$number$</string><key>exportURLData</key><string>" +
               folder.toUtf8() + "</string></dict></plist>\n");
    // Closing flushes the parameters to disk before the host reads them; the file object itself
    // lives until the end of the test.
    file.close();

    const ProgramRun run = runAction({"BatchExport", "--parameters", parameters, input});
    EXPECT_EQ(run.status, 0) << run.errors.toStdString();
    // Unlike the type change, the export passes on its input path and not the file it wrote.
    EXPECT_EQ(run.output, input + "\n");
    // The name is the input's base name followed by the text -$number$ with the first number put
    // in: photo becomes photo-1, with the extension of the BMP format.
    const QImage written(QDir(folder).filePath("photo-1.bmp"), "BMP");
    ASSERT_FALSE(written.isNull()) << run.errors.toStdString();
    EXPECT_EQ(written.size(), QSize(10, 30));
    EXPECT_EQ(written.pixelColor(5, 5).blue(), 250);
}

// What a script prints in the editor (asked directly, as orviacli does).
QString printedInEditor(const QString &script) {
    QVariantMap reply;
    ae::EventManager::sendEvent({"sfri", "dojs", {{ae::DirectObjectKeyword, script}, {"rout", true}}},
                                ae::OrviaServiceName, nullptr, 60000, &reply);
    // Trimming removes the line break after the printed text. Without a reply the key is absent
    // and the result is an empty string, which matches no expected count.
    return reply.value(ae::DirectObjectKeyword).toString().trimmed();
}

TEST_F(OrviaActionProgramTest, RunScriptHandsTheProgramTheWholeList) {
    // The two sizes differ, so the 12 by 6 result below shows that the first image was the one
    // flipped; a vertical flip keeps width and height.
    const QString first = writeImage(dir_.filePath("first.png"), {12, 6}, Qt::red);
    const QString second = writeImage(dir_.filePath("second.png"), {3, 3}, Qt::blue);
    const QString output = dir_.filePath("flipped.bmp");
    // The program returns without writing unless it gets both paths in one call. The output path
    // is made a string literal by encoding a one-element JSON array and cutting off its brackets:
    // ["/t/flipped.bmp"] becomes "/t/flipped.bmp", with special characters already escaped.
    const QString program =
        "function main(input) {\n"
        "    if (input.length != 2) return;\n"
        "    var doc = Orvia.open(input[0]);\n"
        "    doc.flipCanvasWithDirection(\"vertical\");\n"
        "    doc.dataOfType(\"com.microsoft.bmp\").writeToFile(" +
        QString::fromUtf8(QJsonDocument(QJsonArray{output}).toJson(QJsonDocument::Compact))
            .mid(1)
            .chopped(1) +
        ");\n"
        "}\n";
    const QString parameters =
        writeText(dir_.filePath("script.json"), QJsonDocument(QJsonObject{{"source", program}}).toJson());
    const ProgramRun run = runAction({"ScriptRun", "--parameters", parameters, first, second});
    EXPECT_EQ(run.status, 0) << run.errors.toStdString();
    // The action hands on its inputs in order; the file the program wrote is not listed.
    EXPECT_EQ(run.output, first + "\n" + second + "\n");
    EXPECT_EQ(QImage(output, "BMP").size(), QSize(12, 6)) << run.errors.toStdString();
}

TEST_F(OrviaActionProgramTest, OpenAndCloseActionsOpenAndCloseTheFilesDocuments) {
    const QString one = writeImage(dir_.filePath("one \"1\".png"), {4, 4}, Qt::red);
    const QString two = writeImage(dir_.filePath("two\\2.png"), {5, 5}, Qt::blue);
    const QString count = "print(orvia.allDocuments().count());";
    // The count starts at zero in a fresh editor, so the 2 and the 1 below come from the actions
    // alone.
    EXPECT_EQ(printedInEditor(count), "0");
    const ProgramRun opened = runAction({"ImageOpener", one, two});
    EXPECT_EQ(opened.status, 0) << opened.errors.toStdString();
    EXPECT_EQ(opened.output, one + "\n" + two + "\n");
    EXPECT_EQ(printedInEditor(count), "2");
    const ProgramRun closed = runAction({"ImageCloser", one});
    EXPECT_EQ(closed.status, 0) << closed.errors.toStdString();
    // Only the named document closes; the second one stays open.
    EXPECT_EQ(printedInEditor(count), "1");
}

// A file that is no picture among the images to open: the editor answers the action at once and shows
// no alert that would wait for a person (on this platform nobody could answer one); the action passes
// its input on as it does for every file, and the picture after it opens.
TEST_F(OrviaActionProgramTest, OpeningAFileThatIsNoPictureLeavesNoAlertWaiting) {
    // The text file comes first on purpose: the picture can open only if the action goes on after
    // the failure.
    const QString notes = writeText(dir_.filePath("notes.txt"), "no picture in here\n");
    const QString picture = writeImage(dir_.filePath("picture.png"), {4, 4}, Qt::red);
    const ProgramRun run = runAction({"ImageOpener", notes, picture});
    EXPECT_EQ(run.status, 0) << run.errors.toStdString();
    EXPECT_EQ(run.output, notes + "\n" + picture + "\n");
    EXPECT_EQ(printedInEditor("print(orvia.allDocuments().count());"), "1");
    // On this platform an alert answers itself and says so in the editor's log.
    QFile log(dir_.filePath("orvia.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString logged = QString::fromUtf8(log.readAll());
    // The failure has to appear in the log, which shows that the editor did try the file; the next
    // check then shows that it was reported without an alert.
    EXPECT_TRUE(logged.contains(QStringLiteral("Could not open ") + notes)) << logged.toStdString();
    EXPECT_FALSE(logged.contains(QStringLiteral("Alert answered"))) << logged.toStdString();
}

TEST_F(OrviaActionProgramTest, AnUnknownActionOrTypeIsAnError) {
    const ProgramRun unknown = runAction({"NoSuchAction", "/tmp/a.png"});
    EXPECT_EQ(unknown.status, 1);
    EXPECT_TRUE(unknown.errors.contains("there is no action named NoSuchAction"));

    const QString parameters = writeText(dir_.filePath("bad.json"), R"({"fileUTI": "org.example.none"})");
    const ProgramRun refused = runAction({"FormatSwitch", "--parameters", parameters, "/tmp/a.png"});
    EXPECT_EQ(refused.status, 1);
    // Nothing is printed on failure, so whatever reads the output gets no path to work on.
    EXPECT_EQ(refused.output, "");
    EXPECT_TRUE(refused.errors.contains("Error: Could not find the image extension for this type"));
}

// With no copy running, addressing the editor starts it (the one beside the host program).
TEST(OrviaActionStartTest, AnActionStartsTheEditorWhenNoneRuns) {
    if (!QDBusConnection::sessionBus().isConnected()) GTEST_SKIP() << "no session bus";
    ASSERT_TRUE(allowOutsideScripts());
    // An editor left over from another test would make this one pass without a start. For the same
    // reason it does not use the fixture, whose SetUp starts an editor.
    ASSERT_FALSE(ae::EventManager::serviceIsRunning());
    QTemporaryDir dir;
    const QString input = writeImage(dir.filePath("cold.png"), {8, 8}, Qt::green);
    const QString parameters = writeText(dir.filePath("p.json"), R"({"fileUTI": "com.microsoft.bmp"})");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Set on the host so that an editor started as its child inherits the offscreen platform.
    environment.insert("QT_QPA_PLATFORM", "offscreen");
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(ORVIA_ACTION_PROGRAM), {"FormatSwitch", "--parameters", parameters, input});
    // The result is kept and asserted further down, because a failed assertion here would return
    // at once and leave the started editor running.
    const bool finished = process.waitForFinished(120000);
    // The copy the host started, stopped by its process identifier.
    const uint pid = QDBusConnection::sessionBus().interface()->servicePid(ae::OrviaServiceName);
    // The identifier is 0 when nobody owns the service name, and kill with 0 would signal the
    // test's own process group.
    if (pid > 0) {
        ::kill(pid_t(pid), SIGTERM);
        // Waiting until the service is gone keeps this editor from being found by a test that runs
        // later.
        EXPECT_TRUE(QTest::qWaitFor([] { return !ae::EventManager::serviceIsRunning(); }, 10000));
    }
    ASSERT_TRUE(finished);
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    EXPECT_GT(pid, 0u);
    EXPECT_EQ(QImage(dir.filePath("cold.bmp"), "BMP").size(), QSize(8, 8));
}
