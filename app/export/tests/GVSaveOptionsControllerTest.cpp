// The accessory under the save and export panels, through the document's panels with the test panel
// runner, on the offscreen platform.
#include "../../document/tests/DocumentTestSupport.h"

#include "GVStartup.h"
#include "document/GVDocument.h"
#include "document/GVDocumentActions.h"
#include "export/GVSaveOptionsController.h"
#include "export/GVWebExportRegistration.h"
#include "foundation/KLEventAdditions.h"
#include "graphics/GVShapeLayer.h"
#include "io/ImageProperties.h"
#include "io/ImageSource.h"
#include "io/ImageTypes.h"
#include "layers/GVBitmapLayer.h"
#include "layers/GVGroupLayer.h"
#include "ns/UserDefaults.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPointer>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <optional>

namespace {

// Drives the accessory as a user would: a fixture opens a small document, prepares a save or
// export panel, picks formats in the pop-up and then checks the controller's rows and options
// along with the panel request it edits. The early tests work on a prepared request without
// showing a panel. Later ones go through a panel runner that answers with a path, or through the
// real file dialog, and some decode the written file. User defaults and the panel runner are
// process-wide, so the fixture resets them around each test.
const QString kSVG = QStringLiteral("public.svg-image");

// The callback ignores the random generator and writes the same four bytes each time, so the
// picture is one flat colour and the seed has no effect on it.
cg::ImageRef opaque(size_t width, size_t height) {
    return seededImage(width, height, 1, [](uint8_t *p, size_t, std::mt19937 &) {
        p[0] = 200, p[1] = 40, p[2] = 40, p[3] = 255;
    });
}

// Holds Alt (the Option key) while alive.
struct AltHeld {
    // The provider that was in place before, put back by the destructor so that later code sees
    // the real keyboard again.
    KLEventAdditions::StateProvider previous;
    AltHeld() {
        previous = KLEventAdditions::setStateProvider([] {
            KLEventAdditions::InputState state;
            state.modifiers = KLEventAdditions::OptionKeyBit;
            state.applicationActive = true;
            return state;
        });
    }
    ~AltHeld() { KLEventAdditions::setStateProvider(previous); }
};

class SaveOptions : public ::testing::Test {
protected:
    // Registration comes first, because it installs the factory that prepare() relies on. The
    // three preferences are removed before the document is used, since a format remembered from an
    // earlier run would change what a panel starts on. The selected layer is a bitmap, so a test
    // that needs SVG must add and select a shape layer itself.
    void SetUp() override {
        GVRegisterAtStartup();
        GVWebExportRegister();
        for (const char *key : {"lastSaveOptionsUTI", "lastTIFFCompressionExportFormat", "shortExtensions"})
            ns::UserDefaults::standardUserDefaults().removeObjectForKey(QString::fromLatin1(key));
        document = GVDocument::create();
        document->setCanvasSize(QSizeF(40, 20));
        document->makeWindowControllers();
        bitmap = GVBitmapLayer::layerWithImage(opaque(40, 20), QPointF(), document);
        document->baseGroup()->addLayer(bitmap);
        document->selectLayer(bitmap);
    }
    void TearDown() override {
        // The runners set by the tests are lambdas that capture locals by reference, so none may
        // stay installed after its test has returned.
        GVDocument::setSavePanelRunner(nullptr);
        for (const char *key : {"lastSaveOptionsUTI", "lastTIFFCompressionExportFormat", "shortExtensions"})
            ns::UserDefaults::standardUserDefaults().removeObjectForKey(QString::fromLatin1(key));
        if (!document->isClosed()) document->close();
    }
    // Prepares a panel as the document's commands do and answers its accessory.
    GVSaveOptionsController *prepare(GVDocument::SavePanelRequest &panel, bool forExport) {
        // The returned pointer is borrowed: the document holds the controller, and a test must not
        // use it after the document has let it go. A wrong type gives null and a recorded failure,
        // since a function that returns a value can't use ASSERT; callers that go on to use the
        // pointer check it themselves.
        document->prepareSavePanel(panel, forExport, nullptr);
        auto *controller = dynamic_cast<GVSaveOptionsController *>(document->currentSaveController().get());
        EXPECT_TRUE(controller) << "the registered accessory";
        return controller;
    }
    static QStringList titles(const GVSaveOptionsController &controller) {
        QStringList list;
        for (int i = 0; i < controller.formatPopUpButton()->count(); ++i)
            list << controller.formatPopUpButton()->itemText(i);
        return list;
    }
    // The user picks a format in the pop-up.
    static void choose(GVSaveOptionsController &controller, const QString &title) {
        QComboBox *popUp = controller.formatPopUpButton();
        const int index = popUp->findText(title);
        // A failed ASSERT leaves this helper only, not the test that called it, so the test goes
        // on with the former format.
        ASSERT_GE(index, 0) << title.toStdString();
        popUp->setCurrentIndex(index);
        // QComboBox emits activated() for a user's choice but not for setCurrentIndex(), so the
        // signal is sent by hand to complete the imitation of a click.
        emit popUp->activated(index);
    }
    std::shared_ptr<GVDocument> document;
    std::shared_ptr<GVBitmapLayer> bitmap;
};

TEST_F(SaveOptions, aSaveOffersTheWritableFormatsAndNeverTheExportRows) {
    GVDocument::SavePanelRequest panel;
    GVSaveOptionsController *controller = prepare(panel, false);
    ASSERT_TRUE(controller);
    // The whole list is compared, so a missing, extra or reordered format fails. PDF, PSD, TGA,
    // SVG and ICNS are absent here and appear in the export test below.
    EXPECT_EQ(titles(*controller), (QStringList{"Orvia", "BMP", "GIF", "HEIC", "JPEG", "JPEG 2000",
                                                "Microsoft Icon", "PNG", "TIFF"}));
    EXPECT_EQ(panel.accessoryView, controller->view());
    for (int i = 0; i < controller->formatPopUpButton()->count(); ++i) {
        choose(*controller, controller->formatPopUpButton()->itemText(i));
        const QStringList rows = controller->shownRows();
        EXPECT_EQ(rows.front(), "format");
        for (const char *row : {"CMYK", "applyMask", "cropToCanvas"})
            EXPECT_FALSE(rows.contains(row)) << controller->selectedFormatTitle().toStdString() << " " << row;
        // The request is edited in place when the format changes: the panel accepts just the
        // chosen type. This equality relies on the short-extension preference being off, because
        // that setting puts other type names into the list.
        EXPECT_EQ(panel.allowedTypes, QStringList{controller->selectedFormatType()});
    }
    // The save panel offers the type of the document itself first.
    document->setFileType(io::kTypeTIFF);
    GVDocument::SavePanelRequest again;
    EXPECT_EQ(prepare(again, false)->selectedFormatType(), io::kTypeTIFF);
}

TEST_F(SaveOptions, anExportAddsPDFPSDTGAAndSVGAndICNSWhenTheyApply) {
    const QStringList head{"Orvia", "BMP", "GIF", "HEIC", "JPEG", "JPEG 2000", "Microsoft Icon"};
    auto shapes = GVShapeLayer::layerWithSize(QSizeF(40, 20), document);
    document->baseGroup()->addLayer(shapes);
    struct Case {
        bool includePDF, shapeCurrent, alt;
        QStringList middle, tail;
    } cases[] = {
        {false, false, false, {"PDF"}, {"PNG", "PSD", "TGA", "TIFF"}},
        {true, false, false, {"PDF", "PDF"}, {"PNG", "PSD", "TGA", "TIFF"}},
        {false, true, false, {"PDF"}, {"PNG", "PSD", "SVG", "TGA", "TIFF"}},
        {true, true, true, {"Apple ICNS", "PDF", "PDF"}, {"PNG", "PSD", "SVG", "TGA", "TIFF"}},
    };
    // The rows differ by the current layer, the includePDF option and the Alt key. SVG is expected
    // in the two rows with the shape layer current, and Apple ICNS in the one row where Alt is
    // held.
    for (const Case &c : cases) {
        document->selectLayer(c.shapeCurrent ? std::shared_ptr<GVLayer>(shapes)
                                             : std::shared_ptr<GVLayer>(bitmap));
        GVDocument::SavePanelRequest panel;
        // The controller is made through the factory call and not by prepare(), so the test can
        // mark it as an export and rebuild the list with options of its own. The shared pointer
        // here keeps it alive for the pass.
        auto controller = std::dynamic_pointer_cast<GVSaveOptionsController>(
            GVDocument::saveOptionsControllerForDocument(*document, panel));
        ASSERT_TRUE(controller);
        controller->setIsForExport(true);
        {
            // The optional lets one code path serve both kinds of row: Alt is simulated just when
            // the row asks for it. The inner block ends the simulation as soon as the list is
            // built, so the checks below run with the former provider back in place.
            std::optional<AltHeld> alt;
            if (c.alt) alt.emplace();
            controller->updateSaveableFileTypesWithOptions({{"includePDF", c.includePDF}});
        }
        EXPECT_EQ(titles(*controller), head + c.middle + c.tail) << c.includePDF << c.shapeCurrent << c.alt;
        // The last PDF item has Alt as its modifier and is an alternate only after a plain PDF.
        const int lastPDF =
            controller->formatPopUpButton()->findText("PDF", Qt::MatchFixedString) + (c.includePDF ? 1 : 0);
        // findText() gives the first match, so one is added when a plain PDF item stands before
        // the alternate. In the last row the seven head titles take 0 to 6, Apple ICNS takes 7,
        // and the two PDF items take 8 and 9, so the index is 9.
        EXPECT_EQ(controller->formatPopUpButton()->itemData(lastPDF).toString(), io::kTypePDF);
        EXPECT_EQ(controller->formatPopUpButton()
                      ->itemData(lastPDF, GVSaveOptionsController::AlternateRole)
                      .toBool(),
                  c.includePDF);
        EXPECT_EQ(controller->formatPopUpButton()
                      ->itemData(lastPDF, GVSaveOptionsController::KeyEquivalentModifierRole)
                      .toInt(),
                  int(KLEventAdditions::OptionKeyBit));
        // An export's name may carry any extension.
        EXPECT_EQ(panel.allowedTypes, QStringList{"public.folder"});
        EXPECT_TRUE(panel.nameFilters.isEmpty());
    }
}

TEST_F(SaveOptions, anExportStartsOnTheRememberedTypeElsePNG) {
    auto &defaults = ns::UserDefaults::standardUserDefaults();
    // SVG is a useful stored value because it is offered for a shape layer and not for a bitmap,
    // so one preference can test both the fallback and the remembered case.
    defaults.setObject(kSVG, "lastSaveOptionsUTI");
    GVDocument::SavePanelRequest bitmapPanel;
    EXPECT_EQ(prepare(bitmapPanel, true)->selectedFormatType(), io::kTypePNG) << "no SVG for a bitmap layer";
    EXPECT_EQ(prepare(bitmapPanel, true)->selectedFormatTitle(), "PNG");
    auto shapes = GVShapeLayer::layerWithSize(QSizeF(40, 20), document);
    document->baseGroup()->addLayer(shapes);
    document->selectLayer(shapes);
    GVDocument::SavePanelRequest shapePanel;
    // This also shows that the fallback to PNG above left the preference alone: the same stored
    // SVG is found again once a shape layer is selected.
    EXPECT_EQ(prepare(shapePanel, true)->selectedFormatType(), kSVG);
    // A save ignores the remembered type.
    document->setFileType(io::kTypeJPEG);
    GVDocument::SavePanelRequest savePanel;
    EXPECT_EQ(prepare(savePanel, false)->selectedFormatType(), io::kTypeJPEG);
    // An unknown stored type falls back to PNG too.
    defaults.setObject(QStringLiteral("org.example.nothing"), "lastSaveOptionsUTI");
    GVDocument::SavePanelRequest unknown;
    EXPECT_EQ(prepare(unknown, true)->selectedFormatType(), io::kTypePNG);
}

TEST_F(SaveOptions, anExportShowsTheRowsEachTypeUses) {
    auto shapes = GVShapeLayer::layerWithSize(QSizeF(40, 20), document);
    document->baseGroup()->addLayer(shapes);
    // SVG must be in the pop-up for the table below, which needs a shape layer to be current.
    document->selectLayer(shapes);
    GVDocument::SavePanelRequest panel;
    GVSaveOptionsController *controller = prepare(panel, true);
    ASSERT_TRUE(controller);
    const std::pair<const char *, QStringList> cases[] = {
        {"JPEG", {"format", "quality", "CMYK", "applyMask", "cropToCanvas"}},
        {"SVG", {"format"}},
        {"TIFF", {"format", "compression", "CMYK", "applyMask", "cropToCanvas"}},
        {"PNG", {"format", "applyMask", "cropToCanvas"}},
        {"HEIC", {"format", "quality", "applyMask", "cropToCanvas"}},
        {"JPEG 2000", {"format", "quality", "applyMask", "cropToCanvas"}},
    };
    // One controller goes through the whole table, so each choice has to replace the rows of the
    // one before. SVG, for instance, must drop the four extra rows of JPEG, and TIFF must bring
    // three of them back next to its own compression row. The comparison includes the order of the
    // rows.
    for (const auto &[title, rows] : cases) {
        choose(*controller, title);
        EXPECT_EQ(controller->shownRows(), rows) << title;
    }
    // A save of JPEG: format and quality only.
    document->setFileType(io::kTypeJPEG);
    GVDocument::SavePanelRequest save;
    EXPECT_EQ(prepare(save, false)->shownRows(), (QStringList{"format", "quality"}));
}

TEST_F(SaveOptions, theTIFFCompressionStartsOnTheDocumentsThenThePreferenceThenLZW) {
    // Prepares a fresh panel on each call, because the question is what the pop-up starts on, not
    // how an existing one changes.
    auto started = [this] {
        GVDocument::SavePanelRequest panel;
        return prepare(panel, true)->compressionOptionsPopUpButton()->currentText();
    };
    EXPECT_EQ(started(), "LZW");
    ns::UserDefaults::standardUserDefaults().setInteger(1, "lastTIFFCompressionExportFormat");
    // The preference holds the TIFF code, not an index: 1 is the code of None, while the item at
    // index 1 happens to be None as well.
    EXPECT_EQ(started(), "None");
    document->setExifDictionary(
        {{io::kPropertyTIFFDictionary, QVariantMap{{io::kPropertyTIFFCompression, 32773}}}});
    // The preference is still 1 at this point, so PackBits shows that the document's own code,
    // 32773, comes first.
    EXPECT_EQ(started(), "PackBits");
    // A code the pop-up does not list leaves its first item.
    document->setExifDictionary(
        {{io::kPropertyTIFFDictionary, QVariantMap{{io::kPropertyTIFFCompression, 8}}}});
    // With the preference still at 1, a fall back to it would show None. LZW shows that an
    // unlisted document code stops the search and leaves the pop-up on its first item.
    EXPECT_EQ(started(), "LZW");
    GVDocument::SavePanelRequest panel;
    GVSaveOptionsController *controller = prepare(panel, true);
    QStringList items;
    for (int i = 0; i < controller->compressionOptionsPopUpButton()->count(); ++i)
        items << QStringLiteral("%1=%2").arg(
            controller->compressionOptionsPopUpButton()->itemText(i),
            controller->compressionOptionsPopUpButton()->itemData(i).toString());
    // Each item carries its TIFF code as data, so the position in the pop-up and the value written
    // to the file are separate things.
    EXPECT_EQ(items, (QStringList{"LZW=5", "None=1", "PackBits=32773"}));
}

TEST_F(SaveOptions, bitmapOptionsFollowTheShownBoxesOnly) {
    GVDocument::SavePanelRequest panel;
    GVSaveOptionsController *controller = prepare(panel, true);
    ASSERT_TRUE(controller);
    // The boxes and the slider are set before a format is chosen, so their state has to survive
    // the rows being hidden and shown again.
    controller->CMYKCheckbox()->setChecked(true);
    controller->cropToCanvasCheckbox()->setChecked(true);
    controller->applyMaskCheckbox()->setChecked(false);
    controller->compressionAmountSlider()->setValue(40);
    choose(*controller, "PNG");
    QVariantMap options = controller->orviaBitmapOptions();
    EXPECT_FALSE(options.value("CMYK").toBool()) << "the hidden CMYK box does not count";
    EXPECT_FALSE(options.contains(io::kPropertyTIFFCompression));
    EXPECT_TRUE(options.value("renderCanvasSize").toBool());
    EXPECT_FALSE(options.value("applyMask").toBool());
    EXPECT_TRUE(options.value("applyLayerFilters").toBool());
    // The slider counts in hundredths: 40 becomes a quality of 0.4. The value is present for PNG
    // too, although that format shows no quality row.
    EXPECT_DOUBLE_EQ(options.value(io::kDestinationLossyCompressionQuality).toDouble(), 0.4);
    choose(*controller, "TIFF");
    controller->compressionOptionsPopUpButton()->setCurrentIndex(2);
    options = controller->orviaBitmapOptions();
    // The CMYK box has not been touched since the start. It counts again now that TIFF shows its
    // row.
    EXPECT_TRUE(options.value("CMYK").toBool());
    EXPECT_EQ(options.value(io::kPropertyTIFFCompression).toInt(), 32773);
    EXPECT_TRUE(controller->CMYKIsOptionable());
    choose(*controller, "JPEG");
    EXPECT_TRUE(controller->CMYKIsOptionable());
    // The compression pop-up still stands on PackBits, but JPEG hides its row, so the key is left
    // out altogether.
    EXPECT_FALSE(controller->orviaBitmapOptions().contains(io::kPropertyTIFFCompression));
}

TEST_F(SaveOptions, aSaveRecordsTheChosenTypeAnExportOnlyThePreference) {
    auto &defaults = ns::UserDefaults::standardUserDefaults();
    GVDocument::SavePanelRequest exportPanel;
    GVSaveOptionsController *exporting = prepare(exportPanel, true);
    // Taken before the choice, so the check needs no assumption about what a new document answers.
    const QString before = document->lastFileTypeFromSaveController();
    choose(*exporting, "TGA");
    EXPECT_EQ(document->lastFileTypeFromSaveController(), before) << "an export records no file type";
    EXPECT_EQ(defaults.stringForKey("lastSaveOptionsUTI"), io::kTypeTGA);

    GVDocument::SavePanelRequest savePanel;
    GVSaveOptionsController *saving = prepare(savePanel, false);
    choose(*saving, "JPEG");
    EXPECT_EQ(document->lastFileTypeFromSaveController(), io::kTypeJPEG);
    EXPECT_EQ(document->fileTypeFromLastRunSavePanel(), io::kTypeJPEG);
    // The preference held TGA from the export above, so this shows that a save overwrites the same
    // remembered type.
    EXPECT_EQ(defaults.stringForKey("lastSaveOptionsUTI"), io::kTypeJPEG);
    EXPECT_EQ(savePanel.allowedTypes, QStringList{io::kTypeJPEG});
    // The long suffix belongs to the default setting. With short extensions on, the next test
    // expects the jpg pattern first.
    EXPECT_EQ(savePanel.defaultSuffix, "jpeg");
}

TEST_F(SaveOptions, shortExtensionsOfferJpgAndTifFirst) {
    // Set before the panel is prepared, so that the accessory finds it from the start.
    ns::UserDefaults::standardUserDefaults().setBool(true, "shortExtensions");
    GVDocument::SavePanelRequest panel;
    GVSaveOptionsController *controller = prepare(panel, false);
    // TIFF and JPEG get a type name of the program's own in the panel, whose patterns begin with
    // the short extension. PNG has no shorter form and keeps its usual type, which makes it the
    // control case.
    const std::tuple<const char *, QString, QString> cases[] = {
        {"TIFF", "com.kestrelloom.tif", "(*.tif *.tiff)"},
        {"JPEG", "com.kestrelloom.jpg", "(*.jpg *.jpeg *.jpe)"},
        {"PNG", io::kTypePNG, "(*.png)"},
    };
    for (const auto &[title, allowed, patterns] : cases) {
        choose(*controller, title);
        EXPECT_EQ(panel.allowedTypes, QStringList{allowed}) << title;
        ASSERT_EQ(panel.nameFilters.size(), 1);
        EXPECT_TRUE(panel.nameFilters.front().endsWith(patterns)) << panel.nameFilters.front().toStdString();
        // The controller still reports the standard type, so the short names stay within the panel
        // request. The QLatin1String makes these comparisons go by text; two plain char pointers
        // would be compared by address.
        EXPECT_EQ(controller->selectedFormatType(), title == QLatin1String("PNG")    ? io::kTypePNG
                                                    : title == QLatin1String("JPEG") ? io::kTypeJPEG
                                                                                     : io::kTypeTIFF);
    }
}

TEST_F(SaveOptions, theRunningPanelShowsTheAccessoryAndTheLayerExportWritesItsOptions) {
    QTemporaryDir dir;
    const QString path = dir.filePath("layer.jpg");
    bool shown = false;
    bool documentHeldController = false;
    // Stands in for the user: it runs while the panel would be open, makes the choices in the
    // accessory and returns the path as the answer. Findings go into flags that are checked after
    // the action has returned.
    GVDocument::setSavePanelRunner([&](GVDocument::SavePanelRequest &request) {
        auto *controller = dynamic_cast<GVSaveOptionsController *>(document->currentSaveController().get());
        shown = controller && request.accessoryView == controller->view();
        documentHeldController = controller != nullptr;
        if (controller) {
            choose(*controller, "JPEG");
            controller->CMYKCheckbox()->setChecked(true);
        }
        return path;
    });
    document->layerExportAction();
    EXPECT_TRUE(shown);
    EXPECT_TRUE(documentHeldController);
    // The document has dropped its controller by the time the action returns, so a pointer taken
    // inside the runner must not be used from here on.
    EXPECT_FALSE(document->currentSaveController()) << "dropped once the panel hid";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    auto source = io::ImageSource::createWithData(file.readAll());
    ASSERT_TRUE(source);
    EXPECT_EQ(source->type(), io::kTypeJPEG);
    // CMYK was ticked only in the accessory, so finding it in the decoded file proves that the
    // option travelled from the panel to the encoder.
    EXPECT_EQ(source->copyPropertiesAtIndex(0).value(io::kPropertyColorModel).toString(),
              io::kColorModelCMYK);
}

TEST_F(SaveOptions, saveAsWritesTheQualityAndTIFFCompressionChosenInThePanel) {
    // A noisy picture, so that the quality shows in the size.
    auto noisy = GVBitmapLayer::layerWithImage(seededImage(160, 120, 7,
                                                           [](uint8_t *p, size_t, std::mt19937 &random) {
                                                               // The comma operator runs these assignments from
                                                               // left to right, so the channels take their random
                                                               // numbers in a fixed order and seed 7 gives the same
                                                               // picture on each run.
                                                               p[0] = uint8_t(random()),
                                                               p[1] = uint8_t(random()),
                                                               p[2] = uint8_t(random());
                                                               p[3] = 255;
                                                           }),
                                               QPointF(), document);
    document->setCanvasSize(QSizeF(160, 120));
    document->baseGroup()->addLayer(noisy);
    ns::UserDefaults::standardUserDefaults().setBool(true, "hideLayersSaveWarning");
    QTemporaryDir dir;
    // Save As through the panel with the format, the quality slider and the compression pop-up set.
    auto saveAs = [&](const QString &name, const char *format, int quality, int compressionIndex) {
        const QString path = dir.filePath(name);
        GVDocument::setSavePanelRunner([&](GVDocument::SavePanelRequest &) {
            auto *controller =
                dynamic_cast<GVSaveOptionsController *>(document->currentSaveController().get());
            EXPECT_TRUE(controller);
            if (controller) {
                choose(*controller, format);
                controller->compressionAmountSlider()->setValue(quality);
                if (compressionIndex >= 0)
                    controller->compressionOptionsPopUpButton()->setCurrentIndex(compressionIndex);
            }
            return path;
        });
        ns::Error error;
        EXPECT_TRUE(document->saveDocumentAsWithPanel(&error)) << error.description().toStdString();
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        return file.readAll();
    };
    const QByteArray low = saveAs("low.jpg", "JPEG", 10, -1);
    const QByteArray high = saveAs("high.jpg", "JPEG", 95, -1);
    ASSERT_FALSE(low.isEmpty());
    ASSERT_FALSE(high.isEmpty());
    // Slider values 10 and 95 must differ by more than a factor of two in size. A flat picture
    // would compress to almost nothing at either setting, which is why the noisy layer is needed.
    EXPECT_LT(low.size() * 2, high.size()) << "quality 0.1 against 0.95";
    for (const QByteArray &data : {low, high}) {
        auto source = io::ImageSource::createWithData(data);
        ASSERT_TRUE(source);
        EXPECT_EQ(source->type(), io::kTypeJPEG);
    }
    // The pop-up's items: LZW (5), None (1), PackBits (32773).
    const std::pair<int, int> compressions[] = {{1, 1}, {0, 5}, {2, 32773}};
    // Each pair is a pop-up index and the code expected in the file, so index 0 must give 5. The
    // code is read back from the decoded TIFF properties and not from the controller.
    for (const auto &[index, code] : compressions) {
        const QByteArray tiff = saveAs(QStringLiteral("c%1.tiff").arg(code), "TIFF", 85, index);
        auto source = io::ImageSource::createWithData(tiff);
        ASSERT_TRUE(source);
        EXPECT_EQ(source->type(), io::kTypeTIFF);
        const QVariantMap tiffProperties =
            source->copyPropertiesAtIndex(0).value(io::kPropertyTIFFDictionary).toMap();
        EXPECT_EQ(tiffProperties.value(io::kPropertyTIFFCompression).toInt(), code);
    }
    // The fixture doesn't clear this key, so the test takes it away itself.
    ns::UserDefaults::standardUserDefaults().removeObjectForKey("hideLayersSaveWarning");
}

// In the running Save As panel a name typed with another type's extension chooses that type in the
// format pop-up and the panel's type list, and the name stays as typed (the new list would have put
// its own first extension in); a name without an extension or with one no offered type has leaves
// the choice alone.
TEST_F(SaveOptions, theSavePanelsTypeFollowsTheExtensionTypedIntoTheName) {
    document->setFileType(io::kTypeJPEG);
    GVDocument::SavePanelRequest panel;
    panel.proposedName = "print.jpg";
    GVSaveOptionsController *controller = prepare(panel, false);
    ASSERT_TRUE(controller);
    ASSERT_EQ(controller->selectedFormatTitle(), "JPEG");
    struct Case {
        const char *typed;
        const char *format;
        const char *typeList;
    };
    // The order of the cases matters, since they are typed into one open panel and each starts
    // from the format the last one left. The names "print.xyz" and "print" expect JPEG 2000 only
    // because "print.j2k" came just before them.
    const std::vector<Case> cases{
        {"print.jp2", "JPEG 2000", "JPEG 2000 image"}, {"print.png", "PNG", "PNG image"},
        {"print.jpg", "JPEG", "JPEG image"},           {"print.j2k", "JPEG 2000", "JPEG 2000 image"},
        {"print.xyz", "JPEG 2000", "JPEG 2000 image"}, {"print", "JPEG 2000", "JPEG 2000 image"},
        {"print.tiff", "TIFF", "TIFF image"},          {"print.orvia", "Orvia", "Orvia image"},
    };
    // A snapshot taken after each typed name. The comparison waits until the dialog has closed, so
    // a failed check can't leave the modal loop running.
    struct Seen {
        QString format, typeList, name;
        QStringList rows;
    };
    std::vector<Seen> seen;
    bool found = false;
    // The dialog runs its own loop: typed into once it shows, then closed.
    std::function<void()> typeIntoPanel = [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog) {
            QTimer::singleShot(10, typeIntoPanel);
            return;
        }
        // This is the object name of the name field in Qt's own widget dialog. If it isn't found,
        // the dialog is still rejected below, so the test fails on the flag and doesn't hang.
        auto *field = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        found = field != nullptr;
        if (field) {
            for (const Case &c : cases) {
                // Selects the old name so that the typed one replaces it. Real key events are used
                // because setText() would not emit the line edit's textEdited() signal.
                QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
                QTest::keyClicks(field, QString::fromLatin1(c.typed));
                seen.push_back({controller->selectedFormatTitle(), dialog->selectedNameFilter(),
                                field->text(), controller->shownRows()});
            }
        }
        dialog->reject();
    };
    // Has to be queued before the next call, which blocks in the dialog's own event loop until the
    // dialog is rejected.
    QTimer::singleShot(0, typeIntoPanel);
    EXPECT_TRUE(GVDocument::runSavePanel(panel).isEmpty()) << "cancelled";
    ASSERT_TRUE(found) << "the panel's name field";
    ASSERT_EQ(seen.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].typed);
        EXPECT_EQ(seen[i].format.toStdString(), cases[i].format);
        // The added " (" ties the match to the full type name in front of its patterns.
        EXPECT_TRUE(seen[i].typeList.startsWith(QString::fromLatin1(cases[i].typeList) + " ("))
            << seen[i].typeList.toStdString();
        EXPECT_EQ(seen[i].name.toStdString(), cases[i].typed);
        // The prefix test covers both JPEG and JPEG 2000, the two formats in this table with a
        // quality row.
        EXPECT_EQ(seen[i].rows.contains("quality"), QString(cases[i].format).startsWith("JPEG"));
    }
    // The last name typed was "print.orvia". Cancelling the dialog answers an empty path but does
    // not roll back the type list in the request.
    EXPECT_EQ(panel.allowedTypes, QStringList{QStringLiteral("com.kestrelloom.orvia")});
}

