// Writing a photo out as JPEG, PNG and WebP with File > Save As… (the image encoder writes the file;
// WebP through the cwebp tool), then opening each written file again: the photo shows, with its colours;
// an export preset run from the File menu.
#include "Journey.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QProcess>
#include <cmath>

namespace {

class ExportJourney : public Journey {};

constexpr double photoRatio = 1600.0 / 1200.0;

bool startsWith(const QString &path, const QByteArray &magic, int offset = 0) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && file.read(offset + magic.size()).mid(offset) == magic;
}

// The written file's picture, read by an outside reader (Qt's for PNG and JPEG, dwebp for WebP).
QImage readBack(const QString &path) {
    if (!path.endsWith(QStringLiteral(".webp"))) return QImage(path);
    const QString png = path + QStringLiteral(".png");
    QProcess dwebp;
    dwebp.start(QStringLiteral("/usr/bin/dwebp"), {path, QStringLiteral("-o"), png});
    dwebp.waitForFinished(30000);
    return QImage(png);
}

TEST_F(ExportJourney, APhotoSavedAsJpegPngAndWebPOpensAgainWithItsColours) {
    if (!QFileInfo(QStringLiteral("/usr/bin/cwebp")).isExecutable())
        GTEST_SKIP() << "the WebP encoder cwebp is not installed (tools/install-deps.sh installs it)";
    const QString photo = writeCameraJpeg(QStringLiteral("holiday.jpg"), QSize(1600, 1200), 3);
    ASSERT_NE(launchAndWaitForWindow({photo}, QStringLiteral("^holiday\\.jpg")).id, 0u);
    ASSERT_TRUE(
        waitForCentredPhoto(QStringLiteral("^holiday"), 3, photoRatio, 0.15, true, QStringLiteral("opened")));

    struct Written {
        QString name;
        QByteArray magic;
        int offset;
    };
    const Written files[] = {{QStringLiteral("copy.png"), QByteArray("\x89PNG"), 0},
                             {QStringLiteral("copy.jpeg"), QByteArray("\xff\xd8\xff"), 0},
                             {QStringLiteral("copy.webp"), QByteArray("WEBP"), 8}};
    for (const Written &file : files) {
        const QString path = session().filePath(file.name);
        // Save As through the panel, as a person types a name with the type's extension.
        session().key(QStringLiteral("ctrl+shift+s"));
        const X11Display::Window panel = session().waitForActiveWindow(QStringLiteral("^Save As"));
        ASSERT_NE(panel.id, 0u) << "Ctrl+Shift+S showed no Save As panel";
        ASSERT_TRUE(typeIntoFocusedField(path)) << "the Save As panel did not take the typed path";
        session().screenshot(QStringLiteral("save-as-") + file.name);
        session().key(QStringLiteral("Return"));
        ASSERT_TRUE(session().waitForNoWindow(QStringLiteral("^Save As"))) << "the Save As panel stayed open";
        ASSERT_TRUE(E2ESession::waitUntil([&] { return startsWith(path, file.magic, file.offset); }, 30000))
            << file.name.toStdString() << " was not written as its type";
        // The window is now the saved file's.
        const QString title = QStringLiteral("^") + QFileInfo(file.name).completeBaseName();
        ASSERT_TRUE(E2ESession::waitUntil([&] { return session().windowTitled(title).id != 0; }, 10000))
            << "the window is not titled after " << file.name.toStdString();
        // The file holds the whole photo with its four colours.
        const QImage written = readBack(path);
        ASSERT_FALSE(written.isNull()) << file.name.toStdString() << " could not be read back";
        EXPECT_EQ(written.size(), QSize(1600, 1200)) << file.name.toStdString();
        QString why;
        EXPECT_TRUE(
            e2e::findPhoto(written, written.rect(), e2e::photoQuarters(3)).shows(photoRatio, 0.9, &why))
            << file.name.toStdString() << ": " << why.toStdString();
    }

    // Each file opens again and shows the photo.
    for (const Written &file : files) {
        const QString copy = session().filePath(QStringLiteral("again-") + file.name);
        ASSERT_TRUE(QFile::copy(session().filePath(file.name), copy));
        ASSERT_TRUE(openFromFileManager({copy}));
        const QString title = QStringLiteral("^again-") + QFileInfo(file.name).completeBaseName();
        const ::testing::AssertionResult shown = waitForCentredPhoto(
            title, 3, photoRatio, 0.15, true, QStringLiteral("reopened-") + file.name, 20000);
        ASSERT_NE(session().windowTitled(title).id, 0u) << file.name.toStdString() << " did not open";
        EXPECT_TRUE(shown) << file.name.toStdString();
    }
}

