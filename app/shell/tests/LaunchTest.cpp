/*
 * Launches the application delegate several times within one process, with settings in a temporary
 * folder, and checks what a start leaves behind: installed files, open documents, the start window
 * and activation after an upgrade. A launch is applicationDidFinishLaunching(), perhaps
 * openFiles(), and then runDeferredWork(), which runs the event loop until the delegate reports
 * that it is done. Window checks mean something only after that. Documents and the start window
 * outlive a delegate, so closeOpenDocuments() clears them before they can be mistaken for the work
 * of the next launch.
 */
#include "document/GVDocumentController.h"
#include "foundation/KLFolders.h"
#include "ns/UserDefaults.h"
#include "shell/GVAppDelegate.h"
#include "shell/GVShellInfo.h"
#include "shell/GVStartWindow.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Opening with WriteOnly empties an existing file, so the tests also use this to replace contents.
void write(const QString &path, const QByteArray &text) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

// A file that cannot be opened reads as empty, so a missing file fails a comparison with expected
// text.
QByteArray read(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Waits at most 100 times 10 ms. It returns silently when the time is up, so it is left to the
// checks that follow to notice.
void runDeferredWork(GVAppDelegate &delegate) {
    for (int i = 0; i < 100 && !delegate.deferredWorkDone(); ++i)
        QTest::qWait(10);
}

void closeOpenDocuments() {
    GVStartWindow::closeWelcomeWindow();
    // The loop runs over a copy because removeDocument() changes the controller's own list.
    for (const auto &document : std::vector(GVDocumentController::gvshared().documents()))
        GVDocumentController::gvshared().removeDocument(document.get());
    // Document windows are recognised by this property; other top-level windows stay open.
    for (QWidget *window : QApplication::topLevelWidgets())
        if (window->property("gvDocument").isValid()) window->close();
    QTest::qWait(10);
}

} // namespace

TEST(LaunchTest, ShippedScriptsAreRefreshedButAUserEditedOneIsKept) {
    QTemporaryDir dir;
    ns::UserDefaults defaults(dir.filePath("d.ini"));
    const QString source = dir.filePath("shipped"), destination = dir.filePath("installed");
    QDir().mkpath(destination);
    write(source + "/a.js", "a1");
    write(source + "/b.js", "b1");
    write(source + "/notes.txt", "never copied");
    GVInstallShippedFiles(source, destination, ".js", defaults);
    EXPECT_EQ(read(destination + "/a.js"), "a1");
    EXPECT_FALSE(QFile::exists(destination + "/notes.txt"));
    write(destination + "/b.js", "edited by the user");
    write(source + "/a.js", "a2");
    write(source + "/b.js", "b2");
    // After the first call a.js still holds the installed "a1", so it becomes "a2". b.js no longer
    // holds the installed "b1", so "b2" is not written over it.
    GVInstallShippedFiles(source, destination, ".js", defaults);
    EXPECT_EQ(read(destination + "/a.js"), "a2");
    EXPECT_EQ(read(destination + "/b.js"), "edited by the user");
}

TEST(LaunchTest, PresetListsAreInstalledOnceAndNeverOverwritten) {
    QTemporaryDir resources;
    // Makes the temporary folder the source of shipped files. encodeName() gives the bytes the
    // file system uses, as an environment variable needs.
    qputenv("ORVIA_RESOURCES", QFile::encodeName(resources.path()));
    write(resources.filePath("Gradients.plist"), "shipped");
    const QString installed = KLApplicationSupportFolder() + "/Gradients.plist";
    // The target lies outside the temporary folder. A file left there by an earlier run would make
    // the first install return false.
    QFile::remove(installed);
    EXPECT_TRUE(GVInstallPresetOnce("Gradients.plist", "gradients"));
    write(installed, "the user's");
    EXPECT_FALSE(GVInstallPresetOnce("Gradients.plist", "gradients"));
    EXPECT_EQ(read(installed), "the user's");
    EXPECT_FALSE(GVInstallPresetOnce("LayerStyles.plist", "LayerStyles")); // not shipped here: logged
    // The folder is deleted at the end of this test, so later tests must not look for resources in
    // it.
    qunsetenv("ORVIA_RESOURCES");
}

