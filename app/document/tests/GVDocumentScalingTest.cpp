/*
 * Checks what resizing, rotating and flipping a document do to its canvas size, layers, guides,
 * resolution and undo stack. The plain cases call the document and compare geometry small enough
 * to work out by hand. The super resolution cases install a fake resizer and a progress sheet
 * maker through static hooks; the job makes the resizer first, then the sheet, which is handed to
 * the resizer so that it can cancel its own job. The hooks point into the object that installed
 * them, so it must outlive every job and clears them when it goes.
 */
#include "GeometryTestSupport.h"

#include "document/GVActionContext.h"
#include "document/GVCanvasGuide.h"
#include "document/GVProgressSheet.h"
#include "document/GVSuperRes.h"
#include "foundation/GVLog.h"
#include "foundation/KLAlert.h"
#include "foundation/tests/ConsoleTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Layers start red and the fake resizer returns green, so one pixel tells whether the prepared
// image was used.
const ci::CIColor kRed(1, 0, 0, 1);
const ci::CIColor kGreen(0, 1, 0, 1);

constexpr int kTile = 10;

// Both sides round up, so a partly filled tile counts as a whole one: 20 by 20 gives 4 and 25 by
// 10 gives 3.
qint64 tilesOf(const QSizeF &size) {
    return qint64(std::ceil(size.width() / kTile) * std::ceil(size.height() / kTile));
}

// A resizer that "upscales" to a solid green image of the scaled size, one progress step per 10 × 10
// tile; it cancels its own job after `cancelAfterImages` images when that is not negative.
class FakeSuperRes : public GVSuperRes {
public:
    // Progress for the whole image is reported before the cancel check, so a cancelled image has
    // still counted all its tiles.
    ci::CIImagePtr scaleImage(const ci::CIImagePtr &image, bool) override {
        const QRectF extent = image->extent();
        for (qint64 i = 0; i < tilesOf(extent.size()); ++i)
            reportProgress();
        // Counted even when this image is then cancelled, which is why the cancel test expects 1
        // and not 0.
        ++images;
        if (cancelAfterImages >= 0 && images >= cancelAfterImages && sheet) sheet->cancel();
        // A null image is how the resizer tells its caller that the job was cancelled.
        if (cancel()) return nullptr;
        // The size is rounded up so that a fractional scale never gives an image smaller than the
        // scaled extent.
        return ci::CIImage::imageWithColor(kGreen)->imageByCroppingToRect(
            QRectF(0, 0, std::ceil(extent.width() * scale()), std::ceil(extent.height() * scale())));
    }
    int images = 0;
    int cancelAfterImages = -1;
    // Filled in by the sheet maker in FakeModel; while it is null the self-cancel is skipped.
    std::shared_ptr<GVProgressSheet> sheet;
};

// Installs the fake model and a progress sheet the test can see for the life of the object.
struct FakeModel {
    // Both hooks capture `this`, so the object must not be copied or moved while they are
    // installed.
    explicit FakeModel(int cancelAfterImages = -1) {
        GVSuperRes::installModel({.make =
                                      [this, cancelAfterImages] {
                                          auto made = std::make_shared<FakeSuperRes>();
                                          made->cancelAfterImages = cancelAfterImages;
                                          // Holds the most recently made resizer, so a test can
                                          // read its image count after the job is over.
                                          resizer = made;
                                          return made;
                                      },
                                  .isAvailable = [] { return true; },
                                  .hasModel = [] { return true; },
                                  .download = {},
                                  .totalScaleSteps =
                                      [](GVDocument &document) {
                                          // Must count by the same tile rule as the resizer's own
                                          // loop, or the progress would not end at the sheet's
                                          // maximum.
                                          qint64 total = 0;
                                          for (const auto &layer : document.baseGroup()->allLayers()) {
                                              if (layer->isBitmap()) total += tilesOf(layer->frame().size());
                                              // Asked outside the bitmap check, so the mask of a
                                              // layer that is not a bitmap counts too.
                                              if (layer->mask())
                                                  total += tilesOf(layer->mask()->frame().size());
                                          }
                                          return total;
                                      }});
        GVDocument::setProgressSheetMaker([this](GVDocument &) {
            sheet = std::make_shared<GVProgressSheet>();
            // A sheet may be requested when no resizer has been made, so the pointer is checked
            // first.
            if (resizer) resizer->sheet = sheet;
            return sheet;
        });
    }
    ~FakeModel() {
        GVSuperRes::installModel({});
        GVDocument::setProgressSheetMaker(nullptr);
    }
    std::shared_ptr<FakeSuperRes> resizer;
    std::shared_ptr<GVProgressSheet> sheet;
};

} // namespace

