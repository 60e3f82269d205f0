// The export window driven as a person drives it, on the offscreen platform: a two-layer 300 × 200
// document (the upper layer half transparent), the encoder's real work or a test stand-in where the
// timing matters.
#include "../../document/tests/DocumentTestSupport.h"

#include "GVStartup.h"
#include "cg/BitmapContext.h"
#include "color/GVColorWell.h"
#include "dialogs/GVDataMergeController.h"
#include "dialogs/GVDialogs.h"
#include "document/GVDocument.h"
#include "document/GVDocumentActions.h"
#include "document/GVImageHelpers.h"
#include "export/GVExportPDFView.h"
#include "export/GVWebExportController.h"
#include "export/GVWebExportRegistration.h"
#include "foundation/KLAlert.h"
#include "foundation/KLDoubleActionSlider.h"
#include "foundation/KLFileUtilities.h"
#include "graphics/GVBoxedShape.h"
#include "graphics/GVShapeLayer.h"
#include "io/ImageProperties.h"
#include "io/ImageTypes.h"
#include "layers/GVBitmapLayer.h"
#include "layers/GVGroupLayer.h"
#include "ns/Pasteboard.h"
#include "ns/Responder.h"
#include "ns/Toolbar.h"
#include "ns/UserDefaults.h"
#include "shell/GVAppDelegate.h"
#include "shell/GVApplication.h"
#include "svg/GVCGImageFromVectorflat.h"
#include "window/KLFileNameItems.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QProcess>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <atomic>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>

namespace {

// A picture of one colour over the whole canvas, alpha `a`.
cg::ImageRef solidImage(size_t width, size_t height, uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
    // The products are worked out as int, so they cannot overflow a byte, and the division rounds
    // down: a channel of 200 at alpha 128 becomes 200 × 128 / 255 = 100. With the default alpha of
    // 255 a channel keeps its value.
    return seededImage(width, height, 1, [&](uint8_t *p, size_t, std::mt19937 &) {
        // Premultiplied.
        p[0] = uint8_t(r * a / 255), p[1] = uint8_t(g * a / 255), p[2] = uint8_t(b * a / 255), p[3] = a;
    });
}

// Answers alerts automatically and records their texts; each alert takes the next planned answer.
struct Alerts {
    // Both lists grow together, so the same index in each belongs to the same alert.
    std::vector<QString> messages, informatives;
    // Used up from the front, one for each alert. When it is empty the alert gets a
    // default-constructed response, so a test that cares about the choice must plan it beforehand.
    std::vector<int> answers;
    // Whatever responder was installed before; the destructor puts it back, so the object's
    // lifetime bounds the time in which alerts are answered.
    KLAlert::Responder previous;
    Alerts() {
        // The lambda keeps `this`, so the object has to stay where it was built for as long as it
        // is installed.
        previous = KLAlert::setAutomaticResponder([this](const KLAlert::Request &request) {
            messages.push_back(request.messageText);
            informatives.push_back(request.informativeText);
            KLAlert::Response response;
            if (!answers.empty()) {
                response.modalResponse = answers.front();
                answers.erase(answers.begin());
            }
            return response;
        });
    }
    ~Alerts() { KLAlert::setAutomaticResponder(previous); }
};

// An encoder stand-in that holds every encode until released, counting them.
struct HeldEncoder {
    // Guards `released`. The two counters are atomic instead, because the test's thread polls them
    // without taking the lock.
    std::mutex mutex;
    std::condition_variable wake;
    bool released = false;
    std::atomic<int> entered{0}, left{0};
    HeldEncoder() {
        // The hook must run on another thread than the test's: it blocks here while the test goes
        // on changing settings. It has to be installed before the encode it should hold is
        // started, so the tests build this object before opening the window.
        GVWebExportController::setEncodeHookForTesting(
            [this](KLImageEncoder &encoder, const cg::ImageRef &image) {
                // Counted before the wait, so that `entered == 1` tells a test that an encode is
                // under way and held.
                ++entered;
                {
                    // The inner block gives the lock back before encoding. With the lock kept,
                    // encodes released together would run one after the other.
                    std::unique_lock lock(mutex);
                    wake.wait(lock, [this] { return released; });
                }
                QByteArray data = encoder.encodeImage(image);
                // The last use of this object in the call; the destructor counts on that when it
                // compares `left` with `entered`.
                ++left;
                return data;
            });
    }
    // `released` stays true from here on, so encodes that start later pass the wait without
    // stopping. That is what lets a follow-up encode finish in the tests below.
    void release() {
        std::lock_guard lock(mutex);
        released = true;
        wake.notify_all();
    }
    // The order matters: the hook comes off first so that new encodes do not enter, then the
    // waiting ones are let go, then their end is awaited because they still use the mutex and
    // counters. The wait gives up after 30 seconds instead of hanging the run.
    ~HeldEncoder() {
        GVWebExportController::setEncodeHookForTesting(nullptr);
        release();
        // Every held call has left this object before it goes.
        QElapsedTimer timer;
        timer.start();
        while (left < entered && timer.elapsed() < 30000)
            QThread::msleep(5);
    }
};

// Opens documents and export windows and clears away what they leave in the process. Defaults, the
// presets file and the static hooks are shared by all tests, so SetUp() resets them before a test
// and TearDown() closes windows, lets jobs end and only then closes documents.
class WebExport : public ::testing::Test {
protected:
    void SetUp() override {
        GVRegisterAtStartup();
        GVWebExportRegister();
        auto &defaults = ns::UserDefaults::standardUserDefaults();
        // Stored values win over registered ones, so anything left by an earlier test is removed
        // first. Only then do the registered JPEG and 0.9 below show through.
        for (const char *key : {"lastWebExportSettings", "forgetLastUsedExportColorProfile",
                                "shortExtensions", "defaultSavePath", "GVIsTesting"})
            defaults.removeObjectForKey(QString::fromLatin1(key));
        defaults.registerDefaults({{QStringLiteral("lastWebExportSettings"),
                                    QVariantMap{{QStringLiteral("uti"), QStringLiteral("public.jpeg")},
                                                {QStringLiteral("compressionAmount"), 0.9}}}});
        // Deleting the file is not enough: the default presets are copied once, at first use, and
        // the reset makes the next use count as the first again.
        QFile::remove(GVWebExportController::webExportPresetsPath());
        GVWebExportController::resetDefaultPresetsCopyForTesting();
    }
    // Closing goes from the windows inwards: windows, running jobs, deferred deletions, documents.
    // Closing a document earlier would take it away from a job that may still need it.
    void TearDown() override {
        // The pointers are weak, so a window that was closed and destroyed during the test reads
        // as null and is passed over.
        for (GVWebExportController *controller : controllers)
            if (controller && controller->window()) controller->window()->close();
        // The jobs of closed windows run to their end (the document's data is made on this thread).
        spinUntil([] { return GVWebExportController::runningJobs() == 0; }, 60000);
        // Objects that used deleteLater() are destroyed now, while their documents are still open,
        // rather than at some later turn of the event loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (auto &document : documents)
            if (!document->isClosed()) document->close();
        GVDocument::setSavePanelRunner(nullptr);
        ns::UserDefaults::standardUserDefaults().removeObjectForKey(QStringLiteral("GVIsTesting"));
    }

    // The two-layer test document: opaque blue below, a half transparent red layer above (covering
    // the whole canvas), or a single opaque layer.
    std::shared_ptr<GVDocument> makeDocument(QSize size = QSize(300, 200), bool twoLayers = true,
                                             bool transparent = false) {
        // The flags combine: by default the red layer lies over opaque blue and the result is
        // opaque; `twoLayers` false leaves the blue alone; `transparent` drops the blue, so the
        // half transparent red is all there is and the picture has alpha. Both at once, false and
        // true, would give a document without layers.
        auto document = GVDocument::create();
        document->setColorSpace(cg::ColorSpace::sRGB());
        document->setCanvasSize(QSizeF(size));
        document->makeWindowControllers();
        if (!transparent) {
            auto base = GVBitmapLayer::layerWithImage(
                solidImage(size_t(size.width()), size_t(size.height()), 0, 0, 255), QPointF(0, 0), document);
            document->baseGroup()->addLayer(base);
        }
        if (twoLayers) {
            auto upper = GVBitmapLayer::layerWithImage(
                solidImage(size_t(size.width()), size_t(size.height()), 255, 0, 0), QPointF(0, 0), document);
            // The transparency comes from the layer's opacity, not from its pixels, which are
            // solid red.
            upper->setOpacity(0.5f);
            document->baseGroup()->addLayer(upper);
        }
        // Remembered so that TearDown() can close it and so that it outlives the test's own
        // pointer.
        documents.push_back(document);
        return document;
    }

    // The switch must be written before the window is made, since it is what suppresses the
    // window's first encode. With `encode` false the counters start at 0 and the first encode is
    // the one that chooseFormat() brings about.
    GVWebExportController *open(const std::shared_ptr<GVDocument> &document, bool encode = true) {
        ns::UserDefaults::standardUserDefaults().setBool(!encode, QStringLiteral("GVIsTesting"));
        GVWebExportController *controller = GVWebExportController::webExportForDocument(document);
        controllers.push_back(controller);
        return controller;
    }

    // `shown` is a total since the window opened, not a number of further results: after one
    // result a test waits for 2. The second condition keeps a result from counting while a newer
    // encode is still running. With 0 it merely waits until the window is idle.
    static bool waitForResult(GVWebExportController *controller, int shown) {
        return spinUntil([&] { return controller->resultsShown() >= shown && !controller->isEncoding(); },
                         30000);
    }