TEST(LaunchTest, ADocumentFromTheCommandLineKeepsTheStartWindowClosed) {
    QTemporaryDir dir;
    ns::UserDefaults defaults(dir.filePath("d.ini"));
    GVAppDelegate::setupDefaults(defaults);
    const QString picture = dir.filePath("p.png");
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(Qt::blue);
    ASSERT_TRUE(image.save(picture));
    GVAppDelegate delegate(defaults);
    delegate.applicationDidFinishLaunching();
    // The file comes in after the launch call but before the deferred work. With a document open
    // by then, no start window may appear.
    delegate.openFiles({picture});
    runDeferredWork(delegate);
    EXPECT_EQ(GVStartWindow::currentWindow(), nullptr);
    closeOpenDocuments();

    GVAppDelegate second(defaults);
    second.applicationDidFinishLaunching();
    runDeferredWork(second);
    ASSERT_NE(GVStartWindow::currentWindow(), nullptr);
    EXPECT_EQ(GVStartWindow::currentWindow()->windowTitle(), "Orvia");
    closeOpenDocuments();

    defaults.setBool(false, "showStartWindow");
    GVAppDelegate third(defaults);
    third.applicationDidFinishLaunching();
    runDeferredWork(third);
    EXPECT_EQ(GVStartWindow::currentWindow(), nullptr);
}

TEST(LaunchTest, AnUpgradeBringsTheApplicationForwardUnlessSwitchedOff) {
    QTemporaryDir dir;
    ns::UserDefaults defaults(dir.filePath("d.ini"));
    GVAppDelegate::setupDefaults(defaults);
    // Keeps the launches of this loop from leaving a start window open.
    defaults.setBool(false, "showStartWindow");
    struct Case {
        const char *name;
        qint64 stored;
        bool ignore;
        // A stored build one below the current one activates the application, unless the ignore
        // setting is on. An equal build does not.
        bool activates;
    } cases[] = {{"older build", GVBuildNumber() - 1, false, true},
                 {"switched off", GVBuildNumber() - 1, true, false},
                 {"same build", GVBuildNumber(), false, false}};
    for (const Case &c : cases) {
        // Written anew for each case, so that no case depends on what the launch before it stored.
        defaults.setObject(QString::number(c.stored), "lastCFBundleVersion");
        defaults.setBool(c.ignore, "ignoreVersionUpgradeActivate");
        GVAppDelegate delegate(defaults);
        delegate.applicationDidFinishLaunching();
        runDeferredWork(delegate);
        EXPECT_EQ(delegate.activatedAfterUpgrade(), c.activates) << c.name;
    }
}

TEST(LaunchTest, TheStartWindowListsRecentDocumentsAndReturnOpensTheSelectedOne) {
    QTemporaryDir dir;
    ns::UserDefaults defaults(dir.filePath("d.ini"));
    GVAppDelegate::setupDefaults(defaults);
    const QString picture = dir.filePath("recent.png");
    QImage image(90, 45, QImage::Format_ARGB32);
    image.fill(Qt::green);
    ASSERT_TRUE(image.save(picture));
    // The list names the picture and a path that does not exist. Only one row is expected, so the
    // missing file is left out.
    write(GVStartWindow::recentDocumentsFilePath(),
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><array><string>" +
              picture.toUtf8() + "</string><string>/no/such/file.png</string></array></plist>\n");
    auto *delegate = new GVAppDelegate(defaults, qApp);
    GVStartWindow::openWelcomeWindow();
    GVStartWindow *window = GVStartWindow::currentWindow();
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(window->list()->count(), 1);
    // The icon may be filled in after the window opens, so the loop waits up to about a second for
    // a green pixel.
    for (int i = 0; i < 100 && window->list()->item(0)->icon().pixmap(45, 45).toImage().pixelColor(20, 20) !=
                                   QColor(Qt::green);
         ++i)
        QTest::qWait(10);
    EXPECT_EQ(window->list()->item(0)->icon().pixmap(45, 45).toImage().pixelColor(20, 20), QColor(Qt::green));
    // No row is selected by the test: Return opens the entry that is already selected when the
    // window appears, and the window closes.
    QTest::keyClick(window, Qt::Key_Return);
    QTest::qWait(10);
    EXPECT_NE(GVDocumentController::gvshared().documentForPath(picture), nullptr);
    EXPECT_EQ(GVStartWindow::currentWindow(), nullptr);
    closeOpenDocuments();
    // This list lies outside the temporary folder and would otherwise show up in later start
    // windows.
    QFile::remove(GVStartWindow::recentDocumentsFilePath());
    delete delegate;
}
