/*
 * Drives the image size sheet through its own controls and checks what reaches the document. A
 * test builds a document window, opens the controller over it, commits values into fields or picks
 * menu rows, and finishes with ok(), cancel() or by closing the document. Edits pass through the
 * model returned by mc(), whose size, unit and resolution also feed the summary text. Preferences,
 * recorded alerts and the installed super-resolution model are state outside the controller, so
 * they must be set up before the step that reads them and undone afterwards.
 */
#include "DialogTestSupport.h"

#include "dialogs/GVCanvasSizeController.h"
#include "dialogs/GVImageSizeController.h"
#include "dialogs/GVNewDocumentController.h"
#include "document/GVSuperRes.h"
#include "foundation/GVLog.h"
#include "foundation/GVOpenObjects.h"
#include "foundation/GVUnits.h"
#include "ns/PopUpButton.h"
#include "window/KLPaletteNumberTextField.h"

#include <QTest>

namespace {

// The ruler preference is fixed before any sheet opens, because the controller takes its starting
// unit from it. Tag 1 means inches, so 1000 × 500 px at 72 per inch open as about 13.89 × 6.94;
// tag 0 means pixels.
struct ImageSizeFixture : DocumentWindowFixture {
    ScopedPreference ruler;
    AlertRecorder alerts;
    explicit ImageSizeFixture(qint64 rulerUnit = 1, QSizeF size = QSizeF(1000, 500))
        : DocumentWindowFixture(size), ruler(QStringLiteral("rulerUnitsTag"), rulerUnit) {}
    // Choices made in the sheet outlive it in the shared defaults: a stored percent mode, for
    // instance, makes the next sheet open in percent. Removing the keys here keeps one test from
    // deciding how the next one starts.
    ~ImageSizeFixture() {
        auto &defaults = ns::UserDefaults::standardUserDefaults();
        for (const char *key :
             {"lastResizeMode", "lastDPIUnitTag", "resizeAlgorithm", "resizeKeepAspectRatio"})
            defaults.removeObjectForKey(QString::fromLatin1(key));
    }
    GVImageSizeController *open() { return GVImageSizeController::showSizeControllerWithDocument(*document); }
};

// A resizer that doubles by drawing nothing; the model may be missing.
class FakeResizer : public GVSuperRes {
public:
    ci::CIImagePtr scaleImage(const ci::CIImagePtr &, bool) override { return nullptr; }
};

// The callbacks capture this, so the object must stay at one address, and its destructor installs
// an empty model before that address becomes invalid. Because hasModel is read at each call, a
// test can switch it while the sheet is open.
struct FakeSuperResModel {
    bool hasModel;
    int downloads = 0;
    explicit FakeSuperResModel(bool model) : hasModel(model) {
        GVSuperRes::installModel({.make = [] { return std::make_shared<FakeResizer>(); },
                                  .isAvailable = [] { return true; },
                                  .hasModel = [this] { return hasModel; },
                                  .download = [this](GVDocument &) { ++downloads; },
                                  .totalScaleSteps = [](GVDocument &) -> qint64 { return 1; }});
    }
    ~FakeSuperResModel() { GVSuperRes::installModel({}); }
};

} // namespace

TEST(GVImageSizeController, OpensInTheRulerUnitWithThePixelText) {
    ImageSizeFixture f;
    f.document->scaleImage();
    QWidget *sheet = ns::attachedSheet(f.window());
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->objectName(), "ImageSizeWindow");
    // The sheet shown through the document is ended first, so that open() below starts on a window
    // with nothing attached.
    ns::endSheet(sheet, ns::ModalResponseAbort);

    auto *c = f.open();
    EXPECT_NEAR(c->mc().width(), 1000.0 / 72, 1e-9);
    EXPECT_NEAR(c->mc().height(), 500.0 / 72, 1e-9);
    EXPECT_EQ(c->pixelsField()->text(), "1000 × 500 px, 500,000 pixels");
    EXPECT_EQ(c->unitPopup()->selectedTag(), 1);
    EXPECT_EQ(c->scalingAlgoPopup()->selectedTag(), GVImageSizeController::Lanczos);
    EXPECT_EQ(c->scalingAlgoPopup()->popUpMenu()->itemWithTag(5), nullptr); // no resizer installed
    c->cancel();
}

