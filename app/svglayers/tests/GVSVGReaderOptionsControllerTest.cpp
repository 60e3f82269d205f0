/*
 * Drives the SVG import window and its class methods without a user, checking the fields, the
 * documents they produce and the layers that pasted or dropped SVG data adds. Window tests parse a
 * small SVG into a controller, put values into its fields and then call the matching change
 * handler themselves, so the handler's effect can be read back straight away. Results are then
 * read from the controller, from the shared document list or from the returned document. User
 * defaults, the document list, the alert responder and the current measurement formatter are
 * shared by the whole process, so tests that change them put them back or take out what they
 * added.
 */
#include "SVGLayersTestSupport.h"

#include "color/GVColorWell.h"
#include "document/GVDocumentController.h"
#include "document/GVMiscDocument.h"
#include "document/GVPasteTextReader.h"
#include "document/tests/ClipboardTestSupport.h"
#include "foundation/GVUnits.h"
#include "foundation/KLAlert.h"
#include "foundation/KLMeasurementFormatter.h"
#include "layers/GVBitmapLayer.h"
#include "layers/GVLayerInsertionServices.h"
#include "ns/NotificationCenter.h"
#include "ns/Pasteboard.h"
#include "ns/UserDefaults.h"
#include "svglayers/GVSVGReaderOptionsController.h"
#include "window/KLPaletteNumberTextField.h"

#include <QCheckBox>
#include <QLabel>
#include <QLocale>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

namespace {

// Twice as wide as high, so a width and a height that got swapped, or a ratio that got lost, shows
// in the numbers: 300 × 150 is 45000 pixels.
const QByteArray kWide = QByteArrayLiteral(
    "<svg xmlns='http://www.w3.org/2000/svg' width='300' height='150'><rect width='10' height='10'/></svg>");

// Registration comes before the parse and runs here so that each test can stand alone. The null
// check is an EXPECT because an ASSERT returns without a value, which a function returning a
// pointer does not allow.
std::unique_ptr<GVSVGReaderOptionsController> windowFor(const QByteArray &data, const QString &path = {}) {
    registerSVGLayersOnce();
    auto tree = GVSVGParser::parseData(data);
    EXPECT_NE(tree, nullptr);
    return std::make_unique<GVSVGReaderOptionsController>(tree, data, path, true);
}

// Enters raw text, which may be no number at all, where setDoubleValue() could only enter numbers.
// The callers run resolutionFieldChanged() afterwards to have the text taken up.
void type(KLPaletteNumberTextField *field, const QString &text) {
    field->setText(text);
}

// Records the alerts shown while it lives and answers them with the first button.
struct AlertRecorder {
    // One entry for each alert, with its message and informative text joined by " | ", so a single
    // comparison covers both and the list size tells how often an alert came up.
    QStringList messages;
    // The responder found at construction. The destructor puts it back, so recorders nested in
    // scopes unwind in the right order.
    KLAlert::Responder previous;
    AlertRecorder() {
        // The lambda holds this object's address, so the recorder must stay in place until its
        // destructor has replaced the responder.
        previous = KLAlert::setAutomaticResponder([this](const KLAlert::Request &request) {
            messages << request.messageText + QStringLiteral(" | ") + request.informativeText;
            return KLAlert::Response{};
        });
    }
    ~AlertRecorder() { KLAlert::setAutomaticResponder(previous); }
};

} // namespace

TEST(GVSVGReaderOptionsController, TheWindowOpensAtTheFilesSizeAndKeepsTheRatio) {
    auto controller = windowFor(kWide);
    EXPECT_EQ(controller->widthField()->doubleValue(), 300);
    EXPECT_EQ(controller->heightField()->doubleValue(), 150);
    EXPECT_EQ(controller->resolutionField()->doubleValue(), 72);
    QLocale locale;
    // The label groups its digits, while a default locale may be set to leave the separators out.
    // Clearing that option makes the expected text follow the same rule, such as 45,000 in an
    // English locale.
    locale.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
    EXPECT_EQ(controller->pixelCountField()->text(),
              QStringLiteral("300 × 150 px, %1 pixels").arg(locale.toString(45000)));

    // 600 is twice the file's 300, so the height follows to 2 × 150 = 300 and the scale becomes 2.
    controller->widthField()->setDoubleValue(600);
    controller->sizeFieldChanged(controller->widthField());
    EXPECT_EQ(controller->heightField()->doubleValue(), 300);
    EXPECT_DOUBLE_EQ(controller->requestedScale(), 2);
    // Works the other way round too: 100 / 150 is two thirds, and two thirds of 300 gives a width
    // of 200.
    controller->heightField()->setDoubleValue(100);
    controller->sizeFieldChanged(controller->heightField());
    EXPECT_EQ(controller->widthField()->doubleValue(), 200);
    controller->closeDown();
}

