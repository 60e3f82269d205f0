/*
 * Exercises the Fill dialog end to end on a real document, canvas and layer, checking the pixels,
 * the undo stack and the stored preferences. Tests build a FillFixture, open the controller
 * through it, change settings with the free helper functions and finish through OK or Cancel.
 * Until OK the result exists just as the layer's preview image; OK writes it into the layer as one
 * undo step and stores the choices for the next opening. Preferences, clipboard and modal window
 * are shared by the whole process, so the fixture resets them on the way in or out. Pixel
 * positions are given with y pointing up.
 */
#include "dialogs/GVFillController.h"
#include "GVStartup.h"
#include "canvas/GVCanvas.h"
#include "canvas/GVCanvasScrollView.h"
#include "canvas/GVCanvasWindowInterface.h"
#include "cg/Color.h"
#include "dialogs/GVDialogs.h"
#include "document/GVDocument.h"
#include "document/GVImageHelpers.h"
#include "foundation/GVCoreImageHelpers.h"
#include "foundation/KLAlert.h"
#include "foundation/KLFileUtilities.h"
#include "layers/GVBitmapLayer.h"
#include "layers/GVGroupLayer.h"
#include "layers/GVSelectionMask.h"
#include "ns/ColorPanel.h"
#include "ns/Pasteboard.h"
#include "ns/Sheet.h"
#include "ns/UndoManager.h"
#include "ns/UserDefaults.h"

#include <QImage>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

namespace {

// The preferences that OK writes. The fixture removes them around each test, and the cancel test
// walks the same list to prove that nothing was stored.
const QStringList fillKeys = {"fillControllerLastSelectedOption", "fillControllerLastOpacity",
                              "fillControllerLastBlendMode", "lastFillCustomColor"};

ns::UserDefaults &prefs() {
    return ns::UserDefaults::standardUserDefaults();
}

// Run at both ends of the fixture's life: a choice left by an earlier test would otherwise decide
// the option, opacity, blend mode or colour the next dialog opens with.
void clearFillPreferences() {
    for (const QString &key : fillKeys)
        prefs().removeObjectForKey(key);
}

// An image left on the general pasteboard would enable the clipboard item in tests that expect it
// disabled.
void clearClipboard() {
    ns::Pasteboard::generalPasteboard().clearContents();
}

// A 10 × 10 pattern on the clipboard whose pixel at (x, y) (y up) is (20x, 20y, 100).
void putPatternOnClipboard() {
    QImage image(10, 10, QImage::Format_RGBA8888);
    for (int row = 0; row < 10; ++row)
        for (int x = 0; x < 10; ++x)
            image.setPixelColor(x, row, QColor(20 * x, 20 * (9 - row), 100));
    const QString tiff = QStringLiteral("public.tiff");
    ns::Pasteboard &general = ns::Pasteboard::generalPasteboard();
    // The type is declared before its data is set, and the same type name is used for declaring,
    // encoding and storing.
    general.declareTypes({tiff});
    general.setData(GVImageDataFromImageRefWithType(GVCreateImageFromNSImage(image), tiff, {}), tiff);
}

// The pixel at (x, y) (y up) of an image, in 8-bit components, rendered as the document renders
// (the shared context without a document).
QColor pixelOf(const ci::CIImagePtr &image, int x, int y, const GVDocument *document = nullptr) {
    // A preview is compared in the document's own context options, while committed layer pixels
    // are read through the shared context.
    const ci::CIContextPtr context =
        document ? ci::CIContext::context(document->contextOptions()) : GVSharedCIContext();
    cg::ImageRef pixel = context->createCGImage(image, QRectF(x, y, 1, 1));
    // When no image can be rendered the result is an invalid colour rather than a null
    // dereference.
    if (!pixel) return QColor();
    return pixel->toQImage(QImage::Format_RGBA8888).pixelColor(0, 0);
}

::testing::AssertionResult near(const QColor &actual, const QColor &expected, int slack = 1) {
    // The slack is inclusive and applies to each component alone, alpha included. Half red over
    // blue is 127.5 in red and blue, so with an expected 128 and slack 1 both 127 and 128 pass.
    if (std::abs(actual.red() - expected.red()) <= slack &&
        std::abs(actual.green() - expected.green()) <= slack &&
        std::abs(actual.blue() - expected.blue()) <= slack &&
        std::abs(actual.alpha() - expected.alpha()) <= slack)
        return ::testing::AssertionSuccess();
    // Both colours go into the message, since EXPECT_TRUE by itself would just report a false
    // result.
    return ::testing::AssertionFailure()
           << "got (" << actual.red() << ", " << actual.green() << ", " << actual.blue() << ", "
           << actual.alpha() << ") expected (" << expected.red() << ", " << expected.green() << ", "
           << expected.blue() << ", " << expected.alpha() << ")";
}

// Overrides nothing, so the canvas gets the interface's default behaviour and needs no document
// window.
class NoWindow : public GVCanvasWindowInterface {};

// A 40 × 40 document with one opaque blue bitmap layer on a real canvas, and the dialogs installed.
struct FillFixture {
    // Declared first and therefore destroyed last, because the canvas is given its address.
    NoWindow canvasWindow;
    std::shared_ptr<GVDocument> document;
    std::shared_ptr<GVBitmapLayer> layer;
    std::unique_ptr<QWidget> host;
    // A plain pointer that the fixture does not delete itself; the destructor still uses it, so
    // that use has to come before the host widget goes.
    GVCanvas *canvas = nullptr;

