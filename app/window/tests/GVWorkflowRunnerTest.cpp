/*
 * Runs small shell scripts through GVWorkflowRunner and judges the outcome by the files they
 * write, the alerts raised, the beeps and the log. The runner either exports the document itself,
 * taking the format from the script or a preference, or is handed image bytes and an extension;
 * runAction adds a question about unsaved changes. Scripts run as separate processes, so the tests
 * wait for a process or spin the event loop before they read results. The alert responder is
 * shared by the process, so a test that replaces it puts the previous one back.
 */
#include "WindowTestSupport.h"

#include "FileManagerTestSupport.h"
#include "foundation/GVLog.h"
#include "foundation/KLAlert.h"
#include "foundation/tests/ConsoleTestSupport.h"
#include "window/GVWorkflowRunner.h"

#include <QDBusConnection>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

// Holds a one-layer 4 × 4 document and a temporary folder for scripts and their output. The folder
// is declared first and so destroyed last, after the document has been closed and released.
struct WorkflowFixture {
    QTemporaryDir dir;
    std::shared_ptr<GVDocument> document;
    int beeps = 0;
    WorkflowFixture() {
        resetWindowTestState();
        // The hook writes to this fixture's counter through the captured pointer, so the count
        // belongs to the current test.
        GVWindowServices::shared().beep = [this] { ++beeps; };
        document = GVDocument::create();
        document->setCanvasSize(QSizeF(4, 4));
        auto layer = GVBitmapLayer::layerWithSize(document->canvasSize(), document);
        document->baseGroup()->addLayer(layer);
    }
    ~WorkflowFixture() { document->close(); }
    // Writes a script into the temporary folder and returns its full path. The file is closed
    // before anyone runs it, because Linux refuses to execute a file that is still open for
    // writing. The execute bit is added to the existing permissions, which keeps the file readable
    // for the shell. Failure to open is an EXPECT, since ASSERT cannot be used in a function that
    // returns a value.
    QString writeScript(const QString &name, const QString &body, bool executable = true) {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(body.toUtf8());
        file.close();
        if (executable) file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
        return path;
    }
    // Gives an empty string when the file can't be opened, so a script that never ran shows up as
    // missing output in the caller's checks.
    static QString readAll(const QString &path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
};

TEST(GVWorkflowRunner, AScriptGetsTheImageInItsFormatAndTheDocumentsFullPath) {
    WorkflowFixture f;
    f.document->setFilePath(f.dir.filePath(QStringLiteral("Holiday.orvia")));
    const QString out = f.dir.filePath(QStringLiteral("out.txt"));
    // The format marker sits in a shell comment, so sh ignores it while the runner reads it. Both
    // %1 marks become the output path; $1 is left for the shell. The first echo truncates the file
    // and the second appends, giving two lines: the exported image's path, then the document's
    // path from the environment.
    const QString script = f.writeScript(QStringLiteral("report.sh"),
                                         QStringLiteral("#!/bin/sh\n# OrviaFormat=JPEG\necho \"$1\" > '%1'\n"
                                                        "echo \"$OrviaOriginalFilePath\" >> '%1'\n")
                                             .arg(out));
    GVWorkflowRunner runner(f.document);
    QProcess *process = runner.workflowScriptAction({script, QStringLiteral("Report")});
    ASSERT_TRUE(process);
    ASSERT_TRUE(process->waitForFinished(5000));
    const QStringList lines = WorkflowFixture::readAll(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(QFileInfo(lines[0]).fileName().startsWith(QStringLiteral("OrviaWorkflow-")));
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral(".jpeg")));
    EXPECT_TRUE(lines[0].startsWith(GVWorkflowRunner::workflowsFolder()));
    EXPECT_EQ(lines[1], f.dir.filePath(QStringLiteral("Holiday.orvia")));
    // Qt's permission flags use one hex digit per class, so 0x0077 covers the read, write and
    // execute bits of group and others, and none of the owner's.
    EXPECT_EQ(QFileInfo(GVWorkflowRunner::workflowsFolder()).permissions() & 0x0077, 0)
        << "private to the user";
}