TEST(GVDocumentScaling, PercentageAndOneSideSizesRoundAsTheCommandsSay) {
    struct Case {
        const char *name;
        QSizeF canvas;
        std::function<void(GVDocument &)> scale;
        QSizeF expected;
    };
    // A percentage rounds halves up: 101 and 51 at 50 % are 50.5 and 25.5, giving 51 and 26. A
    // single given side is cut to whole pixels, 50.9 to 50 and 20.5 to 20, while the other side is
    // rounded: half of 33 gives 17, and a fifth of 33, 6.6, gives 7. A side below one pixel leaves
    // the canvas alone.
    const std::vector<Case> cases = {
        {"50 %", {101, 51}, [](GVDocument &d) { d.scaleImageWithPercentage(0.5); }, {51, 26}},
        {"width 50.9 of 100 x 30", {100, 30}, [](GVDocument &d) { d.scaleImageToWidth(50.9); }, {50, 15}},
        {"width 50.9 of 100 x 33", {100, 33}, [](GVDocument &d) { d.scaleImageToWidth(50.9); }, {50, 17}},
        {"height 20.5 of 33 x 100", {33, 100}, [](GVDocument &d) { d.scaleImageToHeight(20.5); }, {7, 20}},
        {"width 0.5", {100, 30}, [](GVDocument &d) { d.scaleImageToWidth(0.5); }, {100, 30}},
        {"height 0", {100, 30}, [](GVDocument &d) { d.scaleImageToHeight(0); }, {100, 30}},
    };
    for (const Case &c : cases) {
        GeometryDocument d(c.canvas.width(), c.canvas.height());
        d.addSolid("layer", QRectF(QPointF(0, 0), c.canvas), kRed);
        c.scale(*d.document.document);
        EXPECT_EQ(d->canvasSize(), c.expected) << c.name;
    }
}

TEST(GVDocumentScaling, ScalingMovesGuidesAndUndoesInOneStep) {
    GeometryDocument d;
    auto layer = d.addSolid("layer", QRectF(10, 20, 30, 40), kRed);
    auto guide = d->addGuideAtLocation(40, true);
    // Closes the undo group of the setup, so the count below is a stable starting point.
    d.endEvent();
    const int steps = d.undo().undoCount();
    d->scaleCanvasToSize(QSizeF(100, 100), 2);
    d.endEvent();
    EXPECT_EQ(d.undo().undoCount(), steps) << "the current size registers nothing";

    // The factors are 200/100 = 2 across and 50/100 = 0.5 down, so x and width double (10 to 20,
    // 30 to 60) and y and height halve (20 to 10, 40 to 20). The vertical guide follows x, from 40
    // to 80.
    d->scaleCanvasToSize(QSizeF(200, 50), 2);
    EXPECT_EQ(layer->frame(), QRectF(20, 10, 60, 20));
    EXPECT_EQ(guide->location(), 80);
    // A single entry shows that the earlier call with the current size did not reach the canvas.
    EXPECT_EQ(d.canvas->scales, (std::vector<std::pair<double, double>>{{2.0, 0.5}}));
    d.endEvent();
    EXPECT_EQ(d.undo().undoActionName(), QStringLiteral("Resize"));
    d.undo().undo();
    EXPECT_EQ(d->canvasSize(), QSizeF(100, 100));
    EXPECT_EQ(layer->frame(), QRectF(10, 20, 30, 40));
    EXPECT_EQ(guide->location(), 40);
}

