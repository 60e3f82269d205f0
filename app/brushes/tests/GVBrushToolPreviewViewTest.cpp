// The brush designer's scratch area, driven in the designer window: strokes on the checkerboard, the
// last stroke drawn again when the brush changes (and only once more for many changes during one
// redraw), Ctrl-click, clicks during a redraw, erase mode, the layer opacity, dropped brush sets and
// the undo note.

#include "brushes/GVBrushToolPreviewView.h"
#include "brushes/GVBrushDesignerController.h"
#include "brushes/GVBrushDesignerWindow.h"
#include "ns/Responder.h"
#include "ns/UserDefaults.h"

#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QtTest/QTest>
#include <gtest/gtest.h>

namespace {

QString fixture(const char *name) {
    return QStringLiteral(ORVIA_TEST_DATA_DIR "/abr/") + QLatin1String(name);
}

bool dark(const QColor &c) {
    return c.red() < 90 && c.green() < 90 && c.blue() < 90;
}

class ScratchAreaTest : public ::testing::Test {
protected:
    GVBrushDesignerController *designer = nullptr;
    GVBrushDesignerWindow *window = nullptr;
    GVBrushToolPreviewView *area = nullptr;

    void SetUp() override {
        clear();
        designer = GVBrushDesignerController::sharedBrushDesigner();
        designer->selectedToolTagHook = [] { return 26; };
        auto brush = designer->paintBrush();
        brush->setBrushSize(10);
        brush->setSoftness(0);
        brush->setLayerBlendOpacity(100);
        designer->showForDocument(nullptr);
        window = designer->window();
        ASSERT_NE(window, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        area = window->scratchArea();
        ASSERT_NE(area, nullptr);
        area->setFixedSize(240, 160);
        settle();
    }
    void TearDown() override {
        settle();
        GVBrushDesignerController::resetSharedBrushDesignerForTesting();
        clear();
    }
    static void clear() {
        auto &d = ns::UserDefaults::standardUserDefaults();
        for (const auto &slot : GVBrushDesignerController::toolSlots())
            d.removeObjectForKey(QLatin1String(slot.preferenceKey));
        for (const char *key :
             {"selectedToolTag", "NSWindow Frame BrushDesigner", "brushDesignerStrokeColor"})
            d.removeObjectForKey(QLatin1String(key));
    }
    // No redraw running and none asked for.
    void settle() {
        for (int round = 0; round < 3; ++round) {
            (void)QTest::qWaitFor([&] { return !designer->drawingInBackground() && !area->isReplaying(); },
                                  10000);
            QTest::qWait(30);
        }
    }
    // A press at the first point, moves through the others from inside the stroke's tracking loop and
    // a release at the last (widget points).
    void stroke(const std::vector<QPoint> &points, Qt::KeyboardModifiers modifiers = {}) {
        QTimer::singleShot(20, area, [this, points, modifiers] {
            for (size_t i = 1; i < points.size(); ++i)
                QTest::mouseMove(area, points[i], 2);
            QTimer::singleShot(30, area, [this, points, modifiers] {
                QTest::mouseRelease(area, Qt::LeftButton, modifiers, points.back());
            });
        });
        QTest::mousePress(area, Qt::LeftButton, modifiers, points.front());
        QCoreApplication::processEvents();
    }
    static std::vector<QPoint> across(int y, int from = 30, int to = 210) {
        std::vector<QPoint> points;
        for (int x = from; x <= to; x += 10)
            points.emplace_back(x, y);
        return points;
    }
    // How many dark pixels the column x has between the rows (the stroke's width there).
    int darkRun(const QImage &image, int x, int fromY, int toY) const {
        int n = 0;
        for (int y = fromY; y <= toY; ++y)
            if (dark(image.pixelColor(x, y))) ++n;
        return n;
    }
    int darkPixels(const QImage &image) const {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (dark(image.pixelColor(x, y))) ++n;
        return n;
    }
};

} // namespace

TEST_F(ScratchAreaTest, TheFirstStrokePaintsOnACheckerboardAndASizeChangeRedrawsItThickerOnly) {
    QImage empty = area->composedImage();
    ASSERT_EQ(empty.size(), QSize(240, 160));
    EXPECT_EQ(darkPixels(empty), 0);
    // The checkerboard: two light greys.
    QSet<QRgb> greys;
    for (int x = 0; x < 40; ++x)
        greys.insert(empty.pixel(x, 5));
    EXPECT_GE(greys.size(), 2);

    stroke(across(40));
    stroke(across(110));
    settle();
    QImage drawn = area->composedImage();
    EXPECT_NEAR(darkRun(drawn, 120, 20, 60), 10, 3);
    EXPECT_NEAR(darkRun(drawn, 120, 85, 140), 10, 3);
    EXPECT_TRUE(area->hasRecordedStroke());

    const int before = designer->previewUpdatesStarted();
    designer->paintBrush()->setBrushSize(24);
    ASSERT_TRUE(QTest::qWaitFor([&] { return designer->previewUpdatesStarted() > before; }, 5000));
    settle();
    const QImage thicker = area->composedImage();
    EXPECT_NEAR(darkRun(thicker, 120, 85, 140), 24, 4) << "the last stroke is drawn with the new size";
    EXPECT_NEAR(darkRun(thicker, 120, 20, 60), 10, 3) << "the earlier stroke stays as it was drawn";
}

TEST_F(ScratchAreaTest, TenQuickSoftnessChangesDuringOneRedrawLeadToExactlyOneMore) {
    stroke(across(80));
    settle();
    const int before = designer->previewUpdatesStarted();
    designer->updatePreviewAsyncVelocity();
    ASSERT_TRUE(designer->drawingInBackground());
    // The redraw's end reaches the main thread only through its event loop: these ten changes all
    // come while it runs.
    for (int i = 1; i <= 10; ++i)
        designer->paintBrush()->setSoftness(i * 5);
    settle();
    QTest::qWait(200);
    settle();
    EXPECT_EQ(designer->previewUpdatesStarted(), before + 2);
}

TEST_F(ScratchAreaTest, CtrlClickEmptiesTheAreaAndForgetsTheStroke) {
    stroke(across(80));
    settle();
    ASSERT_GT(darkPixels(area->composedImage()), 500);
    QTest::mouseClick(area, Qt::LeftButton, Qt::ControlModifier, QPoint(100, 100));
    settle();
    EXPECT_EQ(darkPixels(area->composedImage()), 0);
    EXPECT_FALSE(area->hasRecordedStroke());
    // A brush change afterwards draws nothing.
    designer->paintBrush()->setBrushSize(30);
    QTest::qWait(100);
    settle();
    EXPECT_EQ(darkPixels(area->composedImage()), 0);
}

TEST_F(ScratchAreaTest, AClickDuringARedrawStartsNothing) {
    stroke(across(40));
    settle();
    designer->updatePreviewAsyncVelocity();
    ASSERT_TRUE(area->isReplaying());
    // The press comes before the redraw's end is handled.
    QTest::mousePress(area, Qt::LeftButton, {}, QPoint(120, 120));
    QTest::mouseRelease(area, Qt::LeftButton, {}, QPoint(120, 120));
    settle();
    const QImage image = area->composedImage();
    EXPECT_EQ(darkRun(image, 120, 100, 140), 0) << "no stroke at the click";
    EXPECT_NEAR(darkRun(image, 120, 20, 60), 10, 3) << "the recorded stroke is still the one drawn";
}

TEST_F(ScratchAreaTest, WithTheEraserTheFrontStartsBlackAndStrokesTakeItAway) {
    designer->selectedToolTagHook = [] { return 15; };
    designer->switchBrushToToolTag(15);
    designer->eraseBrush()->setBrushSize(12);
    designer->eraseBrush()->setSoftness(0);
    settle();
    ASSERT_TRUE(area->isEraseMode());
    const QImage black = area->composedImage();
    EXPECT_EQ(darkPixels(black), black.width() * black.height());
    stroke(across(80));
    settle();
    const QImage erased = area->composedImage();
    EXPECT_NEAR(erased.width() * erased.height() - darkPixels(erased), 12 * 180, 12 * 60)
        << "the stroke shows the checkerboard through the black";
    EXPECT_FALSE(dark(erased.pixelColor(120, 80)));
    EXPECT_TRUE(dark(erased.pixelColor(120, 20)));
    // Back to the paint brush: the area is the painting one again.
    designer->selectedToolTagHook = [] { return 26; };
    designer->switchBrushToToolTag(26);
    settle();
    EXPECT_FALSE(area->isEraseMode());
    EXPECT_LT(darkPixels(area->composedImage()), 12 * 240);
}

TEST_F(ScratchAreaTest, HalfLayerOpacityShowsTheStrokeAtHalfAndMergesItAtHalf) {
    designer->paintBrush()->setLayerBlendOpacity(50);
    settle();
    const QImage empty = area->composedImage();
    stroke(across(40));
    settle();
    const QImage half = area->composedImage();
    const int under = qGray(empty.pixel(120, 40)), shown = qGray(half.pixel(120, 40));
    // Black at half over a light checker cell: well between the cell and black.
    EXPECT_GT(shown, 40);
    EXPECT_LT(shown, under - 40);
    // The next stroke merges the first at half into the background: it looks the same.
    stroke(across(110));
    settle();
    const QImage merged = area->composedImage();
    EXPECT_NEAR(qGray(merged.pixel(120, 40)), shown, 6) << "merged at half, not at full strength";
    // The new stroke shows at half over its own cell too.
    const int under2 = qGray(empty.pixel(120, 110)), shown2 = qGray(merged.pixel(120, 110));
    EXPECT_GT(shown2, 40);
    EXPECT_LT(shown2, under2 - 40);
    // Black at full strength would be far darker.
    EXPECT_GT(std::min(shown, shown2), 100);
}

TEST_F(ScratchAreaTest, ADroppedBrushSetShowsItsLastBrushAndAnUpperCaseExtensionIsRefused) {
    EXPECT_TRUE(GVBrushToolPreviewView::isBrushSetURL(QUrl::fromLocalFile(fixture("three.abr"))));
    EXPECT_FALSE(
        GVBrushToolPreviewView::isBrushSetURL(QUrl::fromLocalFile(QStringLiteral("/tmp/THREE.ABR"))));
    EXPECT_FALSE(
        GVBrushToolPreviewView::isBrushSetURL(QUrl::fromLocalFile(QStringLiteral("/tmp/three.abr.png"))));
    EXPECT_FALSE(
        GVBrushToolPreviewView::isBrushSetURL(QUrl(QStringLiteral("https://example.invalid/a.abr"))));

    const auto drop = [&](const QUrl &url) {
        QMimeData data;
        data.setUrls({url});
        QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(area, &enter);
        const bool entered = enter.isAccepted();
        QDropEvent event(QPointF(50, 50), Qt::CopyAction, &data, Qt::LeftButton, {});
        QCoreApplication::sendEvent(area, &event);
        return entered && event.isAccepted();
    };
    const GVBrushStatePtr shown = designer->brush();
    QTemporaryDir dir;
    const QString upper = dir.filePath(QStringLiteral("three.ABR"));
    ASSERT_TRUE(QFile::copy(fixture("three.abr"), upper));
    EXPECT_FALSE(drop(QUrl::fromLocalFile(upper)));
    EXPECT_EQ(designer->brush(), shown);
    EXPECT_FALSE(drop(QUrl::fromLocalFile(fixture("old.abr")))) << "a file that does not read";
    EXPECT_EQ(designer->brush(), shown);

    EXPECT_TRUE(drop(QUrl::fromLocalFile(fixture("three.abr"))));
    ASSERT_NE(designer->brush(), shown);
    EXPECT_EQ(designer->brush()->brushName(), QStringLiteral("Third"));
    EXPECT_DOUBLE_EQ(designer->brush()->brushSize(), 12);
    EXPECT_NE(designer->brush(), designer->paintBrush()) << "no tool's brush is replaced";
}

TEST_F(ScratchAreaTest, CtrlZShowsTheNoUndoNoteForAWhile) {
    const QString status = window->statusText();
    EXPECT_FALSE(status.isEmpty());
    area->setFocus();
    QTest::keyClick(area, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(window->statusText(), QStringLiteral("(No undo support here, sorry!)"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return window->statusText() == status; }, 8000));

    // The menu bar's Undo (Ctrl+Z for the whole program) travels the key window's responder chain:
    // from the area, and from the designer window itself, it reaches the note, not a document.
    ns::setKeyWindowOverride(window);
    for (QWidget *focus : {static_cast<QWidget *>(area), static_cast<QWidget *>(window)}) {
        focus->setFocus();
        window->setFocus();
        if (focus == area) area->setFocus();
        EXPECT_TRUE(ns::sendActionThroughChain(QStringLiteral("undo:"), nullptr, nullptr));
        EXPECT_EQ(window->statusText(), QStringLiteral("(No undo support here, sorry!)"));
        EXPECT_TRUE(QTest::qWaitFor([&] { return window->statusText() == status; }, 8000));
    }
    ns::setKeyWindowOverride(nullptr);
}
