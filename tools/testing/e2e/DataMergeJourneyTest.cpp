// Data merge of name badges: a card with a text box (identifier "Name") and a picture layer "@photo"
// opens; the command bar's "Data Merge" shows the palette on the canvas; Choose… attaches the three-row
// badges.csv beside the card; the first row shows its name and red picture, the next button pages to the
// green and then the blue one; Export… opens the export window in data-merge mode, PNG is typed into its
// format menu, Ctrl+S asks for a folder, and the folder receives badge-jo.png, badge-al.png and
// badge-bo.png, each showing its row's picture. The card on screen is as before the export.
#include "Journey.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QThread>

namespace {

class DataMergeJourney : public Journey {
protected:
    // The committed card, its CSV file and the pictures the rows name, copied into the journey's files.
    QString copyFixture() {
        const QString source = QStringLiteral(ORVIA_E2E_DATA_DIR "/datamerge");
        const QString target = session().filePath(QStringLiteral("card"));
        QDir().mkpath(target + "/faces");
        for (const char *name : {"Badge.orvia", "badges.csv", "faces/jo.png", "faces/al.png", "faces/bo.png"})
            EXPECT_TRUE(QFile::copy(source + "/" + name, target + "/" + name)) << name;
        return target;
    }
    // A point of the palette, from the window's top-right corner (the palette column on the right).
    QPoint palettePoint(QPoint fromTopRight) {
        const X11Display::Window window = session().windowTitled(title);
        return window.geometry.topRight() + fromTopRight;
    }
    QRect pictureOf(QColor colour, int timeoutMs = 20000) {
        return waitForSolidRect(title, colour, QSize(50, 50), timeoutMs);
    }

    const QString title = QStringLiteral("^Badge\\.orvia");
    // Measured on the journeys' 1920 × 1080 screen with the window as it opens.
    const QPoint chooseButton{-53, 123};
    const QPoint nextButton{-196, 171};
    const QPoint exportButton{-53, 219};
};

const QColor red(220, 40, 40), green(40, 170, 60), blue(40, 80, 220);

TEST_F(DataMergeJourney, ThreeRowsArePagedThroughAndExportedAsThreeBadges) {
    const QString folder = copyFixture();
    ASSERT_NE(launchAndWaitForWindow({folder + "/Badge.orvia"}, title).id, 0u);
    ASSERT_FALSE(waitForSolidRect(title, QColor(128, 128, 128), QSize(50, 50)).isEmpty())
        << "the card's grey picture did not show: " << session().screenshot("no-card").toStdString();
    session().screenshot(QStringLiteral("opened"));

    // The command bar finds File > Data Merge….
    session().key(QStringLiteral("ctrl+k"));
    const X11Display::Window bar = session().waitForActiveWindow(QStringLiteral("^Command Bar$"), 8000);
    ASSERT_NE(bar.id, 0u) << "Ctrl+K showed no command bar";
    session().type(QStringLiteral("data merge"));
    QThread::msleep(800);
    session().screenshot(QStringLiteral("bar"));
    session().key(QStringLiteral("Return"));
    ASSERT_TRUE(waitForWindowGone(bar));
    QThread::msleep(800);
    session().screenshot(QStringLiteral("palette"));

    // Choose… opens the file panel; the typed path attaches the CSV and shows row 1.
    session().click(palettePoint(chooseButton));
    const X11Display::Window panel =
        session().waitForActiveWindow(QStringLiteral("^Choose a CSV File"), 8000);
    ASSERT_NE(panel.id, 0u) << "Choose… showed no file panel: "
                            << session().screenshot("no-panel").toStdString();
    ASSERT_TRUE(typeIntoFocusedField(folder + "/badges.csv")) << "the file panel did not take the typed path";
    session().key(QStringLiteral("Return"));
    ASSERT_TRUE(session().waitForNoWindow(QStringLiteral("^Choose a CSV File"), 8000));
    ASSERT_FALSE(pictureOf(red).isEmpty())
        << "row 1's picture did not show: " << session().screenshot("no-row-1").toStdString();
    session().screenshot(QStringLiteral("row-1"));

    session().click(palettePoint(nextButton));
    ASSERT_FALSE(pictureOf(green).isEmpty())
        << "row 2's picture did not show: " << session().screenshot("no-row-2").toStdString();
    session().screenshot(QStringLiteral("row-2"));
    session().click(palettePoint(nextButton));
    ASSERT_FALSE(pictureOf(blue).isEmpty())
        << "row 3's picture did not show: " << session().screenshot("no-row-3").toStdString();
    session().screenshot(QStringLiteral("row-3"));

    // Export…: the export window in data-merge mode, PNG, Ctrl+S asks for the folder.
    session().click(palettePoint(exportButton));
    const X11Display::Window exportWindow =
        session().waitForActiveWindow(QStringLiteral("^Export Badge"), 15000);
    ASSERT_NE(exportWindow.id, 0u) << "no export window: " << session().screenshot("no-export").toStdString();
    session().type(QStringLiteral("PNG"));
    QThread::msleep(3000);
    session().screenshot(QStringLiteral("export-window"));
    const QString out = session().filePath(QStringLiteral("badges"));
    QDir().mkpath(out);
    session().key(QStringLiteral("ctrl+s"));
    const X11Display::Window folderPanel =
        session().waitForActiveWindow(QStringLiteral("^Choose a Folder for the Merged Images"), 15000);
    ASSERT_NE(folderPanel.id, 0u) << "Ctrl+S asked for no folder: "
                                  << session().screenshot("no-folder").toStdString();
    ASSERT_TRUE(typeIntoFocusedField(out)) << "the folder panel did not take the typed path";
    session().key(QStringLiteral("Return"));

    const QStringList expected = {"badge-al.png", "badge-bo.png", "badge-jo.png"};
    ASSERT_TRUE(E2ESession::waitUntil(
        [&] { return QDir(out).entryList({"*.png"}, QDir::Files, QDir::Name) == expected; }, 30000))
        << "written: " << QDir(out).entryList(QDir::Files).join(", ").toStdString() << " "
        << session().screenshot("not-written").toStdString();
    const std::pair<const char *, QColor> rows[] = {
        {"badge-jo.png", red}, {"badge-al.png", green}, {"badge-bo.png", blue}};
    for (const auto &[name, colour] : rows) {
        const QImage written(QDir(out).filePath(QString::fromLatin1(name)));
        ASSERT_EQ(written.size(), QSize(480, 320)) << name;
        const QRect picture = e2e::largestRectOfColor(written, colour);
        EXPECT_GE(picture.width(), 100) << name << " does not show its row's picture";
    }
    // Afterwards the card shows row 3 again, as before the export.
    EXPECT_FALSE(pictureOf(blue).isEmpty()) << session().screenshot("after-export").toStdString();
    session().screenshot(QStringLiteral("after-export"));
}

} // namespace