TEST(GVDocumentScaling, SuperResolutionRefusesToShrinkAndFallsBackToLanczosWithoutAModel) {
    {
        GeometryDocument d;
        ConsoleCapture log;
        // Half the size in each direction is a reduction, which is refused outright and logged,
        // with no switch to another algorithm.
        d->superResScaleCanvasToSize(QSizeF(50, 50), 144, false);
        EXPECT_EQ(d->canvasSize(), QSizeF(100, 100));
        EXPECT_TRUE(
            log.lines.contains(QStringLiteral("Ignoring super resolution resize because we're downsizing.")));
    }
    {
        GeometryDocument d;
        d.addSolid("layer", QRectF(0, 0, 100, 100), kRed);
        ConsoleCapture log;
        // No model is installed in this block, so algorithm 5 cannot run. The request is still
        // honoured with Lanczos, including the new resolution.
        d->imageSizeControllerDidFinish({.returnCode = 1,
                                         .ignoreResample = false,
                                         .resizeAlgorithm = 5,
                                         .pixelWidth = 200,
                                         .pixelHeight = 200,
                                         .dpi = 144});
        EXPECT_EQ(d->canvasSize(), QSizeF(200, 200));
        EXPECT_EQ(d->dpi(), QSizeF(144, 144));
        EXPECT_TRUE(log.lines.contains(QStringLiteral("Switching from super resolution to lanczos because "
                                                      "our system is unable to use super resolution.")));
    }
    {
        // Without resampling only the resolution changes; a cancelled sheet changes nothing.
        GeometryDocument d;
        // The return code is checked first: with 0, neither the size nor the 300 dpi is applied.
        d->imageSizeControllerDidFinish({.returnCode = 0, .pixelWidth = 10, .pixelHeight = 10, .dpi = 300});
        EXPECT_EQ(d->dpi(), QSizeF(72, 72));
        d->imageSizeControllerDidFinish(
            {.returnCode = 1, .ignoreResample = true, .pixelWidth = 10, .pixelHeight = 10, .dpi = 300});
        EXPECT_EQ(d->canvasSize(), QSizeF(100, 100));
        EXPECT_EQ(d->dpi(), QSizeF(300, 300));
        EXPECT_GE(d.window->updates, 1);
    }
}

TEST(GVDocumentScaling, SuperResolutionJobScalesWithThePreparedImagesAndReportsEveryTile) {
    // The job must give the same result whether it runs within the call or beside it.
    for (bool async : {false, true}) {
        // Declared before the document, so the document is destroyed first and the hooks outlast
        // it.
        FakeModel model;
        GeometryDocument d(20, 20);
        auto a = d.addSolid("a", QRectF(0, 0, 20, 20), kRed);
        auto b = d.addSolid("b", QRectF(0, 0, 10, 10), kRed);
        b->addMask();
        d->superResScaleCanvasToSize(QSizeF(40, 40), 144, async);
        // In the asynchronous round the call may return early; the closed sheet marks the end of
        // the job, after which results can be read.
        ASSERT_TRUE(spinUntil([&] { return model.sheet && model.sheet->closed(); }, 10000)) << async;
        // Layer a is 20 by 20, 4 tiles; layer b is 10 by 10, 1 tile. The last 4 is the mask of b,
        // which therefore covers the 20 by 20 canvas and not just b's frame.
        EXPECT_EQ(model.sheet->maximum(), 4 + 1 + 4);
        EXPECT_EQ(model.sheet->currentProgress(), 4 + 1 + 4) << "one step per tile";
        EXPECT_EQ(model.resizer->images, 3) << "two layers and one mask";
        EXPECT_EQ(d->canvasSize(), QSizeF(40, 40));
        EXPECT_EQ(d->dpi(), QSizeF(144, 144));
        EXPECT_EQ(b->frame(), QRectF(0, 0, 20, 20));
        // The layers took the prepared (green) images, not a rescale of their own red pixels.
        const cg::ImageRef pixels = a->newCGImageRefWithOptions({});
        ASSERT_TRUE(pixels);
        EXPECT_EQ(pixelAt(pixels, 30, 30), (std::array<int, 4>{0, 255, 0, 255})) << async;
        EXPECT_EQ(GVActionContext::currentContext(), nullptr) << "the context is popped";
    }
}

TEST(GVDocumentScaling, CancellingTheSuperResolutionJobChangesNothing) {
    // Cancels from inside the first image, while the second layer is still waiting.
    FakeModel model(1);
    GeometryDocument d(20, 20);
    d.addSolid("a", QRectF(0, 0, 20, 20), kRed);
    d.addSolid("b", QRectF(0, 0, 20, 20), kRed);
    d->superResScaleCanvasToSize(QSizeF(40, 40), 144, false);
    ASSERT_TRUE(model.sheet);
    EXPECT_TRUE(model.sheet->closed());
    EXPECT_EQ(model.resizer->images, 1) << "the enumeration stops at the cancel";
    // The first layer had been started, yet nothing is applied: canvas and resolution change only
    // for a job that completes.
    EXPECT_EQ(d->canvasSize(), QSizeF(20, 20));
    EXPECT_EQ(d->dpi(), QSizeF(72, 72));
}

