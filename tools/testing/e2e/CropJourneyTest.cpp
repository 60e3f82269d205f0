// Cropping a photo: the crop tool chosen with its key, a rectangle dragged over the photo's left half,
// Return crops, Undo brings the whole photo back, Redo crops again; saved, closed and opened again the
// crop stays. Escape leaves the photo whole.
#include "Journey.h"
#include "OrviaFile.h"

#include <QImage>

namespace {

class CropJourney : public Journey {
protected:
    static constexpr int kQuarters = 4;
    const e2e::Quarters quarters = e2e::photoQuarters(kQuarters);

    // How many pixels of the window show a quarter's colour.
    int shown(const QString &title, int quarter) {
        const X11Display::Window window = session().windowTitled(title);
        return e2e::countColor(session().grabScreen().copy(window.geometry), quarters[size_t(quarter)], 40);
    }
    // Whether the window shows the left quarters and (nearly) none of the right ones.
    bool showsLeftHalfOnly(const QString &title) {
        const int left = shown(title, 0) + shown(title, 2), right = shown(title, 1) + shown(title, 3);
        return left > 20000 && right < left / 50;
    }
    bool showsAllQuarters(const QString &title) {
        for (int q = 0; q < 4; ++q)
            if (shown(title, q) < 5000) return false;
        return true;
    }
    // The photo's place on the screen.
    QRect photoPlace(const QString &title) {
        const X11Display::Window window = session().windowTitled(title);
        return e2e::findPhoto(session().grabScreen(), window.geometry, quarters).bounds;
    }
    // Chooses the crop tool with its key and drags a rectangle over the left part of the photo: from
    // near its lower-left corner up to near its top, well short of the middle (a third of what shows).
    void dragCropOverLeftPart(const QRect &place) {
        // A click beside the picture gives the canvas the keys, as a person would make sure of.
        session().click(QPoint(place.right() + 25, place.center().y()));
        session().key(QStringLiteral("c"));
        const QPoint from(place.left() + place.width() / 20, place.bottom() - place.height() / 20);
        const QPoint to(place.left() + place.width() * 30 / 100, place.top() + place.height() / 20);
        session().drag(from, to);
    }

    // Opens the photo and waits until it shows fitted to its view, whole and in the middle.
    ::testing::AssertionResult openPhoto(const QString &path, const QString &title) {
        if (launchAndWaitForWindow({path}, title).id == 0)
            return ::testing::AssertionFailure() << "no window";
        return waitForCentredPhoto(title, kQuarters, 4.0 / 3.0, 0.1, true, QStringLiteral("opened"));
    }

    static bool near(QColor a, QColor b, int tolerance) {
        return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
               std::abs(a.blue() - b.blue()) <= tolerance;
    }
};

constexpr double photoRatio = 4.0 / 3.0; // 1600 × 1200

TEST_F(CropJourney, ReturnCropsThePhotoUndoRestoresItAndTheSavedFileKeepsTheCrop) {
    const QString photo = writeCameraJpeg(QStringLiteral("pier.jpg"), QSize(1600, 1200), kQuarters);
    const QString title = QStringLiteral("^pier\\.jpg");
    ASSERT_TRUE(openPhoto(photo, title));
    const QRect place = photoPlace(title);
    ASSERT_GT(place.width(), 200);

    dragCropOverLeftPart(place);
    session().screenshot(QStringLiteral("crop-overlay"));
    // The surround is dimmed: the right quarters show darker than they did.
    EXPECT_TRUE(E2ESession::waitUntil([&] { return shown(title, 1) < 2000; }, 5000))
        << "the right quarters are not dimmed around the crop rectangle: "
        << session().screenshot(QStringLiteral("not-dimmed")).toStdString();

    session().key(QStringLiteral("Return"));
    ASSERT_TRUE(E2ESession::waitUntil([&] { return showsLeftHalfOnly(title); }, 10000))
        << "Return did not crop the photo to its left part: "
        << session().screenshot(QStringLiteral("not-cropped")).toStdString();
    session().screenshot(QStringLiteral("cropped"));

    session().key(QStringLiteral("ctrl+z"));
    EXPECT_TRUE(E2ESession::waitUntil([&] { return showsAllQuarters(title); }, 10000))
        << "Undo did not bring the whole photo back: "
        << session().screenshot(QStringLiteral("undone")).toStdString();
    session().screenshot(QStringLiteral("undone"));
    // At the zoom it had before the crop, the whole photo is back in the middle of the view, uncut.
    EXPECT_TRUE(waitForPhoto(title, kQuarters, photoRatio, 0.1, QStringLiteral("undone")));
    session().key(QStringLiteral("ctrl+shift+z"));
    ASSERT_TRUE(E2ESession::waitUntil([&] { return showsLeftHalfOnly(title); }, 10000))
        << "Redo did not crop again: " << session().screenshot(QStringLiteral("redone")).toStdString();

    const QString saved = session().filePath(QStringLiteral("pier.orvia"));
    ASSERT_TRUE(saveAs(saved));
    const OrviaFile file = OrviaFile::read(saved);
    ASSERT_TRUE(file.isValid) << file.error.toStdString();
    // A part of the left half, most of the height (the pointer's place on a zoomed view).
    EXPECT_GT(file.imageSize.width(), 100);
    EXPECT_LT(file.imageSize.width(), 800);
    EXPECT_GT(file.imageSize.height(), 600);
    EXPECT_LE(file.imageSize.height(), 1200);
    ASSERT_FALSE(file.composite.isNull());
    const QImage &c = file.composite;
    EXPECT_TRUE(near(c.pixelColor(c.width() / 2, c.height() / 5), quarters[0], 60))
        << "the top shows the top-left quarter: "
        << c.pixelColor(c.width() / 2, c.height() / 5).name().toStdString();
    EXPECT_TRUE(near(c.pixelColor(c.width() / 2, c.height() * 4 / 5), quarters[2], 60))
        << "the bottom shows the bottom-left quarter";

    // Closed and opened again: still the left part only.
    session().display().requestClose(session().windowTitled(QStringLiteral("pier")).id);
    ASSERT_TRUE(session().waitForNoWindow(QStringLiteral("pier")))
        << "the saved document's window stayed open";
    ASSERT_TRUE(openFromFileManager({saved}));
    ASSERT_NE(session().waitForWindow(QStringLiteral("^pier\\.orvia")).id, 0u);
    EXPECT_TRUE(
        E2ESession::waitUntil([&] { return showsLeftHalfOnly(QStringLiteral("^pier\\.orvia")); }, 10000))
        << "the reopened document does not show the crop: "
        << session().screenshot(QStringLiteral("reopened")).toStdString();
    session().screenshot(QStringLiteral("reopened"));
}

TEST_F(CropJourney, EscapeLeavesThePhotoWhole) {
    const QString photo = writeCameraJpeg(QStringLiteral("dune.jpg"), QSize(1600, 1200), kQuarters);
    const QString title = QStringLiteral("^dune\\.jpg");
    ASSERT_TRUE(openPhoto(photo, title));
    dragCropOverLeftPart(photoPlace(title));
    session().key(QStringLiteral("Escape"));
    EXPECT_TRUE(waitForPhoto(title, kQuarters, photoRatio, 0.1, QStringLiteral("escaped")))
        << "after Escape the whole photo shows again, undimmed";
    EXPECT_TRUE(session().isRunning());
}

} // namespace
