// Layers leaving the document: smart-layer export (names, scales, frames, tokens, folders), layer
// files (PDF, PNG, JPEG quality, CMYK over white), and the scripting, menu and PDF faces of groups.

#include "BitmapEditingTestSupport.h"
#include "io/ImageProperties.h"
#include "io/ImageSource.h"
#include "io/ImageTypes.h"
#include "io/RasterConversion.h"
#include "layers/GVLayerFileServices.h"
#include "ns/Menu.h"
#include "ns/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>

namespace {

// One image as handed to the services. The name is the full path for a file and empty for an image
// that was only encoded to memory.
struct WrittenFile {
    QString name;
    QString type;
    QSize size;
    QVariantMap properties;
};

// Records every image the layers write instead of writing it.
struct WriteRecorder {
    // Installs services that keep a list in place of touching the disk. They capture this, so a
    // recorder must not be copied or moved while it is installed.
    WriteRecorder() {
        GVLayerFileServices services;
        services.writeImage = [this](const cg::ImageRef &image, const QString &path, const QString &type,
                                     const QVariantMap &properties) {
            files.push_back({path, type, QSize(int(image->width()), int(image->height())), properties});
            // Reports success, so the exporting layer goes on to its next file as it would after a
            // real write.
            return true;
        };
        services.encodeImage = [this](const cg::ImageRef &image, const QString &type,
                                      const QVariantMap &properties) {
            encoded.push_back(
                {QString(), type, QSize(int(image->width()), int(image->height())), properties});
            // The bytes are fixed because the tests look at the recorded type and properties, not
            // at the encoded result.
            return QByteArray("data");
        };
        GVInstallLayerFileServices(services);
    }
    // An empty set of services replaces the recording ones. Without this, later tests that write
    // real files would call into a recorder that no longer exists.
    ~WriteRecorder() { GVInstallLayerFileServices({}); }
    // Paths relative to the folder in the order of writing, so a comparison with a list checks the
    // order as well as the names.
    QStringList names(const QString &folder) const {
        QStringList list;
        for (const auto &file : files)
            list << QDir(folder).relativeFilePath(file.name);
        return list;
    }
    // Answers null when no such file was written. The pointer leads into the vector, so it holds
    // only until the next write is recorded.
    const WrittenFile *named(const QString &folder, const QString &name) const {
        for (const auto &file : files)
            if (QDir(folder).relativeFilePath(file.name) == name) return &file;
        return nullptr;
    }
    std::vector<WrittenFile> files;
    std::vector<WrittenFile> encoded;
};

// The folder need not exist, since the tests that use it record the writes.
const QString folder = QStringLiteral("/export/folder");

// Export settings hold a frame as text, so the tests build it with the same function the layers
// use.
QString frameText(const QRectF &r) {
    return GVBitmapLayerRectString(r);
}

// A document whose saving metadata asks for interlacing and a resolution.
class MetadataDocument : public EditingDocument {
public:
    static std::shared_ptr<MetadataDocument> make(QSizeF canvasSize) {
        return EditingDocument::make<MetadataDocument>(canvasSize);
    }
    QVariantMap exifPropertiesForSaving() const override { return properties; }
    QVariantMap properties{{io::kPropertyPNGDictionary, QVariantMap{{QStringLiteral("InterlaceType"), 1}}},
                           {io::kPropertyDPIWidth, 144.0},
                           {io::kPropertyDPIHeight, 144.0}};
};

} // namespace

// ---- Smart export ---------------------------------------------------------------------------------