    FillFixture() {
        GVRegisterAtStartup();
        GVInstallDialogs();
        // Preferences and clipboard are emptied before any dialog can open, so each test starts
        // from the defaults and stores what it needs itself.
        clearFillPreferences();
        clearClipboard();
        document = GVDocument::create();
        document->makeWindowControllers();
        document->setCanvasSize(QSizeF(40, 40));
        host = std::make_unique<QWidget>();
        host->resize(200, 200);
        auto *scrollView = new GVCanvasScrollView(host.get());
        scrollView->setGeometry(QRect(0, 0, 200, 200));
        host->show();
        // Lets the events of showing the host be handled before the live resize is ended and the
        // canvas is placed in the scroll view.
        QCoreApplication::processEvents();
        scrollView->endLiveResizeNow();
        canvas = new GVCanvas;
        canvas->setWindowInterface(&canvasWindow);
        canvas->awakeInScrollView(scrollView);
        canvas->setDocument(document);
        layer = GVBitmapLayer::layerWithSize(document->canvasSize(), document);
        document->baseGroup()->addLayer(layer);
        // open() passes just the document, so the selection is what makes this layer the target of
        // the fill.
        document->selectLayer(layer);
        layer->fillWithColor(QColor(0, 0, 255), false);
        // Setting up the canvas and layer may have left undo steps. Without clearing them, the
        // checks that canUndo() is false after one undo or after a cancel would say nothing about
        // the fill.
        document->undoManager()->removeAllActions();
    }
    ~FillFixture() {
        // A failed ASSERT returns from the test with the dialog still open. It is hidden here so
        // that the next test does not begin under a modal window.
        if (auto *modal = ns::Application::modalWindow()) modal->hide();
        // The canvas lets go of the document first, then the widgets are destroyed, and the
        // document is closed last, when no view refers to it any more.
        canvas->jettisonFromDocument();
        host.reset();
        document->close();
        // A plain turn of the event loop does not run deferred deletions posted at this level, so
        // they are sent explicitly before the next fixture is built.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        clearFillPreferences();
        clearClipboard();
    }
    // Reads the layer's committed image, not its preview, which is how the tests tell the two
    // apart.
    QColor pixel(int x, int y) const { return pixelOf(layer->CIImage(), x, y); }
    // Returns null when no dialog opens, as with a locked layer.
    GVFillController *open() { return GVFillController::beginFillControllerForDocument(*document); }
    // Turns the loop so that the undo group of the change closes.
    void settle() { QCoreApplication::processEvents(); }
};

// The value is set on the control and the controller's handler is then called with that control as
// sender, so the change takes the handler's path whether or not setting it in code notifies
// anyone. setOpacity and setBlendMode work the same way.
void setCustomColor(GVFillController *c, const QColor &color) {
    c->frontColorWell()->setColor(color);
    c->colorDidChange(c->frontColorWell());
}

void setOpacity(GVFillController *c, double value) {
    c->opactiySlider()->setDoubleValue(value);
    c->opacityChangeAction(c->opactiySlider());
}

void setBlendMode(GVFillController *c, int tag) {
    // ASSERT needs a function returning void, and a failure leaves just this helper: the test
    // itself goes on.
    ASSERT_TRUE(c->blendPopUp()->selectItemWithTag(tag));
    c->blendModeChangeAction(c->blendPopUp());
}

// Chooses an item of the use pop-up as the user does (validated first).
void chooseOption(GVFillController *c, int tag) {
    // The menu performs by position, so the tag is first turned into an index. Going through the
    // menu keeps validation in play, unlike calling the controller's action directly.
    c->usePopUp()->popUpMenu()->performActionForItemAtIndex(c->usePopUp()->indexOfItemWithTag(tag));
}

} // namespace

