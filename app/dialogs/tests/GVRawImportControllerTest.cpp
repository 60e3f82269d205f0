/*
 * Drives the RAW import window from a camera file on disk to the finished document. The tests
 * write a synthetic file into a temporary folder, open it through GVRawImportController, change
 * its controls, and compare the raw filter, the preview, the stored settings or the opened
 * document with numbers worked out by hand. Window factories, user defaults and the document list
 * belong to the whole process, so RawFixture sets them up before a window opens and takes them
 * down in its destructor. Work that the controller puts off, such as a new preview after a zoom or
 * the histogram, is awaited with spinUntil.
 */
#include "DialogTestSupport.h"

#include "../../../platform/ci/tests/RAWTestFiles.h"

#include "dialogs/GVRawImportController.h"
#include "document/GVDocumentController.h"
#include "filters/GVHistogramView.h"
#include "layers/GVLayer.h"
#include "ns/Responder.h"
#include "ns/UserDefaults.h"
#include "shell/GVAppDelegate.h"

#include <QFile>
#include <QTemporaryDir>
#include <cmath>

namespace {

// The members outlive the destructor body, so the folder with the raw files, the alert recorder
// and the modifier state are still there while windows and documents are being closed.
struct RawFixture {
    Modifiers modifiers;
    AlertRecorder alerts;
    QTemporaryDir folder;
    // A controller can close itself during a test, for instance through openDocument(false).
    // QPointer turns null when its object is deleted, so the destructor never calls into a deleted
    // controller; a failed open is stored as null too.
    std::vector<QPointer<GVRawImportController>> opened;
    RawFixture() {
        resetWindowTestState();
        GVRegisterWindowClasses();
        // Has to be in place before a test opens a document: its window then gets a plain widget
        // and a FakeCanvas from here.
        GVWindowController::setCanvasFactory([](GVWindowController *, QWidget *parent) {
            return GVWindowCanvas{new QWidget(parent), std::make_shared<FakeCanvas>(), {}, {}};
        });
        GVInstallDialogs();
        // Leftover settings would change what the pop-ups list. The preset test, for one, expects
        // no "Use Previous Import Settings" item in the first window.
        forgetRawSettings();
    }
    // Runs before and after a test. A test may therefore set "showRAWVersion" and leave it, but
    // "enableEDR" and "disallowRAWDraft" are not cleared here, so the tests that set those remove
    // them themselves.
    static void forgetRawSettings() {
        auto &defaults = ns::UserDefaults::standardUserDefaults();
        defaults.removeObjectForKey("rawImportPresets");
        defaults.removeObjectForKey("previousRawImportSettings");
        defaults.removeObjectForKey("showRAWVersion");
    }
    ~RawFixture() {
        // Windows kept open by openDocument(true), or never used for an import, are still alive
        // here.
        for (const auto &controller : opened)
            if (controller) controller->closeDown();
        // `auto` makes a copy of the list, so removing documents from the shared controller does
        // not change the container this loop walks.
        auto documents = GVDocumentController::gvshared().documents();
        for (const auto &document : documents) {
            GVDocumentController::gvshared().removeDocument(document.get());
            document->close();
        }
        // Objects given to deleteLater would otherwise wait for an event loop. Delivering the
        // deletions here destroys them while the factories are still set; the lines below then
        // clear those.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        GVSetWindowControllerFactory(nullptr);
        GVWindowController::setCanvasFactory(nullptr);
        GVWindowServices::shared().reset();
        clearStoredPaletteSettings();
        forgetRawSettings();
    }
    // Returns null if the controller refuses the file, which callers check with ASSERT_TRUE. A
    // test that opens several files passes different names, as they share one folder. A name may
    // contain a subfolder, which the caller creates first.
    GVRawImportController *open(const RAWTestFile &file, const QString &name = QStringLiteral("raw.dng")) {
        const QString path = folder.filePath(name);
        // EXPECT instead of ASSERT, because gtest's ASSERT macros return without a value and this
        // method has to return a pointer.
        EXPECT_TRUE(file.write(path));
        auto *controller = GVRawImportController::showRawImportControllerForFileAtURL(path);
        opened.push_back(controller);
        return controller;
    }
};

// The other fields keep the defaults of RAWTestFile. The tests count on them: the first one reads
// them back as a 14-bit file with its camera model and make.
RAWTestFile sizedFile(int width, int height) {
    RAWTestFile file;
    file.width = width;
    file.height = height;
    return file;
}

// The mean grey of the encoded pixels, 0..255. It is good for "brighter or darker" but not for
// ratios of light; linearMeanOf is for those.
double meanOf(const QImage &image) {
    double sum = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            sum += qGray(image.pixel(x, y));
    // The lower bound of 1 keeps a null image from dividing by zero; its mean is 0.
    return sum / std::max(1, image.width() * image.height());
}

// The mean linear light of the preview (its sRGB values decoded), 0..1.
double linearMeanOf(const QImage &image) {
    // The sRGB curve has a straight part near black, used up to a value of 10 (10 / 255 = 0.039),
    // and a power curve above it. A value of 128 gives c = 0.502 and about 0.216 of linear light.
    auto linear = [](int v) {
        const double c = v / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    double sum = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            // The channels count equally here. Doubling the light doubles each of them as long as
            // none clips, so their plain average doubles as well.
            sum += (linear(qRed(pixel)) + linear(qGreen(pixel)) + linear(qBlue(pixel))) / 3;
        }
    return sum / std::max(1, image.width() * image.height());
}

} // namespace