    std::vector<std::shared_ptr<GVDocument>> documents;
    // Weak pointers, because a window may be closed and destroyed by the test itself.
    std::vector<QPointer<GVWebExportController>> controllers;
};

// ---- opening ----

TEST_F(WebExport, TheFormatMenuListsTheOutputFormatsInOrder) {
    GVWebExportController *controller = open(makeDocument(), false);
    QStringList expected = {"PNG", "JPEG", "JPEG (MozJPEG)", "JPEG XL", "GIF", "HEIC", "TIFF", "WebP"};
    // Whether AVIF can be written depends on the machine's encoder, so the entry is expected only
    // where it is available, between WebP and the separator.
    if (KLImageEncoder::canEncodeAVIF()) expected << "AVIF";
    expected << "-"
             << "Animated GIF"
             << "Animated PNG"
             << "JPEG2000"
             << "KTX"
             << "Microsoft BMP"
             << "OpenEXR"
             << "Photoshop (layered)"
             << "Photoshop (single layer)"
             << "PDF"
             << "SVG"
             << "TIFF (layered)"
             << "TGA";
    EXPECT_EQ(controller->formatTitles(), expected);
}

TEST_F(WebExport, DataMergeModeOffersOnlyTheFlatFormats) {
    auto document = makeDocument();
    // This window is not made through open(), so the test sets the switch itself to keep the first
    // encode away.
    ns::UserDefaults::standardUserDefaults().setBool(true, QStringLiteral("GVIsTesting"));
    GVWebExportController *controller = GVWebExportController::webExportForDataMerge(document);
    controllers.push_back(controller);
    QStringList expected = {"PNG", "JPEG", "JPEG (MozJPEG)", "JPEG XL", "GIF", "HEIC", "TIFF", "WebP"};
    if (KLImageEncoder::canEncodeAVIF()) expected << "AVIF";
    expected << "-"
             << "JPEG2000"
             << "KTX"
             << "OpenEXR"
             << "TGA";
    EXPECT_EQ(controller->formatTitles(), expected);
    // The resizing controls are missing as well in this mode.
    EXPECT_FALSE(controller->shownOptionPanels().contains("resize"));
}

TEST_F(WebExport, DataMergeModeWritesEveryRowIntoTheChosenFolder) {
    GVInstallDialogs();
    EXPECT_TRUE(GVDocumentActionHooks::shared().dataMergeExport)
        << "Export with Data Merge… reaches this window";
    QTemporaryDir folder;
    // The header line names the column that holds the file names, so the two rows should become
    // "first.png" and "second.png", with the extension added by the chosen format.
    const QString csv = folder.filePath("rows.csv");
    QFile file(csv);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("#Filename\nfirst\nsecond\n");
    file.close();
    auto document = makeDocument(QSize(30, 20));
    // The document gets its merge controller before the window is made, so the window finds the
    // rows when it opens.
    document->makeMergeControllerWithURLData(
        GVDataMergeController::bookmarkDataForURL(QUrl::fromLocalFile(csv), {}));
    ns::UserDefaults::standardUserDefaults().setBool(false, QStringLiteral("GVIsTesting"));
    GVWebExportController *controller = GVWebExportController::webExportForDataMerge(document);
    controllers.push_back(controller);
    ASSERT_TRUE(controller->chooseFormat(io::kTypePNG));
    ASSERT_TRUE(waitForResult(controller, 1));
    const QString out = folder.filePath("out");
    // A folder of its own for the output: the CSV lies directly in `folder` and would be counted
    // with the files otherwise.
    QDir().mkpath(out);
    bool askedForFolder = false;
    GVDocument::setSavePanelRunner([&](GVDocument::SavePanelRequest &request) {
        askedForFolder = request.chooseDirectory;
        return out;
    });
    // The ordinary save command is used; in this mode it has to ask for a folder instead of a file
    // name.
    controller->saveDocument();
    EXPECT_TRUE(askedForFolder);
    // saveDocument() may return before the rows are written, so the folder is polled until both
    // files are there.
    EXPECT_TRUE(spinUntil([&] { return QDir(out).entryList(QDir::Files).size() == 2; }, 30000));
    EXPECT_EQ(QDir(out).entryList(QDir::Files, QDir::Name), QStringList({"first.png", "second.png"}));
    EXPECT_TRUE(QImageReader(QDir(out).filePath("first.png")).canRead());
    auto merge = std::dynamic_pointer_cast<GVDataMergeController>(document->dataMergeController());
    ASSERT_TRUE(merge);
    // The second file can exist before the export is over, so the end is awaited too before the
    // options of the last export are examined.
    EXPECT_TRUE(spinUntil([&] { return !merge->isExporting(); }, 30000));
    EXPECT_EQ(merge->lastExportOptions().value(KLImageEncodeUTI).toString(), io::kTypePNG);
    EXPECT_FALSE(merge->lastExportOptions().contains(KLImageEncodeColorProfile))
        << "the document's own profile adds no such key";
    EXPECT_DOUBLE_EQ(merge->lastExportOptions().value(KLImageEncodeDPI).toDouble(), document->dpi().width());
}

TEST_F(WebExport, DataMergeModesPagingBarFollowsTheRows) {
    GVInstallDialogs();
    QTemporaryDir folder;
    struct Case {
        const char *csv;
        QString firstLabel;
        bool nextAtFirst;
    };
    for (const Case &c : {Case{"#Filename\na\nb\nc\n", "1 of 3 rows", true},
                          Case{"#Filename\nonly\n", "1 of 1 rows", false}}) {
        // The name is derived from the content, so the two cases do not write to the same file.
        const QString csv = folder.filePath(QString::number(qHash(QByteArray(c.csv))) + ".csv");
        QFile file(csv);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.csv);
        file.close();
        auto document = makeDocument(QSize(30, 20));
        document->makeMergeControllerWithURLData(
            GVDataMergeController::bookmarkDataForURL(QUrl::fromLocalFile(csv), {}));
        ns::UserDefaults::standardUserDefaults().setBool(true, QStringLiteral("GVIsTesting"));
        GVWebExportController *controller = GVWebExportController::webExportForDataMerge(document);
        controllers.push_back(controller);
        EXPECT_TRUE(controller->shownOptionPanels().contains("dataMerge")) << c.csv;
        EXPECT_EQ(controller->dataMergePagingLabel()->text(), c.firstLabel);
        EXPECT_FALSE(controller->dataMergeStartButton()->isEnabled());
        EXPECT_FALSE(controller->dataMergePreviousButton()->isEnabled());
        EXPECT_EQ(controller->dataMergeNextButton()->isEnabled(), c.nextAtFirst);
        EXPECT_EQ(controller->dataMergeEndButton()->isEnabled(), c.nextAtFirst);
        // With a single row there is nowhere to go and all four buttons are off. What follows
        // needs a second row.
        if (!c.nextAtFirst) continue;
        // Jumping to the end of three rows mirrors the start: forward goes off and backward comes
        // on.
        controller->dataMergeEndButton()->click();
        EXPECT_EQ(controller->dataMergePagingLabel()->text(), QStringLiteral("3 of 3 rows"));
        EXPECT_FALSE(controller->dataMergeNextButton()->isEnabled());
        EXPECT_TRUE(controller->dataMergeStartButton()->isEnabled());
        // Cancelling the folder chooser leaves the window open.
        GVDocument::setSavePanelRunner([](GVDocument::SavePanelRequest &) { return QString(); });
        // An empty path from the runner is how a cancelled chooser looks to the caller.
        controller->saveDataMerge();
        EXPECT_TRUE(controller->window()->isVisible());
    }
}

TEST_F(WebExport, AnotherRowShownRebuildsThePreviewsSource) {
    GVInstallDialogs();
    QTemporaryDir folder;
    const QString csv = folder.filePath("rows.csv");
    QFile file(csv);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("#Filename\na\nb\n");
    file.close();
    auto document = makeDocument(QSize(30, 20));
    document->makeMergeControllerWithURLData(
        GVDataMergeController::bookmarkDataForURL(QUrl::fromLocalFile(csv), {}));
    // This is the plain export window, not the data merge one; it too has to follow the row shown
    // in the document.
    GVWebExportController *controller = open(document, false);
    ASSERT_TRUE(controller->chooseFormat(io::kTypePNG));
    ASSERT_TRUE(waitForResult(controller, 1));
    // The total is taken before the reload, so that `shown + 1` can be reached only by an encode
    // that came after it.
    const int shown = controller->resultsShown();
    auto merge = std::dynamic_pointer_cast<GVDataMergeController>(document->dataMergeController());
    ASSERT_TRUE(merge);
    merge->reloadAndPreviewDataMerge();
    EXPECT_TRUE(waitForResult(controller, shown + 1)) << "a page change encodes the preview again";
}

// The values come from the registered defaults in SetUp(), as nothing has been stored yet. The
// compression is kept as a fraction, 0.9, while the field shows whole percent, 90.
TEST_F(WebExport, TheFirstWindowProposesJPEGAtNinetyPercentAndIsTitledAfterTheFile) {
    QTemporaryDir folder;
    auto document = makeDocument();
    document->setFilePath(folder.filePath("Photo.orvia"));
    GVWebExportController *controller = open(document, false);
    EXPECT_EQ(controller->selectedUTI(), io::kTypeJPEG);
    EXPECT_NEAR(controller->webExportCompression(), 0.9, 1e-6);
    EXPECT_EQ(controller->compressionTextField()->value(), 90);
    EXPECT_EQ(controller->window()->windowTitle(), "Export Photo.orvia");
    EXPECT_EQ(controller->encodesStarted(), 0) << "GVIsTesting suppresses the first encode";
}

TEST_F(WebExport, EscapeClosesTheWindowAsCancelDoes) {
    GVWebExportController *controller = open(makeDocument(), false);
    // Closing may also destroy the window, so the wait below accepts either a null pointer or a
    // hidden window.
    QPointer<QWidget> window = controller->window();
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_TRUE(spinUntil([&] { return !window || !window->isVisible(); }, 3000));
}

// Mode 0 gives one step of an 8-bit channel, 1/255 or about 0.0039; mode 1 gives 1/65536, about
// 0.000015; mode 2 has the fixed value 0.0001. The depth is set before the window opens, which is
// when the preview picks up its tolerance.
TEST_F(WebExport, ThePreviewsDifferenceToleranceFollowsTheDocumentsDepth) {
    const struct {
        int mode;
        double tolerance;
    } cases[] = {{0, 1.0 / 255.0}, {1, 1.0 / 65536.0}, {2, 0.0001}};
    for (const auto &c : cases) {
        auto document = makeDocument(QSize(30, 20));
        document->setBitDepthMode(c.mode);
        GVWebExportController *controller = open(document, false);
        EXPECT_DOUBLE_EQ(controller->exportPreviewView()->differenceTolerance(), c.tolerance) << c.mode;
    }
}

TEST_F(WebExport, ForgettingTheProfileLeavesItOutOfTheStoredSettings) {
    auto &defaults = ns::UserDefaults::standardUserDefaults();
    GVWebExportController *controller = open(makeDocument(), false);
    controller->chooseFormat(io::kTypePNG);
    ASSERT_TRUE(waitForResult(controller, 0));
    controller->storeCurrentSettingsForNextOpen();
    // Whether a profile path is part of the settings depends on the profile selected, so the
    // stored dictionary is compared with the current preset instead of with a fixed answer.
    const bool hasPath = controller->exportPresetForCurrentParameters().contains("selectedProfilePath");
    EXPECT_EQ(defaults.dictionaryForKey("lastWebExportSettings").contains("selectedProfilePath"), hasPath);
    defaults.setBool(true, "forgetLastUsedExportColorProfile");
    // With the preference on, the key has to be missing whatever `hasPath` was. Storing again must
    // also take out a path written by the call before.
    controller->storeCurrentSettingsForNextOpen();
    EXPECT_FALSE(defaults.dictionaryForKey("lastWebExportSettings").contains("selectedProfilePath"));
    defaults.removeObjectForKey("forgetLastUsedExportColorProfile");
}

// ---- option rules ----

TEST_F(WebExport, TheShownPanelsFollowTheType) {
    GVWebExportController *controller = open(makeDocument(), false);
    // The lists are compared in order, so the sequence of the panels counts as well as their
    // presence.
    const struct {
        QString type;
        QStringList panels;
    } cases[] = {
        {io::kTypePNG, {"depth", "resize", "palette"}},
        {io::kTypeJPEG, {"resize", "quality"}},
        {kUTTypeKLJPEG2000, {"depth", "resize", "quality"}},
        {io::kTypeHEIC, {"depth", "resize", "quality"}},
        {io::kTypeTIFF, {"depth", "resize", "compression"}},
        {kUTTypeKLMultiPageTIFF, {"depth", "compression"}},
        {QStringLiteral("com.truevision.tga-image"), {"resize", "compression"}},
        {io::kTypePDF, {"pdf"}},
        {kUTTypeKLAnimatedGIF, {"animation"}},
        {io::kTypeGIF, {"resize"}},
    };
    for (const auto &c : cases) {
        ASSERT_TRUE(controller->chooseFormat(c.type)) << c.type.toStdString();
        EXPECT_EQ(controller->shownOptionPanels(), c.panels) << c.type.toStdString();
        for (const QString &panel : c.panels)
            EXPECT_FALSE(controller->optionPanel(panel)->isHidden()) << panel.toStdString();
    }
}

