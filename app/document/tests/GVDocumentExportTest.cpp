// The document leaving as files: multi-image exports, the export command, save panels and the
// layers warning, share files, layer export, user coordinates, automation and smart export after
// saving.

#include "DocumentTestSupport.h"
#include "cg/BitmapContext.h"
#include "document/GVDocumentExportServices.h"
#include "document/GVImageHelpers.h"
#include "document/GVNativeFormat.h"
#include "document/GVProgressSheet.h"
#include "foundation/KLAlert.h"
#include "io/ImageProperties.h"
#include "io/ImageSource.h"
#include "io/ImageTypes.h"
#include "io/RasterConversion.h"
#include "layers/GVGroupLayer.h"
#include "ns/TypeIdentifier.h"
#include "ns/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

// Fills through a drawing context, so components are fractions from 0 to 1, unlike the byte values
// of a raw buffer. No memory is passed and the stride is 0, which leaves both to the context.
cg::ImageRef solid(int width, int height, double r, double g, double b, double a = 1) {
    auto context =
        cg::BitmapContext::create(nullptr, size_t(width), size_t(height), 8, 0, cg::ColorSpace::sRGB(),
                                  cg::AlphaInfo::PremultipliedLast | cg::kBitmapByteOrderDefault);
    context->setFillColor(cg::Color::rgb(r, g, b, a));
    context->fillRect(QRectF(0, 0, width, height));
    return context->createImage();
}

// A document with window controllers and the export services installed, ready for panels and
// writers. It lives as long as the test's scope, and some tests rely on its destructor closing the
// document.
struct ExportDocument {
    explicit ExportDocument(QSizeF size = QSizeF(40, 20)) : document(GVDocument::create()) {
        document->setColorSpace(cg::ColorSpace::sRGB());
        document->setCanvasSize(size);
        document->makeWindowControllers();
        GVInstallDocumentExportServices();
    }
    ~ExportDocument() {
        // Some tests let the export command close the document, so it is closed here only if it is
        // still open.
        if (!document->isClosed()) document->close();
    }
    // Without a group the layer goes into the base group, above the ones added earlier, so the
    // order of calls is the order of frames in the multi-image exports.
    std::shared_ptr<GVBitmapLayer> add(const QString &name, const cg::ImageRef &image, QPointF at = {},
                                       std::shared_ptr<GVGroupLayer> group = nullptr) {
        auto layer = GVBitmapLayer::layerWithImage(image, at, document);
        layer->setLayerName(name);
        (group ? group : document->baseGroup())->addLayer(layer);
        return layer;
    }
    std::shared_ptr<GVDocument> document;
};

io::ImageSourceRef sourceOf(const QByteArray &data) {
    return io::ImageSource::createWithData(data);
}

// Gives null when the file can't be opened, so one check on the result covers both a missing file
// and one that is not an image.
io::ImageSourceRef sourceOfFile(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? io::ImageSource::createWithData(file.readAll()) : nullptr;
}

// Straight RGBA at a pixel (y from the top) of image i.
std::array<float, 4> pixelOf(const io::ImageSourceRef &source, size_t i, int x, int y) {
    io::Raster raster;
    io::rasterFromImage(source->createImageAtIndex(i), raster, nullptr, cg::ColorSpace::sRGB());
    std::array<float, 4> px{};
    raster.readPixel(x, y, px.data());
    return px;
}

// Reads the frame delays in seconds straight from the PNG chunks, so the check does not lean on
// the program's own reader.
std::vector<double> apngDelays(const QByteArray &png) {
    std::vector<double> delays;
    const auto *p = reinterpret_cast<const uint8_t *>(png.constData());
    // Chunks start after the 8-byte signature. Each has a 4-byte big-endian length, a 4-byte type,
    // the data and a 4-byte checksum, so 12 bytes is the smallest chunk that can still follow.
    for (qsizetype at = 8; at + 12 <= png.size();) {
        const uint32_t length = (uint32_t(p[at]) << 24) | (p[at + 1] << 16) | (p[at + 2] << 8) | p[at + 3];
        if (png.mid(at + 4, 4) == "fcTL") {
            // The data start 8 bytes into the chunk. In fcTL, five 4-byte fields come first, so
            // the delay's numerator is at offset 20 and its denominator at 22; 1 over 10 reads as
            // 0.1 s.
            const uint8_t *d = p + at + 8;
            delays.push_back(double((d[20] << 8) | d[21]) / double((d[22] << 8) | d[23]));
        }
        // The length counts the data only. An fcTL chunk with its 26 bytes of data therefore moves
        // the position by 38.
        at += 12 + qsizetype(length);
    }
    return delays;
}

// Answers save panels in place of the user and records what the document asked for. The installed
// runner points to this object, so it has to stay where it was built. The destructor clears the
// runner and does not put an earlier one back, so only one should be alive at a time.
struct PanelRunner {
    explicit PanelRunner(QString answer) : answer(std::move(answer)) {
        GVDocument::setSavePanelRunner([this](GVDocument::SavePanelRequest &request) {
            // The request is recorded before the filter and the check box are changed, so tests
            // see what the document proposed and not what the simulated user chose.
            requests.push_back(request);
            if (!filter.isEmpty()) request.selectedNameFilter = filter;
            request.checkBoxState = checkBox;
            // The plain name would mean the constructor's parameter, which has been moved from and
            // is not captured.
            return this->answer;
        });
    }
    ~PanelRunner() { GVDocument::setSavePanelRunner(nullptr); }
    QString answer;
    QString filter;
    bool checkBox = false;
    std::vector<GVDocument::SavePanelRequest> requests;
};