TEST(GVRawImportController, TheWindowShowsTheFileAndItsControls) {
    RawFixture f;
    const RAWTestFile file = sizedFile(600, 400);
    auto *c = f.open(file);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->window()->windowTitle(), "raw.dng");
    EXPECT_TRUE(c->window()->isVisible());
    EXPECT_EQ(c->cameraLabel()->text(), "Test Camera (Kestrel)");
    // A 14-bit file offers 8, 16 and 32 bits and starts on 16.
    EXPECT_EQ(c->depthPopUp()->numberOfItems(), 3);
    EXPECT_EQ(c->depthPopUp()->selectedTag(), 16);
    // What the decoder does not do is disabled.
    ASSERT_EQ(c->unsupportedControls().size(), 4);
    for (QWidget *control : c->unsupportedControls())
        EXPECT_FALSE(control->isEnabled());
    EXPECT_FALSE(c->previewImage().isNull());

    // More exposure brightens the preview: one stop doubles its mean linear light. The label's reset
    // brings it back.
    const double before = meanOf(c->previewImage());
    const double linearBefore = linearMeanOf(c->previewImage());
    c->exposureField()->setText("1");
    emit c->exposureField()->editingFinished();
    EXPECT_DOUBLE_EQ(c->rawFilter()->exposure(), 1);
    EXPECT_DOUBLE_EQ(c->exposureSlider()->doubleValue(), 1);
    // Doubled light raises sRGB values by only about 1.37 times (2 to the power 1/2.2), so the
    // encoded mean is asked for just 1.2 times. The factor of 2 is checked on the linear mean
    // below, with 3 % left for tolerance.
    EXPECT_GT(meanOf(c->previewImage()), before * 1.2);
    EXPECT_NEAR(linearMeanOf(c->previewImage()), 2 * linearBefore, 2 * linearBefore * 0.03);
    // The label is passed as the sender, and the property to reset is found from it.
    c->resetLabelAction(c->labelForProperty("exposure"));
    EXPECT_DOUBLE_EQ(c->rawFilter()->exposure(), 0);
}

TEST(GVRawImportController, TheDepthsOfferedFollowTheFilesBits) {
    RawFixture f;
    // The white level decides the bits: 16383 is 2^14 - 1, so there is more than 8 bits to keep
    // and all three depths are offered with 16 selected. 255 fits in 8 bits, which leaves a single
    // item.
    const struct {
        uint16_t whiteLevel;
        int items, selected;
    } cases[] = {{16383, 3, 16}, {255, 1, 8}};
    for (const auto &row : cases) {
        RAWTestFile file = sizedFile(64, 48);
        file.whiteLevel = row.whiteLevel;
        // A name of its own for each row, since the window of the row before is still open on its
        // file.
        auto *c = f.open(file, QStringLiteral("white%1.dng").arg(row.whiteLevel));
        ASSERT_TRUE(c) << row.whiteLevel;
        EXPECT_EQ(c->depthPopUp()->numberOfItems(), row.items) << row.whiteLevel;
        EXPECT_EQ(c->depthPopUp()->selectedTag(), row.selected) << row.whiteLevel;
        EXPECT_EQ(c->depthPopUp()->itemAtIndex(0)->title(), "8 Bits Per Channel");
    }
}

TEST(GVRawImportController, TheSizeKeepsTheFilesAspectRatio) {
    RawFixture f;
    const RAWTestFile file = sizedFile(600, 400);
    auto *c = f.open(file);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->targetSize(), QSize(600, 400));
    // The file is 3:2. Width 300 gives 300 × 400 / 600 = 200, and height 100 gives 100 × 600 / 400
    // = 150. Neither side goes below 5: width 2 would be 2 × 1.3 and width 5 would be 5 × 3.3, so
    // both end at 5 × 5, where the minimum wins over the ratio.
    const struct {
        bool width;
        int typed;
        QSize expected;
    } cases[] = {{true, 300, {300, 200}}, {false, 100, {150, 100}}, {true, 2, {5, 5}}, {true, 5, {5, 5}}};
    for (const auto &row : cases) {
        ns::TextField *field = row.width ? c->widthField() : c->heightField();
        field->setText(QString::number(row.typed));
        emit field->editingFinished();
        EXPECT_EQ(c->targetSize(), row.expected) << row.typed;
        // Both fields show the size really used, so a typed 2 is replaced by 5 in the very field
        // it was typed into.
        EXPECT_EQ(c->widthField()->integerValue(), row.expected.width());
        EXPECT_EQ(c->heightField()->integerValue(), row.expected.height());
    }
}

TEST(GVRawImportController, OpenMakesTheDocument) {
    RawFixture f;
    const RAWTestFile file = sizedFile(600, 400);
    auto *c = f.open(file);
    ASSERT_TRUE(c);
    c->widthField()->setText("300");
    emit c->widthField()->editingFinished();
    // Ctrl+Open keeps the window.
    auto kept = c->openDocument(true);
    ASSERT_TRUE(kept);
    EXPECT_FALSE(c->isClosed());
    // This call closes the window, so it has to come after the one that keeps it. Both make a
    // document of their own, hence the count of 2 at the end.
    auto document = c->openDocument(false);
    ASSERT_TRUE(document);
    EXPECT_TRUE(c->isClosed());
    EXPECT_EQ(document->canvasSize(), QSizeF(300, 200));
    // Mode 1 stands for 16 bits, the depth selected at the start; 8 bits are mode 0 and 32 bits
    // mode 2.
    EXPECT_EQ(document->bitDepthMode(), 1);
    ASSERT_FALSE(document->layers().empty());
    EXPECT_EQ(document->layers().front()->layerName(), "raw.dng");
    const QVariantMap tiff = document->exifDictionary().value("{TIFF}").toMap();
    EXPECT_EQ(tiff.value("Make").toString(), "Kestrel");
    EXPECT_EQ(tiff.value("Model").toString(), "Test Camera");
    EXPECT_EQ(GVDocumentController::gvshared().documents().size(), 2u);
}