// The three items stay in place and only the text of the second changes, 10 bits for HEIC and 16
// for PNG. Code that looks an item up by position or data can therefore keep doing so across
// formats.
TEST_F(WebExport, DepthItemsAreRetitledForHEICWithoutARebuild) {
    GVWebExportController *controller = open(makeDocument(), false);
    ASSERT_TRUE(controller->chooseFormat(io::kTypeHEIC));
    QComboBox *depth = controller->depthPopup();
    ASSERT_EQ(depth->count(), 3);
    EXPECT_EQ(depth->itemText(0), "8 Bits Per Channel");
    EXPECT_EQ(depth->itemText(1), "10 Bits Per Channel");
    EXPECT_EQ(depth->itemText(2), "32 Bits Per Channel");
    QPointer<QComboBox> same = depth;
    ASSERT_TRUE(controller->chooseFormat(io::kTypePNG));
    EXPECT_EQ(depth->itemText(1), "16 Bits Per Channel");
    EXPECT_EQ(depth->count(), 3);
    // The 32-bit item is for TIFF only.
    auto *model = qobject_cast<QStandardItemModel *>(depth->model());
    EXPECT_FALSE(model->item(2)->isEnabled());
    ASSERT_TRUE(controller->chooseFormat(io::kTypeTIFF));
    EXPECT_TRUE(model->item(2)->isEnabled());
}

// With reduction off the label shows the 2²⁴ colours of three 8-bit channels. Power 0 stands for
// the full 256 colours, not for one, and 4 on the slider gives 16. The depth menu goes off because
// a palette settles the depth.
TEST_F(WebExport, PaletteReductionDisablesTheDepthAndShowsTheColourCount) {
    GVWebExportController *controller = open(makeDocument(), false);
    ASSERT_TRUE(controller->chooseFormat(io::kTypePNG));
    EXPECT_EQ(controller->indexedPNGColorCountLabel()->text(), "2²⁴");
    EXPECT_TRUE(controller->depthPopup()->isEnabled());
    controller->indexPNGButton()->click();
    EXPECT_TRUE(controller->shouldIndexPNGColor());
    EXPECT_EQ(controller->indexPNGColorPower(), 0u);
    EXPECT_EQ(controller->indexedPNGColorCountLabel()->text(), "256");
    EXPECT_FALSE(controller->depthPopup()->isEnabled());
    controller->indexedPNGSlider()->setValue(4);
    EXPECT_EQ(controller->indexedPNGColorCountLabel()->text(), "16");
}

TEST_F(WebExport, TheQualityGroupFollowsTheType) {
    GVWebExportController *controller = open(makeDocument(), false);
    // Each flag pair says which of the two extra switches the type supports. JPEG XL has both,
    // JPEG only progressive, WebP only lossless, and the rest here neither.
    const struct {
        QString type;
        bool progressive, lossless;
    } cases[] = {
        {kUTTypeKLJPEG2000, false, false}, {kUTTypeKLJPEGXL, true, true}, {io::kTypeJPEG, true, false},
        {io::kTypeWebP, false, true},      {io::kTypeHEIC, false, false}, {kUTTypeKLMozJPEG, false, false},
    };
    for (const auto &c : cases) {
        ASSERT_TRUE(controller->chooseFormat(c.type));
        EXPECT_EQ(controller->progressiveButton()->isEnabled(), c.progressive) << c.type.toStdString();
        EXPECT_EQ(controller->losslessButton()->isEnabled(), c.lossless) << c.type.toStdString();
    }
    ASSERT_TRUE(controller->chooseFormat(io::kTypeWebP));
    // Lossless encoding leaves nothing for a quality to decide, so the slider and its field are
    // both switched off.
    controller->losslessButton()->click();
    EXPECT_FALSE(controller->compressionSlider()->isEnabled());
    EXPECT_FALSE(controller->compressionTextField()->isEnabled());
}

// One menu serves TIFF, layered TIFF and TGA, and the numbers behind its items change with the
// format. Code that reads the selection must therefore take the item's data after the format has
// been applied, not a value remembered from before.
TEST_F(WebExport, TGANeverKeepsLZWAndLayeredTIFFOffersNone) {
    GVWebExportController *controller = open(makeDocument(), false);
    ASSERT_TRUE(controller->chooseFormat(io::kTypeTIFF));
    QComboBox *compression = controller->tiffCompressionPopupButton();
    EXPECT_EQ(compression->currentText(), "LZW");
    ASSERT_TRUE(controller->chooseFormat("com.truevision.tga-image"));
    EXPECT_EQ(compression->currentText(), "None");
    EXPECT_EQ(compression->currentData().toInt(), 0);
    // The same third item carries 1 for TGA and 32773 for TIFF, as the two formats number their
    // run-length scheme differently.
    EXPECT_EQ(compression->itemData(2).toInt(), 1) << "run-length for TGA";
    ASSERT_TRUE(controller->chooseFormat(io::kTypeTIFF));
    EXPECT_EQ(compression->itemData(2).toInt(), 32773);
    // LZW is selected again on purpose, so that the change to layered TIFF has to move the
    // selection off an item it disables, not just disable it.
    compression->setCurrentIndex(0);
    ASSERT_TRUE(controller->chooseFormat(kUTTypeKLMultiPageTIFF));
    auto *model = qobject_cast<QStandardItemModel *>(compression->model());
    EXPECT_FALSE(model->item(0)->isEnabled());
    EXPECT_NE(compression->currentData().toInt(), 5);
}

TEST_F(WebExport, WithoutAnAnimatedSourceTheFrameRateMenuIsTheUsersChoice) {
    GVWebExportController *controller = open(makeDocument(), false);
    ASSERT_TRUE(controller->chooseFormat(kUTTypeKLAnimatedGIF));
    EXPECT_FALSE(controller->animatedGIFUseOriginalFPSCheckbox()->isEnabled());
    EXPECT_FALSE(controller->animatedGIFUseOriginalFPSCheckbox()->isChecked());
    EXPECT_TRUE(controller->animatedGIFFPSPopUp()->isEnabled());
    EXPECT_EQ(controller->animatedGIFFPSPopUp()->itemText(0), "45 FPS");
    // The item data is the length of a frame in seconds, not the rate shown in the title: 1 / 10 =
    // 0.1.
    EXPECT_NEAR(controller->animatedGIFFPSPopUp()->itemData(4).toDouble(), 0.1, 1e-12) << "10 FPS is 0.1 s";
}

TEST_F(WebExport, TheAnimatedFormatsNeedMoreThanOneLayerAndSVGAShape) {
    GVWebExportController *one = open(makeDocument(QSize(30, 20), false), false);
    EXPECT_FALSE(one->isFormatEnabled(kUTTypeKLAnimatedGIF));
    EXPECT_FALSE(one->isFormatEnabled(kUTTypeKLAnimatedPNG));
    EXPECT_FALSE(one->isFormatEnabled("public.svg-image"));
    // A disabled format is also refused when asked for directly, and the refusal is reported as
    // false.
    EXPECT_FALSE(one->chooseFormat(kUTTypeKLAnimatedGIF));
    GVWebExportController *two = open(makeDocument(QSize(30, 20)), false);
    EXPECT_TRUE(two->isFormatEnabled(kUTTypeKLAnimatedGIF));
}

// The 100 × 50 canvas has a ratio of 2, so a width of 200 gives 100. A width of 1 would give a
// height of 0.5, which is raised to 1 because a picture needs at least one pixel on each side.
TEST_F(WebExport, TheScaleFieldsKeepTheRatio) {
    GVWebExportController *controller = open(makeDocument(QSize(100, 50)), false);
    ASSERT_TRUE(controller->chooseFormat(io::kTypePNG));
    Alerts alerts;
    alerts.answers = {1000};
    controller->scaleWidthField()->setValue(200);
    // Setting the field's value is not treated as an edit; the test reports it with the field as
    // sender, which tells the window which side was typed and which is to be worked out.
    controller->scaleValueChanged(controller->scaleWidthField());
    EXPECT_EQ(controller->scaleHeightField()->value(), 100);
    EXPECT_EQ(alerts.messages.size(), 0u) << "below 50 megapixels nothing is asked";
    controller->scaleWidthField()->setValue(1);
    controller->scaleValueChanged(controller->scaleWidthField());
    EXPECT_EQ(controller->scaleHeightField()->value(), 1) << "a side below 1 becomes 1";
}

// A width of 20000 brings the height to 10000, together 200 megapixels and above the 50 at which
// the question appears. The three steps are declining, accepting, and entering the accepted value
// once more.
TEST_F(WebExport, ALargerPictureAsksTheBigImageQuestionOnlyWhenTheValueChanged) {
    GVWebExportController *controller = open(makeDocument(QSize(100, 50)), false);
    ASSERT_TRUE(controller->chooseFormat(io::kTypePNG));
    Alerts alerts;
    alerts.answers = {1001}; // Cancel
    controller->scaleWidthField()->setValue(20000);
    controller->scaleValueChanged(controller->scaleWidthField());
    ASSERT_EQ(alerts.messages.size(), 1u);
    // The height was to follow the width, so declining has to restore both fields, not only the
    // one typed in.
    EXPECT_EQ(controller->scaleWidthField()->value(), 100) << "declined: the last values come back";
    EXPECT_EQ(controller->scaleHeightField()->value(), 50);
    alerts.answers = {1000};
    controller->scaleWidthField()->setValue(20000);
    controller->scaleValueChanged(controller->scaleWidthField());
    ASSERT_EQ(alerts.messages.size(), 2u);
    EXPECT_EQ(controller->scaleHeightField()->value(), 10000);
    controller->scaleValueChanged(controller->scaleWidthField());
    EXPECT_EQ(alerts.messages.size(), 2u) << "the same value typed again asks nothing";
}