TEST(GVSVGReaderOptionsController, TheResolutionScalesThePixelSizeAndRefusesWhatIsNotPositive) {
    auto controller = windowFor(kWide);
    // The file opens at 72, so 144 doubles the pixel size from 300 × 150 to 600 × 300.
    type(controller->resolutionField(), QStringLiteral("144"));
    controller->resolutionFieldChanged();
    EXPECT_EQ(controller->widthField()->doubleValue(), 600);
    EXPECT_EQ(controller->heightField()->doubleValue(), 300);
    EXPECT_EQ(controller->currentResolution(), 144);
    // Zero, a negative number and plain text are all refused in the same way: the last good
    // resolution comes back into the field and the pixel size is not scaled again.
    for (const char *bad : {"0", "-3", "dpi"}) {
        type(controller->resolutionField(), QString::fromLatin1(bad));
        controller->resolutionFieldChanged();
        EXPECT_EQ(controller->currentResolution(), 144) << bad;
        EXPECT_EQ(controller->resolutionField()->doubleValue(), 144) << bad;
        EXPECT_EQ(controller->widthField()->doubleValue(), 600) << bad;
    }
    controller->closeDown();
}

TEST(GVSVGReaderOptionsController, AFileWithoutWidthKeepsTheFieldsApart) {
    // With a height but no width there is no ratio to keep. A typed width of 40 therefore leaves
    // the height at 50, and the scale stays 1 instead of being worked out from the width.
    auto controller = windowFor(QByteArrayLiteral("<svg xmlns='http://www.w3.org/2000/svg' height='50'/>"));
    controller->widthField()->setDoubleValue(40);
    controller->sizeFieldChanged(controller->widthField());
    EXPECT_EQ(controller->heightField()->doubleValue(), 50);
    EXPECT_DOUBLE_EQ(controller->requestedScale(), 1);
    controller->closeDown();
}

TEST(GVSVGReaderOptionsController, TheClassMethodChecksItsArgumentsAndBuildsADocument) {
    registerSVGLayersOnce();
    ns::Error error;
    // A resolution of 0.5 is refused, while 0.51 further down is accepted, so the two calls pin
    // the lower limit from both sides.
    EXPECT_EQ(
        GVSVGReaderOptionsController::makeDocumentFromSVGData(kWide, QString(), 1, 0.5, QColor(), &error),
        nullptr);
    EXPECT_EQ(error.domain(), GVSVGReaderOptionsControllerErrorDomain);
    EXPECT_EQ(error.code(), 1);
    // NaN needs its own case because every ordering comparison with it is false: a check written
    // as "scale <= 0" would let it through.
    for (double scale : {0.0, -1.0, std::nan("")}) {
        EXPECT_EQ(GVSVGReaderOptionsController::makeDocumentFromSVGData(kWide, QString(), scale, 72, QColor(),
                                                                        &error),
                  nullptr);
        EXPECT_EQ(error.code(), 1);
    }
    auto document =
        GVSVGReaderOptionsController::makeDocumentFromSVGData(kWide, QString(), 1, 0.51, QColor(), &error);
    ASSERT_NE(document, nullptr) << error.description().toStdString();
    // At scale 1 the canvas keeps the file's 300 × 150 even with a resolution of 0.51. Here the
    // resolution is only recorded in the document and does not scale it.
    EXPECT_EQ(document->canvasSize(), QSizeF(300, 150));
    EXPECT_DOUBLE_EQ(document->DPI(), 0.51);
    ASSERT_EQ(document->baseGroup()->layers().size(), 1u);
    // The path passed in is empty, so there is no file name to use and the layer gets the plain
    // name.
    EXPECT_EQ(document->baseGroup()->layers().front()->layerName(), QStringLiteral("Layer"));
    document->close();
    // Damaged data fails with the reader's error and makes nothing.
    EXPECT_EQ(GVSVGReaderOptionsController::makeDocumentFromSVGData(svgFixture(QStringLiteral("broken.svg")),
                                                                    QString(), 1, 72, QColor(), &error),
              nullptr);
    EXPECT_FALSE(error.isNull());
}