// Runs each colour case through preview, commit and undo. Red at 0.5 over blue gives 0.5 × 255 =
// 127.5 in red and in blue; white multiplied with blue gives (1 × 0, 1 × 0, 1 × 1), which is blue
// again.
TEST(GVFillController, ColourFillsBlendOverTheLayer) {
    struct Case {
        const char *name;
        QColor color;
        double opacity;
        int blendMode;
        QColor expected;
    };
    for (const Case &test : {Case{"red half normal", QColor(255, 0, 0), 0.5, 0, QColor(128, 0, 128)},
                             Case{"white multiply", QColor(255, 255, 255), 1, 1, QColor(0, 0, 255)}}) {
        // Built anew for each case, because OK stores opacity and blend mode and the second case
        // must not inherit them from the first.
        FillFixture f;
        auto *c = f.open();
        ASSERT_NE(c, nullptr) << test.name;
        EXPECT_EQ(c->window()->windowTitle(), "Fill");
        EXPECT_EQ(ns::Application::modalWindow(), c->window());
        setCustomColor(c, test.color);
        setOpacity(c, test.opacity);
        setBlendMode(c, test.blendMode);
        // The layer shows the result as its preview before anything is committed.
        ASSERT_NE(f.layer->previewCIImage(), nullptr);
        EXPECT_TRUE(near(pixelOf(f.layer->previewCIImage(), 5, 5, f.document.get()), test.expected))
            << test.name;
        // The committed image is still plain blue while the preview already shows the fill.
        EXPECT_TRUE(near(f.pixel(5, 5), QColor(0, 0, 255))) << test.name;
        c->okButton()->click();
        // The undo group has to close before the action name is read and undo is called.
        f.settle();
        EXPECT_EQ(ns::Application::modalWindow(), nullptr);
        EXPECT_EQ(f.layer->previewCIImage(), nullptr);
        EXPECT_TRUE(near(f.pixel(5, 5), test.expected)) << test.name;
        // The last pixel of the 40 × 40 canvas, to show that the fill reaches the far corner.
        EXPECT_TRUE(near(f.pixel(39, 39), test.expected)) << test.name;
        EXPECT_EQ(f.document->undoManager()->undoActionName(), "Fill");
        f.document->undoManager()->undo();
        EXPECT_TRUE(near(f.pixel(5, 5), QColor(0, 0, 255))) << test.name;
        // One undo empties the stack, so the three preview changes before OK added no steps of
        // their own.
        EXPECT_FALSE(f.document->undoManager()->canUndo()) << test.name;
    }
}