TEST_F(WebExport, TrimmingWritesThePartThatDiffersFromTheEdgeAndTheFieldsFollow) {
    // A 40 × 30 white picture with a 10 × 6 black block.
    auto document = makeDocument(QSize(40, 30), false);
    auto block = GVBitmapLayer::layerWithImage(solidImage(10, 6, 0, 0, 0), QPointF(12, 9), document);
    // The document was made with a single layer, so the first of all layers is the blue one. It is
    // replaced by white, and the block is added last so that it lies on top.
    auto base = document->baseGroup()->allLayers().front();
    document->baseGroup()->removeLayer(base);
    document->baseGroup()->addLayer(
        GVBitmapLayer::layerWithImage(solidImage(40, 30, 255, 255, 255), QPointF(0, 0), document));
    document->baseGroup()->addLayer(block);
    GVWebExportController *controller = open(document, false);
    ASSERT_TRUE(controller->chooseFormat(io::kTypePNG));
    // Trimming cuts the plain white border away down to the block, so the fields change from 40 ×
    // 30 to 10 × 6 at once, while the decoded result follows only after an encode.
    controller->trimButton()->click();
    ASSERT_TRUE(controller->trimmedContext());
    EXPECT_EQ(controller->scaleWidthField()->value(), 10);
    EXPECT_EQ(controller->scaleHeightField()->value(), 6);
    ASSERT_TRUE(
        spinUntil([&] { return controller->reworkedImage() && controller->reworkedImage()->width() == 10; }));
    EXPECT_EQ(controller->reworkedImage()->height(), 6u);
    EXPECT_FALSE(controller->exportPresetForCurrentParameters().contains("scaledWidth"))
        << "the trimmed size is not a scaling";
    // The second click undoes the first: the trimmed context goes, and the fields and the result
    // return to the canvas's size.
    controller->trimButton()->click();
    EXPECT_FALSE(controller->trimmedContext());
    EXPECT_EQ(controller->scaleWidthField()->value(), 40);
    ASSERT_TRUE(
        spinUntil([&] { return controller->reworkedImage() && controller->reworkedImage()->width() == 40; }));
}

// ---- pipeline ----

TEST_F(WebExport, ChangesDuringAnEncodeCollapseIntoOneNewEncode) {
    // Built before the window, so the hook already catches the first encode. The document is
    // larger than in most tests here, but the timing rests on the hold and not on the size.
    HeldEncoder held;
    GVWebExportController *controller = open(makeDocument(), false);
    ASSERT_TRUE(controller->chooseFormat(io::kTypePNG));
    ASSERT_TRUE(spinUntil([&] { return held.entered == 1; }));
    const int started = controller->encodesStarted();
    // Three changes while it runs: none starts a job now.
    controller->setRemoveMetadata(false);
    controller->setIncludeDPI(true);
    controller->setEmbedColorProfile(false);
    // Long enough for a delayed start to show itself, if one were wrongly scheduled while the
    // first encode is held.
    QTest::qWait(350);
    EXPECT_EQ(controller->encodesStarted(), started);
    EXPECT_FALSE(controller->canSave());
    held.release();
    // The release ends the outdated encode, and that end starts the one new encode that carries
    // all three changes. The outdated one is not shown, which is why a single result is awaited
    // next.
    ASSERT_TRUE(spinUntil([&] { return controller->encodesStarted() == started + 1; }));
    ASSERT_TRUE(waitForResult(controller, 1));
    QTest::qWait(300);
    EXPECT_EQ(controller->encodesStarted(), started + 1) << "exactly one new encode";
    EXPECT_TRUE(controller->canSave());
}

TEST_F(WebExport, ASwitchSetToItsOwnValueStartsNothing) {
    GVWebExportController *controller = open(makeDocument(QSize(30, 20)), false);
    ASSERT_TRUE(controller->chooseFormat(io::kTypePNG));
    ASSERT_TRUE(waitForResult(controller, 1));
    const int started = controller->encodesStarted();
    // Each setter gets back what its getter just returned. A setter that started an encode
    // regardless of the value would raise the counter, and controls refreshed from the model would
    // cause needless work.
    controller->setRemoveMetadata(controller->removeMetadata());
    controller->setTrimImage(controller->trimImage());
    controller->setEmbedColorProfile(controller->embedColorProfile());
    controller->setIncludeDPI(controller->includeDPI());
    controller->setWebExportCompression(controller->webExportCompression());
    QTest::qWait(200);
    EXPECT_EQ(controller->encodesStarted(), started);
}

TEST_F(WebExport, TypingInTheQualityFieldActsOnceAfterAPause) {
    GVWebExportController *controller = open(makeDocument(QSize(30, 20)), false);
    ASSERT_TRUE(controller->chooseFormat(io::kTypeJPEG));
    ASSERT_TRUE(waitForResult(controller, 1));
    const int started = controller->encodesStarted();
    QSpinBox *field = controller->compressionTextField();
    // 8 is what the field holds halfway through typing 80. Were it acted on, the picture would be
    // encoded once at 8 percent for nothing.
    field->setValue(8);
    QTest::qWait(100);
    field->setValue(80);
    QTest::qWait(200);
    // 300 milliseconds have passed since the first keystroke and 200 since the second, and the old
    // quality still holds.
    EXPECT_NEAR(controller->webExportCompression(), 0.9, 1e-6) << "nothing before the pause";
    ASSERT_TRUE(spinUntil([&] { return std::abs(controller->webExportCompression() - 0.8f) < 1e-6; }, 3000));
    ASSERT_TRUE(waitForResult(controller, 2));
    // Gives a stray second encode time to appear, so that `started + 1` means one encode for the
    // whole entry.
    QTest::qWait(700);
    EXPECT_EQ(controller->encodesStarted(), started + 1);
    EXPECT_EQ(controller->compressionSlider()->value(), 80);
}

TEST_F(WebExport, AnOpaquePictureHasNoAlphaAndNoMatteControls) {
    // The upper layer is half transparent, but the blue below covers the whole canvas. What counts
    // is the composed picture, and that is opaque.
    GVWebExportController *opaque = open(makeDocument(QSize(30, 20)), false);
    ASSERT_TRUE(opaque->chooseFormat(io::kTypePNG));
    ASSERT_TRUE(waitForResult(opaque, 1));
    EXPECT_EQ(opaque->hasAlphaState(), 0);
    EXPECT_FALSE(opaque->matteColorButton()->isEnabled());
    EXPECT_TRUE(opaque->sizeLabelText().endsWith("no alpha.")) << opaque->sizeLabelText().toStdString();

    // Without the blue layer the half transparent red reaches the output, so alpha is found and
    // the matte controls have something to act on.
    GVWebExportController *clear = open(makeDocument(QSize(30, 20), true, true), false);
    ASSERT_TRUE(clear->chooseFormat(io::kTypePNG));
    ASSERT_TRUE(waitForResult(clear, 1));
    EXPECT_EQ(clear->hasAlphaState(), 1);
    EXPECT_TRUE(clear->matteColorButton()->isEnabled());
    EXPECT_TRUE(clear->sizeLabelText().endsWith("8 bits per channel, 3 channels +alpha."))
        << clear->sizeLabelText().toStdString();
}

// The PNG is held while JPEG is chosen. After the release the PNG's bytes arrive first but belong
// to settings that no longer hold, so they must be dropped, and the counter ends at 1 instead of
// 2.
TEST_F(WebExport, ASupersededSlowEncodeIsNeverShownAndSaveWaitsForTheNewerOne) {
    HeldEncoder held;
    GVWebExportController *controller = open(makeDocument(QSize(30, 20)), false);
    ASSERT_TRUE(controller->chooseFormat(io::kTypePNG));
    ASSERT_TRUE(spinUntil([&] { return held.entered == 1; }));
    // A newer setting while the slow PNG runs: JPEG.
    ASSERT_TRUE(controller->chooseFormat(io::kTypeJPEG));
    held.release();
    ASSERT_TRUE(waitForResult(controller, 1));
    EXPECT_EQ(controller->resultsShown(), 1) << "the cancelled PNG was dropped";
    // These are the first three bytes of a JPEG file; they show that the data offered for saving
    // is the newer result.
    EXPECT_TRUE(controller->encodedImageData().startsWith("\xff\xd8\xff"));
    EXPECT_TRUE(controller->canSave());
    EXPECT_TRUE(controller->saveButton()->isEnabled());
}

TEST_F(WebExport, ACancelledEncodeLeavesTheLabelEmptyAndShowsTheFailurePicture) {
    HeldEncoder held;
    GVWebExportController *controller = open(makeDocument(QSize(30, 20)), false);
    ASSERT_TRUE(controller->chooseFormat(io::kTypePNG));
    ASSERT_TRUE(spinUntil([&] { return held.entered == 1; }));
    controller->cancelExport(); // Cancel while encoding stops the encode and keeps the window
    // The encode cannot be broken off while it is held, so the label says that cancelling is under
    // way. It is emptied when the encode has returned.
    EXPECT_EQ(controller->sizeLabelText(), "Canceling…");
    held.release();
    ASSERT_TRUE(spinUntil([&] { return !controller->isEncoding(); }));
    EXPECT_TRUE(controller->window()->isVisible());
    EXPECT_EQ(controller->sizeLabelText(), "");
    // Nothing of the cancelled run may be kept: with data left behind, a save would write a
    // picture the user had stopped.
    EXPECT_TRUE(controller->encodedImageData().isEmpty());
    EXPECT_FALSE(controller->canSave());
    ASSERT_TRUE(controller->exportPreviewView()->imageA());
    EXPECT_EQ(controller->exportPreviewView()->imageA()->extent(), controller->cancelImage()->extent());
    // The preview's bounds must follow the failure picture too, as they would otherwise still
    // describe the 30 × 20 document.
    EXPECT_EQ(*controller->pixelBoundsForCICanvas(controller->exportPreviewView()),
              controller->cancelImage()->extent());
}

TEST_F(WebExport, AWindowClosedDuringAnEncodeAppliesNothing) {
    HeldEncoder held;
    GVWebExportController *controller = open(makeDocument(QSize(30, 20)), false);
    ASSERT_TRUE(controller->chooseFormat(io::kTypePNG));
    ASSERT_TRUE(spinUntil([&] { return held.entered == 1; }));
    // The controller may be destroyed by closing or live a little longer. The pointer allows for
    // both: if it is still there, it must not have taken in the late result.
    QPointer<GVWebExportController> watched(controller);
    controller->window()->close();
    held.release();
    // The event loop has to run after the release, because that is when a finished encode would be
    // delivered.
    QTest::qWait(300);
    if (watched) {
        EXPECT_EQ(watched->resultsShown(), 0);
    }
}

TEST_F(WebExport, TheEncoderGetsTheOptionsTheControlsStandFor) {
    GVWebExportController *controller = open(makeDocument(QSize(30, 20)), false);
    ASSERT_TRUE(controller->chooseFormat(kUTTypeKLJPEGXL));
    controller->losslessButton()->click();
    ASSERT_TRUE(
        spinUntil([&] { return !controller->isEncoding() && controller->resultsShown() > 0; }, 30000));
    QVariantMap options = controller->lastEncoderOptions();
    EXPECT_TRUE(options.value(KLImageEncodeLosslessEncoding).toBool());
    if (KLImageEncoder::canEncodeAVIF()) {
        ASSERT_TRUE(controller->chooseFormat(kUTTypeKLAVIF));
        // The item keeps 16 as its data although AVIF has 10 bits in that place, so it is found by
        // 16 and the encoder is expected to be given 10.
        controller->depthPopup()->setCurrentIndex(controller->depthPopup()->findData(16));
        controller->updateImageWithCurrentSettings();
        ASSERT_TRUE(spinUntil([&] { return !controller->isEncoding(); }, 30000));
        // The earlier call may have fallen into an encode already running and only been noted for
        // later. With the window idle this call starts afresh, and the options are read right
        // after it without waiting for the picture.
        controller->updateImageWithCurrentSettings();
        EXPECT_EQ(controller->lastEncoderOptions().value(KLImageEncodeBitsPerComponent).toInt(), 10)
            << "the 10-bit item encodes 10 bits";
    }
}