TEST(GVSVGReaderOptionsController, LayersAreNamedAfterTheFileAndTheMatteLiesAtTheBottom) {
    registerSVGLayersOnce();
    auto tree = GVSVGParser::parseData(svgFixture(QStringLiteral("Icon.svg")));
    ASSERT_NE(tree, nullptr);
    // The controller gets the parsed tree and the path but no raw data; the names checked below
    // come from the path's base name, "Icon".
    GVSVGReaderOptionsController controller(tree, QByteArray(), svgFixturePath(QStringLiteral("Icon.svg")),
                                            false);
    auto document = GVDocument::create();
    document->setCanvasSize(QSizeF(30, 20));
    // Three layers show the numbering: counted from the bottom, the first has the bare name and
    // the next ones get 1 and 2. The matte goes in at index 0 and moves them up by one, so it
    // takes no number.
    for (int i = 0; i < 3; ++i)
        document->baseGroup()->addLayer(
            GVBitmapLayer::layerWithSize(QSizeF(30, 20), document->sharedDocument()));
    controller.configureImportedDocument(*document, QColor(10, 200, 30));
    const auto &layers = document->baseGroup()->layers();
    ASSERT_EQ(layers.size(), 4u);
    EXPECT_EQ(layers[0]->layerName(), QStringLiteral("Background"));
    EXPECT_EQ(layers[1]->layerName(), QStringLiteral("Icon"));
    EXPECT_EQ(layers[2]->layerName(), QStringLiteral("Icon 1"));
    EXPECT_EQ(layers[3]->layerName(), QStringLiteral("Icon 2"));
    auto matte = std::dynamic_pointer_cast<GVBitmapLayer>(layers[0]);
    ASSERT_NE(matte, nullptr);
    const QImage pixels = document->newCGImage()->toQImage(QImage::Format_RGBA8888);
    // The bitmap layers above are empty, so the composite is the matte.
    EXPECT_EQ(pixels.pixelColor(5, 5), QColor(10, 200, 30));
    EXPECT_EQ(document->proposedSaveFileName(), QStringLiteral("Icon"));
    document->close();
}

TEST(GVSVGReaderOptionsController, CancelStoresTheMatteChoiceLikeTheButtons) {
    auto &defaults = ns::UserDefaults::standardUserDefaults();
    // The standard defaults are shared, so the stored choice is set to a known state before the
    // window reads it. The last line of the test switches it off again for the windows of other
    // tests.
    defaults.setBool(false, QStringLiteral("svgLastMatteEnabled"));
    auto controller = windowFor(kWide);
    EXPECT_FALSE(controller->matteCheckbox()->isChecked());
    EXPECT_FALSE(controller->matteColorWell()->isEnabled());
    controller->matteCheckbox()->setChecked(true);
    EXPECT_TRUE(controller->matteColorWell()->isEnabled());
    controller->matteColorWell()->setColor(QColor(255, 0, 0));
    // Cancelling has to store the choice as well; the second window below is built from the stored
    // values alone, and both the tick and the red must have survived.
    controller->cancelOperation();
    EXPECT_TRUE(defaults.boolForKey(QStringLiteral("svgLastMatteEnabled")));
    auto again = windowFor(kWide);
    EXPECT_TRUE(again->matteCheckbox()->isChecked());
    EXPECT_EQ(again->matteColorWell()->color(), QColor(255, 0, 0));
    EXPECT_EQ(again->chosenMatteColor(), QColor(255, 0, 0));
    again->closeDown();
    defaults.setBool(false, QStringLiteral("svgLastMatteEnabled"));
}

TEST(GVSVGReaderOptionsController, ImportingFromTheWindowBuildsTheScaledDocumentAndABrokenFileShowsTheAlert) {
    auto controller = windowFor(kWide);
    controller->widthField()->setDoubleValue(600);
    controller->sizeFieldChanged(controller->widthField());
    // The list belongs to the whole process and may already hold documents, so the test checks for
    // growth by one and not for a fixed count.
    const size_t before = GVDocumentController::gvshared().documents().size();
    controller->okAction();
    const auto documents = GVDocumentController::gvshared().documents();
    ASSERT_EQ(documents.size(), before + 1);
    auto document = documents.back();
    ASSERT_NE(document, nullptr);
    EXPECT_EQ(document->canvasSize(), QSizeF(600, 300));
    // Takes the new document out of the shared list before closing it, which leaves the list as
    // the test found it.
    GVDocumentController::gvshared().removeDocument(document.get());
    document->close();

    // A damaged file: the reader's error to a caller that takes it, else the alert; once either way.
    AlertRecorder alerts;
    ns::Error error;
    // The same damaged data is opened twice. With an error object the caller gets the error and no
    // alert appears; with a null pointer the alert is the only report. Its informative text must
    // match the description of the error from the first call.
    EXPECT_FALSE(GVSVGReaderOptionsController::showSVGOptionsWithData(
        svgFixture(QStringLiteral("broken.svg")), QString(), &error));
    EXPECT_TRUE(alerts.messages.isEmpty());
    EXPECT_FALSE(error.isNull());
    EXPECT_FALSE(GVSVGReaderOptionsController::showSVGOptionsWithData(
        svgFixture(QStringLiteral("broken.svg")), QString(), nullptr));
    ASSERT_EQ(alerts.messages.size(), 1);
    EXPECT_EQ(alerts.messages.front(),
              QStringLiteral("The SVG file could not be read. | ") + error.description());
}