TEST(GVImageSizeController, FiftyPercentWithLanczosIsOneUndoableStep) {
    ImageSizeFixture f;
    auto *c = f.open();
    choose(c->unitPopup(), GVMeasurementPercent);
    EXPECT_FALSE(c->resampleImageButton()->isEnabled());
    EXPECT_TRUE(c->resampleImageButton()->isChecked());
    // The height follows to 50 because the proportions are kept. Half of each side gives 500 × 250
    // = 125,000 pixels, a quarter of the original 500,000, hence the 25% in the text although the
    // field says 50.
    commit(c->widthField(), 50);
    EXPECT_EQ(c->mc().height(), 50);
    EXPECT_EQ(c->pixelsField()->text(), "500 × 250 px, 125,000 pixels\n(25% of original)");
    c->ok();
    EXPECT_EQ(f.document->canvasSize(), QSizeF(500, 250));
    EXPECT_EQ(GVOpenObjectCount(c), 0);
    // A single undo must bring back the full size; if the resize were recorded as several steps,
    // the canvas would still differ here.
    f.document->undoManager()->undo();
    EXPECT_EQ(f.document->canvasSize(), QSizeF(1000, 500));
    EXPECT_EQ(ns::UserDefaults::standardUserDefaults().integerForKey("lastResizeMode"), GVMeasurementPercent);

    // The next sheet opens in percent.
    auto *next = f.open();
    EXPECT_EQ(next->unitPopup()->selectedTag(), GVMeasurementPercent);
    // The unit is remembered but the number is not: percent counts from the current document, so a
    // new sheet starts at 100 and not at the 50 entered before.
    EXPECT_EQ(next->mc().width(), 100);
    next->cancel();
}

TEST(GVImageSizeController, SuperResolutionQuadruplesAndLimitsTheFields) {
    ImageSizeFixture f(0);
    FakeSuperResModel model(true);
    auto *c = f.open();
    ns::MenuItem *item = c->scalingAlgoPopup()->popUpMenu()->itemWithTag(5);
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->image().isNull());
    choose(c->scalingAlgoPopup(), 5);
    // The factor of four applies to each side, so 1000 × 500 becomes 4000 × 2000, which is sixteen
    // times the pixels. The same size becomes the upper limit of the fields.
    EXPECT_EQ(c->mc().pixelDimensions(), (GVPixelDimensions{4000, 2000}));
    EXPECT_EQ(c->widthField()->doubleValue(), 4000);
    EXPECT_FALSE(c->keepAspectRationButton()->isEnabled());
    EXPECT_TRUE(c->keepAspectRationButton()->isChecked());
    auto formatter = std::dynamic_pointer_cast<ns::NumberFormatter>(c->widthField()->formatter());
    EXPECT_EQ(formatter->maximumDouble(), 4000);
    EXPECT_EQ(std::dynamic_pointer_cast<ns::NumberFormatter>(c->heightField()->formatter())->maximumDouble(),
              2000);
    choose(c->unitPopup(), GVMeasurementPercent);
    // The formatter fetched earlier is queried again, so the limit has to be updated on that same
    // object when the unit changes. 4000 of 1000 pixels is 400 percent.
    EXPECT_EQ(formatter->maximumDouble(), 400);
    // 50 percent is below the original size, where there is nothing to enlarge, and the summary
    // must say that Lanczos is used although tag 5 was chosen.
    commit(c->widthField(), 50);
    EXPECT_EQ(c->pixelsField()->text(),
              "500 × 250 px, 125,000 pixels\n(25% of original, using Lanczos to resize smaller)");
    c->cancel();
}

TEST(GVImageSizeController, SuperResolutionWithoutAModelOffersTheDownload) {
    ImageSizeFixture f(0);
    FakeSuperResModel model(false);
    auto *c = f.open();
    ns::MenuItem *item = c->scalingAlgoPopup()->popUpMenu()->itemWithTag(5);
    ASSERT_NE(item, nullptr);
    EXPECT_FALSE(item->image().isNull());
    choose(c->scalingAlgoPopup(), 5);
    EXPECT_EQ(model.downloads, 1);
    // The flag has to change before the notification is posted, so that a listener asking hasModel
    // during delivery gets the new answer and the item can lose its image.
    model.hasModel = true;
    ns::NotificationCenter::defaultCenter().postNotificationName(
        GVAssetDownloadUtilsModelDidDownloadNotification);
    EXPECT_TRUE(item->image().isNull());
    c->cancel();
}

