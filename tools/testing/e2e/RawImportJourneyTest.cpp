// Opening a camera RAW file: the import window shows the developed picture; Open makes a new image
// of it; a file the decoder cannot read gives an alert.
#include "Journey.h"

#include "../../../platform/ci/tests/RAWTestFiles.h"

#include <QDir>
#include <QFile>

namespace {

class RawImportJourney : public Journey {
protected:
    // The start window opens next to the import window; once both are up, the import window gets
    // the keyboard (asked again when the start window took it meanwhile).
    bool focusImportWindow(const X11Display::Window &window) {
        session().waitForWindow(QStringLiteral("^Orvia$"), 5000);
        session().grabSettledScreen();
        return session().activate(window, 5000) || session().activate(window, 5000);
    }
};

TEST_F(RawImportJourney, OpenACameraFileAndADamagedOne) {
    // A scene of four quarters: grey, red, green and blue.
    RAWTestFile file;
    file.width = 600;
    file.height = 400;
    file.scene = [](int x, int y) {
        const int quarter = (x >= 300 ? 1 : 0) + (y >= 200 ? 2 : 0);
        switch (quarter) {
        case 1:
            return std::array<double, 3>{0.6, 0.05, 0.05};
        case 2:
            return std::array<double, 3>{0.05, 0.5, 0.05};
        case 3:
            return std::array<double, 3>{0.05, 0.05, 0.7};
        default:
            return std::array<double, 3>{0.25, 0.25, 0.25};
        }
    };
    const QString path = session().filePath(QStringLiteral("camera.dng"));
    ASSERT_TRUE(file.write(path));
    const X11Display::Window window = launchAndWaitForWindow({path}, QStringLiteral("^camera\\.dng$"));
    ASSERT_NE(window.id, 0u) << "the RAW import window did not show";
    ASSERT_TRUE(focusImportWindow(window));
    session().screenshot(QStringLiteral("raw-window"));
    session().key(QStringLiteral("Return"));
    ASSERT_TRUE(session().waitForNoWindow(QStringLiteral("^camera\\.dng$")))
        << "Open did not close the window";
    EXPECT_NE(session().waitForWindow(QStringLiteral("^Untitled")).id, 0u) << "no new image opened";
    // The new image's window has drawn once the screen settles.
    E2ESession::waitUntil([this] { return !session().grabSettledScreen().isNull(); }, 5000);
    session().screenshot(QStringLiteral("opened"));

    QFile damaged(session().filePath(QStringLiteral("x.dng")));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write("no camera wrote this");
    damaged.close();
    ASSERT_TRUE(openFromFileManager({damaged.fileName()}));
    const X11Display::Window alert = waitForDialog();
    session().screenshot(QStringLiteral("damaged-alert"));
    ASSERT_NE(alert.id, 0u) << "an unreadable RAW file showed no alert";
    const QString text = alertText();
    EXPECT_TRUE(mentions(text, QStringLiteral("x.dng"))) << text.toStdString();
    session().key(QStringLiteral("Return"));
    EXPECT_TRUE(waitForWindowGone(alert));
    EXPECT_TRUE(session().isRunning());
}

TEST_F(RawImportJourney, DevelopBrighterAndKeepItAsAPreset) {
    RAWTestFile file;
    file.width = 600;
    file.height = 400;
    file.scene = [](int, int) { return std::array<double, 3>{0.08, 0.08, 0.08}; };
    const QString path = session().filePath(QStringLiteral("grey.dng"));
    ASSERT_TRUE(file.write(path));
    const X11Display::Window window = launchAndWaitForWindow({path}, QStringLiteral("^grey\\.dng$"));
    ASSERT_NE(window.id, 0u) << "the RAW import window did not show";
    ASSERT_TRUE(focusImportWindow(window));
    // The middle of the preview, on the left of the window.
    const QRect geometry = session().windowTitled(QStringLiteral("^grey\\.dng$")).geometry;
    const QRect sample(geometry.left() + 200, geometry.center().y() - 30, 100, 60);
    const QColor before = settledColour(sample);

    // The exposure field has the keys: one and a half stops more brightens the preview.
    session().key(QStringLiteral("ctrl+a"));
    session().type(QStringLiteral("1.5"));
    session().key(QStringLiteral("Tab"));
    QColor after;
    EXPECT_TRUE(waitForSample(
        sample, [&](const QColor &c) { return brightness(c) > brightness(before) + 40; }, &after))
        << "the preview did not brighten: " << before.name().toStdString() << " → "
        << after.name().toStdString();
    session().screenshot(QStringLiteral("brighter"));

    // Ctrl+S names a preset; it is kept in the preferences.
    session().key(QStringLiteral("ctrl+s"));
    const X11Display::Window sheet = session().waitForWindow(QStringLiteral("^Save Preset$"), 8000);
    ASSERT_NE(sheet.id, 0u) << "no preset sheet";
    session().activate(sheet, 5000);
    session().type(QStringLiteral("Bright"));
    session().screenshot(QStringLiteral("preset-sheet"));
    session().key(QStringLiteral("Return"));
    EXPECT_TRUE(waitForWindowGone(sheet));
    const QString preferences =
        QDir(session().homeDir()).filePath(QStringLiteral(".config/Orvia/com.kestrelloom.Orvia.ini"));
    EXPECT_TRUE(E2ESession::waitUntil(
        [&] {
            QFile ini(preferences);
            return ini.open(QIODevice::ReadOnly) && ini.readAll().contains("Bright");
        },
        8000))
        << "the preset was not stored";

    // Open makes the brighter image.
    ASSERT_TRUE(focusImportWindow(window));
    session().key(QStringLiteral("Return"));
    ASSERT_TRUE(session().waitForNoWindow(QStringLiteral("^grey\\.dng$"))) << "Open did not close the window";
    EXPECT_NE(session().waitForWindow(QStringLiteral("^Untitled")).id, 0u) << "no new image opened";
    E2ESession::waitUntil([this] { return !session().grabSettledScreen().isNull(); }, 5000);
    session().screenshot(QStringLiteral("opened-brighter"));
}

TEST_F(RawImportJourney, ZoomThePreviewToActualSizeAndBack) {
    // A fine checkerboard of 8-pixel squares on a file three times the preview's size: at 100 % the
    // squares show one by one; zoomed out, they blur into grey.
    RAWTestFile file;
    file.width = 1800;
    file.height = 1200;
    file.scene = [](int x, int y) {
        const double v = ((x / 8 + y / 8) % 2) ? 0.6 : 0.04;
        return std::array<double, 3>{v, v, v};
    };
    const QString path = session().filePath(QStringLiteral("squares.dng"));
    ASSERT_TRUE(file.write(path));
    const X11Display::Window window = launchAndWaitForWindow({path}, QStringLiteral("^squares\\.dng$"));
    ASSERT_NE(window.id, 0u) << "the RAW import window did not show";
    ASSERT_TRUE(focusImportWindow(window));
    const QRect geometry = session().windowTitled(QStringLiteral("^squares\\.dng$")).geometry;
    // A patch in the middle of the preview, on the left of the window.
    const QRect sample(geometry.left() + 150, geometry.center().y() - 40, 80, 80);
    // The spread between the darkest and the lightest pixel of the patch (-1 without a picture of the
    // screen). The screen as it is: the focused field's blinking caret never lets it settle, and the
    // waits below poll until the preview shows what is asked.
    auto spread = [&] {
        const QImage screen = session().grabScreen();
        if (screen.isNull() || !screen.rect().contains(sample)) return -1;
        int lowest = 255 * 3, highest = 0;
        for (int y = sample.top(); y <= sample.bottom(); ++y)
            for (int x = sample.left(); x <= sample.right(); ++x) {
                const int b = brightness(screen.pixelColor(x, y));
                lowest = std::min(lowest, b);
                highest = std::max(highest, b);
            }
        return highest - lowest;
    };
    session().screenshot(QStringLiteral("zoom-fitted"));

    // Ctrl+0: 100 %, the squares one by one.
    session().key(QStringLiteral("ctrl+0"));
    int actual = 0;
    EXPECT_TRUE(E2ESession::waitUntil(
        [&] {
            actual = spread();
            return actual > 300;
        },
        10000))
        << "at 100 % the squares did not show: spread " << actual;
    session().screenshot(QStringLiteral("zoom-actual"));

    // Ctrl+- steps back out: the squares, still three screen pixels wide at 40 %, blur again once a
    // step makes them about two pixels or less.
    int out = -1;
    bool blurred = false;
    for (int step = 0; step < 6 && !blurred; ++step) {
        session().key(QStringLiteral("ctrl+minus"));
        blurred = E2ESession::waitUntil(
            [&] {
                out = spread();
                return out >= 0 && out < actual / 2;
            },
            3000);
    }
    EXPECT_TRUE(blurred) << "zooming out did not blur the squares: spread " << actual << " → " << out;
    session().screenshot(QStringLiteral("zoom-out"));
    EXPECT_TRUE(session().isRunning());
}

} // namespace
