// Layer filters on a photo: Filter > Color Effect > Color Invert… adds a layer filter that shows on the
// canvas at once; undone and redone; saved as an Orvia document, closed and opened again with the
// filter still drawn. A script plug-in of the user's plug-in folder inverts the photo by its shortcut.
#include "Journey.h"
#include "OrviaFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <cmath>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr double photoRatio = 4.0 / 3.0;

class FilterStackJourney : public Journey {
protected:
    // Opens a test photo of that file name and answers where it shows, the sample in its top-left
    // quarter and the sample's colour; false when the photo does not show.
    bool openPhotoAndSample(const QString &name, QRect *place, QRect *sample, QColor *colour) {
        const QString photo = writeCameraJpeg(name, QSize(1600, 1200), 5);
        if (!launchWithPhoto(photo, 5, photoRatio, 0.1)) return false;
        *place = photoPlace(QStringLiteral("^") + QRegularExpression::escape(name), 5);
        if (place->isEmpty()) return false;
        *sample = topLeftSample(*place);
        *colour = e2e::dominantColor(session().grabScreen(), *sample);
        return true;
    }

    // The photo's place in the window now.
    QRect photoPlace(const QString &title, int quarters) {
        const X11Display::Window window = session().windowTitled(title);
        return e2e::findPhoto(session().grabScreen(), window.geometry, e2e::photoQuarters(quarters)).bounds;
    }

    // The colour in the middle of the photo's top-left quarter.
    static QRect topLeftSample(const QRect &place) {
        const QPoint centre(place.x() + place.width() / 4, place.y() + place.height() / 4);
        return QRect(centre - QPoint(10, 10), QSize(20, 20));
    }

    // The colour inverted the way the image engine inverts: in its linear working space.
    static QColor invertedInLinear(const QColor &color) {
        auto toLinear = [](double v) {
            return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        auto toSRGB = [](double v) {
            return v <= 0.0031308 ? v * 12.92 : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
        };
        auto invert = [&](int c) { return int(std::lround(toSRGB(1 - toLinear(c / 255.0)) * 255)); };
        return QColor(invert(color.red()), invert(color.green()), invert(color.blue()));
    }

    static bool near(const QColor &a, const QColor &b, int tolerance = 24) {
        return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
               std::abs(a.blue() - b.blue()) <= tolerance;
    }

    // Waits until the sample shows the colour; answers what it showed last.
    bool waitForSampleColour(const QRect &sample, const QColor &expected, QColor *seen,
                             int timeoutMs = 10000) {
        return E2ESession::waitUntil(
            [&] {
                *seen = e2e::dominantColor(session().grabScreen(), sample);
                return near(*seen, expected);
            },
            timeoutMs);
    }
};

// A two-point table that inverts every channel of the encoded colour.
const QByteArray kInvertCube = "LUT_3D_SIZE 2\n1 1 1\n0 1 1\n1 0 1\n0 0 1\n1 1 0\n0 1 0\n1 0 0\n0 0 0\n";

TEST_F(FilterStackJourney, ALookUpTableFileGradesTheLayerAndUndoes) {
    const QString table = session().filePath(QStringLiteral("invert.cube"));
    {
        QFile file(table);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(kInvertCube), kInvertCube.size());
    }
    QRect place, sample;
    QColor original;
    ASSERT_TRUE(openPhotoAndSample(QStringLiteral("graded.jpg"), &place, &sample, &original));
    // The table works on the encoded values: each byte b becomes 255 - b.
    const QColor graded(255 - original.red(), 255 - original.green(), 255 - original.blue());

