#include "DialogTestSupport.h"

#include "ci/CIColor.h"
#include "dialogs/GVProgressWindowController.h"
#include "document/GVSuperRes.h"

#include <cmath>

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <thread>

TEST(GVProgressWindowController, ASheetStartsAnimatingFromZero) {
    DocumentWindowFixture f;
    auto progress = GVProgressWindowController::progressWindowController();
    EXPECT_EQ(progress->label()->text(), QString());
    // A value other than zero, so that the 0 below proves that beginning the sheet resets the
    // indicator.
    progress->progressIndicator()->setDoubleValue(40);
    progress->beginSheetProgressInDocument(*f.document);
    EXPECT_TRUE(progress->progressIndicator()->isAnimating());
    EXPECT_EQ(progress->progressIndicator()->doubleValue(), 0);
    EXPECT_EQ(ns::attachedSheet(f.window()), progress->window());
    EXPECT_EQ(progress->weakDocument(), f.document);
    progress->closeSheetOrWindow();
    EXPECT_EQ(ns::attachedSheet(f.window()), nullptr);
    EXPECT_EQ(progress->weakDocument(), nullptr);
    progress->closeSheetOrWindow(); // twice is harmless
}

TEST(GVProgressWindowController, TheIndicatorKeepsEqualMarginsOrATwentyPointGap) {
    auto progress = GVProgressWindowController::progressWindowController();
    auto *indicator = progress->progressIndicator();
    // The left margin is fixed first; the 20 measured on the right is then an equal margin with
    // the button hidden, and the gap before the button with it shown.
    ASSERT_EQ(indicator->geometry().left(), 20);
    progress->setCancelButtonVisible(false);
    EXPECT_EQ(progress->window()->width() - (indicator->geometry().left() + indicator->width()), 20);
    progress->setCancelButtonVisible(true);
    EXPECT_EQ(progress->cancelButton()->geometry().left() -
                  (indicator->geometry().left() + indicator->width()),
              20);
}

TEST(GVProgressWindowController, OKTakesTheReturnKeyAndCancelWithoutAHandlerEndsTheSheet) {
    DocumentWindowFixture f;
    auto progress = GVProgressWindowController::progressWindowController();
    progress->beginSheetProgressInDocument(*f.document);
    progress->setCancelButtonText(QStringLiteral("OK"));
    EXPECT_EQ(progress->cancelButton()->text(), "OK");
    QSignalSpy clicked(progress->cancelButton(), &QPushButton::clicked);
    // Sent to the window, not the button, so the click only happens if the text "OK" made the
    // button answer Return.
    QTest::keyClick(progress->window(), Qt::Key_Return);
    EXPECT_EQ(clicked.count(), 1);
    EXPECT_TRUE(progress->canceled());
    EXPECT_EQ(ns::attachedSheet(f.window()), nullptr);

    auto other = GVProgressWindowController::progressWindowController();
    // An empty text falls back to "Cancel".
    other->setCancelButtonText({});
    EXPECT_EQ(other->cancelButton()->text(), "Cancel");
}

TEST(GVProgressWindowController, LabelOnTheMainThreadIsSetOnReturn) {
    auto progress = GVProgressWindowController::progressWindowController();
    progress->setLabelText(QStringLiteral("Working"));
    // No event loop runs between the call and this check, so on the main thread the label must be
    // set directly, not queued.
    EXPECT_EQ(progress->label()->text(), "Working");
    progress->setLabelText({});
    EXPECT_EQ(progress->label()->text(), QString());
}

TEST(GVProgressWindowController, WorkerUpdatesArriveInOrderAndLateOnesTouchNothing) {
    auto progress = GVProgressWindowController::progressWindowController();
    progress->setMaxProgress(1000);
    std::vector<double> seen;
    // The indicator is also the context object, so the connection ends with it. The slot reads
    // doubleValue() because the signal carries only an int.
    QObject::connect(
        progress->progressIndicator(), &QProgressBar::valueChanged, progress->progressIndicator(),
        [&seen, &progress](int) { seen.push_back(progress->progressIndicator()->doubleValue()); });
    std::thread worker([progress] {
        for (int i = 1; i <= 1000; ++i) {
            progress->setCurrentProgress(i);
            progress->setLabelText(QString::number(i));
        }
    });
    // Blocks the main thread, so an update that waited for that thread would deadlock here. Queued
    // ones are delivered in the spin below.
    worker.join();
    // The worker sets the label after the progress in each round, so the text "1000" means that
    // progress 1000 has arrived too.
    spinUntil([&] { return progress->label()->text() == "1000"; });
    EXPECT_EQ(progress->label()->text(), "1000");
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_EQ(progress->progressIndicator()->doubleValue(), 1000);

    // Updates queued by a worker after the owner closed and released the controller do nothing.
    std::weak_ptr<GVProgressWindowController> weak = progress;
    // The thread holds only a weak pointer and owns the controller just for the length of one
    // call, so closing and releasing below can fall before, between or after its updates.
    std::thread late([weak] {
        for (int i = 0; i < 200; ++i)
            if (auto alive = weak.lock()) alive->setLabelText(QStringLiteral("late"));
    });
    progress->closeSheetOrWindow();
    progress.reset();
    late.join();
    // Runs the updates still queued after the release; deferred deletions are then sent
    // explicitly. The controller must be gone by then, so nothing queued may keep owning it.
    spinFor(50);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(weak.expired());
}