TEST(GVRawImportController, OpenWithCtrlHeldKeepsTheWindowForAnotherImport) {
    RawFixture f;
    auto *c = f.open(sizedFile(300, 200));
    ASSERT_TRUE(c);
    // ok() takes no flag as openDocument does; it looks at the modifier keys held at the moment of
    // the call.
    f.modifiers.set(KLEventAdditions::CommandKeyBit);
    c->ok(c->openButton());
    EXPECT_FALSE(c->isClosed());
    EXPECT_TRUE(c->window()->isVisible());
    EXPECT_EQ(GVDocumentController::gvshared().documents().size(), 1u);
    // Without releasing the key the second ok() would keep the window open as well.
    f.modifiers.set(0);
    c->ok(c->openButton());
    EXPECT_TRUE(c->isClosed());
    EXPECT_EQ(GVDocumentController::gvshared().documents().size(), 2u);
}

TEST(GVRawImportController, AFileTheDecoderCannotReadShowsTheAlert) {
    RawFixture f;
    // Written by hand, because RawFixture::open would write a readable camera file.
    const QString path = f.folder.filePath("x.dng");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("no camera wrote this");
    file.close();
    // A refused file gives a null controller and exactly one alert, so a caller has to check the
    // result before using it.
    EXPECT_EQ(GVRawImportController::showRawImportControllerForFileAtURL(path), nullptr);
    ASSERT_EQ(f.alerts.seen.size(), 1u);
    EXPECT_EQ(f.alerts.lastMessage(), "The file “x.dng” could not be opened.");
    EXPECT_EQ(f.alerts.lastInformative(), "Orvia currently does not support this raw file format.");
}

namespace {

// The mean of a channel of the preview (0 red, 1 green, 2 blue), 0..255.
double channelMean(const QImage &image, int channel) {
    double sum = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            sum += channel == 0 ? qRed(pixel) : channel == 1 ? qGreen(pixel) : qBlue(pixel);
        }
    return sum / std::max(1, image.width() * image.height());
}

// Setting the text from code does not finish an edit, so the signal is emitted here to make the
// controller take the value. A failed ASSERT in this helper leaves only the helper; the calling
// test records the failure and goes on.
void type(ns::TextField *field, const QString &text) {
    ASSERT_TRUE(field);
    field->setText(text);
    emit field->editingFinished();
}

// Gives the first item with exactly this title, or null. Alternate items are searched too, which
// is how "Remove “Warm”" is found. Look items up again after a change to the menu instead of
// keeping the pointer, as the menu may have been rebuilt.
ns::MenuItem *itemTitled(ns::PopUpButton *popUp, const QString &title) {
    for (int i = 0; i < popUp->numberOfItems(); ++i)
        if (popUp->itemAtIndex(i)->title() == title) return popUp->itemAtIndex(i);
    return nullptr;
}

void pick(ns::PopUpButton *popUp, const QString &title) {
    ns::MenuItem *item = itemTitled(popUp, title);
    ASSERT_TRUE(item) << title.toStdString();
    // Only the signal is sent, as if the user had chosen the item; the selection is left for the
    // controller to change.
    emit popUp->activated(item);
}

} // namespace

TEST(GVRawImportController, EveryAdjustmentHasItsRowAndChangesThePreview) {
    RawFixture f;
    const RAWTestFile file = sizedFile(300, 200);
    auto *c = f.open(file);
    ASSERT_TRUE(c);
    for (const char *name :
         {"exposure", "shadowBias", "boostAmount", "boostShadowAmount", "luminanceNoiseReductionAmount",
          "colorNoiseReductionAmount", "neutralTemperature", "neutralTint", "baselineExposure",
          "contrastAmount", "sharpnessAmount"}) {
        ASSERT_TRUE(c->sliderForProperty(name)) << name;
        ASSERT_TRUE(c->fieldForProperty(name)) << name;
        EXPECT_TRUE(c->labelForProperty(name)->isEnabled()) << name;
    }
    EXPECT_FALSE(c->sliderForProperty("extendedDynamicRangeAmount")) << "shown only with enableEDR";
    // The decoder's version is listed and hidden without "showRAWVersion".
    ASSERT_TRUE(c->versionPopUp());
    EXPECT_EQ(c->versionPopUp()->titleOfSelectedItem(), ci::CIRAWFilter::decoderVersion());
    EXPECT_TRUE(c->versionPopUp()->isHidden());
    // The temperature and tint start at the file's as-shot light.
    EXPECT_NEAR(c->fieldForProperty("neutralTemperature")->doubleValue(), c->rawFilter()->asShotTemperature(),
                1);
    EXPECT_NEAR(c->fieldForProperty("neutralTint")->doubleValue(), c->rawFilter()->asShotTint(), 0.01);
    // Boost at 0: its shadow amount is disabled; any boost enables it.
    EXPECT_FALSE(c->sliderForProperty("boostShadowAmount")->isEnabled());
    EXPECT_FALSE(c->fieldForProperty("boostShadowAmount")->isEnabled());
    type(c->fieldForProperty("boostAmount"), "0.5");
    EXPECT_TRUE(c->sliderForProperty("boostShadowAmount")->isEnabled());
    EXPECT_DOUBLE_EQ(c->sliderForProperty("boostAmount")->doubleValue(), 0.5);
    type(c->fieldForProperty("boostAmount"), "0");
    EXPECT_FALSE(c->fieldForProperty("boostShadowAmount")->isEnabled());

    // A warmer light setting makes the preview redder and less blue; the label resets it.
    const QImage before = c->previewImage();
    // Light of 12000 K is bluish. Declaring it to be the neutral light makes the development
    // compensate towards red, so the red mean has to rise and the blue mean to fall, each by more
    // than 5 of 255.
    type(c->fieldForProperty("neutralTemperature"), "12000");
    EXPECT_GT(channelMean(c->previewImage(), 0), channelMean(before, 0) + 5);
    EXPECT_LT(channelMean(c->previewImage(), 2), channelMean(before, 2) - 5);
    c->resetLabelAction(c->labelForProperty("neutralTemperature"));
    EXPECT_NEAR(c->rawFilter()->neutralTemperature(), c->rawFilter()->asShotTemperature(), 1e-6);
    // A label without a property name resets nothing.
    QObject nameless;
    c->resetLabelAction(&nameless);
    // Gamut mapping starts on and is switched by its check box.
    ASSERT_TRUE(c->gamutMappingCheckbox());
    EXPECT_TRUE(c->gamutMappingCheckbox()->isChecked());
    c->gamutMappingCheckbox()->setChecked(false);
    EXPECT_FALSE(c->rawFilter()->valueForKey("gamutMappingEnabled").toBool());

    // The histogram follows the preview on the next turn of the event loop.
    EXPECT_TRUE(spinUntil([&] { return c->histogramView()->hasInputImage(); }));
    EXPECT_FALSE(c->histogramView()->isEmpty());
}