TEST(GVDocumentScaling, QuarterTurnsTurnTheCanvasAndTheGuides) {
    {
        GeometryDocument d(200, 100);
        auto horizontal = d->addGuideAtLocation(30, false);
        auto vertical = d->addGuideAtLocation(40, true);
        d.endEvent();
        // A left turn takes (x, y) to (height - y, x). The horizontal guide at 30 becomes vertical
        // at 100 - 30 = 70, and the vertical one at 40 becomes horizontal at 40.
        d->rotateImageLeft();
        EXPECT_EQ(d->canvasSize(), QSizeF(100, 200));
        EXPECT_TRUE(horizontal->isVertical());
        EXPECT_EQ(horizontal->location(), 70);
        EXPECT_FALSE(vertical->isVertical());
        EXPECT_EQ(vertical->location(), 40);
        d.endEvent();
        EXPECT_EQ(d.undo().undoActionName(), QStringLiteral("Rotate"));
        // One undo has to bring back the guide's direction along with its position.
        d.undo().undo();
        EXPECT_EQ(d->canvasSize(), QSizeF(200, 100));
        EXPECT_FALSE(horizontal->isVertical());
        EXPECT_EQ(horizontal->location(), 30);
    }
    {
        GeometryDocument d(200, 100);
        auto vertical = d->addGuideAtLocation(40, true);
        // A right turn takes x to width - x on the new vertical axis, so 40 becomes 200 - 40 =
        // 160.
        d->rotateImageRight();
        EXPECT_FALSE(vertical->isVertical());
        EXPECT_EQ(vertical->location(), 160);
    }
}

TEST(GVDocumentScaling, FreeRotationGrowsTheCanvasAndIgnoresTinyAngles) {
    GeometryDocument d(200, 100);
    auto layer = d.addSolid("layer", QRectF(0, 0, 200, 100), kRed);
    // An angle this small counts as no rotation: the canvas is not resized and the rulers are not
    // told.
    d->rotateImageWithAngle(1e-7, true);
    EXPECT_EQ(d->canvasSize(), QSizeF(200, 100));
    EXPECT_TRUE(d.canvas->rulerRotations.empty());
    d->rotateImageWithAngle(90, true);
    EXPECT_EQ(d->canvasSize(), QSizeF(100, 200));
    // The rulers receive the angle with the opposite sign.
    EXPECT_EQ(d.canvas->rulerRotations, std::vector<double>{-90});
    // The turned layer covers the new canvas (its resampled edges may reach a pixel beyond).
    EXPECT_TRUE(layer->frame().contains(QRectF(0, 0, 100, 200))) << layer->frame().width();
    EXPECT_LE(layer->frame().width(), 102);
}

TEST(GVDocumentScaling, FlipsWithALockedBaseGroupChangeNothing) {
    QStringList alerts;
    // Answers alerts in place of a dialog and collects their texts. It refers to the local list,
    // so the previous responder is put back before the test ends.
    auto previous = KLAlert::setAutomaticResponder([&](const KLAlert::Request &request) {
        alerts << request.messageText;
        return KLAlert::Response{};
    });
    GeometryDocument d;
    auto layer = d.addSolid("layer", QRectF(0, 0, 10, 10), kRed);
    d->baseGroup()->setLocked(true);
    // Each refused flip raises its own alert, which makes the two counted at the end. The flip
    // after unlocking adds none.
    d->flipCanvasHorizontalAction();
    d->flipCanvasVerticalAction();
    EXPECT_EQ(layer->frame(), QRectF(0, 0, 10, 10));
    d->baseGroup()->setLocked(false);
    d->flipCanvasHorizontalAction();
    // Mirrored across the 100 wide canvas: 100 - 0 - 10 = 90.
    EXPECT_EQ(layer->frame(), QRectF(90, 0, 10, 10));
    KLAlert::setAutomaticResponder(std::move(previous));
    EXPECT_EQ(alerts.size(), 2);
}