namespace {

// "Upscales" to a solid image of the scaled size, one progress step per 10 × 10 tile.
class TileResizer : public GVSuperRes {
public:
    ci::CIImagePtr scaleImage(const ci::CIImagePtr &image, bool) override {
        const QRectF extent = image->extent();
        for (qint64 i = 0; i < tiles(extent.size()); ++i)
            reportProgress();
        // Looked at only after all steps are reported; a cancelled run yields no image. Otherwise
        // the result starts at (0, 0), wherever the input's extent began.
        if (cancel()) return nullptr;
        return ci::CIImage::imageWithColor(ci::CIColor(0, 1, 0, 1))
            ->imageByCroppingToRect(QRectF(0, 0, extent.width() * scale(), extent.height() * scale()));
    }
    // Each side rounds up to whole tiles: 100 x 50 gives 10 x 5 = 50, and 101 x 50 gives 11 x 5 =
    // 55. The resizer's steps and the announced total both come from here, so they agree as long
    // as the image is as large as the canvas.
    static qint64 tiles(QSizeF size) {
        return qint64(std::ceil(size.width() / 10) * std::ceil(size.height() / 10));
    }
};

// The sheet maker captures this, so the model must outlive any job that asks for a sheet. The
// shared pointer keeps the latest sheet readable after the job has closed it. Tests declare the
// model after the document fixture, so it is torn down first.
struct TileModel {
    std::shared_ptr<GVProgressWindowController> sheet;
    TileModel() {
        GVSuperRes::installModel(
            {.make = [] { return std::make_shared<TileResizer>(); },
             .isAvailable = [] { return true; },
             .hasModel = [] { return true; },
             .download = {},
             .totalScaleSteps =
                 [](GVDocument &document) { return TileResizer::tiles(document.canvasSize()); }});
        GVDocument::setProgressSheetMaker([this](GVDocument &) {
            sheet = GVProgressWindowController::progressWindowController();
            return sheet;
        });
    }
    ~TileModel() {
        GVSuperRes::installModel({});
        GVInstallDialogs();
    }
};

} // namespace

TEST(GVProgressWindowController, TheSuperResolutionJobShowsThisSheetAndCancelChangesNothing) {
    DocumentWindowFixture f(QSizeF(100, 50));
    TileModel model;
    // With true the call returns while the job is pending and the sheet is still up; with false,
    // as in the next test, the canvas is already scaled on return.
    f.document->superResScaleCanvasToSize(QSizeF(200, 100), 144, true);
    ASSERT_TRUE(model.sheet);
    EXPECT_EQ(ns::attachedSheet(f.window()), model.sheet->window());
    // Clicked before the event loop runs again, so no result can have been delivered through it
    // yet.
    model.sheet->cancelButton()->click();
    spinUntil([&] { return model.sheet->closed(); });
    // Time for a late result to arrive, which would show as a changed size or resolution.
    spinFor(50);
    EXPECT_EQ(f.document->canvasSize(), QSizeF(100, 50));
    EXPECT_EQ(f.document->dpi(), QSizeF(72, 72));
    EXPECT_EQ(ns::attachedSheet(f.window()), nullptr);
}

TEST(GVProgressWindowController, TheSuperResolutionJobStepsOncePerTile) {
    DocumentWindowFixture f(QSizeF(100, 50));
    TileModel model;
    f.document->superResScaleCanvasToSize(QSizeF(200, 100), 144, false);
    ASSERT_TRUE(model.sheet);
    // 100 x 50 makes 10 x 5 = 50 tiles.
    EXPECT_EQ(model.sheet->maximum(), 50);
    EXPECT_GT(model.sheet->currentProgress(), 0);
    EXPECT_EQ(model.sheet->progressIndicator()->doubleValue(), model.sheet->currentProgress());
    EXPECT_EQ(model.sheet->progressIndicator()->maxValue(), 50);
    EXPECT_EQ(f.document->canvasSize(), QSizeF(200, 100));
    EXPECT_EQ(f.document->dpi(), QSizeF(144, 144));
    EXPECT_EQ(ns::attachedSheet(f.window()), nullptr);
}