    // Filter > Color Adjustment > Lookup Table (LUT)…: the twelfth entry of the sorted submenu.
    session().key(QStringLiteral("alt"));
    for (int i = 0; i < 8; ++i)
        session().key(QStringLiteral("Right"));
    for (const char *key : {"Down", "Down", "Down", "Down", "Right"})
        session().key(QString::fromLatin1(key));
    for (int i = 0; i < 11; ++i)
        session().key(QStringLiteral("Down"));
    session().key(QStringLiteral("Return"));
    const X11Display::Window chooser =
        session().waitForActiveWindow(QStringLiteral("^Lookup Table \\(LUT\\)"));
    ASSERT_NE(chooser.id, 0u) << "no file chooser for the table: "
                              << session().screenshot(QStringLiteral("no-chooser")).toStdString();
    ASSERT_TRUE(typeIntoFocusedField(table)) << "the file chooser did not take the typed path";
    session().key(QStringLiteral("Return"));
    QColor seen;
    ASSERT_TRUE(waitForSampleColour(sample, graded, &seen))
        << "the table did not grade the canvas: expected " << graded.name().toStdString() << ", seen "
        << seen.name().toStdString() << "; " << session().screenshot(QStringLiteral("graded")).toStdString();
    session().screenshot(QStringLiteral("graded"));

    session().key(QStringLiteral("ctrl+z"));
    EXPECT_TRUE(waitForPhoto(QStringLiteral("^graded\\.jpg"), 5, photoRatio, 0.1, QStringLiteral("undone")));
}

TEST_F(FilterStackJourney, ALayerFilterDrawsUndoesSavesAndReopens) {
    QRect place, sample;
    QColor original;
    ASSERT_TRUE(openPhotoAndSample(QStringLiteral("portrait.jpg"), &place, &sample, &original));
    const QColor inverted = invertedInLinear(original);
    ASSERT_FALSE(near(original, inverted)) << "the test colour is its own inverse";

    chooseColorInvert();
    QColor seen;
    ASSERT_TRUE(waitForSampleColour(sample, inverted, &seen))
        << "Color Invert did not show on the canvas: expected " << inverted.name().toStdString() << ", seen "
        << seen.name().toStdString() << "; "
        << session().screenshot(QStringLiteral("inverted")).toStdString();
    session().screenshot(QStringLiteral("inverted"));

    // Edit > Undo takes the filter off; Edit > Redo puts it back.
    session().key(QStringLiteral("ctrl+z"));
    EXPECT_TRUE(
        waitForPhoto(QStringLiteral("^portrait\\.jpg"), 5, photoRatio, 0.1, QStringLiteral("undone")));
    session().key(QStringLiteral("ctrl+shift+z"));
    EXPECT_TRUE(waitForSampleColour(sample, inverted, &seen))
        << "Redo did not bring the filter back: "
        << session().screenshot(QStringLiteral("redone")).toStdString();

    // Saved as an Orvia document: the stored composite is the filtered picture.
    const QString saved = session().filePath(QStringLiteral("portrait.orvia"));
    ASSERT_TRUE(saveAs(saved));
    const OrviaFile file = OrviaFile::read(saved);
    ASSERT_TRUE(file.isValid) << file.error.toStdString();
    ASSERT_FALSE(file.composite.isNull());
    const QColor stored = file.composite.pixelColor(file.composite.width() / 4, file.composite.height() / 4);
    EXPECT_TRUE(near(stored, inverted, 30)) << stored.name().toStdString();

    // Closed and opened again: the filter is still drawn.
    session().display().requestClose(session().windowTitled(QStringLiteral("portrait")).id);
    ASSERT_TRUE(session().waitForNoWindow(QStringLiteral("portrait")))
        << "the saved document's window stayed open";
    ASSERT_TRUE(openFromFileManager({saved}));
    const X11Display::Window reopened = session().waitForWindow(QStringLiteral("^portrait\\.orvia"));
    ASSERT_NE(reopened.id, 0u) << "the saved document did not open again";
    // The filtered photo where the photo showed before (the window opens again as it was): the inverted
    // quarters of the test photo, in their places and proportions. (The pale inverted hues are near the
    // interface's light greys, so the search keeps to the canvas.)
    e2e::Quarters invertedQuarters = e2e::photoQuarters(5);
    for (QColor &q : invertedQuarters)
        q = invertedInLinear(q);
    QString why;
    QRect shown;
    const bool showsFiltered = E2ESession::waitUntil(
        [&] {
            const e2e::PhotoOnScreen photoShown =
                e2e::findPhoto(session().grabScreen(), place.adjusted(-8, -8, 8, 8), invertedQuarters);
            shown = photoShown.bounds;
            return photoShown.shows(photoRatio, 0.1, &why);
        },
        15000);
    const QRect reopenedSample = topLeftSample(shown);
    session().screenshot(QStringLiteral("reopened"));
    ASSERT_TRUE(showsFiltered) << "the reopened document does not show the filtered photo: "
                               << why.toStdString();
    EXPECT_TRUE(waitForSampleColour(reopenedSample, inverted, &seen)) << seen.name().toStdString();
}

} // namespace