TEST(GVWorkflowRunner, FormatMarkersAndThePreference) {
    WorkflowFixture f;
    // With two markers on one line the last one wins, so PNG is expected rather than TIFF. This
    // script is read but not run.
    const QString both =
        f.writeScript(QStringLiteral("both.sh"), QStringLiteral("# OrviaFormat=TIFF OrviaFormat=PNG\n"));
    EXPECT_EQ(GVWorkflowRunner::formatForScriptAtPath(both), QStringLiteral("PNG"));
    const QString none = f.writeScript(QStringLiteral("none.sh"), QStringLiteral("#!/bin/sh\n"));
    // A script without a marker falls back to this preference. Format names are case-sensitive:
    // "png" is not accepted although "PNG" is, so the run ends with a log line, one beep and no
    // process.
    ScopedPreference lower(QStringLiteral("workflowImageFormat"), QStringLiteral("png"));
    ConsoleCapture log;
    GVWorkflowRunner runner(f.document);
    EXPECT_FALSE(runner.workflowScriptAction({none, QStringLiteral("None")}));
    EXPECT_TRUE(log.lines.contains(QStringLiteral("I don't understand the image format 'png'")));
    EXPECT_EQ(f.beeps, 1);
}

TEST(GVWorkflowRunner, AFolderReceivesNumberedCopiesAndALinkRunsItsDestination) {
    WorkflowFixture f;
    const QString folder = f.dir.filePath(QStringLiteral("Inbox"));
    QDir().mkpath(folder);
    GVWorkflowRunner runner(f.document);
    TestClock clock;
    // The bytes are passed on as they are, so they need not be a real image. Since the target is a
    // folder, nothing is executed and a file is put there instead.
    runner.runWorkflowScriptAction({folder, QStringLiteral("Inbox")}, QByteArray("one"),
                                   QStringLiteral("png"));
    runner.runWorkflowScriptAction({folder, QStringLiteral("Inbox")}, QByteArray("two"),
                                   QStringLiteral("png"));
    const QStringList files = QDir(folder).entryList(QDir::Files, QDir::Name);
    ASSERT_EQ(files.size(), 2);
    // The second copy gets a number instead of replacing the first. It sorts ahead of the plain
    // name because, after the shared stem, the "2" of ".2.png" comes before the "p" of ".png".
    EXPECT_TRUE(files[0].endsWith(QStringLiteral(".2.png"))) << files[0].toStdString();

    const QString out = f.dir.filePath(QStringLiteral("linked.txt"));
    const QString script =
        f.writeScript(QStringLiteral("real.sh"), QStringLiteral("#!/bin/sh\necho ran > '%1'\n").arg(out));
    const QString link = f.dir.filePath(QStringLiteral("link.sh"));
    // QFile::link takes the existing file first and the new link second. The output can come only
    // from real.sh, which shows that the link was followed.
    ASSERT_TRUE(QFile::link(script, link));
    QProcess *process = runner.runWorkflowScriptAction({link, QStringLiteral("Link")}, QByteArray("x"),
                                                       QStringLiteral("png"));
    ASSERT_TRUE(process);
    ASSERT_TRUE(process->waitForFinished(5000));
    EXPECT_EQ(WorkflowFixture::readAll(out).trimmed(), QStringLiteral("ran"));
}