TEST(GVSVGLayersRegister, PastingSVGAddsOneShapeLayerNamedAsTheDocument) {
    registerSVGLayersOnce();
    ClipboardDocument d(QSizeF(120, 80));
    auto pasteboard = ns::Pasteboard::pasteboardWithUniqueName();
    pasteboard->declareTypes({QStringLiteral("public.svg-image")});
    pasteboard->setData(svgFixture(QStringLiteral("shapes.svg")), QStringLiteral("public.svg-image"));
    const size_t before = d->baseGroup()->layers().size();
    auto layer = std::dynamic_pointer_cast<GVShapeLayer>(d->pasteReturningLayer(*pasteboard));
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(d->baseGroup()->layers().size(), before + 1);
    // Pasted data carries no file name, so the layer takes the document's display name. The
    // dropped file in the next test gives its own base name instead.
    EXPECT_EQ(layer->layerName(), d->displayName());
    EXPECT_EQ(layer->graphics().size(), 3u);
    // Pasting into an existing document leaves its canvas size alone.
    EXPECT_EQ(d->canvasSize(), QSizeF(120, 80));
}

TEST(GVSVGLayersRegister, DroppingAnSVGFileOntoAGroupInsertsOneShapeLayer) {
    registerSVGLayersOnce();
    ClipboardDocument d(QSizeF(120, 80));
    auto pasteboard = ns::Pasteboard::pasteboardWithUniqueName();
    auto *mime = new QMimeData;
    mime->setUrls({QUrl::fromLocalFile(svgFixturePath(QStringLiteral("shapes.svg")))});
    pasteboard->setMimeData(mime);
    // The object is deleted before the insert reads the pasteboard, so the test relies on
    // setMimeData() not needing it afterwards.
    delete mime;
    const size_t before = d->baseGroup()->layers().size();
    auto layer = d->baseGroup()->insertImageFromPasteboard(*pasteboard, GVNotFoundIndex, std::nullopt, false);
    auto shapes = std::dynamic_pointer_cast<GVShapeLayer>(layer);
    ASSERT_NE(shapes, nullptr);
    EXPECT_EQ(d->baseGroup()->layers().size(), before + 1);
    EXPECT_EQ(shapes->layerName(), QStringLiteral("shapes"));
    EXPECT_EQ(shapes->graphics().size(), 3u);
}

TEST(GVSVGReaderOptionsController, RasterizeMakesABitmapDocumentOfTheScaledSizeRoundedUp) {
    auto controller =
        windowFor(QByteArrayLiteral("<svg xmlns='http://www.w3.org/2000/svg' width='99.5' height='50.5'>"
                                    "<rect width='99.5' height='50.5' fill='#ff0000'/></svg>"));
    // The fields show whole pixels of the file's size; 199 is twice its width.
    EXPECT_EQ(controller->widthField()->doubleValue(), 99);
    // No change handler is called here: requestedScale() has to follow the field by itself. It
    // divides by the file's exact width, 199 / 99.5 = 2, and not by the 99 shown, which would give
    // about 2.01.
    controller->widthField()->setDoubleValue(199);
    EXPECT_DOUBLE_EQ(controller->requestedScale(), 2);
    const size_t before = GVDocumentController::gvshared().documents().size();
    controller->rasterizeAction();
    // The document need not be there when rasterizeAction() returns, so the event loop runs until
    // the list grows, for 20 seconds at most. Stopping on a timeout matters, since back() would
    // otherwise give a document of some other origin or read an empty list.
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return GVDocumentController::gvshared().documents().size() > before; }, 20000));
    const auto document = GVDocumentController::gvshared().documents().back();
    // 2 × 50.5 = 101 rows; 2 × 99.5 = 199 columns.
    EXPECT_EQ(document->canvasSize(), QSizeF(199, 101));
    ASSERT_EQ(document->baseGroup()->layers().size(), 1u);
    // The layer type tells this from a normal import, which would keep the shapes editable in a
    // shape layer.
    EXPECT_NE(std::dynamic_pointer_cast<GVBitmapLayer>(document->baseGroup()->layers().front()), nullptr);
    EXPECT_EQ(document->baseGroup()->layers().front()->layerName(), QStringLiteral("Layer"));
    GVDocumentController::gvshared().removeDocument(document.get());
    document->close();
}