TEST(GVImageSizeController, AStoredSuperResolutionWithoutResizerShowsLanczosAndLogsNothing) {
    ImageSizeFixture f(0);
    ScopedPreference algorithm(QStringLiteral("resizeAlgorithm"), 5);
    int logged = 0;
    // The handler holds a reference to the local counter, so the previous one is put back right
    // after open(), the one call whose logging matters here.
    auto previous = GVSetLogConsoleHandler([&logged](const QString &, bool) { ++logged; });
    auto *c = f.open();
    GVSetLogConsoleHandler(previous);
    EXPECT_EQ(c->scalingAlgoPopup()->selectedTag(), GVImageSizeController::Lanczos);
    // Falling back to Lanczos affects what is shown, not what is stored: the preference keeps 5,
    // so the choice can return once a resizer is installed.
    EXPECT_EQ(ns::UserDefaults::standardUserDefaults().integerForKey("resizeAlgorithm"), 5);
    EXPECT_EQ(logged, 0);
    c->cancel();
}

TEST(GVImageSizeController, WithoutResamplingOnlyTheResolutionChanges) {
    ImageSizeFixture f;
    auto *c = f.open();
    EXPECT_TRUE(c->resampleImageButton()->isEnabled());
    c->resampleImageButton()->click();
    EXPECT_TRUE(c->ignoreResample());
    EXPECT_FALSE(c->scalingAlgoPopup()->isEnabled());
    // With resampling off the pixels are fixed and the resolution has to give way: 1000 px spread
    // over 10 inches is 100 per inch. Undo must then restore 72.
    commit(c->widthField(), 10);
    EXPECT_EQ(c->mc().resolution(), 100);
    EXPECT_EQ(c->pixelsField()->text(), "1000 × 500 px, 500,000 pixels");
    c->ok();
    EXPECT_EQ(f.document->canvasSize(), QSizeF(1000, 500));
    EXPECT_EQ(f.document->dpi(), QSizeF(100, 100));
    f.document->undoManager()->undo();
    EXPECT_EQ(f.document->dpi(), QSizeF(72, 72));
}

TEST(GVImageSizeController, BigResultsAskFirstAndShrinkingNever) {
    ImageSizeFixture f(0, QSizeF(1000, 1000));
    ScopedPreference algorithm(QStringLiteral("resizeAlgorithm"), 3);
    auto *c = f.open();
    // Both sides are committed so that the size is square whether or not the proportions are
    // locked. 8000 × 8000 is 64 million pixels, enough to raise the question.
    commit(c->widthField(), 8000);
    commit(c->heightField(), 8000);
    // The answer must be queued before ok(), which asks during the call. The second button
    // declines, so the sheet stays attached with the entered size intact.
    f.alerts.answers = {KLAlert::SecondButtonReturn};
    c->ok();
    ASSERT_EQ(f.alerts.seen.size(), 1u);
    EXPECT_EQ(ns::attachedSheet(f.window()), c->window());
    EXPECT_EQ(c->mc().pixelDimensions(), (GVPixelDimensions{8000, 8000}));
    commit(c->widthField(), 500);
    commit(c->heightField(), 500);
    // 500 × 500 is smaller than the original, so ok() goes through with no further question and
    // the alert count remains 1.
    c->ok();
    EXPECT_EQ(f.alerts.seen.size(), 1u);
    EXPECT_EQ(f.document->canvasSize(), QSizeF(500, 500));
}

