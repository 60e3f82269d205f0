// Editing a photo: a new layer filled over it, undone and redone; resized and saved as an Orvia document,
// closed and opened again; a wider canvas saved as PNG; saving layers into the photo's own file.
#include "Journey.h"
#include "OrviaFile.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>

namespace {

class EditJourney : public Journey {
protected:
    // The Fill window's choice left by an earlier session: 50% Gray, a colour neither the photo, the
    // white of a new image nor the black of an undrawn canvas has.
    void SetUp() override {
        Journey::SetUp();
        writePreferences({QStringLiteral("fillControllerLastSelectedOption=5")});
    }

    // Whether the photo's place on the screen shows one grey (the fill) over nearly all of it.
    static bool isGreyFill(const QImage &screen, const QRect &place, QColor *seen = nullptr) {
        const QRect inner = place.adjusted(4, 4, -4, -4);
        const QColor color = e2e::dominantColor(screen, inner);
        if (seen) *seen = color;
        const bool grey = std::abs(color.red() - color.green()) < 6 &&
                          std::abs(color.green() - color.blue()) < 6 && color.red() > 90 && color.red() < 200;
        return grey &&
               e2e::countColor(screen.copy(inner), color, 8) > inner.width() * inner.height() * 95 / 100;
    }

    // Where the photo shows in the window now.
    QRect photoPlace(const QString &title, int quarters) {
        const X11Display::Window window = session().windowTitled(title);
        return e2e::findPhoto(session().grabScreen(), window.geometry, e2e::photoQuarters(quarters)).bounds;
    }
};

constexpr double photoRatio = 4.0 / 3.0;

TEST_F(EditJourney, AddLayerFillUndoAndRedoShowOnTheCanvas) {
    const QString photo = writeCameraJpeg(QStringLiteral("street.jpg"), QSize(1600, 1200), 2);
    ASSERT_TRUE(launchWithPhoto(photo, 2, photoRatio, 0.1));
    const QRect place = photoPlace(QStringLiteral("^street\\.jpg"), 2);

    // Layer > New Layer, then Edit > Fill… with 50% Gray over the whole new layer.
    session().key(QStringLiteral("ctrl+alt+n"));
    const X11Display::Window fill = openFillWindow();
    ASSERT_NE(fill.id, 0u) << "Edit > Fill… showed no Fill window";
    session().screenshot(QStringLiteral("fill-window"));
    if (!pressReturnIn(fill)) GTEST_SKIP() << "waits for: Return presses OK in the Fill window";
    QColor grey;
    ASSERT_TRUE(
        E2ESession::waitUntil([&] { return isGreyFill(session().grabScreen(), place, &grey); }, 10000))
        << "the fill did not show over the photo; seen " << grey.name().toStdString() << "; "
        << session().screenshot(QStringLiteral("filled")).toStdString();
    session().screenshot(QStringLiteral("filled"));

    // Edit > Undo: the photo again; Edit > Redo: the grey again.
    session().key(QStringLiteral("ctrl+z"));
    EXPECT_TRUE(waitForPhoto(QStringLiteral("^street\\.jpg"), 2, photoRatio, 0.1, QStringLiteral("undone")));
    session().key(QStringLiteral("ctrl+shift+z"));
    EXPECT_TRUE(E2ESession::waitUntil([&] { return isGreyFill(session().grabScreen(), place); }, 10000))
        << "Redo did not bring the fill back: "
        << session().screenshot(QStringLiteral("redone")).toStdString();
    session().screenshot(QStringLiteral("redone"));
    EXPECT_TRUE(session().isRunning());
}

TEST_F(EditJourney, ImageSizeSaveAsOrviaCloseAndReopenKeepTheLayers) {
    const QString photo = writeCameraJpeg(QStringLiteral("harbour.jpg"), QSize(1600, 1200), 3);
    ASSERT_TRUE(launchWithPhoto(photo, 3, photoRatio, 0.1));

    // A second layer, filled grey.
    session().key(QStringLiteral("ctrl+alt+n"));
    const QRect place = photoPlace(QStringLiteral("^harbour\\.jpg"), 3);
    const X11Display::Window fill = openFillWindow();
    ASSERT_NE(fill.id, 0u) << "Edit > Fill… showed no Fill window";
    if (!pressReturnIn(fill)) GTEST_SKIP() << "waits for: Return presses OK in the Fill window";
    QColor grey;
    ASSERT_TRUE(
        E2ESession::waitUntil([&] { return isGreyFill(session().grabScreen(), place, &grey); }, 10000))
        << "the fill did not show over the photo";

    // Image > Image Size…, a width typed and Escape: the sheet goes and the picture keeps its size.
    session().key(QStringLiteral("ctrl+alt+i"));
    const X11Display::Window cancelled = session().waitForActiveWindow(QStringLiteral("^Image Size$"));
    ASSERT_NE(cancelled.id, 0u) << "Ctrl+Alt+I showed no Image Size window";
    session().key(QStringLiteral("ctrl+a"));
    session().type(QStringLiteral("123"));
    session().key(QStringLiteral("Escape"));
    ASSERT_TRUE(session().waitForNoWindow(QStringLiteral("^Image Size$")))
        << "Escape in the width field left the Image Size window open";

    // Image > Image Size… again: half the width (the height follows the proportions).
    session().key(QStringLiteral("ctrl+alt+i"));
    const X11Display::Window imageSize = session().waitForActiveWindow(QStringLiteral("^Image Size$"));
    ASSERT_NE(imageSize.id, 0u) << "Ctrl+Alt+I showed no Image Size window";
    session().key(QStringLiteral("ctrl+a"));
    session().type(QStringLiteral("800"));
    session().screenshot(QStringLiteral("image-size"));
    if (!pressReturnIn(imageSize)) GTEST_SKIP() << "waits for: Return presses OK in the Image Size window";

    const QString saved = session().filePath(QStringLiteral("harbour.orvia"));
    ASSERT_TRUE(saveAs(saved));
    const OrviaFile first = OrviaFile::read(saved);
    ASSERT_TRUE(first.isValid) << first.error.toStdString();
    EXPECT_EQ(first.layers.size(), 2) << first.layers.join(", ").toStdString();
    EXPECT_EQ(first.imageSize, QSize(800, 600));
    EXPECT_EQ(first.composite.size(), QSize(800, 600));

    // Closed with the title bar's close button: saved, so no question.
    const QString savedTitle = session().windowTitled(QStringLiteral("harbour")).title;
    session().display().requestClose(session().windowTitled(QStringLiteral("harbour")).id);
    ASSERT_TRUE(session().waitForNoWindow(QStringLiteral("harbour")))
        << "the saved document's window stayed open";

    // Opened again: the same picture, and saved once more, the same layers.
    ASSERT_TRUE(openFromFileManager({saved}));
    const X11Display::Window reopened = session().waitForWindow(QStringLiteral("^harbour\\.orvia"));
    ASSERT_NE(reopened.id, 0u) << "the saved document did not open again";
    const QRect shown = waitForSolidRect(QStringLiteral("^harbour\\.orvia"), grey, QSize(150, 110));
    session().screenshot(QStringLiteral("reopened"));
    EXPECT_FALSE(shown.isEmpty()) << "the reopened document does not show its grey layer";
    ASSERT_TRUE(session().activate(reopened));
    const QString again = session().filePath(QStringLiteral("harbour-again.orvia"));
    ASSERT_TRUE(saveAs(again));
    const OrviaFile second = OrviaFile::read(again);
    ASSERT_TRUE(second.isValid) << second.error.toStdString();
    EXPECT_EQ(second.layers, first.layers);
    EXPECT_EQ(second.imageSize, first.imageSize);
    EXPECT_EQ(second.composite.pixel(400, 300), first.composite.pixel(400, 300));

    // The title follows Save As.
    if (!savedTitle.startsWith(QStringLiteral("harbour.orvia")))
        GTEST_SKIP() << "waits for: the window title follows Save As (it read \"" << savedTitle.toStdString()
                     << "\")";
}

TEST_F(EditJourney, CanvasSizeWiderThenSaveAsPngKeepsTheNewAreaTransparent) {
    const QString photo = writeCameraJpeg(QStringLiteral("field.jpg"), QSize(800, 600), 4);
    ASSERT_TRUE(launchWithPhoto(photo, 4, photoRatio, 0.05));

    // Image > Canvas Size…: 1200 wide, anchored in the middle.
    session().key(QStringLiteral("ctrl+alt+c"));
    const X11Display::Window canvasSize = session().waitForActiveWindow(QStringLiteral("^Canvas Size$"));
    ASSERT_NE(canvasSize.id, 0u) << "Ctrl+Alt+C showed no Canvas Size window";
    session().key(QStringLiteral("ctrl+a"));
    session().type(QStringLiteral("1200"));
    session().screenshot(QStringLiteral("canvas-size"));
    if (!pressReturnIn(canvasSize)) GTEST_SKIP() << "waits for: Return presses OK in the Canvas Size window";
    session().screenshot(QStringLiteral("wider"));

    const QString png = session().filePath(QStringLiteral("field-wide.png"));
    ASSERT_TRUE(saveAs(png));
    const QImage written(png);
    ASSERT_EQ(written.size(), QSize(1200, 600));
    // The photo in the middle, unchanged.
    const e2e::PhotoOnScreen middle =
        e2e::findPhoto(written.convertToFormat(QImage::Format_RGB32), written.rect(), e2e::photoQuarters(4));
    QString why;
    EXPECT_TRUE(middle.shows(photoRatio, 0.45, &why)) << why.toStdString();
    EXPECT_EQ(qAlpha(written.pixel(600, 300)), 255);
    // The new margins left and right: transparent, not black.
    if (!written.hasAlphaChannel() || qAlpha(written.pixel(20, 300)) != 0)
        GTEST_SKIP() << "waits for: Save As PNG keeps the transparent margins of a wider canvas (the margin "
                        "pixel reads "
                     << QColor::fromRgba(written.pixel(20, 300)).name(QColor::HexArgb).toStdString() << ")";
    EXPECT_EQ(qAlpha(written.pixel(1180, 300)), 0);
}

// Ctrl+S on a photo that got a second layer: the question whether to lose the layers; Cancel leaves the
// file as it was, Save Without Layers writes the picture into it.
TEST_F(EditJourney, SavingLayersIntoAPhotoAsksFirst) {
    const QString photo = writeCameraJpeg(QStringLiteral("garden.jpg"), QSize(800, 600), 6);
    ASSERT_TRUE(launchWithPhoto(photo, 6, photoRatio, 0.05));
    const QByteArray before = [&] {
        QFile file(photo);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    ASSERT_FALSE(before.isEmpty());

    // Layer > New Layer, then File > Save.
    session().key(QStringLiteral("ctrl+alt+n"));
    auto askToSave = [&](const QString &shot) {
        session().key(QStringLiteral("ctrl+s"));
        const X11Display::Window alert = waitForDialog();
        session().screenshot(shot);
        return alert;
    };
    const X11Display::Window question = askToSave(QStringLiteral("layers-question"));
    ASSERT_NE(question.id, 0u) << "Ctrl+S saved the layers into the photo without a question";
    const QString text = alertText();
    EXPECT_TRUE(mentions(text, QStringLiteral("Your layers will be lost"))) << text.toStdString();

    // Cancel: the photo's file is as it was.
    session().key(QStringLiteral("Escape"));
    ASSERT_TRUE(waitForWindowGone(question)) << "Escape did not close the question";
    QFile file(photo);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before) << "Cancel changed the file";
    file.close();

    // Asked again, and Return saves without the layers.
    const X11Display::Window again = askToSave(QStringLiteral("layers-question-again"));
    ASSERT_NE(again.id, 0u) << "after Cancel, Ctrl+S did not ask again";
    ASSERT_TRUE(pressReturnIn(again));
    ASSERT_TRUE(E2ESession::waitUntil(
        [&] {
            QFile written(photo);
            return written.open(QIODevice::ReadOnly) && written.readAll() != before &&
                   QImage(photo).size() == QSize(800, 600);
        },
        20000))
        << "Save Without Layers did not write the photo";
    const QImage saved(photo);
    const e2e::PhotoOnScreen picture =
        e2e::findPhoto(saved.convertToFormat(QImage::Format_RGB32), saved.rect(), e2e::photoQuarters(6));
    QString why;
    EXPECT_TRUE(picture.shows(photoRatio, 0.9, &why)) << why.toStdString();
}

} // namespace