namespace {

// The front document's unit while it lives: the window takes it as the current measurement formatter.
struct FrontDocumentUnit {
    // Kept reachable so that a test can change the unit while a window is open.
    std::shared_ptr<KLMeasurementFormatter> units;
    explicit FrontDocumentUnit(quint64 unit) : units(KLMeasurementFormatter::formatterWithFormat(unit)) {
        units->setDpi(300); // the document's own resolution: the window keeps its own
        // Each request gets a fresh copy. A window can set its own resolution on that copy without
        // touching the one held here, and a later request picks up any unit set in the meantime.
        KLMeasurementFormatter::setCurrentMeasurementFormatterProvider(
            [this] { return std::make_shared<KLMeasurementFormatter>(*units); });
    }
    // The provider captured this object, so it has to be removed before the object goes away.
    ~FrontDocumentUnit() { KLMeasurementFormatter::setCurrentMeasurementFormatterProvider(nullptr); }
};

} // namespace

TEST(GVSVGReaderOptionsController, TheSizeFieldsShowTheFrontDocumentsUnitAtTheWindowsResolution) {
    // Declared before the controller, so the provider is in place when the window is built and is
    // still there when the window is destroyed.
    FrontDocumentUnit front(KLMeasurementFormatter::Inches);
    auto controller = windowFor(kWide);
    ASSERT_TRUE(controller->measurementFormatter());
    EXPECT_EQ(controller->measurementFormatter()->measurementFormat(),
              quint64(KLMeasurementFormatter::Inches));
    // 72 is the window's own resolution; the 300 set on the front document's formatter must not
    // come through.
    EXPECT_DOUBLE_EQ(controller->measurementFormatter()->dpi(), 72);
    // 300 pixels at 72 dpi: 4.17 inches shown, the value still pixels.
    EXPECT_EQ(controller->widthField()->doubleValue(), 300);
    // 300 / 72 = 4.1666…, so comparing only the start leaves room for the number of decimals and
    // for a unit after the number.
    EXPECT_TRUE(controller->widthField()->text().startsWith(QStringLiteral("4.1")))
        << controller->widthField()->text().toStdString();
    EXPECT_TRUE(controller->pixelCountField()->text().startsWith(QStringLiteral("300 × 150 px")));

    // 144 dpi keeps the printed size: the pixels double, the inches stay.
    const QString inches = controller->widthField()->text();
    type(controller->resolutionField(), QStringLiteral("144"));
    controller->resolutionFieldChanged();
    EXPECT_NEAR(controller->widthField()->doubleValue(), 600, 1e-6);
    EXPECT_NEAR(controller->heightField()->doubleValue(), 300, 1e-6);
    EXPECT_EQ(controller->widthField()->text(), inches);
    EXPECT_TRUE(controller->pixelCountField()->text().startsWith(QStringLiteral("600 × 300 px")));

    // The ruler unit changes to centimetres: the fields follow, the pixels and resolution stay.
    front.units->setMeasurementFormat(KLMeasurementFormatter::Centimetres);
    // Setting the format on the shared formatter does not reach the window's copy. The
    // notification is what makes the window take up the new unit.
    ns::NotificationCenter::defaultCenter().postNotificationName(
        GVCanvasBorderRulerUnitsDidChangeNotification, nullptr);
    EXPECT_EQ(controller->measurementFormatter()->measurementFormat(),
              quint64(KLMeasurementFormatter::Centimetres));
    // The formatter is renewed for the new unit, yet it must carry the 144 typed into the window
    // and neither the initial 72 nor the front document's 300.
    EXPECT_DOUBLE_EQ(controller->measurementFormatter()->dpi(), 144);
    EXPECT_NEAR(controller->widthField()->doubleValue(), 600, 1e-6);
    // 600 pixels at 144 dpi: 10.58 cm.
    EXPECT_TRUE(controller->widthField()->text().startsWith(QStringLiteral("10.5")))
        << controller->widthField()->text().toStdString();
    // The scale comes from pixels, 600 / 300 = 2, so a change of unit has no effect on it.
    EXPECT_DOUBLE_EQ(controller->requestedScale(), 2);
    controller->closeDown();
}