// White on blue makes red a direct measure of how much fill a pixel received: 0 is untouched, 255
// is fully filled. The selection covers 10 to 30 on both axes, so (15, 15) lies inside while (5,
// 5) and (35, 20) lie outside.
TEST(GVFillController, TheSelectionLimitsTheFillAndItsFeatherMixes) {
    FillFixture f;
    f.canvas->placeBezierPathOnMask(cg::Path::bezierPathWithRect(QRectF(10, 10, 20, 20)), 0, false);
    // Placing the path can register undo steps of its own; once they are cleared, the later undo
    // takes back the fill.
    f.document->undoManager()->removeAllActions();
    auto *c = f.open();
    chooseOption(c, GVFillController::White);
    c->okButton()->click();
    EXPECT_TRUE(near(f.pixel(15, 15), QColor(255, 255, 255)));
    EXPECT_TRUE(near(f.pixel(5, 5), QColor(0, 0, 255)));
    EXPECT_TRUE(near(f.pixel(35, 20), QColor(0, 0, 255)));

    // A feathered edge: the mask's grey between the fill and the unfilled layer.
    f.document->undoManager()->undo();
    // Set after the undo, so the second fill starts from blue again with the same selection and a
    // soft edge.
    f.canvas->selectionMaskLayer()->setFeatherWidth(4);
    c = f.open();
    chooseOption(c, GVFillController::White);
    c->okButton()->click();
    // Pixel 10 sits right at the left edge of the selection, where the mask is partly grey. The
    // wide limits 10 and 245 ask for a mix without fixing the shape of the falloff; the centre, 10
    // pixels from each edge, must stay almost white.
    const QColor edge = f.pixel(10, 20);
    EXPECT_GT(edge.red(), 10);
    EXPECT_LT(edge.red(), 245);
    EXPECT_GT(f.pixel(20, 20).red(), 240);
    EXPECT_TRUE(near(f.pixel(1, 1), QColor(0, 0, 255)));
}

TEST(GVFillController, InQuickMaskTheSelectionMaskItselfIsFilled) {
    FillFixture f;
    f.canvas->placeBezierPathOnMask(cg::Path::bezierPathWithRect(QRectF(0, 0, 10, 10)), 0, false);
    f.canvas->toggleQuickMask();
    auto *c = f.open();
    ASSERT_NE(c, nullptr);
    // With quick mask on, the controller takes the mask as its layer even though the bitmap layer
    // was selected by the fixture.
    EXPECT_EQ(c->layer(), f.canvas->selectionMaskLayer());
    chooseOption(c, GVFillController::White);
    c->okButton()->click();
    // Not limited to the old selection: the mask is white far outside it, and the layer is untouched.
    EXPECT_TRUE(near(pixelOf(f.canvas->selectionMaskLayer()->CIImage(), 30, 30), QColor(255, 255, 255)));
    EXPECT_TRUE(near(f.pixel(30, 30), QColor(0, 0, 255)));
    // Quick mask is switched off again so that the fixture takes the canvas down in its normal
    // state.
    f.canvas->toggleQuickMask();
}

// The pattern is 10 × 10, so canvas pixel (25, 37) falls on pattern pixel (5, 7), whose colour is
// (20 × 5, 20 × 7, 100) = (100, 140, 100). Pixel (0, 0) falls on (0, 0), which fixes the origin of
// the tiling.
TEST(GVFillController, TheClipboardPatternTilesFromTheCanvasOrigin) {
    FillFixture f;
    putPatternOnClipboard();
    auto *c = f.open();
    chooseOption(c, GVFillController::ClipboardImage);
    EXPECT_EQ(c->usePopUp()->selectedTag(), GVFillController::ClipboardImage);
    ASSERT_NE(c->patternImage(), nullptr);
    // The colour well serves the custom colour option and is disabled for the others.
    EXPECT_FALSE(c->frontColorWell()->isEnabled());
    c->okButton()->click();
    EXPECT_TRUE(near(f.pixel(25, 37), pixelOf(c->patternImage(), 5, 7)));
    EXPECT_TRUE(near(f.pixel(25, 37), QColor(100, 140, 100)));
    EXPECT_TRUE(near(f.pixel(0, 0), QColor(0, 0, 100)));
    EXPECT_EQ(prefs().integerForKey("fillControllerLastSelectedOption"), GVFillController::ClipboardImage);
}