namespace {

// Whether code may be loaded from the folder: neither it nor a folder above it can be changed by
// another user (a sticky folder of root's aside), as the program asks before it loads a plug-in.
bool folderIsSafeForPlugins(QString folder) {
    for (;; folder = QFileInfo(folder).path()) {
        struct stat status {};
        if (::stat(QFile::encodeName(folder).constData(), &status) != 0) return false;
        if (status.st_uid != getuid() && status.st_uid != 0) return false;
        if ((status.st_mode & (S_IWGRP | S_IWOTH)) && !((status.st_mode & S_ISVTX) && status.st_uid == 0))
            return false;
        if (folder == QLatin1String("/")) return true;
    }
}

} // namespace

// A script in the plug-in folder is a Filter command with its own shortcut: Ctrl+Alt+J inverts the
// photo's pixels, and Undo brings them back.
TEST_F(FilterStackJourney, AScriptPluginFromThePlugInFolderInvertsThePhotoAndUndoes) {
    const QString plugins = session().homeDir() + QStringLiteral("/.local/share/Orvia/Plug-Ins");
    ASSERT_TRUE(QDir().mkpath(plugins));
    if (!folderIsSafeForPlugins(plugins)) GTEST_SKIP() << "other users can change " << plugins.toStdString();
    QFile script(plugins + QStringLiteral("/Invert.js"));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("/*\nOVScriptMenuTitle = Invert Photo\nOVScriptSuperMenuTitle = My Scripts\n"
                 "OVShortcutKey = j\nOVShortcutMask = command option\nZREndConfig\n*/\n"
                 "function main(image, document, layer) {\n"
                 "    return image.imageByApplyingFilter_('CIColorInvert');\n}\n");
    script.close();

    QRect place, sample;
    QColor original;
    ASSERT_TRUE(openPhotoAndSample(QStringLiteral("plugin.jpg"), &place, &sample, &original));
    // The script's filter works on the layer's pixels as they are stored: each byte b becomes 255 - b.
    const QColor inverted(255 - original.red(), 255 - original.green(), 255 - original.blue());
    ASSERT_FALSE(near(original, inverted)) << "the test colour is its own inverse";

    session().key(QStringLiteral("ctrl+alt+j"));
    QColor seen;
    ASSERT_TRUE(waitForSampleColour(sample, inverted, &seen))
        << "the script did not invert the photo: expected " << inverted.name().toStdString() << ", seen "
        << seen.name().toStdString() << "; "
        << session().screenshot(QStringLiteral("inverted")).toStdString();
    session().screenshot(QStringLiteral("inverted"));

    session().key(QStringLiteral("ctrl+z"));
    EXPECT_TRUE(waitForSampleColour(sample, original, &seen))
        << "Undo did not bring the photo back: expected " << original.name().toStdString() << ", seen "
        << seen.name().toStdString() << "; " << session().screenshot(QStringLiteral("undone")).toStdString();
}