// Gives the same answer to each alert while it lives and keeps the alert titles, so the length of
// the list tells how often the user was asked. It restores the responder it replaced, so instances
// can be nested as long as they end in reverse order.
struct AlertAnswers {
    AlertAnswers(int response, bool suppress = false) {
        // The response and the suppression state are constructor parameters, so they are captured
        // by value to outlive the constructor; titles is reached through this.
        previous = KLAlert::setAutomaticResponder([=, this](const KLAlert::Request &request) {
            titles << request.messageText;
            KLAlert::Response answer;
            answer.modalResponse = response;
            answer.suppressionButtonState = suppress;
            return answer;
        });
    }
    ~AlertAnswers() { KLAlert::setAutomaticResponder(previous); }
    KLAlert::Responder previous;
    QStringList titles;
};

// Builds the filter text that the panel has to report back for a type, such as a description
// followed by (*.tiff). The extension depends on the short extensions preference at the time of
// the call.
QString filterFor(const QString &type) {
    return QStringLiteral("%1 (*.%2)")
        .arg(ns::TypeIdentifier::localizedDescription(type), GVDocument::exportFileExtensionForType(type));
}

} // namespace

// ---- Multi-image exports ---------------------------------------------------------------------------

TEST(DocumentExport, framesAreVisibleLayersWhateverTheirGroupsAndCompositeTopIsDrawnOverEach) {
    ExportDocument d;
    d.add("Red", solid(40, 20, 1, 0, 0));
    auto group = std::make_shared<GVGroupLayer>();
    d.document->baseGroup()->addLayer(group);
    d.add("Green", solid(40, 20, 0, 1, 0), {}, group);
    // Only the group is hidden. Green stays visible itself and therefore still counts as a frame.
    group->setVisible(false);
    // Layer positions count y from the bottom: 16 plus the height of 4 reaches the canvas height
    // of 20, which puts the patch in the top-left corner. It is drawn although the layer is
    // hidden.
    auto top = d.add("@CompositeTop", solid(4, 4, 0, 0, 1), QPointF(0, 16));
    top->setVisible(false);
    auto source = sourceOf(d.document->animatedGifRepresentationWithOptions({}));
    ASSERT_TRUE(source);
    ASSERT_EQ(source->count(), 2u)
        << "the hidden group does not hide its children; the top layer is no frame";
    for (size_t f = 0; f < 2; ++f) {
        // pixelOf counts y from the top, so (1, 1) falls inside the 4 by 4 patch, while (20, 10)
        // lies outside it and shows the frame's own layer: red in the first frame, green in the
        // second.
        const auto corner = pixelOf(source, f, 1, 1);
        EXPECT_GT(corner[2], 0.9f) << "frame " << f << " has the top image in its top-left corner";
        const auto middle = pixelOf(source, f, 20, 10);
        EXPECT_GT(f == 0 ? middle[0] : middle[1], 0.9f);
    }
    // A second top layer is no frame either: the count stays consistent.
    d.add("@compositetop", solid(2, 2, 1, 1, 1));
    // The second top layer is visible and spelled in lower case. A count of 2 shows that the name
    // is matched regardless of case and that visibility does not turn such a layer into a frame.
    auto again = sourceOf(d.document->multipageTIFFRepresentationWithOptions({}));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->count(), 2u) << "a multi-page TIFF has one page per frame";
}

// Without options an animated PNG takes a fixed 0.1 s and ignores the delays stored for GIF, while
// a GIF uses the delay of each layer. The "fps" option overrides both.
TEST(DocumentExport, delaysOfAnimatedPNGAndGIF) {
    ExportDocument d;
    d.add("A", solid(40, 20, 1, 0, 0))
        ->setImageIOFrameProperties(
            {{io::kPropertyGIFDictionary, QVariantMap{{io::kPropertyGIFDelayTime, 0.3}}}});
    d.add("B", solid(40, 20, 0, 1, 0))
        ->setImageIOFrameProperties(
            {{io::kPropertyGIFDictionary, QVariantMap{{io::kPropertyGIFDelayTime, 0.7}}}});
    // An exact comparison works here, because dividing two integers such as 1 and 10 rounds to the
    // same double as the literal 0.1.
    EXPECT_EQ(apngDelays(d.document->animatedPNGRepresentationWithOptions({})),
              (std::vector<double>{0.1, 0.1}));
    // Despite its name, "fps" is taken as the seconds each frame lasts: 0.25 gives a delay of 0.25
    // s, not four seconds.
    EXPECT_EQ(apngDelays(d.document->animatedPNGRepresentationWithOptions({{"fps", 0.25}})),
              (std::vector<double>{0.25, 0.25}));
    // A missing dictionary or entry reads as 0, so a frame without a delay fails the checks
    // instead of slipping through.
    auto delayOf = [](const io::ImageSourceRef &source, size_t i) {
        return source->copyPropertiesAtIndex(i)
            .value(io::kPropertyGIFDictionary)
            .toMap()
            .value(io::kPropertyGIFDelayTime)
            .toDouble();
    };
    auto stored = sourceOf(d.document->animatedGifRepresentationWithOptions({}));
    ASSERT_TRUE(stored && stored->count() == 2);
    EXPECT_NEAR(delayOf(stored, 0), 0.3, 1e-9);
    EXPECT_NEAR(delayOf(stored, 1), 0.7, 1e-9);
    // Frame B has 0.7 s stored, so 0.5 can only come from the option.
    auto paced = sourceOf(d.document->animatedGifRepresentationWithOptions({{"fps", 0.5}}));
    ASSERT_TRUE(paced);
    EXPECT_NEAR(delayOf(paced, 1), 0.5, 1e-9);
    EXPECT_TRUE(ExportDocument().document->animatedGifRepresentationWithOptions({}).isEmpty()) << "no frames";
}