TEST_F(WebExport, APDFExportKeepsItsBytesAndDecodesNothing) {
    GVWebExportController *controller = open(makeDocument(QSize(30, 20)), false);
    ASSERT_TRUE(controller->chooseFormat(io::kTypePDF));
    ASSERT_TRUE(waitForResult(controller, 1));
    EXPECT_TRUE(controller->pdfData().startsWith("%PDF"));
    // A PDF is not turned back into a bitmap. What is derived from decoded pixels, the profile and
    // channel text and the out-of-gamut view, has to cope with there being no image.
    EXPECT_EQ(controller->reworkedImage(), nullptr);
    EXPECT_FALSE(controller->sizeLabelText().contains("color profile")) << "size and share only";
    EXPECT_FALSE(controller->canShowOutOfGamut());
}

TEST_F(WebExport, AnSVGExportIsDecodedAtScaleOneZoomsFromItsCacheAndCopiesAsText) {
    // A single blue layer under a shape layer: it is the visible shape layer with a graphic in it
    // that makes the SVG format available.
    auto document = makeDocument(QSize(120, 80), false);
    auto shapes = GVShapeLayer::layerWithSize(QSizeF(120, 80), document);
    auto box = std::make_shared<GVRectangle>();
    box->setBounds(QRectF(20, 10, 60, 40));
    box->setFillColor(cg::Color::rgb(0.9, 0.2, 0.1));
    shapes->addInGraphics(box);
    document->baseGroup()->addLayer(shapes);
    document->selectLayer(shapes);
    // The document's SVG writer (installed by the program from the SVG layers' folder) stands in here
    // with the rectangle's picture.
    GVDocument::setSVGWriter([](GVDocument &) {
        // The box has y 10 and height 40 on an 80 high canvas. SVG counts from the top, so its y
        // is 80 − 10 − 40 = 30.
        return QByteArray("<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"120\" "
                          "height=\"80\" viewBox=\"0 0 120 80\"><rect x=\"20\" y=\"30\" width=\"60\" "
                          "height=\"40\" fill=\"#e6331a\"/></svg>\n");
    });
    // The rasteriser program stands in too: it writes the picture at the scale it is asked for.
    QTemporaryDir programDir;
    // Two pictures are prepared, 120 × 80 and 240 × 160, under names that end in the scale, so the
    // script below can pick one by its argument alone.
    for (const int scale : {1, 2}) {
        QImage picture(120 * scale, 80 * scale, QImage::Format_ARGB32);
        picture.fill(QColor(230, 51, 26));
        ASSERT_TRUE(picture.save(programDir.filePath(QStringLiteral("at%1x.png").arg(scale))));
    }
    const QString program = programDir.filePath("vectorflat");
    {
        QFile file(program);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The script copies the prepared picture for the scale in its third argument to the output
        // path in its second. A scale without a picture makes the copy fail, so only 1 and 2 can
        // be rendered.
        file.write("#!/bin/sh\ncp '" + programDir.path().toUtf8() + "/at'\"$3\"'.png' \"$2\"\n");
        file.close();
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    GVSetVectorflatPathForTesting(program);
    // A failed ASSERT returns from the test at once. The destructor still runs then, so the writer
    // and the program path do not leak into other tests.
    struct WriterReset {
        ~WriterReset() {
            GVDocument::setSVGWriter(nullptr);
            GVSetVectorflatPathForTesting(QString());
        }
    } writerReset;
    GVWebExportController *controller = open(document, false);
    ASSERT_TRUE(controller->isFormatEnabled("public.svg-image")) << "a visible shape layer with a graphic";
    ASSERT_TRUE(controller->chooseFormat("public.svg-image"));
    ASSERT_TRUE(waitForResult(controller, 1));
    const QByteArray svg = controller->encodedImageData();
    ASSERT_TRUE(svg.contains("<svg")) << svg.left(200).toStdString();
    EXPECT_EQ(controller->svgData(), svg);
    EXPECT_TRUE(controller->fileName().endsWith(".svg")) << controller->fileName().toStdString();
    // Decoded through the vector renderer at scale 1: the canvas's size.
    ASSERT_TRUE(controller->reworkedImage());
    EXPECT_EQ(controller->reworkedImage()->width(), 120u);
    EXPECT_EQ(controller->reworkedImage()->height(), 80u);
    // 2, back to 1 and 2 again: rendered once, then from the cache; at 1 the decoded image serves.
    const int before = controller->svgZoomRenderings();
    ci::CIImagePtr twice = controller->scaleImage(nullptr, 2, nullptr);
    ASSERT_TRUE(twice);
    EXPECT_EQ(twice->extent().size(), QSizeF(240, 160));
    // Null means that there is nothing special for this scale and the caller goes on with the
    // decoded image.
    EXPECT_FALSE(controller->scaleImage(nullptr, 1, nullptr));
    // The very same image object has to come back, which together with the counter shows that it
    // was not rendered a second time.
    EXPECT_EQ(controller->scaleImage(nullptr, 2, nullptr), twice);
    EXPECT_EQ(controller->svgZoomRenderings(), before + 1);
    // A canvas too large for the cache at that scale is scaled, not rendered.
    EXPECT_FALSE(controller->scaleImage(nullptr, 2000, nullptr));
    EXPECT_EQ(controller->svgZoomRenderings(), before + 1);
    // Copy: the same bytes as SVG and as plain text.
    controller->copy();
    auto &pasteboard = ns::Pasteboard::generalPasteboard();
    // Both entries hold identical bytes, so a drawing program can take the picture while a text
    // editor gets the source.
    EXPECT_EQ(pasteboard.dataForType("image/svg+xml"), svg);
    EXPECT_EQ(pasteboard.dataForType("text/plain;charset=utf-8"), svg);
}

TEST_F(WebExport, ThePDFPreviewShowsThePagesAndZoomsByItself) {
    GVWebExportController *controller = open(makeDocument(QSize(300, 200)), false);
    EXPECT_TRUE(controller->bitmapPreviewIsActive());
    ASSERT_TRUE(controller->chooseFormat(io::kTypePDF));
    ASSERT_TRUE(waitForResult(controller, 1));
    ASSERT_TRUE(controller->pdfPreviewIsActive()) << "a PDF export shows in the PDF preview";
    GVExportPDFView *pdf = controller->pdfView();
    ASSERT_TRUE(pdf);
    EXPECT_EQ(pdf->pageCount(), 1);
    EXPECT_FALSE(pdf->pageSize().isEmpty());
    // The steps build on each other, so their order matters: choosing tag 8 gives 8 and choosing
    // it again gives 35, and tag 50 gives 0.5 and then 0.25. A step moved elsewhere would start
    // from another factor and expect the wrong one.
    const struct {
        int tag;
        double factor;
    } steps[] = {{8, 8}, {8, 35}, {50, 0.5}, {50, 0.25}, {1, 1}, {0, 1}, {2, 2}};
    for (const auto &step : steps) {
        controller->scaleToTag(step.tag);
        EXPECT_DOUBLE_EQ(pdf->scaleFactor(), step.factor) << "tag " << step.tag;
    }
    // The label rounds up: a third reads 34 %.
    pdf->setScaleFactor(1.0 / 3.0);
    EXPECT_EQ(controller->scaleLabelText(), "34%");
    controller->scaleToActualSize();
    EXPECT_EQ(controller->scaleLabelText(), "100%");
    controller->zoomIn();
    // One step of zooming in multiplies by √2 and one step out divides by it, so the pair returns
    // to 1.
    EXPECT_NEAR(pdf->scaleFactor(), std::sqrt(2.0), 1e-9);
    controller->zoomOut();
    EXPECT_NEAR(pdf->scaleFactor(), 1, 1e-9);
    // At 35 the page is rendered within the limit and shown magnified.
    controller->scaleToTag(8);
    controller->scaleToTag(8);
    // The widget has the full magnified width, 35 times the page and a fixed 8 more, even though
    // the page itself is rendered smaller. Scrolling and pointer positions can thus rely on the
    // shown scale.
    EXPECT_EQ(pdf->widget()->width(), qRound(pdf->pageSize().width() * 35) + 8);
    controller->zoomToFit();
    EXPECT_NEAR(pdf->scaleFactor(), pdf->scaleFactorForSizeToFit(), 1e-9);
    // A still bitmap format takes the bitmap preview back.
    ASSERT_TRUE(controller->chooseFormat(io::kTypePNG));
    ASSERT_TRUE(waitForResult(controller, 2));
    EXPECT_TRUE(controller->bitmapPreviewIsActive());
}

// The zoom slider moves the preview shown: the PDF preview while a PDF export is shown (its scale
// factor and label follow), the bitmap preview otherwise; each one's zoom puts the slider in its place.
TEST_F(WebExport, TheZoomSliderScalesThePreviewShown) {
    GVWebExportController *controller = open(makeDocument(QSize(300, 200)), false);
    GVDoubleActionSlider *slider = controller->previewScaleSlider();
    ASSERT_TRUE(slider);
    KLImageDiffView *bitmap = controller->exportPreviewView();
    ASSERT_TRUE(controller->chooseFormat(io::kTypePDF));
    ASSERT_TRUE(waitForResult(controller, 1));
    ASSERT_TRUE(controller->pdfPreviewIsActive());
    GVExportPDFView *pdf = controller->pdfView();
    // The first PDF shown is fitted once, after the result is shown.
    QCoreApplication::processEvents();
    // Remembered to show later that moving the slider over a PDF leaves the hidden bitmap preview
    // alone.
    const double bitmapScale = bitmap->scale();
    const struct {
        double scale;
        const char *label;
    } cases[] = {{2, "200%"}, {0.5, "50%"}, {1.0 / 3.0, "34%"}, {8, "800%"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        // As a drag to the position standing for the scale.
        slider->setDoubleValue(GVWebExportController::sliderValueForPreviewScale(c.scale));
        ASSERT_TRUE(slider->sendAction());
        EXPECT_NEAR(pdf->scaleFactor(), c.scale, 1e-6);
        EXPECT_EQ(controller->scaleLabelText(), c.label);
    }
    EXPECT_DOUBLE_EQ(bitmap->scale(), bitmapScale) << "the hidden bitmap preview keeps its zoom";
    // The PDF's own zoom moves the slider: tag 50 gives 0.5, zooming in a step √2 more.
    controller->scaleToTag(50);
    EXPECT_NEAR(controller->previewScaleSliderValue(), GVWebExportController::sliderValueForPreviewScale(0.5),
                1e-9);
    controller->zoomIn();
    EXPECT_NEAR(controller->previewScaleSliderValue(),
                GVWebExportController::sliderValueForPreviewScale(0.5 * std::sqrt(2.0)), 1e-9);
    // A double click on the slider is actual size.
    ASSERT_TRUE(ns::sendAction(slider->doubleClickAction(), slider->target(), slider));
    EXPECT_NEAR(pdf->scaleFactor(), 1, 1e-9);
    EXPECT_EQ(controller->scaleLabelText(), "100%");

    // Back on a bitmap format the slider shows and moves the bitmap preview, the PDF keeps its zoom.
    const double pdfScale = pdf->scaleFactor();
    ASSERT_TRUE(controller->chooseFormat(io::kTypePNG));
    ASSERT_TRUE(waitForResult(controller, 2));
    ASSERT_TRUE(controller->bitmapPreviewIsActive());
    // Switching previews must move the knob to the scale of the one that now shows; otherwise the
    // next drag would start from the PDF's scale.
    EXPECT_NEAR(controller->previewScaleSliderValue(),
                GVWebExportController::sliderValueForPreviewScale(bitmap->scale()), 1e-9);
    slider->setDoubleValue(GVWebExportController::sliderValueForPreviewScale(2));
    ASSERT_TRUE(slider->sendAction());
    EXPECT_NEAR(bitmap->scale(), 2, 1e-6);
    EXPECT_DOUBLE_EQ(pdf->scaleFactor(), pdfScale);
    // For the bitmap preview scale() is the number and scaleFactor() the text shown in the label,
    // whereas the PDF preview's scaleFactor() is a number.
    EXPECT_EQ(controller->scaleLabelText(), bitmap->scaleFactor());
}

// The toolbar is built through its delegate from the items the window keeps under their identifiers,
// in the order "Options", "Share", "CopyClip", "Scripts" and a flexible space; its actions travel the
// responder chain to the window, and what hands on the result waits for the result shown.
TEST_F(WebExport, TheToolbarsItemsComeFromTheWindowsStoreAndActThroughTheChain) {
    GVWebExportController *controller = open(makeDocument(QSize(60, 40)), false);
    ns::Toolbar *toolbar = controller->windowToolbar();
    ASSERT_TRUE(toolbar);
    EXPECT_EQ(toolbar->identifier(), "GVWindowControllerToolbar");
    EXPECT_FALSE(toolbar->allowsUserCustomization());
    EXPECT_EQ(
        controller->defaultItemIdentifiers(toolbar),
        QStringList({"Options", "Share", "CopyClip", "Scripts", ns::Toolbar::FlexibleSpaceItemIdentifier}));
    EXPECT_EQ(controller->allowedItemIdentifiers(toolbar), controller->defaultItemIdentifiers(toolbar));
    // The flexible space is listed among the identifiers but does not appear among the items
    // built, so four are expected here and five above.
    QStringList shown;
    for (ns::ToolbarItem *item : toolbar->items())
        shown << item->itemIdentifier();
    EXPECT_EQ(shown, QStringList({"Options", "Share", "CopyClip", "Scripts"}));
    const struct {
        const char *identifier, *label, *toolTip;
        bool menu;
    } items[] = {{"Options", "Options", "Toggle options visibility", false},
                 {"Share", "Share", "Share your image", true},
                 {"CopyClip", "Clip", "Copy to clipboard", false},
                 {"Scripts", "Scripts", "Choose an Action to pass the exported image to.", true}};
    for (const auto &c : items) {
        SCOPED_TRACE(c.identifier);
        ns::ToolbarItem *item = toolbar->itemWithIdentifier(c.identifier);
        ASSERT_TRUE(item);
        // The delegate must hand out the item the window keeps, not a new one, since the enabled
        // states are changed on the kept item.
        EXPECT_EQ(item, controller->itemForItemIdentifier(toolbar, c.identifier, true)) << "the stored item";
        EXPECT_EQ(item->label(), c.label);
        EXPECT_EQ(item->toolTip(), c.toolTip);
        EXPECT_TRUE(item->isNavigational());
        EXPECT_TRUE(item->isBordered());
        // With no target the action looks for its receiver along the responder chain; this is why
        // a key window has to be set further down before any item is sent.
        EXPECT_EQ(item->target(), nullptr);
        EXPECT_FALSE(item->image().isNull());
        EXPECT_EQ(dynamic_cast<ns::MenuToolbarItem *>(item) != nullptr, c.menu);
        ASSERT_TRUE(item->representation());
        EXPECT_EQ(item->representation()->objectName(), c.identifier);
    }
    // An identifier the window does not know gives null instead of an empty item.
    EXPECT_EQ(controller->itemForItemIdentifier(toolbar, "Print", true), nullptr);
    // Nothing is encoded yet: sharing, copying and the actions are off, the options toggle is on.
    EXPECT_TRUE(toolbar->itemWithIdentifier("Options")->representation()->isEnabled());
    for (const char *identifier : {"Share", "CopyClip", "Scripts"})
        EXPECT_FALSE(toolbar->itemWithIdentifier(identifier)->representation()->isEnabled()) << identifier;
    EXPECT_TRUE(controller->itemsForSharingServicePickerToolbarItem().isEmpty());

    // The chain starts at the key window, and the offscreen platform cannot be relied on to make
    // this one key. The local object below takes the override back even if an ASSERT ends the test
    // early.
    ns::setKeyWindowOverride(controller->window());
    struct Clear {
        ~Clear() { ns::setKeyWindowOverride(nullptr); }
    } clear;
    QWidget *sidebar = controller->window()->findChild<QWidget *>("sidebarOptionsView");
    ASSERT_TRUE(sidebar);
    // isVisibleTo() answers as if the window were shown, so the toggle can be checked without it
    // being on screen. Two sends bring the sidebar back to where it began.
    const bool visible = sidebar->isVisibleTo(controller->window());
    ASSERT_TRUE(toolbar->itemWithIdentifier("Options")->sendAction());
    EXPECT_EQ(sidebar->isVisibleTo(controller->window()), !visible);
    ASSERT_TRUE(toolbar->itemWithIdentifier("Options")->sendAction());
    EXPECT_EQ(sidebar->isVisibleTo(controller->window()), visible);

    ASSERT_TRUE(controller->chooseFormat(io::kTypePNG));
    ASSERT_TRUE(waitForResult(controller, 1));
    for (const char *identifier : {"Share", "CopyClip", "Scripts"})
        EXPECT_TRUE(toolbar->itemWithIdentifier(identifier)->representation()->isEnabled()) << identifier;
    EXPECT_EQ(controller->itemsForSharingServicePickerToolbarItem(),
              QStringList({controller->dragAndDropWriteLocation()}));
    auto &pasteboard = ns::Pasteboard::generalPasteboard();
    // Emptied first, so that matching bytes can only have come from the action sent next.
    pasteboard.clearContents();
    ASSERT_TRUE(toolbar->itemWithIdentifier("CopyClip")->sendAction());
    EXPECT_EQ(pasteboard.dataForType("image/png"), controller->encodedImageData());
}

TEST_F(WebExport, AnAnimatedGIFPlaysInThePreviewUntilAStillFormatIsChosen) {
    GVWebExportController *controller = open(makeDocument(QSize(30, 20)), false);
    ASSERT_TRUE(controller->chooseFormat(kUTTypeKLAnimatedGIF));
    ASSERT_TRUE(waitForResult(controller, 1));
    // Both versions of the GIF format begin with these four characters.
    ASSERT_TRUE(controller->encodedImageData().startsWith("GIF8"));
    // The test shares ownership of the player. The controller lets go of it when a still format is
    // chosen, and the test can then still ask whether it was stopped and not merely forgotten.
    const auto player = controller->animatorCallback();
    ASSERT_TRUE(player);
    EXPECT_EQ(player->frameCount(), 2u) << "one frame per layer";
    EXPECT_TRUE(player->isAnimating());
    EXPECT_TRUE(spinUntil([&] { return player->currentFrameIndex() == 1; }, 5000)) << "it plays";
    ASSERT_TRUE(controller->chooseFormat(io::kTypePNG));
    EXPECT_FALSE(controller->animatorCallback());
    EXPECT_FALSE(player->isAnimating());
}

// ---- summary ----

TEST_F(WebExport, TheSummaryOfAnOpaqueJPEG) {
    GVWebExportController *controller = open(makeDocument(QSize(30, 20)), false);
    ASSERT_TRUE(controller->chooseFormat(io::kTypeJPEG));
    ASSERT_TRUE(waitForResult(controller, 1));
    // The size and the profile name are taken from the result, so the expected text does not
    // depend on how many bytes the encoder happens to produce.
    const QString size = KLLocalizedDescriptionForFileSizeInBytes(controller->encodedImageData().size());
    const QString profile = controller->reworkedImage()->colorSpace()->localizedName();
    EXPECT_EQ(
        controller->sizeLabelText(),
        QStringLiteral("%1. %2 color profile, 8 bits per channel, 3 channels no alpha.").arg(size, profile));
}

TEST_F(WebExport, TheShareOfTheDocumentsFileIsRoundedUp) {
    QTemporaryDir folder;
    auto document = makeDocument(QSize(30, 20));
    GVWebExportController *controller = open(document, false);
    ASSERT_TRUE(controller->chooseFormat(io::kTypePNG));
    ASSERT_TRUE(waitForResult(controller, 1));
    EXPECT_FALSE(controller->sizeLabelText().contains("of original")) << "an unsaved document has no share";
    const qint64 bytes = controller->encodedImageData().size();
    // The document's file is made two and three times as large as the export: 1/2 is 50 percent,
    // and 1/3 is 33.3, which becomes 34. Only the file's size counts, so it is filled with plain
    // letters.
    const struct {
        qint64 fileSize;
        const char *share;
    } cases[] = {{bytes * 2, " 50% of original."}, {bytes * 3, " 34% of original."}};
    for (const auto &c : cases) {
        const QString path = folder.filePath(QStringLiteral("doc-%1.orvia").arg(c.fileSize));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(c.fileSize, 'x'));
        file.close();
        document->setFilePath(path);
        controller->updateSizeLabel();
        // chopped(1) takes the closing full stop off the expected text, so the check holds
        // whatever follows the share.
        EXPECT_TRUE(controller->sizeLabelText().contains(QString::fromLatin1(c.share).chopped(1)))
            << controller->sizeLabelText().toStdString();
    }
}

TEST_F(WebExport, AProfileOtherThanTheDocumentsWithoutEmbeddingWarns) {
    auto document = makeDocument(QSize(30, 20));
    document->setColorSpace(cg::ColorSpace::displayP3());
    GVWebExportController *controller = open(document, false);
    ASSERT_TRUE(controller->chooseFormat(io::kTypePNG));
    // Set while the PNG's first encode may still be running; the wait that follows ends only when
    // the window is idle, so the result examined is one without a profile.
    controller->setEmbedColorProfile(false);
    ASSERT_TRUE(waitForResult(controller, 1));
    controller->updateSizeLabel();
    // Without a profile the file reads back in the device space, which differs from the document's.
    EXPECT_TRUE(controller->sizeLabelText().contains("a color profile may need to be embedded"))
        << controller->sizeLabelText().toStdString();
    // Embedding the profile is enough to make the warning go, though the document is still Display
    // P3.
    controller->setEmbedColorProfile(true);
    ASSERT_TRUE(waitForResult(controller, 2));
    EXPECT_FALSE(controller->sizeLabelText().contains("may need to be embedded"))
        << controller->sizeLabelText().toStdString();
}

TEST_F(WebExport, TheMatteWellsColourIsRememberedAndEncoded) {
    GVWebExportController *controller = open(makeDocument(QSize(30, 20)), false);
    ASSERT_TRUE(controller->chooseFormat(io::kTypeJPEG));
    ASSERT_TRUE(waitForResult(controller, 1));
    GVColorWell *well = controller->matteColorWell();
    ASSERT_TRUE(well);
    EXPECT_EQ(well->color(), controller->matteColor()) << "the well shows the matte colour";
    controller->matteColorButton()->setChecked(true);
    const int before = controller->encodesStarted();
    // A colour picked in the well (the picker writes it to the well).
    well->setColor(QColor(10, 120, 200));
    EXPECT_EQ(controller->matteColor(), QColor(10, 120, 200));
    // The colour is stored as hexadecimal text: 10 is 0a, 120 is 78 and 200 is c8.
    EXPECT_EQ(ns::UserDefaults::standardUserDefaults().stringForKey("lastWebExportMatteColor"), "#0a78c8");
    ASSERT_TRUE(spinUntil([&] { return controller->encodesStarted() > before; }, 10000))
        << "the new colour is encoded";
    ASSERT_TRUE(waitForResult(controller, 2));
    EXPECT_EQ(controller->exportPresetForCurrentParameters().value(KLImageEncodeMatteColorData).toByteArray(),
              QByteArray("#0a78c8"));
    // The same colour again starts nothing.
    const int after = controller->encodesStarted();
    well->setColor(QColor(10, 120, 200));
    QTest::qWait(300);
    EXPECT_EQ(controller->encodesStarted(), after);
    // SetUp() does not clear this key, so the test removes it itself; left behind, it would give
    // later windows another matte colour.
    ns::UserDefaults::standardUserDefaults().removeObjectForKey("lastWebExportMatteColor");
}

TEST_F(WebExport, AltShowsTheProfilesFullPathsAndChoosingOneSelectsItsProfile) {
    // The desktop's profile folders point at a folder holding one more profile.
    QTemporaryDir folders;
    // The environment belongs to the whole process, so the old values are kept and put back by the
    // local object below, on an early return as well.
    const QByteArray savedHome = qgetenv("XDG_DATA_HOME"), savedDirs = qgetenv("XDG_DATA_DIRS");
    qputenv("XDG_DATA_HOME", QFile::encodeName(folders.path() + "/home"));
    qputenv("XDG_DATA_DIRS", QFile::encodeName(folders.path() + "/system"));
    struct Restore {
        QByteArray home, dirs;
        ~Restore() {
            qputenv("XDG_DATA_HOME", home);
            qputenv("XDG_DATA_DIRS", dirs);
        }
    } restore{savedHome, savedDirs};
    // Profiles are looked for in the "icc" folder below the data folder. The file is written and
    // closed before the window is opened, as the window builds its menu from what it finds then.
    const QString path = folders.path() + "/home/icc/linear.icc";
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(cg::ColorSpace::linearSRGB()->iccData());
    }
    GVWebExportController *controller = open(makeDocument(QSize(30, 20)), false);
    const QStringList names = controller->profileMenuTitles(false);
    const QStringList paths = controller->profileMenuTitles(true);
    ASSERT_TRUE(paths.contains(path)) << paths.join(" | ").toStdString();
    EXPECT_FALSE(names.contains(path));
    EXPECT_EQ(names.size(), paths.size()) << "each alternate stands in its item's place";
    // The two lists run in parallel, so the position of the path in one gives the name that it
    // replaces in the other.
    const int at = int(paths.indexOf(path));
    const QString name = names.value(at);
    EXPECT_FALSE(name.isEmpty());
    // Choosing the alternate selects the profile's own item.
    QComboBox *popup = controller->colorProfilesPopupButton();
    const int alternate = popup->findText(path);
    // The alternate stands directly after its own item in the popup, so it can be at index 1 at
    // the earliest. Choosing it must put the selection one place back.
    ASSERT_GE(alternate, 1);
    popup->setCurrentIndex(alternate);
    emit popup->activated(alternate);
    EXPECT_EQ(popup->currentIndex(), alternate - 1);
    EXPECT_EQ(popup->currentText(), name);
    ASSERT_TRUE(controller->selectedProfile());
    EXPECT_EQ(controller->selectedProfile()->path(), path);
}