// A translucent colour moves its alpha into the opacity slider, while an opaque one leaves the
// slider alone: 0.4 arrives from the red, and 0.29 survives the green.
TEST(GVFillController, OpacityFollowsTranslucentColoursAndStoredValues) {
    FillFixture f;
    auto *c = f.open();
    EXPECT_DOUBLE_EQ(c->opactiySlider()->doubleValue(), 1);
    EXPECT_EQ(c->opactiyPercentage()->text(), "100%");
    setCustomColor(c, QColor::fromRgbF(1, 0, 0, 0.4f));
    // Compared with a tolerance because the alpha started as a float and passed through QColor.
    EXPECT_NEAR(c->opactiySlider()->doubleValue(), 0.4, 1e-6);
    EXPECT_EQ(c->opactiyPercentage()->text(), "40%");
    setOpacity(c, 0.29);
    // In binary floating point 0.29 × 100 comes out slightly below 29, so cutting off the fraction
    // would show 28%; the text has to be rounded.
    EXPECT_EQ(c->opactiyPercentage()->text(), "29%");
    setCustomColor(c, QColor(0, 255, 0));
    EXPECT_NEAR(c->opactiySlider()->doubleValue(), 0.29, 1e-6);
    c->cancelButton()->click();

    // A stored opacity of 0 is not taken over: the dialog opens at 1, where a fill is visible.
    prefs().setObject(0.0f, QStringLiteral("fillControllerLastOpacity"));
    c = f.open();
    EXPECT_DOUBLE_EQ(c->opactiySlider()->doubleValue(), 1);
    c->cancelAction();
}

TEST(GVFillController, TheClipboardItemNeedsAnImage) {
    FillFixture f;
    // The stored tag 3 is the clipboard item. The fixture has emptied the clipboard, so the
    // controller falls back to the custom colour instead of opening without a pattern.
    prefs().setObject(3, QStringLiteral("fillControllerLastSelectedOption"));
    auto *c = f.open();
    EXPECT_EQ(c->usePopUp()->selectedTag(), GVFillController::CustomColor);
    EXPECT_TRUE(c->frontColorWell()->isEnabled());
    ns::Menu *menu = c->usePopUp()->popUpMenu();
    // Validation runs here; the enabled states read next depend on it.
    menu->updateItems();
    EXPECT_FALSE(menu->itemWithTag(GVFillController::ClipboardImage)->isEnabled());
    EXPECT_TRUE(menu->itemWithTag(GVFillController::Black)->isEnabled());

    // Reached anyway (the clipboard emptied while the menu was open): the option in use stays, in the
    // menu, the preview and the commit alike.
    chooseOption(c, GVFillController::Black);
    // Calls the action directly and so skips the validation that chooseOption goes through.
    c->useImageAction(menu->itemWithTag(GVFillController::ClipboardImage));
    EXPECT_EQ(c->usePopUp()->selectedTag(), GVFillController::Black);
    c->okButton()->click();
    EXPECT_TRUE(near(f.pixel(5, 5), QColor(0, 0, 0)));
    EXPECT_EQ(prefs().integerForKey("fillControllerLastSelectedOption"), GVFillController::Black);

    putPatternOnClipboard();
    // Stored again because the OK above replaced it with Black. With an image on the clipboard the
    // same value is now honoured.
    prefs().setObject(3, QStringLiteral("fillControllerLastSelectedOption"));
    c = f.open();
    EXPECT_EQ(c->usePopUp()->selectedTag(), GVFillController::ClipboardImage);
    menu = c->usePopUp()->popUpMenu();
    menu->updateItems();
    EXPECT_TRUE(menu->itemWithTag(GVFillController::ClipboardImage)->isEnabled());
    c->cancelAction();
}