TEST(GVImageSizeController, TheRulerMenuIsStoredWithNotificationsInOrder) {
    ImageSizeFixture f(0);
    std::vector<QString> posted;
    auto &center = ns::NotificationCenter::defaultCenter();
    int owner = 0;
    for (const QString &name :
         {GVCanvasBorderRulerUnitsWillChangeNotification, GVCanvasBorderRulerUnitsDidChangeNotification})
        center.addObserver(&owner, name, nullptr,
                           [&posted](const ns::Notification &n) { posted.push_back(n.name()); });
    auto *c = f.open();
    // The test selects the row without sending an activation signal, so ok() itself has to pick up
    // and store the menu's value.
    c->rulerUnitPopup()->selectItemWithTag(1);
    c->ok();
    // The observer writes into the local vector and is registered under the address of a local, so
    // it must be gone before the test returns.
    center.removeObserver(&owner);
    EXPECT_EQ(ns::UserDefaults::standardUserDefaults().integerForKey("rulerUnitsTag"), 1);
    // Further notifications in between are tolerated; what counts is that the first announces the
    // change and the last confirms it.
    ASSERT_GE(posted.size(), 2u);
    EXPECT_EQ(posted.front(), GVCanvasBorderRulerUnitsWillChangeNotification);
    EXPECT_EQ(posted.back(), GVCanvasBorderRulerUnitsDidChangeNotification);
}

TEST(GVImageSizeController, CancelAndClosingTheDocumentEndTheSheet) {
    ImageSizeFixture f;
    auto *c = f.open();
    commit(c->widthField(), 3);
    c->cancelButton()->click();
    EXPECT_EQ(f.document->canvasSize(), QSizeF(1000, 500));
    EXPECT_EQ(GVOpenObjectCount(c), 0);
    EXPECT_EQ(ns::attachedSheet(f.window()), nullptr);

    auto *open = f.open();
    // The sheet may be deleted while the document closes. QPointer then turns null, so the last
    // check accepts either a deleted or a hidden window.
    QPointer<QWidget> sheet = open->window();
    EXPECT_TRUE(f.document->canCloseDocument());
    EXPECT_EQ(GVOpenObjectCount(open), 0);
    EXPECT_TRUE(!sheet || !sheet->isVisible());
}

TEST(GVImageSizeController, TypingAFractionNeverGivesTheModelZero) {
    ImageSizeFixture f(1);
    auto *c = f.open();
    c->resampleImageButton()->click(); // the resolution follows the width
    QTest::keyClick(c->widthField(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(c->widthField(), Qt::Key_Backspace);
    // The field reads "0", then "0.", then "0.5", and the first two are worth zero. Passing that
    // on would divide 1000 px by zero and make the resolution infinite. The finished entry gives
    // 1000 / 0.5 = 2000.
    for (QChar ch : QStringLiteral("0.5")) {
        QTest::keyClick(c->widthField(), ch.toLatin1());
        EXPECT_GT(c->mc().width(), 0) << c->widthField()->text().toStdString();
        EXPECT_TRUE(std::isfinite(c->mc().resolution()));
    }
    EXPECT_EQ(c->mc().width(), 0.5);
    EXPECT_EQ(c->mc().resolution(), 2000);

    choose(c->dpiUnitPopup(), 1);
    QTest::keyClick(c->dpiField(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(c->dpiField(), Qt::Key_Backspace);
    // The same typing in the resolution field endangers the width instead, since the width is
    // pixels divided by resolution.
    for (QChar ch : QStringLiteral("0.5")) {
        QTest::keyClick(c->dpiField(), ch.toLatin1());
        EXPECT_GT(c->mc().resolution(), 0);
        EXPECT_TRUE(std::isfinite(c->mc().width()));
    }
    c->cancel();
}

TEST(GVImageSizeController, AnUnknownStoredRulerUnitOpensTheDialogsInPixels) {
    ImageSizeFixture f(7);
    auto *c = f.open();
    EXPECT_EQ(c->unitPopup()->selectedTag(), 0);
    EXPECT_EQ(c->mc().width(), 1000);
    c->cancel();
    auto *canvas = GVCanvasSizeController::canvasSizeControllerWithDocument(*f.document);
    EXPECT_EQ(canvas->unitPopup()->selectedTag(), 0);
    EXPECT_EQ(canvas->newWidth(), 1000);
    canvas->cancel();
    auto *image = GVNewDocumentController::openNewDocumentWindow();
    EXPECT_EQ(image->unitPopup()->selectedTag(), 0);
    image->closeDown();
    // Opening three dialogs with a unit they do not know must leave the stored 7 as it was; each
    // falls back to pixels for itself.
    EXPECT_EQ(ns::UserDefaults::standardUserDefaults().integerForKey("rulerUnitsTag"), 7);
}