// ---- comparison ----

TEST_F(WebExport, ThePreviewPopupAndTheKeysKeepInStep) {
    GVWebExportController *controller = open(makeDocument(QSize(30, 20)), false);
    ASSERT_TRUE(controller->chooseFormat(io::kTypePNG));
    ASSERT_TRUE(waitForResult(controller, 1));
    KLImageDiffView *view = controller->exportPreviewView();
    // The keys are tried in an order that ends with "a", mode 0. The check after the loop needs
    // that, since a refused "g" is recognised by the mode still being 0.
    const struct {
        Qt::Key key;
        int mode;
        const char *title;
    } cases[] = {{Qt::Key_B, 1, "Original"},
                 {Qt::Key_D, 2, "Difference"},
                 {Qt::Key_S, 3, "Split Difference"},
                 {Qt::Key_A, 0, "Preview"}};
    for (const auto &c : cases) {
        QKeyEvent press(QEvent::KeyPress, c.key, Qt::NoModifier, QString(QChar(c.key).toLower()));
        view->interpretKeyDownEvent(&press);
        EXPECT_EQ(view->imageDrawMode(), c.mode);
        EXPECT_EQ(controller->originalPreviewPopup()->currentText(), c.title);
    }
    // sRGB output has nothing out of gamut to show: "g" is refused.
    EXPECT_FALSE(controller->canShowOutOfGamut());
    QKeyEvent g(QEvent::KeyPress, Qt::Key_G, Qt::NoModifier, "g");
    view->interpretKeyDownEvent(&g);
    EXPECT_EQ(view->imageDrawMode(), 0);
}