TEST(DocumentExport, scriptGIFHasEveryTopLevelLayerWithoutFilters) {
    ExportDocument d;
    d.add("1", solid(40, 20, 1, 0, 0));
    d.add("2", solid(40, 20, 0, 1, 0));
    d.add("3", solid(40, 20, 0, 0, 1));
    QTemporaryDir dir;
    const QString path = dir.filePath("s.gif");
    d.document->writeAnimatedGIFToPath(path);
    auto source = sourceOfFile(path);
    ASSERT_TRUE(source);
    ASSERT_EQ(source->count(), 3u);
    const QVariantMap gif = source->copyPropertiesAtIndex(0).value(io::kPropertyGIFDictionary).toMap();
    // In a GIF a loop count of 0 means repeating without end. The layers have no delay of their
    // own, and each frame would get 0.1 s if this path used the PNG default; it writes 0.02 s.
    EXPECT_EQ(gif.value(io::kPropertyGIFLoopCount).toInt(), 0);
    EXPECT_NEAR(gif.value(io::kPropertyGIFDelayTime).toDouble(), 0.02, 1e-9);
}

TEST(DocumentExport, exportCommandProposesShortExtensionsAndCancelledOrFailedWritesLeaveNoFile) {
    ExportDocument d;
    d.add("A", solid(40, 20, 1, 0, 0));
    {
        // The preference holds for this block only; the same type is given the long extension
        // right after it.
        ScopedPreference shortNames(QStringLiteral("shortExtensions"), true);
        PanelRunner panel{QString()};
        d.document->askToExportWithEncoderOptions({{"uti", "com.kestrelloom.multipage-tiff"}});
        ASSERT_EQ(panel.requests.size(), 1u);
        EXPECT_EQ(panel.requests[0].proposedName, "Untitled.tif");
    }
    EXPECT_EQ(GVDocument::exportFileExtensionForType("com.kestrelloom.multipage-tiff"), "tiff");

    QTemporaryDir dir;
    // The success flag starts at the opposite of what the first export should report, so the check
    // can pass only if the callback really delivered a failure.
    bool done = false, succeeded = true;
    auto finish = [&](bool ok, const ns::Error &) { done = true, succeeded = ok; };
    // Cancels as soon as the sheet is shown, which makes the cancelled export repeatable without
    // any timing.
    struct CancellingSheet : GVProgressSheet {
        void beginSheetProgressInDocument(GVDocument &) override { cancel(); } // the user cancels at once
    };
    std::shared_ptr<GVProgressSheet> shown;
    // The sheet is also kept in a local pointer, so that its label and closed state can still be
    // read once the export has let go of it.
    GVDocument::setProgressSheetMaker(
        [&](GVDocument &) { return shown = std::make_shared<CancellingSheet>(); });
    d.document->writeToURL(dir.filePath("c.png"), {{"uti", io::kTypePNG}}, finish);
    // The result arrives through the callback, so the event loop is run until it has been called.
    ASSERT_TRUE(spinUntil([&] { return done; }));
    EXPECT_FALSE(succeeded);
    EXPECT_FALSE(QFile::exists(dir.filePath("c.png")));
    ASSERT_TRUE(shown);
    EXPECT_TRUE(shown->closed());
    EXPECT_EQ(shown->label(), "Exporting");
    // The maker refers to local variables and hands out sheets that cancel, so it has to go before
    // the next exports and before the test ends.
    GVDocument::setProgressSheetMaker(nullptr);

    // Answers the failure alert automatically, so the test does not wait for a user, and keeps its
    // title for the check below.
    AlertAnswers alerts(KLAlert::FirstButtonReturn);
    done = false;
    // The folder "none" is never created, so the file can't be opened for writing. The same export
    // into the existing folder succeeds further down, which shows that only the path was at fault.
    d.document->writeToURL(dir.filePath("none/f.gif"), {{"uti", "com.kestrelloom.animated-gif"}}, finish);
    ASSERT_TRUE(spinUntil([&] { return done; }));
    EXPECT_FALSE(succeeded);
    EXPECT_EQ(alerts.titles, QStringList{"Could Not Export"}) << "a failed write is told";

    done = false;
    d.document->writeToURL(dir.filePath("ok.gif"), {{"uti", "com.kestrelloom.animated-gif"}}, finish);
    ASSERT_TRUE(spinUntil([&] { return done; }));
    EXPECT_TRUE(succeeded);
    EXPECT_TRUE(sourceOfFile(dir.filePath("ok.gif")));
}