TEST(GVWorkflowRunner, AScriptWithoutExecutePermissionBringsAnAlert) {
    WorkflowFixture f;
    QStringList alerts;
    // The responder records into a local list, so it must be replaced before this test returns.
    auto previous = KLAlert::setAutomaticResponder([&](const KLAlert::Request &request) {
        alerts.append(request.messageText);
        return KLAlert::Response{};
    });
    const QString script = f.writeScript(QStringLiteral("locked.sh"), QStringLiteral("#!/bin/sh\n"), false);
    GVWorkflowRunner runner(f.document);
    QProcess *process = runner.runWorkflowScriptAction({script, QStringLiteral("Locked")}, QByteArray("x"),
                                                       QStringLiteral("png"));
    // A null process and one that fails to start are both accepted. The alert may arrive through
    // the event loop, hence the spin, which ends early once an alert is recorded.
    if (process) process->waitForFinished(2000);
    spinUntil([&] { return !alerts.isEmpty(); }, 2000);
    EXPECT_EQ(alerts.size(), 1);
    EXPECT_GE(f.beeps, 1);
    KLAlert::setAutomaticResponder(previous);
}

// Walks one edited document through the answers in turn: Cancel gives no process, Save runs the
// action and clears the edited state, and Don't Save with the box ticked runs it and silences
// later questions. The responder reads response by reference, so changing it before a call sets
// the next answer.
TEST(GVWorkflowRunner, TheSaveFirstQuestion) {
    WorkflowFixture f;
    const QString out = f.dir.filePath(QStringLiteral("action.txt"));
    const QString action = f.writeScript(QStringLiteral("action.sh"),
                                         QStringLiteral("#!/bin/sh\necho \"$1\" >> '%1'\n").arg(out));
    f.document->setFilePath(f.dir.filePath(QStringLiteral("Saved.png")));
    f.document->setFileType(QStringLiteral("public.png"));
    f.document->updateChangeCount(ns::Document::ChangeType::ChangeDone);
    KLAlert::Response response;
    int asked = 0;
    auto previous = KLAlert::setAutomaticResponder([&](const KLAlert::Request &) {
        ++asked;
        return response;
    });
    GVWorkflowRunner runner(f.document);
    response.modalResponse = KLAlert::ThirdButtonReturn; // Cancel
    EXPECT_FALSE(runner.runAction(action));
    EXPECT_EQ(asked, 1);
    response.modalResponse = KLAlert::FirstButtonReturn; // Save
    QProcess *saved = runner.runAction(action);
    ASSERT_TRUE(saved) << "the save succeeded, so the action runs";
    saved->waitForFinished(5000);
    EXPECT_FALSE(f.document->isDocumentEdited());
    // The save cleared the edited state, so the document is marked as changed again; otherwise
    // there would be nothing to ask about.
    f.document->updateChangeCount(ns::Document::ChangeType::ChangeDone);
    response.modalResponse = KLAlert::SecondButtonReturn; // Don't Save
    response.suppressionButtonState = true;
    QProcess *unsaved = runner.runAction(action);
    ASSERT_TRUE(unsaved);
    unsaved->waitForFinished(5000);
    // The fourth run goes ahead without a question, so the counter stays at 3: Cancel, Save and
    // Don't Save.
    EXPECT_TRUE(runner.runAction(action) != nullptr);
    EXPECT_EQ(asked, 3) << "never asked again after the check box";
    // The ticked box is remembered in the user defaults, which outlive this test; removing the key
    // lets the question appear again.
    ns::UserDefaults::standardUserDefaults().removeObjectForKey(
        QStringLiteral("hideSaveDocumentOnActionRun"));
    KLAlert::setAutomaticResponder(previous);
    // The last action's process was not waited for, so this gives it time to finish before the
    // fixture removes its folder.
    spinFor(200);
}

TEST(GVWorkflowRunner, BatchWorkflowsAreNotSupportedYet) {
    WorkflowFixture f;
    ConsoleCapture log;
    // The file is executable, so the refusal comes from its kind and not from its permissions.
    const QString batch = f.writeScript(QStringLiteral("job.sprocketry"), QStringLiteral("x"));
    EXPECT_FALSE(KLRunActionAtURLForImageURL(batch, QStringLiteral("/tmp/x.png")));
    ASSERT_FALSE(log.lines.isEmpty());
    EXPECT_TRUE(log.lines.back().contains(QStringLiteral("not supported yet")));
}

} // namespace