// ---- saving ----

TEST_F(WebExport, TheProposedFileNameFollowsTheTypeAndThePreference) {
    QTemporaryDir folder;
    auto document = makeDocument(QSize(30, 20));
    GVWebExportController *controller = open(document, false);
    auto &defaults = ns::UserDefaults::standardUserDefaults();
    ASSERT_TRUE(controller->chooseFormat(io::kTypePNG));
    EXPECT_EQ(controller->fileName(), "Untitled.png");
    document->setFilePath(folder.filePath("Photo.orvia"));
    // The preference shortens "jpeg" to "jpg" and "tiff" to "tif". Types that exist only inside
    // the program, such as the animated GIF, still get the usual extension of their format. The
    // default two-layer document is needed here, as an animated format is refused for one layer.
    const struct {
        QString type;
        bool shortExtensions;
        const char *name;
    } cases[] = {{io::kTypeJPEG, true, "Photo.jpg"},
                 {io::kTypeJPEG, false, "Photo.jpeg"},
                 {kUTTypeKLAnimatedGIF, false, "Photo.gif"},
                 {kUTTypeKLLayerdPhotoshop, false, "Photo.psd"},
                 {"com.ilm.openexr-image", false, "Photo.exr"},
                 {io::kTypeTIFF, true, "Photo.tif"}};
    for (const auto &c : cases) {
        defaults.setBool(c.shortExtensions, "shortExtensions");
        ASSERT_TRUE(controller->chooseFormat(c.type)) << c.type.toStdString();
        EXPECT_EQ(controller->fileName(), c.name);
    }
    defaults.removeObjectForKey("shortExtensions");
}

TEST_F(WebExport, SavingWritesExactlyTheEncodedBytesInTheDefaultFolder) {
    QTemporaryDir folder;
    auto &defaults = ns::UserDefaults::standardUserDefaults();
    defaults.setObject(folder.path(), "defaultSavePath");
    GVWebExportController *controller = open(makeDocument(QSize(30, 20)), false);
    ASSERT_TRUE(controller->chooseFormat(io::kTypePNG));
    ASSERT_TRUE(waitForResult(controller, 1));
    QString panelFolder, proposed;
    GVDocument::setSavePanelRunner([&](GVDocument::SavePanelRequest &request) {
        panelFolder = request.directory;
        proposed = request.proposedName;
        // Accepts the proposal as it stands, as a user who just confirms the panel would.
        return QDir(request.directory).filePath(request.proposedName);
    });
    QPointer<QWidget> window = controller->window();
    // Copied before saving, because a successful save closes the window and the controller may go
    // with it.
    const QByteArray bytes = controller->encodedImageData();
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // The Return key pressed over the preview has to start the save, and the returned true says
    // that the key was used up.
    EXPECT_TRUE(controller->interpretKeyDownEvent(&enter, controller->exportPreviewView()));
    EXPECT_EQ(panelFolder, folder.path());
    EXPECT_EQ(proposed, "Untitled.png");
    QFile saved(folder.filePath("Untitled.png"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), bytes);
    // The file opens again with the picture's pixels: blue under half-transparent red.
    const cg::ImageRef image = GVCreateImageFromFilePath(folder.filePath("Untitled.png"));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width(), 30u);
    EXPECT_TRUE(spinUntil([&] { return !window || !window->isVisible(); }, 3000)) << "a saved export closes";
    defaults.removeObjectForKey("defaultSavePath");
}

TEST_F(WebExport, AFailedWriteShowsTheErrorAndKeepsTheWindow) {
    // A folder that cannot be written (a plain file stands where the folder should be, which holds
    // for every user, root too).
    QTemporaryDir folder;
    // A path below a plain file cannot be created by anyone, so the write fails regardless of
    // access rights.
    const QString notAFolder = folder.filePath("plain");
    QFile plain(notAFolder);
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    GVWebExportController *controller = open(makeDocument(QSize(30, 20)), false);
    ASSERT_TRUE(controller->chooseFormat(io::kTypePNG));
    ASSERT_TRUE(waitForResult(controller, 1));
    GVDocument::setSavePanelRunner(
        [&](GVDocument::SavePanelRequest &) { return QDir(notAFolder).filePath("a.png"); });
    // Installed before the save, so that the error is recorded and answered here instead of
    // waiting for a person.
    Alerts alerts;
    controller->saveDocument();
    ASSERT_EQ(alerts.messages.size(), 1u);
    EXPECT_EQ(alerts.messages[0], "The file could not be saved.");
    EXPECT_TRUE(alerts.informatives[0].contains("a.png")) << alerts.informatives[0].toStdString();
    // A close that was only queued would happen now, so the visibility check after it means that
    // the window really stays.
    QCoreApplication::processEvents();
    EXPECT_TRUE(controller->window()->isVisible());
    EXPECT_EQ(controller->selectedUTI(), io::kTypePNG);
    EXPECT_TRUE(controller->canSave());
}

TEST_F(WebExport, NothingEncodedMeansNothingToSave) {
    HeldEncoder held;
    GVWebExportController *controller = open(makeDocument(QSize(30, 20)), false);
    ASSERT_TRUE(controller->chooseFormat(io::kTypePNG));
    ASSERT_TRUE(spinUntil([&] { return held.entered == 1; }));
    bool asked = false;
    // The runner only records that it was called. With an encode held there is no data yet, and
    // the save has to stop before any panel comes up.
    GVDocument::setSavePanelRunner([&](GVDocument::SavePanelRequest &) {
        asked = true;
        return QString();
    });
    EXPECT_FALSE(controller->saveButton()->isEnabled());
    controller->saveDocument();
    EXPECT_FALSE(asked);
}

TEST_F(WebExport, CopyingPutsTheEncodedBytesUnderTheMIMETypeOfTheFormat) {
    GVWebExportController *controller = open(makeDocument(QSize(30, 20)), false);
    ASSERT_TRUE(controller->chooseFormat(io::kTypePNG));
    ASSERT_TRUE(waitForResult(controller, 1));
    controller->copy();
    EXPECT_EQ(ns::Pasteboard::generalPasteboard().dataForType("image/png"), controller->encodedImageData());
}