TEST(DocumentExport, mixedPDFPageRendersLikeTheComposite) {
    ExportDocument d(QSizeF(200, 100));
    // At 144 dpi the 200 by 100 pixels become a page of 100 by 50 points. Rendering that page at
    // 144 dpi gives 200 by 100 again, so pixels can be compared one to one.
    d.document->setDpi(QSizeF(144, 144));
    d.add("A", solid(200, 100, 0.2, 0.6, 0.9));
    // Opaque layers: a PDF viewer blends translucent ones in the page's colour space, not in the
    // document's linear working space.
    d.add("B", solid(50, 50, 1, 0.5, 0), QPointF(20, 30));
    const QByteArray pdf = d.document->PDFRepresentationWithOptions({});
    ASSERT_TRUE(pdf.startsWith("%PDF-"));
    const cg::ImageRef page = GVCreateCGImageFromPDFData(pdf, 1, 144, QColor());
    ASSERT_TRUE(page);
    ASSERT_EQ(page->width(), 200u);
    ASSERT_EQ(page->height(), 100u);
    io::Raster a, b;
    io::rasterFromImage(page, a, nullptr, cg::ColorSpace::sRGB());
    io::rasterFromImage(d.document->newCGImage(), b, nullptr, cg::ColorSpace::sRGB());
    // Layer B covers x from 20 to 70 and, counted from the top, y from 20 to 70. The middle point
    // therefore samples B, and the outer two sample the background layer.
    for (const QPoint p : {QPoint(5, 5), QPoint(40, 50), QPoint(150, 80)}) {
        float pa[4], pb[4];
        a.readPixel(p.x(), p.y(), pa);
        b.readPixel(p.x(), p.y(), pb);
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(pa[c] * 255, pb[c] * 255, 1.01)
                << "pixel " << p.x() << "," << p.y() << " channel " << c;
    }
    // A resolution below 1 dpi is refused with empty data rather than a page of enormous size.
    EXPECT_TRUE(d.document->PDFRepresentationWithOptions({{"dpi", 0.5}}).isEmpty());
}

// ---- Save panels, the layers warning, share files -------------------------------------------------

// The Save command on a file of a flat type: a document of several layers asks before they are lost,
// once; Cancel writes nothing. One layer, a layered type, the warning turned off or a script save
// without asking.
TEST(SavePanel, theSaveCommandAsksBeforeFlatteningLayersIntoAFlatFile) {
    // Each row states whether an alert is expected and whether the file must exist afterwards.
    // Rows that expect no alert still carry the cancelling answer, so an alert shown by mistake
    // would stop the save and fail the row.
    const struct {
        const char *what;
        int layers;
        QString type;
        bool hidden, script;
        int answer;
        bool asks, writes;
    } cases[] = {
        {"two layers, cancel", 2, io::kTypePNG, false, false, KLAlert::SecondButtonReturn, true, false},
        {"two layers, save without layers", 2, io::kTypePNG, false, false, KLAlert::FirstButtonReturn, true,
         true},
        {"one layer", 1, io::kTypePNG, false, false, KLAlert::SecondButtonReturn, false, true},
        {"native type", 2, QStringLiteral("com.kestrelloom.orvia"), false, false, KLAlert::SecondButtonReturn,
         false, true},
        {"warning turned off", 2, io::kTypeJPEG, true, false, KLAlert::SecondButtonReturn, false, true},
        {"driven by a script", 2, io::kTypePNG, false, true, KLAlert::SecondButtonReturn, false, true},
    };
    for (const auto &c : cases) {
        QTemporaryDir dir;
        ExportDocument d;
        for (int i = 0; i < c.layers; ++i)
            d.add(QStringLiteral("Layer %1").arg(i), solid(40, 20, i, 0, 1));
        const QString path =
            dir.filePath(QStringLiteral("picture.") + ns::TypeIdentifier::preferredFilenameExtension(c.type));
        // Path and type are set directly, as if the document had been opened from there, so the
        // command knows its destination and needs no save panel.
        d.document->setFilePath(path);
        d.document->setFileType(c.type);
        auto &defaults = ns::UserDefaults::standardUserDefaults();
        defaults.setBool(c.hidden, QStringLiteral("hideLayersSaveWarning"));
        // The script flag is shared by all documents, so it is set just around the command and
        // cleared at once.
        GVDocument::setInScriptCommand(c.script);
        AlertAnswers answers(c.answer);
        ns::Error error;
        bool cancelled = false;
        const bool saved = d.document->saveDocumentCommand(&error, &cancelled);
        GVDocument::setInScriptCommand(false);
        EXPECT_EQ(answers.titles.size(), c.asks ? 1 : 0) << c.what;
        EXPECT_EQ(saved, c.writes) << c.what << ": " << error.description().toStdString();
        // A save that the user declined has to be reported as cancelled, which lets callers tell
        // it apart from a failed one.
        EXPECT_EQ(cancelled, !c.writes) << c.what;
        EXPECT_EQ(QFileInfo::exists(path), c.writes) << c.what;
        if (c.asks && c.writes) {
            // Asked once per document.
            EXPECT_TRUE(d.document->saveDocumentCommand(&error, &cancelled)) << c.what;
            EXPECT_EQ(answers.titles.size(), 1) << c.what;
        }
        // The setting outlives the document, so it is removed before the next row or another test
        // could pick it up.
        defaults.removeObjectForKey(QStringLiteral("hideLayersSaveWarning"));
    }
}