TEST(GVRawImportController, TheExtendedDynamicRangeRowShowsWithItsPreference) {
    RawFixture f;
    RAWTestFile bright = sizedFile(64, 48);
    // An even grey of 0.4 in linear light. Two stops multiply it by 4, to 1.6: clearly over white,
    // and enough above the 1.4 asked for further down.
    bright.scene = [](int, int) { return std::array<double, 3>{0.4, 0.4, 0.4}; };
    // Set only around the opening, when the row is built. It is removed before the first
    // assertion, so that a failure cannot leave it on for the tests that follow.
    ns::UserDefaults::standardUserDefaults().setBool(true, "enableEDR");
    auto *c = f.open(bright);
    ns::UserDefaults::standardUserDefaults().removeObjectForKey("enableEDR");
    ASSERT_TRUE(c);
    ns::Slider *slider = c->sliderForProperty("extendedDynamicRangeAmount");
    ASSERT_TRUE(slider);
    EXPECT_TRUE(slider->isEnabled());
    EXPECT_DOUBLE_EQ(slider->minValue(), 0);
    EXPECT_DOUBLE_EQ(slider->maxValue(), 2);
    // Two stops over white: the 32-bit development keeps it above white only with an extended range.
    type(c->fieldForProperty("exposure"), "2");
    // Develops anew at each call, so the result follows the settings of that moment. It reads the
    // green value (index 1 of the four floats) and leaves out 8 pixels at each edge, which keeps
    // the 48 × 32 pixels in the middle.
    auto brightest = [&] {
        const QImage pixels = c->rawFilter()->outputImage(32)->toQImage(QImage::Format_RGBA32FPx4);
        float most = 0;
        for (int y = 8; y < pixels.height() - 8; ++y)
            for (int x = 8; x < pixels.width() - 8; ++x)
                most = std::max(most, reinterpret_cast<const float *>(pixels.constScanLine(y))[x * 4 + 1]);
        return most;
    };
    // Without an extended range the 1.6 is held at white; the 0.001 leaves room for float
    // rounding.
    EXPECT_LE(brightest(), 1.001f);
    type(c->fieldForProperty("extendedDynamicRangeAmount"), "1");
    EXPECT_DOUBLE_EQ(c->rawFilter()->valueForKey("extendedDynamicRangeAmount").toDouble(), 1);
    EXPECT_DOUBLE_EQ(slider->doubleValue(), 1);
    EXPECT_GT(brightest(), 1.4f);

    // Open at 32 bits: the document's float layer and its composite keep the highlights above white,
    // in an extended space.
    {
        c->depthPopUp()->selectItemWithTag(32);
        auto document = c->openDocument(true);
        ASSERT_TRUE(document);
        EXPECT_EQ(document->bitDepthMode(), 2);
        ASSERT_TRUE(document->colorSpace());
        EXPECT_TRUE(document->colorSpace()->isExtended());
        auto most = [](const cg::ImageRef &image) {
            // A missing image counts as black, so the comparison fails instead of the test
            // crashing.
            if (!image) return 0.0f;
            // Converted in the image's own colour space, so that no change of space alters or
            // clips the values being measured.
            const QImage pixels = image->toQImage(QImage::Format_RGBA32FPx4, image->colorSpace());
            float value = 0;
            for (int y = 8; y < pixels.height() - 8; ++y)
                for (int x = 8; x < pixels.width() - 8; ++x)
                    value =
                        std::max(value, reinterpret_cast<const float *>(pixels.constScanLine(y))[x * 4 + 1]);
            return value;
        };
        ASSERT_FALSE(document->layers().empty());
        // The layer and the composite are checked separately, because either step could clip the
        // highlights by itself.
        EXPECT_GT(most(document->layers().front()->newCGImageRefWithOptions({})), 1.2f);
        EXPECT_GT(most(document->newCGImage()), 1.2f);
        // Reduced to a smaller size on the way too.
        type(c->widthField(), "48");
        auto smaller = c->openDocument(true);
        ASSERT_TRUE(smaller);
        EXPECT_EQ(smaller->canvasSize(), QSizeF(48, 36));
        ASSERT_FALSE(smaller->layers().empty());
        EXPECT_GT(most(smaller->layers().front()->newCGImageRefWithOptions({})), 1.2f);
    }
}