TEST_F(SaveOptions, saveAsOfAnOpenedPhotoProposesItsNameFolderAndType) {
    QTemporaryDir dir;
    const QString photo = dir.filePath("earth.jpg");
    {
        ns::Error error;
        // This step only puts a JPEG on disk for the second document to open.
        ASSERT_TRUE(
            document->saveToFile(photo, io::kTypeJPEG, ns::Document::SaveOperationType::SaveTo, &error))
            << error.description().toStdString();
    }
    auto opened = GVDocument::create();
    ns::Error error;
    ASSERT_TRUE(opened->initWithContentsOfFile(photo, io::kTypeJPEG, &error))
        << error.description().toStdString();
    GVDocument::SavePanelRequest panel;
    opened->prepareSavePanel(panel);
    auto *controller = dynamic_cast<GVSaveOptionsController *>(opened->currentSaveController().get());
    ASSERT_TRUE(controller);
    // Both sides go through absolutePath(), so a difference in how the folder is spelled, such as
    // a trailing slash, doesn't count.
    EXPECT_EQ(QDir(panel.directory).absolutePath(), QDir(dir.path()).absolutePath()) << "the photo's folder";
    EXPECT_EQ(panel.proposedName, "earth.jpg");
    EXPECT_EQ(controller->selectedFormatType(), io::kTypeJPEG) << "the photo's own type";
    EXPECT_EQ(panel.allowedTypes, QStringList{io::kTypeJPEG});
    // The fixture closes its own document only, so this second one is closed here.
    opened->close();
}

} // namespace