TEST(SavePanel, flatTypesLayersWarningAndTheRememberedType) {
    ExportDocument d;
    EXPECT_FALSE(d.document->isFlatFileType("PSD"));
    EXPECT_FALSE(d.document->isFlatFileType("com.kestrelloom.orvia"));
    EXPECT_TRUE(d.document->isFlatFileType("public.tiff"));
    EXPECT_TRUE(d.document->isFlatFileType("com.kestrelloom.orvia.flat-pdf"));
    {
        ns::UserDefaults::standardUserDefaults().removeObjectForKey("hideLayersSaveWarning");
        // Cancels with the suppression box ticked. The box is remembered even though the save is
        // refused, and the setting is then removed so that the second alert can appear at all.
        AlertAnswers cancel(KLAlert::SecondButtonReturn, true);
        EXPECT_FALSE(d.document->shouldContinueAfterLayersWarning());
        EXPECT_TRUE(ns::UserDefaults::standardUserDefaults().boolForKey("hideLayersSaveWarning"));
        ns::UserDefaults::standardUserDefaults().removeObjectForKey("hideLayersSaveWarning");
        // Takes over from the cancelling responder, which is still alive; at the end of the block
        // they are undone in reverse order.
        AlertAnswers save(KLAlert::FirstButtonReturn);
        EXPECT_TRUE(d.document->shouldContinueAfterLayersWarning());
        EXPECT_TRUE(d.document->shownFormatLayerProblemError());
    }
    GVDocument::SavePanelRequest exportPanel;
    // The second argument makes this an export panel. Choosing a format there must not affect the
    // type remembered for saving.
    d.document->prepareSavePanel(exportPanel, true, nullptr);
    d.document->currentSaveController()->setSelectedFormatType(io::kTypeJPEG);
    d.document->saveOptionsControllerPanelDidChangeFormat(*d.document->currentSaveController());
    EXPECT_TRUE(d.document->lastFileTypeFromSaveController().isEmpty()) << "an export panel changes nothing";
    GVDocument::SavePanelRequest savePanel;
    d.document->prepareSavePanel(savePanel);
    d.document->currentSaveController()->setSelectedFormatType(io::kTypeTIFF);
    d.document->saveOptionsControllerPanelDidChangeFormat(*d.document->currentSaveController());
    // The type picked in a save panel counts as that of the last run once the panel has gone, so
    // this call has to follow the change of format.
    d.document->saveOptionsControllerPanelDidBecomeInvisible(*d.document->currentSaveController());
    EXPECT_EQ(d.document->fileTypeFromLastRunSavePanel(), io::kTypeTIFF);
}