TEST(GVRawImportController, SettingsAreReadAndAppliedWithOlderKeys) {
    RawFixture f;
    const RAWTestFile file = sizedFile(300, 200);
    auto *c = f.open(file);
    ASSERT_TRUE(c);
    const QVariantMap settings = c->currentSettingsAsPropertyList();
    // The exact number of stored filter settings: this has to change together with the list when a
    // setting is added or dropped.
    EXPECT_EQ(settings.value("rawFilterSettings").toMap().size(), 16);
    EXPECT_EQ(settings.value("width").toInt(), 300);
    EXPECT_EQ(settings.value("height").toInt(), 200);
    EXPECT_EQ(settings.value("colorDepth").toInt(), 16);
    // Holds only before the first edit, since the opening settings are what reset() returns to.
    EXPECT_EQ(c->defaultOpeningSettings(), settings);

    EXPECT_EQ(GVRawImportController::keyNameToPropertyName("inputEV"), "exposure");
    EXPECT_EQ(GVRawImportController::keyNameToPropertyName("inputNoiseReductionAmount"),
              "luminanceNoiseReductionAmount");
    // A name that is already a property name comes back unchanged, so old and new keys can be
    // mixed in one dictionary.
    EXPECT_EQ(GVRawImportController::keyNameToPropertyName("contrastAmount"), "contrastAmount");
    // Mixes both kinds of key: "inputEV" ends up in exposure and "inputBoost" in boostAmount,
    // while "neutralTint" is already current. 150 × 100 has the file's ratio of 3:2, so the size
    // is taken as it is.
    c->resetSettingsTo(
        {{"rawFilterSettings", QVariantMap{{"inputEV", 1.5}, {"inputBoost", 0.25}, {"neutralTint", 20}}},
         {"width", 150},
         {"height", 100},
         {"colorDepth", 8}});
    EXPECT_DOUBLE_EQ(c->rawFilter()->exposure(), 1.5);
    EXPECT_DOUBLE_EQ(c->sliderForProperty("boostAmount")->doubleValue(), 0.25);
    EXPECT_DOUBLE_EQ(c->fieldForProperty("neutralTint")->doubleValue(), 20);
    EXPECT_EQ(c->targetSize(), QSize(150, 100));
    EXPECT_EQ(c->depthPopUp()->selectedTag(), 8);
    // Reset all goes back to the opening settings and the full size.
    c->reset();
    EXPECT_DOUBLE_EQ(c->rawFilter()->exposure(), 0);
    EXPECT_EQ(c->targetSize(), QSize(300, 200));
    EXPECT_EQ(c->depthPopUp()->selectedTag(), 16);
}

TEST(GVRawImportController, PresetsAreSavedAppliedAndRemoved) {
    RawFixture f;
    const RAWTestFile file = sizedFile(300, 200);
    auto *c = f.open(file);
    ASSERT_TRUE(c);
    ns::PopUpButton *presets = c->presetsPopUp();
    ASSERT_TRUE(presets);
    // Opening a window does not store its settings, so a first import has no previous ones to
    // offer.
    EXPECT_FALSE(itemTitled(presets, "Use Previous Import Settings"));
    ASSERT_TRUE(itemTitled(presets, "Save Preset…"));

    type(c->fieldForProperty("neutralTemperature"), "9000");
    pick(presets, "Save Preset…");
    ASSERT_TRUE(c->presetSheet());
    EXPECT_TRUE(c->presetSheet()->isVisible());
    // An empty name: the alert, and the sheet stays.
    c->presetNameField()->setText("   ");
    c->closePresetSheetAction(1);
    EXPECT_EQ(f.alerts.lastMessage(), "Empty Name");
    EXPECT_TRUE(c->presetSheet()->isVisible());
    c->presetNameField()->setText("Warm");
    c->closePresetSheetAction(1);
    EXPECT_FALSE(c->presetSheet()->isVisible());
    ASSERT_TRUE(itemTitled(presets, "Warm"));
    ns::MenuItem *remove = itemTitled(presets, "Remove “Warm”");
    ASSERT_TRUE(remove);
    EXPECT_TRUE(remove->isAlternate());

    // A duplicate name ignoring case: OK keeps the sheet, Replace stores over the old preset.
    type(c->fieldForProperty("neutralTemperature"), "10000");
    // Opens the same sheet as the "Save Preset…" item.
    c->saveDocument();
    c->presetNameField()->setText("warm");
    // The answer has to be queued beforehand, as the alert is asked and answered inside
    // closePresetSheetAction. The first button is OK, which goes back to the sheet; the second is
    // Replace.
    f.alerts.answers = {KLAlert::FirstButtonReturn};
    c->closePresetSheetAction(1);
    EXPECT_EQ(f.alerts.lastMessage(), "Duplicate Name");
    EXPECT_EQ(f.alerts.seen.back().buttons, QStringList({"OK", "Replace"}));
    EXPECT_TRUE(c->presetSheet()->isVisible());
    f.alerts.answers = {KLAlert::SecondButtonReturn};
    c->closePresetSheetAction(1);
    EXPECT_FALSE(c->presetSheet()->isVisible());
    const QVariantMap stored =
        ns::UserDefaults::standardUserDefaults().objectForKey("rawImportPresets").toMap();
    // Replacing drops the old spelling: one preset is left, under the name typed last, "warm", and
    // not a second one beside "Warm".
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored.firstKey(), "warm");
    // Cancel (tag 0) saves nothing.
    c->saveDocument();
    c->presetNameField()->setText("Other");
    c->closePresetSheetAction(0);
    EXPECT_FALSE(itemTitled(presets, "Other"));

    // Another file of another ratio (4:3) takes the preset: its light, and the largest 4:3 size
    // inside the preset's 300 × 200.
    const RAWTestFile other = sizedFile(640, 480);
    auto *d = f.open(other, "other.dng");
    ASSERT_TRUE(d);
    pick(d->presetsPopUp(), "warm");
    EXPECT_NEAR(d->rawFilter()->neutralTemperature(), 10000, 1e-6);
    // At the full width of 300 a 4:3 picture would be 225 high, more than 200. So the height sets
    // the limit: 200 × 4 / 3 = 266.67, cut down to 266 so that it stays inside.
    EXPECT_EQ(d->targetSize(), QSize(266, 200));
    EXPECT_EQ(d->widthField()->integerValue(), 266);
    // The document must have the size shown in the window, with no second rounding to 267 on the
    // way.
    const auto document = d->openDocument(true);
    ASSERT_TRUE(document);
    EXPECT_EQ(document->canvasSize(), QSizeF(266, 200));

    // Removing it through its Alt item.
    pick(d->presetsPopUp(), "Remove “warm”");
    EXPECT_FALSE(itemTitled(d->presetsPopUp(), "warm"));
    EXPECT_TRUE(ns::UserDefaults::standardUserDefaults().objectForKey("rawImportPresets").toMap().isEmpty());
}

