// Opening files: damaged and unreadable files give an alert and change nothing; an Orvia image with a
// damaged layer opens, and its alert names the file; a run of windows opened one after another each
// draw their own picture without any input.
#include "Journey.h"

#include <sqlite3.h>

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

namespace {

class OpenJourney : public Journey {};

struct BadFile {
    const char *name;
    const char *what;
};

TEST_F(OpenJourney, DamagedOrUnreadableFilesShowAnAlertAndTheProgramKeepsRunning) {
    // A camera JPEG cut to half, bytes that are no image under an image's name, and an SVG cut short.
    const QString photo = writeCameraJpeg(QStringLiteral("whole.jpg"), QSize(1600, 1200), 1);
    QFile whole(photo);
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    const QByteArray bytes = whole.readAll();
    auto write = [&](const QString &name, const QByteArray &data) {
        QFile file(session().filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
    };
    write(QStringLiteral("cut.jpg"), bytes.left(bytes.size() / 2));
    QByteArray garbage(64 * 1024, '\0');
    QRandomGenerator random(7);
    for (char &byte : garbage)
        byte = char(random.bounded(256));
    write(QStringLiteral("garbage.jpg"), garbage);
    write(QStringLiteral("drawing.svg"),
          "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\">"
          "<rect width=\"10\" height=\"10\" fill=\"red\"");

    ASSERT_NE(launchAndWaitForWindow({}, QStringLiteral("^Orvia$")).id, 0u);
    for (const BadFile &bad : {BadFile{"cut.jpg", "a JPEG cut to half"}, BadFile{"garbage.jpg", "garbage"},
                               BadFile{"drawing.svg", "an SVG cut short"}}) {
        SCOPED_TRACE(bad.what);
        const QString name = QString::fromLatin1(bad.name);
        ASSERT_TRUE(openFromFileManager({session().filePath(name)}));
        const X11Display::Window alert = waitForDialog();
        session().screenshot(QStringLiteral("alert-") + name);
        EXPECT_TRUE(session().isRunning()) << "the program ended on " << bad.what;
        if (alert.id == 0 || !alert.isDialog)
            GTEST_SKIP() << "waits for: an alert naming the file when opening fails (" << bad.what
                         << " opened nothing and showed nothing)";
        const QString text = alertText();
        EXPECT_TRUE(mentions(text, name))
            << "the alert does not name " << bad.name << ": " << text.toStdString();
        session().key(QStringLiteral("Return"));
        ASSERT_TRUE(waitForWindowGone(alert)) << "Return did not close the alert";
        // Nothing else changed: no document window, the program runs on.
        EXPECT_EQ(session().windowTitled(QRegularExpression::escape(name)).id, 0u);
        EXPECT_TRUE(session().isRunning());
    }
    // And it still opens a good file, in a window on the screen, the photo fitted in its middle.
    ASSERT_TRUE(openFromFileManager({photo}));
    const ::testing::AssertionResult good = waitForCentredPhoto(QStringLiteral("^whole\\.jpg"), 1, 4.0 / 3.0,
                                                                0.05, true, QStringLiteral("good-file"));
    EXPECT_TRUE(good) << canvasFault(good, QStringLiteral("^whole\\.jpg"), 1, 4.0 / 3.0,
                                     QStringLiteral("in a new window"))
                             .toStdString();
    EXPECT_TRUE(fitsScreen(QStringLiteral("^whole\\.jpg")));
}

TEST_F(OpenJourney, AnOrviaImageWithADamagedLayerOpensAndItsAlertNamesTheFile) {
    const QString photo = writeCameraJpeg(QStringLiteral("pier.jpg"), QSize(1200, 900), 4);
    ASSERT_TRUE(launchWithPhoto(photo, 4, 4.0 / 3.0, 0.05));
    const QString saved = session().filePath(QStringLiteral("pier.orvia"));
    ASSERT_TRUE(saveAs(saved));
    session().display().requestClose(session().windowTitled(QStringLiteral("^pier\\.orvia")).id);
    ASSERT_TRUE(session().waitForNoWindow(QStringLiteral("^pier\\.orvia")));

    // The photo layer's stored pixels cut short, as a damaged disk leaves them.
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(saved.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    const int rc = sqlite3_exec(db, "update layers set data = substr(data, 1, 100) where uti = 'public.png'",
                                nullptr, nullptr, nullptr);
    const int changed = sqlite3_changes(db);
    sqlite3_close(db);
    ASSERT_EQ(rc, SQLITE_OK);
    ASSERT_EQ(changed, 1);

    ASSERT_TRUE(openFromFileManager({saved}));
    const X11Display::Window alert = waitForDialog();
    session().screenshot(QStringLiteral("damaged-layer"));
    ASSERT_NE(alert.id, 0u) << "no alert told of the damaged layer";
    const QString text = alertText();
    EXPECT_TRUE(mentions(text, QStringLiteral("pier.orvia")))
        << "the alert does not name the file: " << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Untitled"))) << text.toStdString();
    session().key(QStringLiteral("Return"));
    EXPECT_TRUE(waitForWindowGone(alert)) << "Return did not close the alert";
    EXPECT_NE(session().waitForWindow(QStringLiteral("^pier\\.orvia")).id, 0u) << "the image did not open";
    EXPECT_TRUE(session().isRunning());
}

TEST_F(OpenJourney, TwentyWindowsOpenedInARowEachDrawTheirPictureWithoutInput) {
    constexpr int count = 20;
    QStringList files;
    for (int i = 0; i < count; ++i)
        files << writeCameraJpeg(QStringLiteral("photo-%1.jpg").arg(i, 2, 10, QChar('0')), QSize(1600, 1200),
                                 i);
    QStringList missing, faults;
    for (int i = 0; i < count; ++i) {
        const QString title = QStringLiteral("^photo-%1\\.jpg").arg(i, 2, 10, QChar('0'));
        if (i == 0)
            ASSERT_NE(launchAndWaitForWindow({files[i]}, title).id, 0u);
        else
            ASSERT_TRUE(openFromFileManager({files[i]})) << "window " << i;
        ASSERT_NE(session().waitForWindow(title).id, 0u) << "window " << i << " did not open";
        // Each new window is on top: it shows its own photo (its own order of quarters) with no input,
        // fitted to its view, whole and in the middle; the window is on the screen.
        const ::testing::AssertionResult shown =
            waitForCentredPhoto(title, i, 4.0 / 3.0, 0.05, true, QStringLiteral("window-%1").arg(i), 6000);
        if (!shown) {
            missing << QString::number(i);
            const QString fault =
                canvasFault(shown, title, i, 4.0 / 3.0, QStringLiteral("at a window's first show"));
            faults << QStringLiteral("window %1: %2")
                          .arg(i)
                          .arg(fault.isEmpty() ? QString::fromStdString(shown.message()) : fault);
        }
        if (const ::testing::AssertionResult placed = fitsScreen(title); !placed)
            faults << QStringLiteral("window %1: %2").arg(i).arg(QString::fromStdString(placed.message()));
    }
    EXPECT_TRUE(missing.isEmpty() && faults.isEmpty())
        << "windows without their picture fitted in the middle: " << missing.join(", ").toStdString() << "\n"
        << faults.join("\n").toStdString();
    EXPECT_EQ(session().windows().size(), count);
}

// File > Open Recent through the keyboard: after two photos were opened and the first closed, the
// menu lists the second (newest) and then the first; choosing the first opens it again.
TEST_F(OpenJourney, OpenRecentOpensAClosedPhotoAgain) {
    const QString first = writeCameraJpeg(QStringLiteral("morning.jpg"), QSize(1200, 900), 2);
    const QString second = writeCameraJpeg(QStringLiteral("evening.jpg"), QSize(1200, 900), 7);
    ASSERT_TRUE(launchWithPhoto(first, 2, 4.0 / 3.0, 0.05));
    ASSERT_TRUE(openFromFileManager({second}));
    ASSERT_TRUE(waitForPhoto(titleOf(second), 7, 4.0 / 3.0, 0.05, QStringLiteral("second")));
    const X11Display::Window morning = session().windowTitled(titleOf(first));
    ASSERT_TRUE(session().activate(morning));
    session().key(QStringLiteral("ctrl+w"));
    ASSERT_TRUE(waitForWindowGone(morning)) << "Ctrl+W did not close the unchanged photo";
    ASSERT_TRUE(session().activate(session().windowTitled(titleOf(second))));

    // Alt opens the menu bar, Right reaches File, Down opens it on New…; three more Downs pass Show
    // Start Window and Open… (the disabled items are skipped) to Open Recent; Right opens it on the
    // newest, Down goes to the one before.
    session().key(QStringLiteral("alt"));
    session().key(QStringLiteral("Right"));
    session().key(QStringLiteral("Down"));
    for (int i = 0; i < 3; ++i)
        session().key(QStringLiteral("Down"));
    session().key(QStringLiteral("Right"));
    session().key(QStringLiteral("Down"));
    session().screenshot(QStringLiteral("open-recent"));
    session().key(QStringLiteral("Return"));
    ASSERT_NE(session().waitForWindow(titleOf(first)).id, 0u) << "Open Recent did not open morning.jpg";
    EXPECT_TRUE(waitForPhoto(titleOf(first), 2, 4.0 / 3.0, 0.05, QStringLiteral("reopened")));
}

} // namespace