TEST(SavePanel, defaultSavePathNamingAFolderWinsAndAFileIsIgnored) {
    ExportDocument d;
    QTemporaryDir proposed, preferred;
    d.document->setProposedSaveDirectoryURL(QUrl::fromLocalFile(proposed.path()));
    d.document->setProposedSaveFileName("Draft");
    {
        // The folder from the preference takes precedence over the one proposed for the document,
        // but the proposed file name is kept.
        ScopedPreference path(QStringLiteral("defaultSavePath"), preferred.path());
        GVDocument::SavePanelRequest panel;
        d.document->prepareSavePanel(panel);
        EXPECT_EQ(panel.directory, preferred.path());
        EXPECT_EQ(panel.proposedName, "Draft");
    }
    QFile file(preferred.filePath("a-file"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // The preference now names an existing file instead of a folder, so the panel falls back to
    // the document's proposed folder.
    ScopedPreference path(QStringLiteral("defaultSavePath"), file.fileName());
    GVDocument::SavePanelRequest panel;
    d.document->prepareSavePanel(panel);
    EXPECT_EQ(panel.directory, proposed.path());
}

TEST(SavePanel, shareFilesAreNamedPNGsRemovedWhenTheDocumentCloses) {
    // The counter belongs to the class and keeps its value between tests, so it is reset to make
    // the numbered names predictable.
    GVDocument::shareFileCounter() = 0;
    QStringList files;
    {
        ExportDocument draft;
        draft.add("A", solid(40, 20, 1, 0, 0));
        draft.document->setProposedSaveFileName("Draft");
        files << draft.document->sharingItems();
        ExportDocument untitled;
        untitled.add("A", solid(40, 20, 1, 0, 0));
        GVDocument::shareFileCounter() = 0; // as after launch
        // The operands of << are evaluated from left to right, so the first call gets number 1 and
        // the second number 2. Sharing the same untitled document twice gives two separate files.
        files << untitled.document->sharingItems() << untitled.document->sharingItems();
        ExportDocument saved;
        saved.add("A", solid(40, 20, 1, 0, 0));
        // The path need not exist; only its base name is used, so x.orvia is shared as x.png.
        saved.document->setFilePath("/somewhere/x.orvia");
        files << saved.document->sharingItems();
        QStringList names;
        for (const QString &f : files) {
            names << QFileInfo(f).fileName();
            EXPECT_TRUE(sourceOfFile(f)) << f.toStdString();
        }
        EXPECT_EQ(names, (QStringList{"Draft.png", "Share Service 1.png", "Share Service 2.png", "x.png"}));
    }
    // The three documents were closed at the end of the block above, and closing them has to
    // delete the shared files.
    for (const QString &f : files)
        EXPECT_FALSE(QFile::exists(f)) << f.toStdString();
}

// ---- Layer export --------------------------------------------------------------------------------

TEST(LayerExport, proposedNamesUniqueFilesMasksAndShortExtensions) {
    ExportDocument d;
    auto logo = d.add("Logo.png", solid(40, 20, 1, 0, 0));
    {
        // The layer is named first with and then without the extension. Both must propose
        // Logo.png, so an extension already in the name is not doubled.
        PanelRunner panel{QString()};
        d.document->selectLayer(logo);
        d.document->layerExportAction();
        logo->setLayerName("Logo");
        d.document->layerExportAction();
        ASSERT_EQ(panel.requests.size(), 2u);
        EXPECT_EQ(panel.requests[0].proposedName, "Logo.png");
        EXPECT_EQ(panel.requests[1].proposedName, "Logo.png");
        EXPECT_FALSE(d.document->currentSaveController());
    }
    auto group = std::make_shared<GVGroupLayer>();
    group->setLayerName("Group");
    d.document->baseGroup()->addLayer(group);
    // A second layer with the same name, inside a group and with a mask, brings name clashes,
    // nested layers and separate mask files into one export.
    auto same = d.add("Logo", solid(10, 10, 0, 1, 0), {}, group);
    same->addMask();
    d.add("../../escape", solid(10, 10, 0, 0, 1));
    QTemporaryDir withMasks, withoutMasks, shortDir, all;
    // With the mask applied there is one file for each of the three bitmap layers, and the group
    // itself gives none.
    EXPECT_EQ(d.document->exportLayersInGroup(d.document->baseGroup(), io::kTypePNG, withoutMasks.path(),
                                              {{"applyMask", true}}),
              3);
    // The repeated name gets a number. In "../../escape" the leading dots are dropped and the
    // slashes become dashes, so the file stays inside the chosen folder.
    EXPECT_EQ(QDir(withoutMasks.path()).entryList(QDir::Files),
              (QStringList{"-..-escape.png", "Logo 2.png", "Logo.png"}));
    // Without applying masks, the mask is written as a file of its own: three layers and one mask
    // make four.
    EXPECT_EQ(d.document->exportLayersInGroup(d.document->baseGroup(), io::kTypePNG, withMasks.path(),
                                              {{"applyMask", false}}),
              4);
    EXPECT_TRUE(QFile::exists(QDir(withMasks.path()).filePath("Logo mask.png")));
    {
        ScopedPreference shortNames(QStringLiteral("shortExtensions"), true);
        // Both formats go into the same folder, where their different extensions keep the files
        // apart.
        d.document->exportLayersInGroup(d.document->baseGroup(), io::kTypeJPEG, shortDir.path(), {});
        d.document->exportLayersInGroup(d.document->baseGroup(), io::kTypeTIFF, shortDir.path(), {});
        EXPECT_TRUE(QFile::exists(QDir(shortDir.path()).filePath("Logo.jpg")));
        EXPECT_TRUE(QFile::exists(QDir(shortDir.path()).filePath("Logo.tif")));
    }
    d.document->exportAllLayersToFolder(all.path());
    EXPECT_EQ(QDir(all.path()).entryList(QDir::Files).size(), 4u) << "PNGs with the mask apart";
    {
        PanelRunner panel(all.path());
        // Picking the filter is how the user chooses the format in this panel. The choice is
        // remembered as the last type used, so the entry is removed again afterwards.
        panel.filter = filterFor(io::kTypeTIFF);
        d.document->exportAllLayersAction();
        EXPECT_EQ(ns::UserDefaults::standardUserDefaults().stringForKey("lastLayersExportUTI"),
                  io::kTypeTIFF);
        EXPECT_TRUE(QFile::exists(QDir(all.path()).filePath("Logo.tiff")));
        ns::UserDefaults::standardUserDefaults().removeObjectForKey("lastLayersExportUTI");
    }
}

TEST(LayerExport, nativeTypeWritesAOneLayerDocumentThatOpens) {
    ExportDocument d;
    auto layer = d.add("A", solid(40, 20, 0, 0.5, 1));
    QTemporaryDir dir;
    const QString path = dir.filePath("layer.orvia");
    ns::Error error;
    // In the native format the export is a whole document around the single layer, so it is
    // checked by opening it like any other file.
    ASSERT_TRUE(layer->exportToURL(QUrl::fromLocalFile(path), GVOrviaTypeIdentifier, &error, {}));
    auto opened = GVDocument::create();
    ASSERT_TRUE(opened->initWithContentsOfFile(path, GVOrviaTypeIdentifier, &error))
        << error.description().toStdString();
    opened->makeWindowControllers();
    EXPECT_EQ(opened->layers().size(), 1u);
    EXPECT_EQ(opened->canvasSize(), QSizeF(40, 20));
    opened->close();
}

// ---- Coordinates and automation -------------------------------------------------------------------

TEST(Automation, userCoordinatesFlipWithThePreference) {
    ExportDocument d(QSizeF(50, 100));
    auto vector = std::make_shared<const ci::CIVector>(ci::CIVector::vectorWithX(5, 30, 1, 2));
    // Compares the pointers, not the values: without the preference the vector is handed through
    // without a new one being made.
    EXPECT_EQ(d.document->convertVectorToUserCoordinates(vector), vector) << "the same object when off";
    ScopedPreference flipped(QStringLiteral("flippedYAxisPenPosition"), true);
    // Flipping takes y from the canvas height: 100 - 30 = 70. The way back is the same sum, so
    // converting twice gives the start again.
    EXPECT_EQ(d.document->convertPointToUserCoordinates(QPointF(5, 30)), QPointF(5, 70));
    EXPECT_EQ(d.document->convertPointToInternalCoordinates(QPointF(5, 70)), QPointF(5, 30));
    // A rectangle is flipped by its far edge, since the origin has to stay at its smallest y: 100
    // - 10 - 30 = 60.
    EXPECT_EQ(d.document->convertRectToUserCoordinates(QRectF(0, 10, 20, 30)), QRectF(0, 60, 20, 30));
    EXPECT_EQ(d.document->convertRectToInternalCoordinates(QRectF(0, 60, 20, 30)), QRectF(0, 10, 20, 30));
    // An offset has no position, so only its sign changes and the canvas height plays no part.
    EXPECT_EQ(d.document->convertYOffsetToUserCoordinates(12), -12);
    const auto user = d.document->convertVectorToUserCoordinates(vector);
    // Only the second value is treated as a y coordinate and flipped; the values after the first
    // two stay as they are.
    EXPECT_EQ(user->values(), (QVector<double>{5, 70, 1, 2}));
}

TEST(Automation, exportIntoAFolderRefusesOutsideNamesAndClosesOnlySavedDocuments) {
    QTemporaryDir dir;
    {
        ExportDocument d;
        d.add("A", solid(40, 20, 1, 0, 0));
        ns::Error error;
        // Three requests that must fail without writing: a name leading out of the folder, no
        // folder at all, and a folder that doesn't exist.
        EXPECT_FALSE(d.document->exportAutomator(
            {{"bookmarkData", dir.path().toUtf8()}, {"fileName", "../x.png"}}, &error));
        EXPECT_FALSE(d.document->exportAutomator({{"fileName", "x.png"}}, &error));
        EXPECT_FALSE(d.document->exportAutomator(
            {{"folderPath", dir.filePath("gone")}, {"fileName", "x.png"}}, &error));
        EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
        d.document->updateChangeCount(ns::Document::ChangeType::ChangeDone);
        // The result is false because the edited document could not be closed as asked, not
        // because the export failed; the file is there.
        EXPECT_FALSE(d.document->exportAutomator(
            {{"bookmarkData", dir.path().toUtf8()}, {"fileName", "a.png"}, {"closeWhenFinished", true}},
            &error));
        EXPECT_FALSE(d.document->isClosed()) << "an edited document stays open";
        auto source = sourceOfFile(dir.filePath("a.png"));
        ASSERT_TRUE(source) << "the file is written all the same";
        EXPECT_EQ(source->type(), io::kTypePNG);
    }
    ExportDocument saved;
    saved.add("A", solid(40, 20, 1, 0, 0));
    // Adding a layer may count as a change, so the edited state is cleared to allow the command to
    // close the document.
    saved.document->updateChangeCount(ns::Document::ChangeType::ChangeCleared);
    ns::Error error;
    EXPECT_TRUE(saved.document->exportAutomator({{"folderPath", dir.path()},
                                                 {"fileName", "b.jpg"},
                                                 {"uti", io::kTypeJPEG},
                                                 {"closeWhenFinished", true}},
                                                &error))
        << error.description().toStdString();
    EXPECT_TRUE(saved.document->isClosed());
    EXPECT_TRUE(sourceOfFile(dir.filePath("b.jpg")));
}

// ---- Smart export after saving ---------------------------------------------------------------------

TEST(SmartExportAfterSave, onlyAfterASuccessfulSaveAndOnlyIntoAConfirmedFolder) {
    QTemporaryDir dir;
    const QString out = dir.filePath("out");
    QDir().mkpath(out);
    const QString file = dir.filePath("doc.orvia");
    // Confirmed folders are kept in the user defaults, so entries from earlier runs are removed
    // before they could answer the question in advance.
    ns::UserDefaults::standardUserDefaults().removeObjectForKey("confirmedSmartExportFolders");
    {
        ExportDocument d;
        d.add("icon.png", solid(10, 10, 1, 0, 0));
        // The folder set here is used by the save below without a question. Once the confirmations
        // are cleared, the same folder read from the file has to be confirmed first.
        d.document->setSmartExportFolder(out, true);
        ns::Error error;
        // A failed save (a flat file over the native one is refused) exports nothing.
        EXPECT_FALSE(
            d.document->saveToFile(file, io::kTypePNG, ns::Document::SaveOperationType::SaveAs, &error));
        EXPECT_FALSE(QFile::exists(QDir(out).filePath("icon.png")));
        ASSERT_TRUE(d.document->saveToFile(file, GVOrviaTypeIdentifier,
                                           ns::Document::SaveOperationType::SaveAs, &error))
            << error.description().toStdString();
        EXPECT_TRUE(QFile::exists(QDir(out).filePath("icon.png")));
        // Removes the exported file, so that finding it again later proves a new export.
        QFile::remove(QDir(out).filePath("icon.png"));
    }
    // Someone else's file: the folder it remembers is used once the user confirms it.
    ns::UserDefaults::standardUserDefaults().removeObjectForKey("confirmedSmartExportFolders");
    auto opened = GVDocument::create();
    ns::Error error;
    ASSERT_TRUE(opened->initWithContentsOfFile(file, GVOrviaTypeIdentifier, &error));
    opened->makeWindowControllers();
    EXPECT_EQ(opened->smartExportFolder(), out);
    {
        // Declining stops only the export; the save itself still succeeds.
        AlertAnswers decline(KLAlert::SecondButtonReturn);
        ASSERT_TRUE(opened->saveDocument(&error));
        EXPECT_EQ(decline.titles.size(), 1);
        EXPECT_FALSE(QFile::exists(QDir(out).filePath("icon.png")));
    }
    {
        // The earlier refusal was not remembered, so the next save asks again. After the
        // confirmation the following save exports without asking.
        AlertAnswers confirm(KLAlert::FirstButtonReturn);
        ASSERT_TRUE(opened->saveDocument(&error));
        EXPECT_TRUE(QFile::exists(QDir(out).filePath("icon.png")));
        QFile::remove(QDir(out).filePath("icon.png"));
        ASSERT_TRUE(opened->saveDocument(&error));
        EXPECT_EQ(confirm.titles.size(), 1) << "asked once";
        EXPECT_TRUE(QFile::exists(QDir(out).filePath("icon.png")));
    }
    opened->close();
    ns::UserDefaults::standardUserDefaults().removeObjectForKey("confirmedSmartExportFolders");
}

TEST(SmartExportAfterSave, folderCommandRemembersTheFolderOnlyWhenAskedAndMarksTheDocument) {
    QTemporaryDir dir;
    ExportDocument d;
    d.add("mark.png", solid(10, 10, 0, 1, 0));
    // Clears the edited state left by the setup, so the check further down shows that remembering
    // the folder is itself a change to the document.
    d.document->updateChangeCount(ns::Document::ChangeType::ChangeCleared);
    {
        PanelRunner panel{dir.path()};
        // Simulates ticking the box. The recorded request still shows it off, because it was
        // copied before this answer was applied.
        panel.checkBox = true;
        d.document->smartLayerExportAction();
        ASSERT_EQ(panel.requests.size(), 1u);
        EXPECT_EQ(panel.requests[0].checkBoxTitle, "Always export when saving");
        EXPECT_FALSE(panel.requests[0].checkBoxState) << "no folder remembered yet";
    }
    EXPECT_EQ(d.document->smartExportFolder(), dir.path());
    EXPECT_TRUE(QFile::exists(QDir(dir.path()).filePath("mark.png")));
    EXPECT_TRUE(d.document->isDocumentEdited());
    {
        // This runner leaves the box off. The panel opens with it on and with the remembered
        // folder, and switching it off has to clear that folder.
        PanelRunner panel{dir.path()};
        d.document->smartLayerExportAction();
        EXPECT_TRUE(panel.requests[0].checkBoxState);
        EXPECT_EQ(panel.requests[0].directory, dir.path());
    }
    EXPECT_TRUE(d.document->smartExportFolder().isEmpty()) << "the box off forgets the folder";
}

TEST(Automation, scaleToTheLongestSide) {
    struct Case {
        QSizeF from;
        QSizeF to;
    };
    // The longer side becomes 50 and the other follows in proportion: 200 by 100 is scaled by 50 /
    // 200 to 50 by 25. A square keeps equal sides.
    for (const Case &c :
         {Case{{200, 100}, {50, 25}}, Case{{100, 200}, {25, 50}}, Case{{100, 100}, {50, 50}}}) {
        ExportDocument d(c.from);
        d.add("A", solid(int(c.from.width()), int(c.from.height()), 1, 0, 0));
        d.document->scaleImageToSizeAutomator(50);
        EXPECT_EQ(d.document->canvasSize(), c.to);
    }
    ExportDocument d(QSizeF(200, 100));
    d.add("A", solid(200, 100, 1, 0, 0));
    // With this tag the amount is a percentage and not a length: 25 percent of 200 by 100 is 50 by
    // 25.
    d.document->scaleAutomatorCommand({{"scaleAmount", 25}, {"scaleTag", 1}});
    EXPECT_EQ(d.document->canvasSize(), QSizeF(50, 25));
}