// Run on a private session bus (dbus-run-session, see the folder's CMakeLists.txt); skipped without one.
TEST(GVWorkflowRunnerDBus, AltChoosingAnActionAsksTheFileManagerToShowItAndRunsNothing) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) GTEST_SKIP() << "no session bus";
    FakeFileManager manager;
    // A bus name has one owner at a time. If a real file manager holds it, the request would go
    // there and not to the fake, so the test is skipped.
    if (!bus.registerService(QStringLiteral("org.freedesktop.FileManager1")))
        GTEST_SKIP() << "a file manager owns the service";
    ASSERT_TRUE(bus.registerObject(QStringLiteral("/org/freedesktop/FileManager1"), &manager,
                                   QDBusConnection::ExportScriptableSlots));
    WorkflowFixture f;
    const QString out = f.dir.filePath(QStringLiteral("ran.txt"));
    const QString action = f.writeScript(QStringLiteral("my action.sh"),
                                         QStringLiteral("#!/bin/sh\necho ran > '%1'\n").arg(out));
    Modifiers modifiers;
    modifiers.set(KLEventAdditions::OptionKeyBit);
    GVWorkflowRunner runner(f.document);
    EXPECT_EQ(runner.runAction(action), nullptr);
    // Read straight after runAction, so the request must have reached the fake by the time the
    // call returns. The space in the script's name makes the path-to-URL conversion part of the
    // check.
    EXPECT_EQ(manager.shown, QStringList{QUrl::fromLocalFile(action).toString()});
    // Leaves time for a script started by mistake to write its file; checking at once would prove
    // nothing.
    spinFor(200);
    EXPECT_FALSE(QFile::exists(out)) << "the action does not run";
    bus.unregisterObject(QStringLiteral("/org/freedesktop/FileManager1"));
    bus.unregisterService(QStringLiteral("org.freedesktop.FileManager1"));
}

// File > File Actions and the Actions menu reach the runner through the document window: an item
// runs its script on the front document.
TEST(GVWorkflowRunnerMenus, AFileActionsItemRunsItsScriptOnTheFrontDocument) {
    MenuWindow w;
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("out.txt"));
    const QString script = dir.filePath(QStringLiteral("report.sh"));
    {
        // The inner block closes and destroys the file object before the menu item runs the
        // script.
        QFile file(script);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("#!/bin/sh\necho \"$1\" > '%1'\n").arg(out).toUtf8());
        file.close();
        file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
    }
    ns::Menu menu;
    ns::MenuItem *item =
        menu.addItemWithTitle(QStringLiteral("Report"), QStringLiteral("workflowScriptAction:"));
    EXPECT_FALSE(ns::validateItem(item)) << "an item without its script does nothing";
    item->setRepresentedObject(
        QVariantMap{{QStringLiteral("displayName"), QStringLiteral("Report")},
                    {QStringLiteral("workflowScriptURL"), QUrl::fromLocalFile(script)}});
    ASSERT_TRUE(ns::validateItem(item));
    EXPECT_TRUE(item->sendAction());
    // sendAction returns no process to wait on, so the output is polled. Its size is tested
    // because the shell creates the file before echo fills it, and a missing file also counts as
    // size 0.
    ASSERT_TRUE(spinUntil([&] { return QFileInfo(out).size() > 0; })) << "the script did not run";
    QFile written(out);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_TRUE(
        QString::fromUtf8(written.readAll()).trimmed().startsWith(GVWorkflowRunner::workflowsFolder()));

    // The item keeps its script, so losing the key window is what makes it invalid now.
    ns::setKeyWindowOverride(nullptr);
    EXPECT_FALSE(ns::validateItem(item)) << "without a document window";
}