TEST(SmartExport, legacyNamesWriteEachOutputAtItsScaleCroppedToThePixels) {
    // Sizes are listed in the order of the names, one for each file expected.
    struct Case {
        const char *name;
        QStringList files;
        std::vector<QSize> sizes;
    };
    // The first name fixes the scale of the 20 by 10 pixels, and the others follow from it. With
    // b@3x first, b@2x is two thirds of that, 13.3 by 6.7, taken up to 14 by 7, and b is one
    // third, 7 by 4.
    const Case cases[] = {
        {"logo.png, logo@2x.png", {"logo.png", "logo@2x.png"}, {{20, 10}, {40, 20}}},
        {"a@2x.png, a.png", {"a@2x.png", "a.png"}, {{20, 10}, {10, 5}}},
        {"b@3x.png, b@2x.png, b.png", {"b@3x.png", "b@2x.png", "b.png"}, {{20, 10}, {14, 7}, {7, 4}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A new document for each case, so that neither the layer name nor the painted pixels
        // carry over.
        EditingFixture f;
        f.fill(QRectF(10, 10, 20, 10), 1, 0, 0);
        f.layer->setLayerName(c.name);
        WriteRecorder recorder;
        f.layer->smartLayerExportToURLDirectory(folder);
        // A mismatch here does not end the test, which is why the loop below stops at the shorter
        // of the two lists.
        EXPECT_EQ(recorder.names(folder), c.files);
        // Resampling may soften the edges by a pixel or two.
        for (size_t i = 0; i < recorder.files.size() && i < c.sizes.size(); ++i) {
            EXPECT_NEAR(recorder.files[i].size.width(), c.sizes[i].width(), 2)
                << recorder.files[i].name.toStdString();
            EXPECT_NEAR(recorder.files[i].size.height(), c.sizes[i].height(), 2)
                << recorder.files[i].name.toStdString();
        }
    }
}

TEST(SmartExport, settingsWriteTheirResolutionsInListOrderWithTheNameScale) {
    EditingFixture f;
    f.fill(QRectF(0, 0, 40, 30), 0, 1, 0);
    // The spaces around the name are dropped, and its @2x says that the 40 by 30 frame is measured
    // at double size. That scale is written too, after the listed 1 and 3.
    f.layer->setSmartLayerExportSettings({{"export", 1},
                                          {"name", " logo@2x.png "},
                                          {"frame", frameText(QRectF(0, 0, 40, 30))},
                                          {"quality", 0.5},
                                          {"resolutions", QVariantList{1, 3}}});
    WriteRecorder recorder;
    f.layer->smartLayerExportToURLDirectory(folder);
    EXPECT_EQ(recorder.names(folder), (QStringList{"logo.png", "logo@3x.png", "logo@2x.png"}));
    ASSERT_EQ(recorder.files.size(), 3u);
    // Each size is the frame divided by the name's scale and multiplied by the output's: 40 / 2 *
    // 1 = 20 and 40 / 2 * 3 = 60. The 2x file keeps the full 40 by 30.
    EXPECT_EQ(recorder.files[0].size, QSize(20, 15));
    EXPECT_EQ(recorder.files[1].size, QSize(60, 45));
    EXPECT_EQ(recorder.files[2].size, QSize(40, 30));
    EXPECT_EQ(recorder.files[0].type, io::kTypePNG);
    // The setting "quality" arrives under the image writer's compression key, for a PNG as well.
    EXPECT_DOUBLE_EQ(recorder.files[0].properties.value(io::kDestinationLossyCompressionQuality).toDouble(),
                     0.5);
}

TEST(SmartExport, unknownExtensionsFractionalScalesAndFramesOutsideTheCanvas) {
    struct Case {
        const char *name;
        QVariantList resolutions;
        QRectF frame;
        QString file;
        QSize size;
    };
    // An unknown extension falls back to PNG, and a scale of 1.5 enlarges the image but adds no
    // suffix. The edge frame runs to (110, 90) and is cut at the canvas edge (100, 80), leaving 10
    // by 10. In the last name the slashes turn into dashes and the leading dots go, so it cannot
    // climb out of the folder.
    const Case cases[] = {
        {"logo.xyz", {1}, QRectF(0, 0, 10, 10), "logo.png", {10, 10}},
        {"r.png", {1.5}, QRectF(0, 0, 10, 10), "r.png", {15, 15}},
        {"edge.png", {1}, QRectF(90, 70, 20, 20), "edge.png", {10, 10}},
        {"../../x.png", {1}, QRectF(0, 0, 4, 4), "-..-x.png", {4, 4}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EditingFixture f(QSizeF(100, 80));
        // The whole canvas is painted, so the file sizes below are decided by frame, scale and
        // canvas edge, not by where pixels happen to be.
        f.fill(QRectF(0, 0, 100, 80), 0, 0, 1);
        f.layer->setSmartLayerExportSettings(
            {{"export", 1}, {"name", c.name}, {"frame", frameText(c.frame)}, {"resolutions", c.resolutions}});
        WriteRecorder recorder;
        f.layer->smartLayerExportToURLDirectory(folder);
        ASSERT_EQ(recorder.files.size(), 1u);
        EXPECT_EQ(QFileInfo(recorder.files[0].name).dir().path(), folder) << "the file stays in the folder";
        EXPECT_EQ(QFileInfo(recorder.files[0].name).fileName(), c.file);
        EXPECT_EQ(recorder.files[0].size, c.size);
    }
}

TEST(SmartExport, tokensAreReplacedByTheFileAndLayerNames) {
    EditingFixture f;
    f.fill(QRectF(0, 0, 10, 10), 1, 1, 1);
    // Only the name is used, so the file need not exist. The token takes it without folder and
    // extension: "Poster".
    f.document->setFilePath(QStringLiteral("/somewhere/Poster.orvia"));
    f.layer->setLayerName(QStringLiteral("Logo.png"));
    // The layer's own ".png" is dropped when its name replaces the token; otherwise the result
    // would be "Poster-Logo.png.jpg". The type then follows the .jpg at the end of the pattern.
    f.layer->setSmartLayerExportSettings(
        {{"export", 1}, {"name", "$filename$-$layerName$.jpg"}, {"frame", frameText(QRectF(0, 0, 10, 10))}});
    WriteRecorder recorder;
    f.layer->smartLayerExportToURLDirectory(folder);
    EXPECT_EQ(recorder.names(folder), QStringList{"Poster-Logo.jpg"});
    EXPECT_EQ(recorder.files[0].type, io::kTypeJPEG);
}

TEST(SmartExport, settingsChangeWithUndoAndTheFrameTurnsAboutTheCanvasCentre) {
    // The layer is 40 by 30 on a canvas of 100 by 80, so turning about the layer's centre and
    // turning about the canvas centre give different frames.
    EditingFixture f(QSizeF(40, 30), QSizeF(100, 80));
    f.layer->setSmartLayerExportSettings({{"frame", frameText(QRectF(0, 0, 20, 10))}});
    f.undo().removeAllActions();
    // Setting the values that are already there must leave no undo step.
    EXPECT_EQ(
        stepsOf(f.undo(), [&] { f.layer->setSmartLayerExportSettings(f.layer->smartLayerExportSettings()); }),
        0);
    EXPECT_EQ(stepsOf(f.undo(), [&] { f.layer->rotateSmartLayerExportFrameBy(90); }), 1);
    // The canvas centre is (50, 40) and the frame's is (10, 5), an offset of (-40, -35). A quarter
    // turn makes that (35, -40), so the new centre is (85, 0). Width and height swap, which gives
    // the corner (80, -10).
    EXPECT_EQ(f.layer->smartExportFrame(), QRectF(80, -10, 10, 20));
    f.undo().undo();
    EXPECT_EQ(f.layer->smartExportFrame(), QRectF(0, 0, 20, 10));
    // An angle this small counts as no turn, so rounding noise does not fill the undo stack.
    EXPECT_EQ(stepsOf(f.undo(), [&] { f.layer->rotateSmartLayerExportFrameBy(1e-7); }), 0);
    // Turning the layer turns its frame about the canvas centre, not about the layer.
    f.layer->rotate(90.0);
    EXPECT_EQ(f.layer->smartExportFrame(), QRectF(80, -10, 10, 20));
}

TEST(SmartExport, groupHidesItsFrameChildMeanwhileWithoutUndoAndExportsItsChildren) {
    EditingFixture f(QSizeF(100, 80), QSizeF(100, 80));
    auto group = std::make_shared<GVGroupLayer>();
    f.document->base->addLayer(group);
    auto frameLayer = GVBitmapLayer::layerWithSize(QSizeF(100, 80), f.document);
    paint(*frameLayer, QRectF(10, 10, 30, 20), 0, 0, 0, 1);
    frameLayer->commitFrameOfDrawableAccumulator(QRectF(0, 0, 100, 80));
    // The child that defines the group's frame is found by this name whatever its case.
    frameLayer->setLayerName(QStringLiteral("@FrAmE"));
    group->addLayer(frameLayer);
    // The fixture's layer is taken out of the base group before it goes into the new one, so that
    // it is exported once, as the group's child.
    f.document->base->removeLayer(f.layer);
    f.layer->setLayerName(QStringLiteral("child.png"));
    f.fill(QRectF(0, 0, 100, 80), 1, 0, 0);
    group->addLayer(f.layer);
    group->setLayerName(QStringLiteral("group.png"));
    // Deferred work runs before the stack is cleared. Were it to run later, anything it registered
    // would be counted as a step of the export.
    QCoreApplication::processEvents();
    f.undo().removeAllActions();
    QRectF legacy;
    ASSERT_TRUE(group->getSmartExportFrame(&legacy));
    // The frame is where the child has pixels, not the child's full 100 by 80 bounds.
    EXPECT_EQ(legacy, QRectF(10, 10, 30, 20));
    EXPECT_TRUE(group->hasSmartLayers());
    WriteRecorder recorder;
    // While the group is drawn, its frame child is hidden and then shown again. That change must
    // bypass undo, since exporting is no edit.
    EXPECT_EQ(stepsOf(f.undo(), [&] { f.document->base->smartLayerExportToURLDirectory(folder); }), 0);
    // The group is written before its child, and the frame child gets no file of its own.
    EXPECT_EQ(recorder.names(folder), (QStringList{"group.png", "child.png"}));
    ASSERT_TRUE(recorder.named(folder, "group.png"));
    EXPECT_EQ(recorder.named(folder, "group.png")->size, QSize(30, 20)) << "cut to the frame child's pixels";
    EXPECT_TRUE(frameLayer->visible());
    group->smartLayerExportToURLDirectory(folder);
    // A name that no layer exports under gives null.
    EXPECT_EQ(f.document->base->firstLayerWithSmartExportName(QStringLiteral("none")), nullptr);
}

// ---- Layer files ----------------------------------------------------------------------------------

TEST(LayerFiles, pngLosesInterlacingAndTheOptionsQualityWinsOverThePreference) {
    auto document = MetadataDocument::make(QSizeF(20, 10));
    auto layer = GVBitmapLayer::layerWithSize(QSizeF(20, 10), document);
    document->base->addLayer(layer);
    // The preference for JPEG quality lives in shared defaults, so it is removed at the end of the
    // test.
    ns::UserDefaults::standardUserDefaults().setDouble(0.9, QStringLiteral("jpegCompression"));
    WriteRecorder recorder;
    // Each call encodes once, and the recorder keeps the calls in this order: 0 is the PNG, 1 the
    // JPEG and 2 the TIFF.
    layer->bitmapWithOptions({{"uti", io::kTypePNG}});
    layer->bitmapWithOptions({{"uti", io::kTypeJPEG}, {io::kDestinationLossyCompressionQuality, 0.1}});
    layer->bitmapWithOptions({{"uti", io::kTypeTIFF}, {io::kPropertyTIFFCompression, 5}});
    ASSERT_EQ(recorder.encoded.size(), 3u);
    // The document's metadata asks for interlacing, but a layer's PNG must come out without it.
    EXPECT_FALSE(
        recorder.encoded[0].properties.value(io::kPropertyPNGDictionary).toMap().contains("InterlaceType"));
    // No quality was given in the options, so the preference of 0.9 fills in, even for a PNG. The
    // JPEG call names 0.1, and that takes precedence.
    EXPECT_DOUBLE_EQ(recorder.encoded[0].properties.value(io::kDestinationLossyCompressionQuality).toDouble(),
                     0.9);
    EXPECT_DOUBLE_EQ(recorder.encoded[1].properties.value(io::kDestinationLossyCompressionQuality).toDouble(),
                     0.1);
    // The compression is passed as a flat option and has to be moved into the TIFF dictionary,
    // where the image writer looks for it. The resolution comes from the document's metadata.
    EXPECT_EQ(recorder.encoded[2].properties.value(io::kPropertyTIFFDictionary).toMap().value("Compression"),
              5);
    EXPECT_DOUBLE_EQ(recorder.encoded[2].properties.value(io::kPropertyDPIWidth).toDouble(), 144);
    ns::UserDefaults::standardUserDefaults().removeObjectForKey(QStringLiteral("jpegCompression"));
    // This test makes its document without the fixture, so it has to close it itself.
    document->close();
}

TEST(LayerFiles, jpegAtLowQualityIsSmallerFlatPDFIsAPDFAndCMYKIsTheLayerOverWhite) {
    EditingFixture f(QSizeF(60, 40), QSizeF(60, 40));
    // Noise-like content, so that the JPEG quality shows in the size.
    for (int i = 0; i < 60; i += 3)
        f.fill(QRectF(i, (i * 7) % 40, 3, 5), (i % 5) / 5.0, (i % 7) / 7.0, 0.3, 0.5);
    // These exports write real files. The folder is deleted with this object, so it must live
    // until the last one has been read back.
    QTemporaryDir dir;
    ns::UserDefaults::standardUserDefaults().setDouble(0.9, QStringLiteral("jpegCompression"));
    const QString low = dir.filePath("low.jpg"), high = dir.filePath("high.jpg"), pdf = dir.filePath("l.pdf");
    ns::Error error;
    ASSERT_TRUE(f.layer->exportToURL(QUrl::fromLocalFile(low), io::kTypeJPEG, &error,
                                     {{io::kDestinationLossyCompressionQuality, 0.1}}));
    // Without options the quality is the preference, 0.9, against the 0.1 of the file before.
    ASSERT_TRUE(f.layer->exportToURL(QUrl::fromLocalFile(high), io::kTypeJPEG, &error, {}));
    EXPECT_LT(QFileInfo(low).size(), QFileInfo(high).size());
    ns::UserDefaults::standardUserDefaults().removeObjectForKey(QStringLiteral("jpegCompression"));
    ASSERT_TRUE(f.layer->exportToURL(QUrl::fromLocalFile(pdf),
                                     QStringLiteral("com.kestrelloom.orvia.flat-pdf"), &error, {}));
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray data = file.readAll();
    EXPECT_TRUE(data.startsWith("%PDF-"));
    // The character after "Page" matters: it keeps the "/Type /Pages" node of the page tree out of
    // the count, so one means a single page.
    EXPECT_EQ(data.count("/Type /Page\n") + data.count("/Type /Page "), 1);

    // A failed write fills the error and answers NO.
    EXPECT_FALSE(
        f.layer->exportToURL(QUrl::fromLocalFile(dir.filePath("missing/x.png")), io::kTypePNG, &error, {}));
    // The folder "missing" was not created, so the file could not be opened and the reason must be
    // in the error.
    EXPECT_FALSE(error.description().isEmpty());

    // Half-transparent red over white is pink: CMYK with magenta and yellow at about half.
    EditingFixture red(QSizeF(8, 8), QSizeF(8, 8));
    red.fill(QRectF(0, 0, 8, 8), 1, 0, 0, 0.5);
    const QString tiff = dir.filePath("cmyk.tif");
    ASSERT_TRUE(red.layer->exportToURL(QUrl::fromLocalFile(tiff), io::kTypeTIFF, &error, {{"CMYK", true}}));
    QFile tiffFile(tiff);
    ASSERT_TRUE(tiffFile.open(QIODevice::ReadOnly));
    auto source = io::ImageSource::createWithData(tiffFile.readAll());
    ASSERT_TRUE(source);
    // Checks the stored file itself. The pixels read below are converted to sRGB and could no
    // longer show that it was CMYK.
    EXPECT_EQ(source->copyPropertiesAtIndex(0).value(io::kPropertyColorModel).toString(),
              io::kColorModelCMYK);
    io::Raster back;
    ASSERT_TRUE(io::rasterFromImage(source->createImageAtIndex(0), back, nullptr, cg::ColorSpace::sRGB()));
    float px[4];
    back.readPixel(4, 4, px);
    // Half red over white is (1, 0.5, 0.5) in sRGB. The margins allow for the way through CMYK and
    // back, and the alpha is 1 because the white ground leaves nothing transparent.
    EXPECT_GT(px[0], 0.85f);
    EXPECT_NEAR(px[1], 0.5f, 0.15f);
    EXPECT_NEAR(px[2], 0.5f, 0.15f);
    EXPECT_FLOAT_EQ(px[3], 1.0f);
}

// ---- Groups: scripting, menus, PDF ----------------------------------------------------------------

TEST(GroupScripting, collectionsMakeCommandsAndInsertionIndexes) {
    EditingFixture f;
    // The base group already holds the fixture's bitmap layer, so with the inner group it has two
    // children.
    auto group = f.document->base;
    auto inner = std::make_shared<GVGroupLayer>();
    group->addLayer(inner);
    const auto bitmaps = group->scriptingBitmapLayers();
    ASSERT_EQ(bitmaps.size(), 1u);
    EXPECT_EQ(bitmaps[0], f.layer);
    EXPECT_EQ(group->scriptingGroupLayers().size(), 1u);
    EXPECT_TRUE(group->scriptingShapeLayers().empty());
    // Asking for the general class also finds its subclasses, here the bitmap and the group.
    EXPECT_EQ(group->scriptingLayersOfClass("GVLayer").size(), 2u);

    // The class asked for is the general one, and the key "bitmapLayers" decides what is made. The
    // new layer gets the size of the canvas but is not in the group yet; the insertion below does
    // that.
    auto made = group->newScriptingObjectOfClass("GVLayer", "bitmapLayers", {}, {});
    ASSERT_TRUE(made);
    EXPECT_TRUE(made->isBitmap());
    EXPECT_EQ(made->layerName(), "Layer created from AppleScript");
    EXPECT_EQ(made->bounds().size(), QSizeF(100, 80));
    auto named =
        group->newScriptingObjectOfClass("GVBitmapLayer", "bitmapLayers", {}, {{"layerName", "Kept"}});
    // A name among the properties keeps the default name from being applied.
    EXPECT_NE(named->layerName(), "Layer created from AppleScript");

    group->insertInScriptingBitmapLayers(made, 0);
    EXPECT_EQ(group->layers().front(), made) << "the index is a place in the whole list";
    // The group holds three layers by now. An index past the end becomes 3, a negative one 0, and
    // no index at all means the end, so the answer can be used for an insertion without further
    // checks.
    EXPECT_EQ(group->scriptingInsertionIndex(99), 3u);
    EXPECT_EQ(group->scriptingInsertionIndex(-2), 0u);
    EXPECT_EQ(group->scriptingInsertionIndex(QVariant()), 3u);
    EXPECT_EQ(group->scriptingInsertionIndex(1), 1u);
}

TEST(GroupScripting, contextMenuListsChildrenTopFirstWithSubmenus) {
    EditingFixture f;
    auto group = std::make_shared<GVGroupLayer>();
    group->setLayerName("Group");
    // Added after the fixture's layer, the group lies above it. The menu starts at the top, so the
    // group is item 0.
    f.document->base->addLayer(group);
    auto child = GVBitmapLayer::layerWithSize(QSizeF(5, 5), f.document);
    child->setLayerName("Child");
    group->addLayer(child);
    // A layer without a name still needs something to click on, and the menu shows it as
    // "Unknown".
    f.layer->setLayerName(QString());
    ns::Menu menu;
    f.document->base->addLayersToMenu(&menu);
    ASSERT_EQ(menu.numberOfItems(), 2);
    EXPECT_EQ(menu.itemAtIndex(0)->title(), "Group");
    EXPECT_EQ(menu.itemAtIndex(1)->title(), "Unknown");
    // The item carries the layer's id, so the action can find the layer even when several share a
    // title.
    EXPECT_EQ(menu.itemAtIndex(1)->representedObject().toString(), f.layer->layerId());
    EXPECT_EQ(menu.itemAtIndex(1)->actionName(), "selectLayerFromContextMenuAction:");
    ASSERT_TRUE(menu.itemAtIndex(0)->hasSubmenu());
    EXPECT_EQ(menu.itemAtIndex(0)->submenu()->menuTitle(), "Group");
    ASSERT_EQ(menu.itemAtIndex(0)->submenu()->numberOfItems(), 1);
    EXPECT_EQ(menu.itemAtIndex(0)->submenu()->itemAtIndex(0)->title(), "Child");
    EXPECT_TRUE(f.document->base->description().endsWith("*base group*"));
    EXPECT_EQ(f.document->base->descriptionForSupportWithIndent(0).count('\n'), 3);
}

TEST(GroupPDF, cleanTestAndPDFMediaBoxes) {
    EditingFixture f(QSizeF(200, 100), QSizeF(200, 100));
    auto group = std::make_shared<GVGroupLayer>();
    f.document->base->addLayer(group);
    // Mode 0 is normal and -1, set on the inner group below, is pass-through. A visible
    // pass-through group rules out a clean PDF, and hiding it lifts the objection.
    group->setCompositingMode(0);
    EXPECT_TRUE(group->layersCanExportAsCleanPDF()) << "an empty normal group";
    auto inner = std::make_shared<GVGroupLayer>();
    group->addLayer(inner);
    inner->setCompositingMode(-1);
    EXPECT_FALSE(group->layersCanExportAsCleanPDF()) << "a visible pass-through group";
    inner->setVisible(false);
    EXPECT_TRUE(group->layersCanExportAsCleanPDF()) << "hidden children do not count";
    EXPECT_FALSE(f.document->base->layersCanExportAsCleanPDF()) << "a visible bitmap layer";

    // The page has the size of the canvas, one point for each pixel, even though the group has
    // nothing visible in it.
    const QByteArray vector = group->PDFRepresentation();
    EXPECT_TRUE(
        QString::fromLatin1(vector).contains(QRegularExpression("/MediaBox \\[\\s*0 0 200 100\\s*\\]")));
    f.fill(QRectF(0, 0, 200, 100), 1, 0, 0);
    // At 144 dots per inch a pixel is half a point, so 200 by 100 pixels make a page of 100 by 50
    // points.
    const QByteArray mixed = f.document->base->mixedPDFRepresentationWithOptions({{"dpi", 144}});
    EXPECT_TRUE(
        QString::fromLatin1(mixed).contains(QRegularExpression("/MediaBox \\[\\s*0 0 100 50\\s*\\]")));
    // A resolution of 0.5 is turned down, and the caller sees this as empty data.
    EXPECT_TRUE(f.document->base->mixedPDFRepresentationWithOptions({{"dpi", 0.5}}).isEmpty());

    QTemporaryDir dir;
    ns::Error error;
    ASSERT_TRUE(group->exportToURL(QUrl::fromLocalFile(dir.filePath("g.pdf")), io::kTypePDF, &error, {}));
    // The folder "no" does not exist, so the group's own export must answer false as well.
    EXPECT_FALSE(group->exportToURL(QUrl::fromLocalFile(dir.filePath("no/g.pdf")), io::kTypePDF, &error, {}));
}