TEST(GVRawImportController, OpenRemembersTheSettingsForTheNextImport) {
    RawFixture f;
    const RAWTestFile file = sizedFile(300, 200);
    auto *c = f.open(file);
    ASSERT_TRUE(c);
    type(c->fieldForProperty("exposure"), "0.75");
    type(c->widthField(), "150");
    // The button's own action, used here because it is the step expected to remember the settings
    // for the next window.
    c->ok(c->openButton());
    EXPECT_TRUE(c->isClosed());
    auto *d = f.open(file, "next.dng");
    ASSERT_TRUE(d);
    // A new window starts from its file's own settings. The remembered ones are applied only when
    // their item is picked.
    EXPECT_DOUBLE_EQ(d->rawFilter()->exposure(), 0);
    pick(d->presetsPopUp(), "Use Previous Import Settings");
    EXPECT_DOUBLE_EQ(d->rawFilter()->exposure(), 0.75);
    EXPECT_EQ(d->targetSize(), QSize(150, 100));
}

TEST(GVRawImportController, TheColourProfileOfTheImport) {
    // The desktop's profile folder holds Display P3 only.
    QTemporaryDir profiles;
    // The search paths are changed before the window builds its list of profiles, and put back
    // after the inner block has closed the windows.
    const QByteArray savedHome = qgetenv("XDG_DATA_HOME"), savedDirs = qgetenv("XDG_DATA_DIRS");
    qputenv("XDG_DATA_HOME", QFile::encodeName(profiles.path()));
    // Points to a folder that does not exist, so the profiles installed on the machine cannot get
    // into the list.
    qputenv("XDG_DATA_DIRS", QFile::encodeName(profiles.path() + "/none"));
    QDir().mkpath(profiles.path() + "/icc");
    {
        // The block ends the life of the QFile, which writes out and closes the profile before a
        // window reads it.
        QFile p3(profiles.path() + "/icc/p3.icc");
        ASSERT_TRUE(p3.open(QIODevice::WriteOnly));
        p3.write(cg::ColorSpace::displayP3()->iccData());
    }
    {
        RawFixture f;
        RAWTestFile file;
        file.width = 300;
        file.height = 200;
        auto *c = f.open(file);
        ASSERT_TRUE(c);
        ns::PopUpButton *colours = c->colorPopUp();
        ASSERT_TRUE(colours);
        // A camera file names no profile: "Unknown Color Profile" after the listed ones, selected.
        EXPECT_EQ(colours->titleOfSelectedItem(), "Unknown Color Profile");
        EXPECT_FALSE(c->selectedProfile());
        // Without a chosen profile the key is left out altogether, not stored with an empty value.
        EXPECT_FALSE(c->currentSettingsAsPropertyList().contains("profilePath"));
        ns::MenuItem *p3 = nullptr, *p3Path = nullptr;
        // A profile has two items: one with its name and an alternate with its path, which ends in
        // ".icc". With a single profile in the folder, this loop finds exactly that pair.
        for (int i = 0; i < colours->numberOfItems(); ++i) {
            ns::MenuItem *item = colours->itemAtIndex(i);
            if (item->title().endsWith(".icc") && item->isAlternate())
                p3Path = item;
            else if (!item->isSeparatorItem() && item->title() != "Unknown Color Profile")
                p3 = item;
        }
        ASSERT_TRUE(p3 && p3Path);
        // The path alternate selects the visible item of its profile.
        emit colours->activated(p3Path);
        EXPECT_EQ(colours->selectedItem(), p3);
        ASSERT_TRUE(c->selectedProfile());
        EXPECT_EQ(c->currentSettingsAsPropertyList().value("profilePath").toString(),
                  profiles.path() + "/icc/p3.icc");
        const auto document = c->openDocument(true);
        ASSERT_TRUE(document);
        EXPECT_TRUE(cg::ColorSpace::equal(document->colorSpace(), cg::ColorSpace::displayP3()));
        // Settings bring the profile back; the reset goes to the file's own.
        // (The reset builds the pop-up's items anew: the item seen before is gone, its title stays.)
        const QVariantMap settings = c->currentSettingsAsPropertyList();
        const QString p3Title = p3->title();
        c->reset();
        EXPECT_FALSE(c->selectedProfile());
        c->resetSettingsTo(settings);
        ASSERT_TRUE(colours->selectedItem());
        EXPECT_EQ(colours->selectedItem()->title(), p3Title);
    }
    qputenv("XDG_DATA_HOME", savedHome);
    qputenv("XDG_DATA_DIRS", savedDirs);
}