// File > Export Presets > JPEG Web Optimized… through the keyboard: the Export panel asks for a file,
// and the file written is a JPEG of the photo at its own size.
TEST_F(ExportJourney, AnExportPresetOfTheFileMenuWritesThePhotoAtItsOwnSize) {
    const QString photo = writeCameraJpeg(QStringLiteral("harbour.jpg"), QSize(1600, 1200), 3);
    ASSERT_NE(launchAndWaitForWindow({photo}, QStringLiteral("^harbour\\.jpg")).id, 0u);
    ASSERT_TRUE(
        waitForCentredPhoto(QStringLiteral("^harbour"), 3, photoRatio, 0.15, true, QStringLiteral("opened")));

    // Alt opens the menu bar, Right reaches File, Down opens it; Up three times wraps round to Actions,
    // Share and Export Presets; Right opens the presets on the first, JPEG Web Optimized.
    for (const char *key : {"alt", "Right", "Down", "Up", "Up", "Up", "Right"})
        session().key(QString::fromLatin1(key));
    session().screenshot(QStringLiteral("export-presets"));
    session().key(QStringLiteral("Return"));
    const X11Display::Window panel = session().waitForActiveWindow(QStringLiteral("^Export$"));
    ASSERT_NE(panel.id, 0u) << "the preset asked for no file: "
                            << session().screenshot(QStringLiteral("no-panel")).toStdString();
    const QString path = session().filePath(QStringLiteral("web.jpg"));
    ASSERT_TRUE(typeIntoFocusedField(path)) << "the Save As panel did not take the typed path";
    session().key(QStringLiteral("Return"));
    ASSERT_TRUE(waitForWindowGone(panel)) << "the Export panel stayed open";
    ASSERT_TRUE(E2ESession::waitUntil([&] { return startsWith(path, QByteArray("\xff\xd8\xff")); }, 30000))
        << "web.jpg was not written as a JPEG";
    QImage written;
    E2ESession::waitUntil([&] { return !(written = QImage(path)).isNull(); }, 10000);
    ASSERT_FALSE(written.isNull()) << "web.jpg could not be read back";
    EXPECT_EQ(written.size(), QSize(1600, 1200));
    QString why;
    EXPECT_TRUE(e2e::findPhoto(written, written.rect(), e2e::photoQuarters(3)).shows(photoRatio, 0.9, &why))
        << why.toStdString();
    EXPECT_TRUE(session().isRunning());
}

// A photo of 300 pixels per inch saved as JPEG 2000 keeps its resolution (the writer adds the box the
// codec library does not write) and opens again with its picture.
TEST_F(ExportJourney, APhotoSavedAsJpeg2000KeepsItsResolutionAndOpensAgain) {
    const QString exiftool = QStringLiteral("/usr/bin/exiftool"),
                  convert = QStringLiteral("/usr/bin/convert");
    if (!QFileInfo(exiftool).isExecutable() || !QFileInfo(convert).isExecutable())
        GTEST_SKIP() << "exiftool or ImageMagick is not installed (tools/install-deps.sh installs them)";
    const QString photo = session().filePath(QStringLiteral("print.jpg"));
    QImage picture = e2e::makeCameraPhoto(QSize(1600, 1200), e2e::photoQuarters(3), 1237u);
    picture.setDotsPerMeterX(11811); // 300 pixels per inch
    picture.setDotsPerMeterY(11811);
    QImageWriter writer(photo, "jpeg");
    writer.setQuality(92);
    ASSERT_TRUE(writer.write(picture));
    ASSERT_NE(launchAndWaitForWindow({photo}, QStringLiteral("^print\\.jpg")).id, 0u);
    ASSERT_TRUE(
        waitForCentredPhoto(QStringLiteral("^print"), 3, photoRatio, 0.15, true, QStringLiteral("opened")));

    const QString path = session().filePath(QStringLiteral("print.jp2"));
    session().key(QStringLiteral("ctrl+shift+s"));
    ASSERT_NE(session().waitForActiveWindow(QStringLiteral("^Save As")).id, 0u) << "no Save As panel";
    ASSERT_TRUE(typeIntoFocusedField(path)) << "the Export panel did not take the typed path";
    session().screenshot(QStringLiteral("save-as-jp2"));
    session().key(QStringLiteral("Return"));
    ASSERT_TRUE(session().waitForNoWindow(QStringLiteral("^Save As"))) << "the Save As panel stayed open";
    ASSERT_TRUE(
        E2ESession::waitUntil([&] { return startsWith(path, QByteArray("jP  \r\n\x87\n"), 4); }, 30000))
        << "print.jp2 was not written as a JP2 file";
    ASSERT_TRUE(E2ESession::waitUntil(
        [&] { return session().windowTitled(QStringLiteral("^print\\.jp2")).id != 0; }, 10000))
        << "the window is not titled after print.jp2";

    // The resolution as exiftool reads it: a quotient and a power of ten of pixels per metre.
    QProcess reader;
    reader.start(exiftool,
                 {QStringLiteral("-s3"), QStringLiteral("-n"), QStringLiteral("-DisplayXResolution"),
                  QStringLiteral("-DisplayXResolutionUnit"), QStringLiteral("-DisplayYResolution"),
                  QStringLiteral("-DisplayYResolutionUnit"), path});
    ASSERT_TRUE(reader.waitForFinished(30000));
    const QStringList lines =
        QString::fromUtf8(reader.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 4) << "no resolution box: " << lines.join(' ').toStdString();
    for (const int axis : {0, 2})
        EXPECT_NEAR(lines[axis].toDouble() * std::pow(10.0, lines[axis + 1].toDouble()) * 0.0254, 300, 0.01);

    // The file holds the photo, as ImageMagick reads it, and opens again in the program.
    const QString png = path + QStringLiteral(".png");
    QProcess::execute(convert, {path, png});
    const QImage written(png);
    ASSERT_FALSE(written.isNull()) << "ImageMagick could not read print.jp2";
    EXPECT_EQ(written.size(), QSize(1600, 1200));
    QString why;
    EXPECT_TRUE(e2e::findPhoto(written, written.rect(), e2e::photoQuarters(3)).shows(photoRatio, 0.9, &why))
        << why.toStdString();
    const QString copy = session().filePath(QStringLiteral("again-print.jp2"));
    ASSERT_TRUE(QFile::copy(path, copy));
    ASSERT_TRUE(openFromFileManager({copy}));
    EXPECT_TRUE(waitForCentredPhoto(QStringLiteral("^again-print"), 3, photoRatio, 0.15, true,
                                    QStringLiteral("reopened-jp2"), 20000));
}

} // namespace