TEST(GVFillController, CancelLeavesEverythingAsItWas) {
    FillFixture f;
    // The whole layer is rendered before and after and compared exactly, without the slack used
    // for single pixels.
    const cg::ImageRef before = GVSharedCIContext()->createCGImage(f.layer->CIImage(), QRectF(0, 0, 40, 40));
    auto *c = f.open();
    setCustomColor(c, QColor(255, 0, 0));
    setBlendMode(c, 1);
    // Makes sure there is a preview for Cancel to remove; otherwise the check after it would prove
    // nothing.
    ASSERT_NE(f.layer->previewCIImage(), nullptr);
    c->cancelButton()->click();
    f.settle();
    EXPECT_EQ(f.layer->previewCIImage(), nullptr);
    EXPECT_EQ(ns::Application::modalWindow(), nullptr);
    const cg::ImageRef after = GVSharedCIContext()->createCGImage(f.layer->CIImage(), QRectF(0, 0, 40, 40));
    EXPECT_EQ(before->toQImage(QImage::Format_RGBA8888), after->toQImage(QImage::Format_RGBA8888));
    EXPECT_FALSE(f.document->undoManager()->canUndo());
    // The fixture removed these keys at the start, so a valid value here could come just from the
    // cancelled dialog.
    for (const QString &key : fillKeys)
        EXPECT_FALSE(prefs().objectForKey(key).isValid()) << key.toStdString();
}

// Follows the choices through three openings: OK stores them, the second dialog shows them and
// switches to grey, and the third shows grey with the custom colour still kept.
TEST(GVFillController, OkStoresTheChoicesForTheNextFill) {
    FillFixture f;
    auto *c = f.open();
    setCustomColor(c, QColor(10, 200, 30));
    setOpacity(c, 0.75);
    setBlendMode(c, 1);
    c->okButton()->click();
    EXPECT_EQ(prefs().integerForKey("fillControllerLastSelectedOption"), 0);
    EXPECT_NEAR(prefs().doubleForKey("fillControllerLastOpacity"), 0.75, 1e-6);
    EXPECT_EQ(prefs().integerForKey("fillControllerLastBlendMode"), 1);
    // The colour is kept as archived data, not as a plain value, and is unpacked with cg::Color as
    // the one class allowed.
    const QVariant stored = GVUnarchiveDataOfClasses(prefs().dataForKey("lastFillCustomColor"),
                                                     {QMetaType::fromType<cg::Color>()});
    ASSERT_TRUE(stored.canConvert<cg::Color>());

    c = f.open();
    EXPECT_EQ(c->usePopUp()->selectedTag(), 0);
    EXPECT_NEAR(c->opactiySlider()->doubleValue(), 0.75, 1e-6);
    EXPECT_EQ(c->opactiyPercentage()->text(), "75%");
    EXPECT_EQ(c->blendPopUp()->selectedTag(), 1);
    EXPECT_EQ(c->frontColorWell()->color().green(), 200);
    // A different option is stored without touching the custom colour.
    chooseOption(c, GVFillController::Grey);
    EXPECT_FALSE(c->frontColorWell()->isEnabled());
    EXPECT_EQ(c->colorToUse(), QColor::fromRgbF(0.5f, 0.5f, 0.5f));
    c->okButton()->click();
    c = f.open();
    EXPECT_EQ(c->usePopUp()->selectedTag(), GVFillController::Grey);
    // Green 200 is still the custom colour from the first dialog, though the last fill used grey.
    EXPECT_EQ(c->frontColorWell()->color().green(), 200);
    c->cancelAction();
}