TEST(GVRawImportController, AHandedOverFileIsSavedBackWhereTheHandOffSays) {
    RawFixture f;
    const RAWTestFile file = sizedFile(300, 200);
    // The subfolder is part of the file name passed to open(), so it has to exist before the file
    // is written.
    ASSERT_TRUE(QDir(f.folder.path()).mkpath("TemporaryItems"));
    auto *c = f.open(file, "TemporaryItems/IMG 7 (com.kestrelloom.photoedit.rawto.tiff).dng");
    ASSERT_TRUE(c);
    const auto document = c->openDocument(false);
    ASSERT_TRUE(document);
    // The part in brackets is cut from the name and its last piece, "tiff", becomes the new
    // extension. The space before the bracket stays, which is why the name is "IMG 7 .tiff".
    EXPECT_EQ(document->filePath(), f.folder.filePath("TemporaryItems/IMG 7 .tiff"));
    EXPECT_EQ(document->fileType(), "public.tiff");

    // Outside the hand-off folders the same name opens untitled.
    auto *plain = f.open(file, "IMG 7 (com.kestrelloom.photoedit.rawto.tiff).dng");
    ASSERT_TRUE(plain);
    const auto untitled = plain->openDocument(false);
    ASSERT_TRUE(untitled);
    EXPECT_TRUE(untitled->filePath().isEmpty());
}

TEST(GVRawImportController, ASmallerImportIsReducedWithLanczosNotSampled) {
    RawFixture f;
    // Stripes two pixels wide: a quarter of the size sampled every fourth pixel would keep one
    // phase only (all dark or all light); a reduction averages them.
    RAWTestFile file = sizedFile(640, 480);
    // Columns 0 and 1 are dark (0.1), 2 and 3 light (0.7), and so on with a period of four. At a
    // quarter of the width, one pixel of the result stands for one whole period.
    file.scene = [](int x, int) {
        const double v = (x / 2) % 2 ? 0.7 : 0.1;
        return std::array<double, 3>{v, v, v};
    };
    auto *c = f.open(file);
    ASSERT_TRUE(c);
    c->widthField()->setText("160");
    emit c->widthField()->editingFinished();
    // An ASSERT, because the loop further down reads pixels by fixed positions within 160 × 120.
    ASSERT_EQ(c->targetSize(), QSize(160, 120));
    const auto document = c->openDocument(true);
    ASSERT_TRUE(document);
    EXPECT_EQ(document->canvasSize(), QSizeF(160, 120));
    auto layer = document->layers().front();
    // Read in linear light, so the values can be compared directly with the 0.1 and 0.7 of the
    // scene.
    const QImage pixels =
        layer->newCGImageRefWithOptions({})->toQImage(QImage::Format_RGBA64, cg::ColorSpace::linearSRGB());
    ASSERT_EQ(pixels.size(), QSize(160, 120));
    double lowest = 1, highest = 0;
    // The stripes run from top to bottom, so every tenth row is enough. The pixels near the edges
    // are left out.
    for (int y = 20; y < 100; y += 10)
        for (int x = 10; x < 150; ++x) {
            const double v = reinterpret_cast<const QRgba64 *>(pixels.constScanLine(y))[x].green() / 65535.0;
            lowest = std::min(lowest, v);
            highest = std::max(highest, v);
        }
    // The average of the two stripes in linear light is 0.4.
    EXPECT_GT(lowest, 0.28);
    EXPECT_LT(highest, 0.52);
}

TEST(GVRawImportController, TheDecoderVersionShowsWithItsPreference) {
    RawFixture f;
    // Set after the fixture, whose constructor removes this key, and before the window is opened.
    // The fixture's destructor removes it again.
    ns::UserDefaults::standardUserDefaults().setBool(true, "showRAWVersion");
    auto *c = f.open(sizedFile(300, 200));
    ASSERT_TRUE(c);
    ASSERT_TRUE(c->versionPopUp());
    EXPECT_FALSE(c->versionPopUp()->isHidden());
    EXPECT_EQ(c->versionPopUp()->numberOfItems(), 1);
}

TEST(GVRawImportController, ALargerWindowFitsThePreviewLarger) {
    RawFixture f;
    auto *c = f.open(sizedFile(1200, 800));
    ASSERT_TRUE(c);
    KLCICanvas *canvas = c->previewView();
    ASSERT_TRUE(canvas);
    const double before = canvas->scale();
    EXPECT_LT(before, 1) << "a picture larger than the window starts fitted";
    // Kept from before the resize, to tell a newly developed preview from the old one merely drawn
    // larger.
    const int developed = c->previewImage().width();
    c->window()->resize(c->window()->width() + 300, c->window()->height() + 200);
    // The new scale and the new development arrive through the event loop, so both are awaited.
    // The factor of 1.1 makes sure that the fit really changed.
    EXPECT_TRUE(spinUntil([&] { return canvas->scale() > before * 1.1; }))
        << before << " → " << canvas->scale();
    EXPECT_TRUE(spinUntil([&] { return c->previewImage().width() > developed; }))
        << "the preview is developed for the larger zoom: " << developed << " → "
        << c->previewImage().width();
}