TEST_F(SaveOptions, theTypesOfPluginWritersFollowTheProgramsOwnWhileTheyAreRegistered) {
    auto &hooks = GVDocumentActionHooks::shared();
    // The hook is shared by the whole process, and the replacement captures a local by reference,
    // so the former one is kept and put back before the test ends.
    const auto previous = hooks.pluginFileTypes;
    const QString ppmx = QStringLiteral("com.example.ppmx");
    // Offers one new type and one the program already writes, under another title. For reading it
    // answers an empty list, so the titles found below can only come from the writing side.
    hooks.pluginFileTypes = [&](bool writing) {
        return writing
                   ? QList<GVPluginFileType>{{ppmx, QStringLiteral("PPMX image"), {QStringLiteral("ppmx")}},
                                             {io::kTypePNG, QStringLiteral("PNG image"), {"png"}}}
                   : QList<GVPluginFileType>();
    };
    for (const bool forExport : {false, true}) {
        GVDocument::SavePanelRequest panel;
        GVSaveOptionsController *controller = prepare(panel, forExport);
        ASSERT_TRUE(controller);
        const QStringList offered = titles(*controller);
        EXPECT_EQ(offered.back(), QStringLiteral("PPMX image")) << forExport;
        // count() matches whole strings, so "PNG" must appear exactly once, and the next check
        // makes sure the second entry for that type didn't slip in as "PNG image".
        EXPECT_EQ(offered.count(QStringLiteral("PNG")), 1) << "a type of the program's is listed once";
        EXPECT_FALSE(offered.contains(QStringLiteral("PNG image")));
        // Only a save is followed further, because an export leaves the name filters empty and
        // allows any extension.
        if (!forExport) {
            choose(*controller, QStringLiteral("PPMX image"));
            EXPECT_EQ(controller->selectedFormatType(), ppmx);
            EXPECT_EQ(panel.nameFilters, QStringList{QStringLiteral("PPMX image (*.ppmx)")});
            EXPECT_EQ(panel.defaultSuffix, QStringLiteral("ppmx"));
        }
    }
    hooks.pluginFileTypes = previous;
    GVDocument::SavePanelRequest panel;
    // A panel prepared after the hook is restored no longer lists the type, so the formats are
    // gathered anew for each panel and not kept from an earlier one.
    EXPECT_FALSE(titles(*prepare(panel, false)).contains(QStringLiteral("PPMX image")));
}