TEST_F(WebExport, TwoUntitledWindowsKeepSeparateDragFiles) {
    GVWebExportController *first = open(makeDocument(QSize(30, 20)), false);
    GVWebExportController *second = open(makeDocument(QSize(30, 20)), false);
    ASSERT_TRUE(first->chooseFormat(io::kTypePNG));
    ASSERT_TRUE(second->chooseFormat(io::kTypeJPEG));
    ASSERT_TRUE(waitForResult(first, 1));
    ASSERT_TRUE(waitForResult(second, 1));
    // The second window ends on the same format and name as the first, so both want to write
    // "Untitled.png". Only separate folders can keep the two files apart.
    ASSERT_TRUE(second->chooseFormat(io::kTypePNG));
    ASSERT_TRUE(waitForResult(second, 2));
    const QString a = first->dragAndDropWriteLocation(), b = second->dragAndDropWriteLocation();
    ASSERT_FALSE(a.isEmpty());
    ASSERT_FALSE(b.isEmpty());
    EXPECT_EQ(QFileInfo(a).fileName(), "Untitled.png");
    EXPECT_EQ(QFileInfo(b).fileName(), "Untitled.png");
    EXPECT_NE(a, b);
    // Neither the group nor other users may read the folder, since it holds the user's picture for
    // as long as the window is open.
    EXPECT_EQ(QFileInfo(QFileInfo(a).absolutePath()).permissions() &
                  (QFileDevice::ReadOther | QFileDevice::ReadGroup),
              QFileDevice::Permissions());
    first->window()->close();
    // The first window's file and folder go on closing, which means that a path given to a drag is
    // valid only while its window lives.
    EXPECT_FALSE(QFileInfo::exists(a));
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(a).absolutePath())) << "closing removes the private folder";
    EXPECT_TRUE(QFileInfo::exists(b)) << "the other window's file stays";
}

TEST_F(WebExport, AnActionRunsOnTheShownFileAndAltShowsTheActionInstead) {
    // This is the program's actual actions folder and not a temporary one, so the script and its
    // output are removed at the end of the test.
    const QString folder = GVApplication::actionsFolder();
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString script = QDir(folder).filePath("Record.sh");
    const QString record = QDir(folder).filePath("record.txt");
    QFile file(script);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The script copies the file it is given to a known place, so the test can see what the action
    // received.
    file.write(QStringLiteral("#!/bin/sh\ncp \"$1\" '%1'\n").arg(record).toUtf8());
    file.close();
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    GVWebExportController *controller = open(makeDocument(QSize(30, 20)), false);
    ASSERT_TRUE(controller->chooseFormat(io::kTypePNG));
    ASSERT_TRUE(waitForResult(controller, 1));
    bool listed = false;
    // Entries are pairs of a title and a path, and the title is the file name without its
    // extension.
    for (const auto &[name, path] : controller->loadActions())
        listed |= name == "Record" && path == script;
    EXPECT_TRUE(listed);
    QList<QUrl> revealed;
    const KLRevealHandler previous = KLSetRevealHandlerForTesting([&](const QUrl &url) { revealed << url; });
    // With the second argument true the script is only revealed, so there is no process to return.
    // The previous handler is put back before the checks.
    EXPECT_EQ(controller->runAction(script, true), nullptr);
    KLSetRevealHandlerForTesting(previous);
    EXPECT_EQ(revealed, QList<QUrl>{QUrl::fromLocalFile(script)});
    EXPECT_FALSE(QFileInfo::exists(record)) << "Alt shows the action and runs nothing";
    QProcess *process = controller->runAction(script, false);
    ASSERT_TRUE(process);
    // The copy creates the file before filling it, so the wait asks for some content as well as
    // for existence.
    ASSERT_TRUE(spinUntil([&] { return QFileInfo::exists(record) && QFileInfo(record).size() > 0; }));
    QFile copied(record);
    ASSERT_TRUE(copied.open(QIODevice::ReadOnly));
    EXPECT_EQ(copied.readAll(), controller->encodedImageData());
    QFile::remove(script);
    QFile::remove(record);
}

// ---- presets ----

TEST_F(WebExport, TheDefaultPresetsComeBackAndListCaseInsensitively) {
    // SetUp() deleted the file and reset the copy, so this call is a first use and puts the four
    // default presets in place.
    QStringList names = GVWebExportController::orderedWebExportPresetNames();
    EXPECT_EQ(names, QStringList({"JPEG Web Optimized", "PNG Web Optimized",
                                  "PNG Web Optimized (Indexed Colors)", "WebP Optimized"}));
    QVariantMap presets;
    for (const char *name : {"b", "A", "c"})
        presets.insert(name, QVariantMap{{"uti", "public.png"}});
    ASSERT_TRUE(GVWebExportController::storeWebExportPresets(presets));
    EXPECT_EQ(GVWebExportController::orderedWebExportPresetNames(), QStringList({"A", "b", "c"}));
    // The lookup ignores case but returns the name as stored, which is what has to be used as the
    // key afterwards.
    EXPECT_EQ(GVWebExportController::correctPresetFromNameCaseInsensitiveName("B"), "b");
    // Deleted: it comes back from the default at the next first use only.
    QFile::remove(GVWebExportController::webExportPresetsPath());
    // The defaults were already copied in this run, so a missing file now means no presets.
    // Without that rule a user who removed them all would get them back.
    EXPECT_TRUE(GVWebExportController::orderedWebExportPresetNames().isEmpty());
    GVWebExportController::resetDefaultPresetsCopyForTesting();
    EXPECT_EQ(GVWebExportController::orderedWebExportPresetNames().size(), 4);
}

TEST_F(WebExport, SavingAPresetTrimsTheNameAndGuardsBlankAndDuplicateNames) {
    GVWebExportController *controller = open(makeDocument(QSize(30, 20)), false);
    ASSERT_TRUE(controller->chooseFormat(io::kTypePNG));
    Alerts alerts;
    // A name of spaces only is empty after trimming; it is refused with an alert before anything
    // is stored.
    EXPECT_FALSE(controller->savePresetNamed("   "));
    ASSERT_EQ(alerts.messages.size(), 1u);
    EXPECT_EQ(alerts.messages[0], "Please Enter a Name");
    EXPECT_TRUE(controller->savePresetNamed("  Mine \n"));
    EXPECT_TRUE(GVWebExportController::containsPresetWithName("Mine"));
    alerts.answers = {1001}; // Cancel keeps the sheet
    EXPECT_FALSE(controller->savePresetNamed("Mine"));
    EXPECT_EQ(alerts.messages.back(), "Duplicate Name");
    alerts.answers = {1000}; // Replace
    // The format is changed before replacing, so the stored type shows that the second save really
    // overwrote the first.
    ASSERT_TRUE(controller->chooseFormat(io::kTypeTIFF));
    EXPECT_TRUE(controller->savePresetNamed("Mine"));
    EXPECT_EQ(GVWebExportController::presetSettingsWithName("Mine").value("uti").toString(), io::kTypeTIFF);
    EXPECT_TRUE(controller->presetMenuTitles().contains("Mine"));
    EXPECT_TRUE(controller->presetMenuTitles(true).contains("Remove Preset “Mine”…"));
    EXPECT_EQ(controller->presetMenuTitles().last(), "Save As Preset…");
}

TEST_F(WebExport, PresetsHoldTheKeysOfTheirType) {
    GVWebExportController *controller = open(makeDocument(QSize(30, 20)), false);
    // These keys belong to PNG only. They must be absent for other types, so that loading a TIFF
    // preset does not bring palette settings with it.
    const QStringList png = {"crushPNG", "indexPNG", "indexPNGColorPower", "shouldDitherIndexedPNGColor"};
    ASSERT_TRUE(controller->chooseFormat(io::kTypePNG));
    QVariantMap settings = controller->exportPresetForCurrentParameters();
    for (const QString &key : png)
        EXPECT_TRUE(settings.contains(key)) << key.toStdString();
    EXPECT_FALSE(settings.contains("tiffCompressionStyle"));
    ASSERT_TRUE(controller->chooseFormat(io::kTypeTIFF));
    settings = controller->exportPresetForCurrentParameters();
    for (const QString &key : png)
        EXPECT_FALSE(settings.contains(key)) << key.toStdString();
    EXPECT_TRUE(settings.contains("tiffCompressionStyle"));
    ASSERT_TRUE(controller->chooseFormat(io::kTypeJPEG));
    settings = controller->exportPresetForCurrentParameters();
    EXPECT_FALSE(settings.contains("scaledWidth"));
    EXPECT_FALSE(settings.contains("bitsPerComponent"));
    // Loading without a depth selects 8 bits.
    ASSERT_TRUE(controller->chooseFormat(io::kTypeTIFF));
    // 16 bits is selected first, so that the 8 found afterwards is a change made by loading the
    // preset and not the value that was there anyway.
    controller->depthPopup()->setCurrentIndex(controller->depthPopup()->findData(16));
    controller->loadPresetDictionary({{"uti", io::kTypePNG}});
    EXPECT_EQ(controller->depthPopup()->currentData().toInt(), 8);
    EXPECT_EQ(controller->selectedUTI(), io::kTypePNG);
}

TEST_F(WebExport, AFailedPresetWriteShowsTheErrorAndKeepsTheSheet) {
    GVWebExportController *controller = open(makeDocument(QSize(30, 20)), false);
    ASSERT_TRUE(controller->chooseFormat(io::kTypePNG));
    // A folder where the presets file should be: the file can be neither read nor replaced.
    const QString path = GVWebExportController::webExportPresetsPath();
    QFile::remove(path);
    ASSERT_TRUE(QDir().mkpath(path));
    Alerts alerts;
    EXPECT_FALSE(controller->savePresetNamed("Locked"));
    // Removed before the assertions, because a failing ASSERT would leave the folder in the place
    // of the presets file for the tests that follow.
    QDir(path).removeRecursively();
    ASSERT_EQ(alerts.messages.size(), 1u);
    EXPECT_EQ(alerts.messages[0], "The preset could not be saved.");
    EXPECT_FALSE(controller->presetMenuTitles().contains("Locked"));
}

TEST_F(WebExport, TheApplicationsExportPresetsSourceListsTheSameNames) {
    // The application reaches the presets through functions stored here and not through the
    // controller's class, so both ways have to give the same names.
    const GVAppDelegate::ExportPresetSource &source = GVAppDelegate::exportPresetSource();
    ASSERT_TRUE(source.orderedWebExportPresetNames);
    EXPECT_EQ(source.orderedWebExportPresetNames(), GVWebExportController::orderedWebExportPresetNames());
    EXPECT_EQ(source.presetSettingsWithName("JPEG Web Optimized").value("uti").toString(), io::kTypeJPEG);
    // A preset loaded into the window selects its settings.
    GVWebExportController *controller = open(makeDocument(QSize(30, 20)), false);
    // Loading a preset has to set both the format and the quality; 0.8 differs from the 0.9 the
    // window opened with.
    controller->loadPresetWithName("WebP Optimized");
    EXPECT_EQ(controller->selectedUTI(), io::kTypeWebP);
    EXPECT_NEAR(controller->webExportCompression(), 0.8, 1e-6);
}

} // namespace