TEST(GVRawImportController, ThePreviewIsAZoomableCanvasOfTheTargetSize) {
    RawFixture f;
    ns::UserDefaults::standardUserDefaults().setBool(true, "disallowRAWDraft");
    auto *c = f.open(sizedFile(1200, 800));
    // Removed at once, whether or not the window opened, because the fixture does not clear this
    // key.
    ns::UserDefaults::standardUserDefaults().removeObjectForKey("disallowRAWDraft");
    ASSERT_TRUE(c);
    KLCICanvas *canvas = c->previewView();
    ASSERT_TRUE(canvas && c->zoomSlider() && c->zoomLabel() && c->zoomInButton() && c->zoomOutButton());
    // The canvas is the target size, fitted to the window, and the preview is developed at the zoom.
    EXPECT_EQ(c->pixelBoundsForCICanvas(canvas), QRectF(0, 0, 1200, 800));
    EXPECT_EQ(canvas->canvasBoundsPX(), QRectF(0, 0, 1200, 800));
    const double fit = canvas->scale();
    EXPECT_NEAR(fit, canvas->zoomToFitScale(), 1e-9);
    EXPECT_EQ(c->zoomLabel()->text(), KLCanvasScaleLabel(fit));
    // The preview has as many pixels as the screen shows: at a scale of 0.5 on a display with a
    // backing scale of 2 that would be 1200 × 0.5 × 2 = 1200. The 2 pixels allow for rounding.
    EXPECT_NEAR(c->previewImage().width(), 1200 * fit * canvas->backingScale(), 2);
    ASSERT_TRUE(canvas->currentImage());
    // The canvas image keeps the extent of the full target size even though fewer pixels were
    // developed, so positions on the canvas do not depend on the zoom.
    EXPECT_EQ(canvas->currentImage()->extent(), QRectF(0, 0, 1200, 800));

    // 100 %: the slider's middle, and the whole target size developed.
    c->scaleToActualSize();
    EXPECT_DOUBLE_EQ(canvas->scale(), 1);
    EXPECT_EQ(c->zoomLabel()->text(), "100%");
    // The slider's value is 0 at 100 %, above 0 when zoomed in and below 0 when zoomed out.
    EXPECT_NEAR(c->zoomSlider()->doubleValue(), 0, 1e-9);
    EXPECT_TRUE(spinUntil([&] { return c->previewImage().width() == 1200; })) << c->previewImage().width();
    // The buttons and the actions step the scale; the slider follows and moving it zooms.
    c->zoomInButton()->click();
    EXPECT_GT(canvas->scale(), 1);
    EXPECT_GT(c->zoomSlider()->doubleValue(), 0);
    // Twice, because the first step only takes back the zoom in from above and the second goes
    // below 100 %.
    c->zoomOut();
    c->zoomOut();
    EXPECT_LT(canvas->scale(), 1);
    c->zoomSlider()->setDoubleValue(0);
    EXPECT_NEAR(canvas->scale(), 1, 1e-9);
    QObject tagged;
    // The sender's tag is a percentage: 50 means a scale of 0.5.
    tagged.setProperty("tag", 50);
    c->scaleToTag(&tagged);
    EXPECT_DOUBLE_EQ(canvas->scale(), 0.5);
    c->zoomToFit();
    // The window has not been resized since the start, so the scale noted then is still the right
    // fit.
    EXPECT_NEAR(canvas->scale(), fit, 1e-9);
    // A double click on the slider goes back to 100 %.
    EXPECT_EQ(c->zoomSlider()->doubleClickAction(), "scaleToActualSize:");
    EXPECT_EQ(c->zoomSlider()->target(), c);

    // A smaller target keeps the fitted canvas fitted to its new size.
    c->widthField()->setText("300");
    emit c->widthField()->editingFinished();
    EXPECT_EQ(canvas->canvasBoundsPX(), QRectF(0, 0, 300, 200));
    EXPECT_NEAR(canvas->scale(), canvas->zoomToFitScale(), 1e-9);
    EXPECT_EQ(canvas->currentImage()->extent(), QRectF(0, 0, 300, 200));

    // The depth mode of the selected depth.
    const struct { int tag, mode; } depths[] = {{8, 0}, {16, 1}, {32, 2}};
    for (const auto &row : depths) {
        c->depthPopUp()->selectItemWithTag(row.tag);
        EXPECT_EQ(c->bitDepthForCICanvas(canvas), row.mode) << row.tag;
    }
}

TEST(GVRawImportController, TheHelpButtonOpensThePageAboutRAWFiles) {
    RawFixture f;
    QTemporaryDir folder;
    // The delegate gets a defaults file of its own in a temporary folder, so its setup does not
    // write into the standard defaults the other tests use.
    ns::UserDefaults prefs(folder.filePath("prefs.ini"));
    GVAppDelegate::setupDefaults(prefs);
    auto *appDelegate = new GVAppDelegate(prefs);
    ns::setApplicationDelegate(appDelegate);
    QList<QUrl> opened;
    const auto savedOpen = GVAppDelegate::commandHooks().openURL;
    // Collects the address instead of opening a browser. The lambda refers to the local list, so
    // the old hook has to be back before this test returns.
    GVAppDelegate::commandHooks().openURL = [&](const QUrl &url) { opened << url; };
    auto *c = f.open(sizedFile(300, 200));
    // A plain `if` here, since an ASSERT would return and skip the clean-up below when the window
    // did not open. The ASSERT on the same pointer follows once everything is restored.
    if (c) {
        ASSERT_TRUE(c->helpButton());
        c->helpButton()->click();
    }
    GVAppDelegate::commandHooks().openURL = savedOpen;
    // The application lets go of the delegate before it is deleted, so it is not left with a
    // pointer to a destroyed object.
    ns::setApplicationDelegate(nullptr);
    delete appDelegate;
    ASSERT_TRUE(c);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.front(), GVAppDelegate::helpURLForTopic("raw_image_support"));
    // The address is a local file, so this also proves that the help page exists at that place.
    EXPECT_TRUE(QFile::exists(opened.front().toLocalFile())) << opened.front().toString().toStdString();
}