TEST(GVFillController, OtherWindowsTakeNoInputWhileOpen) {
    FillFixture f;
    // A separate top-level window with no parent, so nothing but the modal state can keep the
    // click from its button.
    QWidget other;
    int clicks = 0;
    auto *button = new QPushButton("Other", &other);
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    other.show();
    auto *c = f.open();
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicks, 0);

    // The well's colour panel (a Ctrl-press) is made to work with the modal window.
    QTest::mousePress(c->frontColorWell(), Qt::LeftButton, Qt::ControlModifier);
    QTest::mouseRelease(c->frontColorWell(), Qt::LeftButton, Qt::ControlModifier);
    EXPECT_TRUE(c->frontColorWell()->isActive());
    QWidget *panel = ns::ColorPanel::sharedColorPanel()->window();
    // A widget has no window handle until its native window exists, so this is checked before the
    // handle is used.
    ASSERT_NE(panel->windowHandle(), nullptr);
    EXPECT_EQ(panel->windowHandle()->transientParent(), c->window()->windowHandle());
    // Counts presses that reach the panel and returns false, so the events travel on as usual.
    struct PressSpy : QObject {
        int presses = 0;
        bool eventFilter(QObject *, QEvent *event) override {
            if (event->type() == QEvent::MouseButtonPress) ++presses;
            return false;
        }
    } spy;
    panel->installEventFilter(&spy);
    QTest::mousePress(panel, Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
    // The press arrives although a modal window is open, which the button in the other window did
    // not manage.
    EXPECT_EQ(spy.presses, 1);
    panel->removeEventFilter(&spy);

    QTest::mouseClick(c->cancelButton(), Qt::LeftButton);
    EXPECT_EQ(ns::Application::modalWindow(), nullptr);
    // The same click now counts, so the earlier zero came from the modal window and not from a
    // button that does not work.
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(panel->windowHandle()->transientParent(), nullptr);
    // The colour panel is shared by the process and would stay open into later tests.
    ns::ColorPanel::sharedColorPanel()->close();
}

TEST(GVFillController, ALockedLayerWarnsAndOpensNothing) {
    FillFixture f;
    f.layer->setLocked(true);
    // Turns the warning on; the fixture does not clear this key, so the test removes it at the
    // end.
    prefs().setObject(true, QStringLiteral("showModalLockedNotifications"));
    int alerts = 0;
    // Answers the alert in code, so no alert waits for a user, and counts how often one was asked
    // for. The responder captures a local by reference, so the earlier one must be put back before
    // the test returns.
    auto previous = KLAlert::setAutomaticResponder([&](const KLAlert::Request &) {
        ++alerts;
        KLAlert::Response response;
        response.modalResponse = KLAlert::FirstButtonReturn; // "OK": the layer stays locked
        return response;
    });
    EXPECT_EQ(f.open(), nullptr);
    EXPECT_EQ(alerts, 1);
    EXPECT_EQ(ns::Application::modalWindow(), nullptr);
    // The document's own command meets the same lock: a second alert and, as no dialog opens, no
    // modal loop to wait in.
    f.document->fillAction();
    EXPECT_EQ(alerts, 2);
    EXPECT_EQ(f.layer->previewCIImage(), nullptr);
    KLAlert::setAutomaticResponder(previous);
    prefs().removeObjectForKey(QStringLiteral("showModalLockedNotifications"));
}

TEST(GVFillController, TheDocumentsFillCommandRunsTheWindowModally) {
    FillFixture f;
    bool sawWindow = false;
    // fillAction() does not return until the window is finished, so the click has to be scheduled
    // beforehand. The timer fires inside the modal loop, 20 ms after it is set.
    QTimer::singleShot(20, [&] {
        QWidget *modal = ns::Application::modalWindow();
        sawWindow = modal && modal->objectName() == "GVFillController" && modal->isVisible();
        // Without a window there is nothing to click; sawWindow stays false and the test fails on
        // that.
        if (!modal) return;
        if (auto *ok = modal->findChild<QPushButton *>("okButton")) ok->click();
    });
    f.document->fillAction();
    EXPECT_TRUE(sawWindow);
    EXPECT_EQ(ns::Application::modalWindow(), nullptr);
    // The default custom colour is the palette's back colour; the layer changed in one step.
    // The step opened inside the modal loop closes once the loop is left.
    QTest::qWait(120);
    EXPECT_TRUE(f.document->undoManager()->canUndo());
    // Asks just that the colour is no longer blue, as the exact default depends on the palette.
    EXPECT_FALSE(near(f.pixel(5, 5), QColor(0, 0, 255))) << f.pixel(5, 5).name().toStdString();
    EXPECT_EQ(f.document->undoManager()->undoActionName(), "Fill");
}
