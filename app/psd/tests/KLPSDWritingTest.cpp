/*
 * Exports one document with groups, masks, blend modes and effects to PSD and checks the result
 * from two sides: through psd-tools, as another program sees it, and by loading it into a new
 * document. buildDocument sets up the content and psdOfDocument turns it into records, so both
 * tests start from the same data. Expected numbers come straight from buildDocument; changing a
 * rectangle, colour or offset there means changing them in both tests. Document coordinates have y
 * pointing up and PSD bounds have it pointing down, on a canvas 30 high. Every test runs with and
 * without compressed layer data.
 */
#include "PSDTestSupport.h"
#include "document/GVPSDEntry.h"
#include "document/tests/DocumentTestSupport.h"
#include "layers/GVBitmapLayer.h"
#include "layers/GVGroupLayer.h"
#include "layers/GVMaskLayer.h"

#include <QFile>
#include <QJsonArray>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// Both tests compare this name whole, so a writer that cut it or lost its non-ASCII characters
// would fail.
const QString kLongName = QStringLiteral("Überschrift für das Ölgemälde — Fassung 2"); // 41 characters

// A layer of one straight colour over the rectangle (canvas coordinates, y up).
std::shared_ptr<GVBitmapLayer> solidLayer(GVDocument &document, const QRectF &rect,
                                          const ci::CIColor &color) {
    // The colour image has no bounds of its own, so it is cropped to the size at the origin and
    // then placed by its corner. With y up, topLeft() is the corner with the smallest y, the lower
    // left one.
    auto layer = GVBitmapLayer::layerWithCIImage(
        ci::CIImage::imageWithColor(color)->imageByCroppingToRect(QRectF(QPointF(), rect.size())),
        rect.topLeft(), document.sharedDocument());
    return layer;
}

std::shared_ptr<GVMaskLayer> maskLayer(GVDocument &document, const QRectF &rect, double level) {
    auto mask = GVMaskLayer::layerWithSize(rect.size(), document.sharedDocument());
    // The mask's pixels start at its own origin; this offset moves them to their place on the
    // canvas.
    mask->setDrawDelta(rect.topLeft());
    mask->setPixelBackedCIImage(ci::CIImage::imageWithColor(ci::CIColor(level, level, level, 1))
                                    ->imageByCroppingToRect(QRectF(QPointF(), rect.size())));
    mask->commitCIImageToBackingContext();
    return mask;
}

// The document of the export test: bitmap layers, a pass-through and a normal group, two masks, a
// hidden and a protected layer, a long non-ASCII name, a drop shadow and a colour overlay.
void buildDocument(GVDocument &document) {
    // The export takes the file's width and height from this size, and the flips between y up and
    // y down use the height of 30.
    document.setCanvasSize(QSizeF(40, 30));
    auto base = document.baseGroup();
    auto bottom = solidLayer(document, QRectF(0, 0, 40, 30), ci::CIColor(0.2, 0.4, 0.6, 1));
    bottom->setLayerName(QStringLiteral("Bottom"));
    base->addLayer(bottom);
    // The lock has to survive the way through the file; the reopening test looks for it.
    bottom->setLocked(true);

    auto normal = GVGroupLayer::layerWithSize(QSizeF(), document.sharedDocument());
    normal->setLayerName(QStringLiteral("Normal group"));
    base->addLayer(normal);
    // Mode 0 is written as "norm" and -1, used for the other group below, as "pass".
    normal->setCompositingMode(0);
    auto hidden = solidLayer(document, QRectF(2, 2, 6, 6), ci::CIColor(1, 0, 0, 1));
    hidden->setLayerName(QStringLiteral("Hidden"));
    normal->addLayer(hidden);
    hidden->setVisible(false);
    hidden->setCompositingMode(506); // subtract: "fsub"
    // The group's mask: soft coverage of 128 over the canvas, whose channel the group must carry.
    auto soft = GVMaskLayer::layerWithSize(QSizeF(40, 30), document.sharedDocument());
    // Four floats per pixel in RGBA order. 128 / 255 is chosen so that the stored mask value is
    // 128, neither empty nor full, which shows up a mask that was dropped or inverted.
    std::vector<float> coverage(40 * 30 * 4, 128 / 255.0f);
    // Starts at 3 and steps by 4 to reach only the alpha values, which become opaque.
    for (size_t i = 3; i < coverage.size(); i += 4)
        coverage[i] = 1;
    soft->setPixelBackedCIImage(soft->CIImageFromCoverage(
        ci::CIImage::imageWithData(QByteArray(reinterpret_cast<const char *>(coverage.data()),
                                              qsizetype(coverage.size() * sizeof(float))),
                                   40 * 16, 40, 30, ci::CIFormat::RGBAf, true, nullptr)));
    soft->commitCIImageToBackingContext();
    normal->setMaskIsEnabled(true);
    normal->setMask(soft);
    auto half = solidLayer(document, QRectF(10, 5, 12, 8), ci::CIColor(0, 1, 0, 1));
    half->setLayerName(kLongName);
    normal->addLayer(half);
    // Becomes 127 in the file, as 0.5 × 255 = 127.5 loses its fraction. The reopened layer
    // therefore has 127 / 255, not 0.5.
    half->setOpacity(0.5f);
    half->setCompositingMode(1);
    // Smaller than its layer and inside it, so mask bounds and layer bounds cannot be mistaken for
    // each other in the checks.
    auto white = maskLayer(document, QRectF(12, 6, 4, 4), 1.0);
    half->setMaskIsEnabled(true);
    half->setMask(white);

    auto pass = GVGroupLayer::layerWithSize(QSizeF(), document.sharedDocument());
    pass->setLayerName(QStringLiteral("Pass group"));
    base->addLayer(pass);
    pass->setCompositingMode(-1);
    auto effects = solidLayer(document, QRectF(20, 12, 10, 10), ci::CIColor(1, 1, 0, 1));
    effects->setLayerName(QStringLiteral("Effects"));
    pass->addLayer(effects);
    auto black = maskLayer(document, QRectF(0, 0, 40, 30), 0.0);
    // Replaces the plain black with a white 5 × 5 square on black. The black image is unbounded,
    // so the result is cropped to the canvas again at the end.
    black->setPixelBackedCIImage(
        ci::CIImage::imageWithColor(ci::CIColor(1, 1, 1, 1))
            ->imageByCroppingToRect(QRectF(22, 14, 5, 5))
            ->imageByCompositingOverImage(ci::CIImage::imageWithColor(ci::CIColor(0, 0, 0, 1)))
            ->imageByCroppingToRect(QRectF(0, 0, 40, 30)));
    black->commitCIImageToBackingContext();
    effects->setMaskIsEnabled(true);
    effects->setMask(black);
    auto shadow = effects->appendFilterWithName(QStringLiteral("GVShadowFilter"));
    // ASSERT_TRUE works only in a function returning void, which is why the document is filled
    // through a reference. On failure it leaves this function, not the test that called it.
    ASSERT_TRUE(shadow);
    // The offsets 3 and -4 are picked for a distance of exactly 5, which is how the file stores
    // them, together with an angle.
    effects->setStyleChainValue(3.0, QStringLiteral("inputShadowOffsetX"), shadow);
    effects->setStyleChainValue(-4.0, QStringLiteral("inputShadowOffsetY"), shadow);
    effects->setStyleChainValue(6.0, QStringLiteral("inputShadowRadius"), shadow);
    effects->setStyleChainValue(0.75, QStringLiteral("inputOpacity"), shadow);
    effects->setStyleChainValue(QVariant::fromValue(ci::CIColor(0.2, 0.4, 0.8, 1)),
                                QStringLiteral("inputShadowColor"), shadow);
    auto overlay = effects->appendFilterWithName(QStringLiteral("GVColorOverlayFilter"));
    ASSERT_TRUE(overlay);
    effects->setStyleChainValue(QVariant::fromValue(ci::CIColor(1, 0, 0.5, 1)), ci::kCIInputColorKey,
                                overlay);
    effects->setStyleChainValue(0.6, QStringLiteral("inputOpacity"), overlay);
    // Code 2 appears in the file as the descriptor name "Scrn" and must come back as 2.
    effects->setStyleChainValue(2, QStringLiteral("inputBlendFilterCode"), overlay);
}

// The export's own steps: one record per top-level layer, top first, with the flattened picture.
std::shared_ptr<GVPSDDocumentRecord> psdOfDocument(GVDocument &document, bool compress) {
    auto psd = GVInstalledPSDEntry().create();
    // The settings come before the loop below because every layer is converted with this record as
    // its argument.
    psd->setCompressLayerData(compress);
    psd->setColorSpace(document.colorSpace());
    psd->setWidth(uint32_t(document.canvasSize().width()));
    psd->setHeight(uint32_t(document.canvasSize().height()));
    psd->setDpi(float(document.dpi().width()));
    // The flattened picture is stored beside the layers, and the export test later compares it
    // with a fresh rendering.
    psd->setSavingCompositeImageRef(document.newCGImage());
    psd->setDepth(8);
    const auto &layers = document.baseGroup()->layers();
    // The document lists its layers bottom first and the record group takes them top first, hence
    // the reverse walk. A layer that yields no record is left out.
    for (auto it = layers.rbegin(); it != layers.rend(); ++it)
        if (auto record = (*it)->psdLayerForPSD(*psd)) psd->baseLayerGroupRecord()->addLayerToGroup(record);
    return psd;
}

QString viewScript() {
    QFile file(QStringLiteral(ORVIA_TEST_DATA_DIR "/psd_view.py"));
    // Returns an empty string when the script cannot be opened.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Searches depth first, a layer before its children, and returns the first match, so the layer
// names in buildDocument must be unique. An empty object means that nothing was found.
QJsonObject findLayer(const QJsonArray &layers, const QString &name) {
    for (const auto &value : layers) {
        const QJsonObject layer = value.toObject();
        if (layer.value(QStringLiteral("name")).toString() == name) return layer;
        const QJsonObject inner = findLayer(layer.value(QStringLiteral("children")).toArray(), name);
        if (!inner.isEmpty()) return inner;
    }
    return {};
}

// Lists a layer before its children. Every level of recursion adds two spaces to the names from
// below, so the indentation shows the depth and one list comparison checks both order and nesting.
QStringList names(const QJsonArray &layers) {
    QStringList list;
    for (const auto &value : layers) {
        const QJsonObject layer = value.toObject();
        list << layer.value(QStringLiteral("name")).toString();
        for (const QString &child : names(layer.value(QStringLiteral("children")).toArray()))
            list << QStringLiteral("  ") + child;
    }
    return list;
}

} // namespace

// The parameter says whether the layer data is compressed; the tests pass it on to psdOfDocument.
class KLPSDWriting : public ::testing::TestWithParam<bool> {
protected:
    // Runs before each test body, so the registration is done before GVInstalledPSDEntry() is
    // first used there.
    void SetUp() override { registerForPSDTests(); }
};

TEST_P(KLPSDWriting, OtherReadersSeeTheDocumentsTreeEffectsAndPicture) {
    // Only this test needs the Python package; the reopening test below runs without it.
    if (!psdToolsAvailable()) GTEST_SKIP() << "python3-psd-tools is not installed";
    OpenDocument document;
    buildDocument(*document.document);
    auto psd = psdOfDocument(*document.document, GetParam());
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("export.psd"));
    ns::Error error;
    ASSERT_TRUE(GVInstalledPSDEntry().write(*psd, path, &error)) << error.description().toStdString();

    const QJsonObject view = psdToolsView(path, viewScript());
    ASSERT_FALSE(view.isEmpty());
    // Mode 3 is RGB in the PSD header.
    EXPECT_EQ(view.value(QStringLiteral("mode")).toInt(), 3);
    EXPECT_EQ(view.value(QStringLiteral("depth")).toInt(), 8);
    const QJsonArray layers = view.value(QStringLiteral("layers")).toArray();
    EXPECT_EQ(names(layers), (QStringList{QStringLiteral("Pass group"), QStringLiteral("  Effects"),
                                          QStringLiteral("Normal group"), QStringLiteral("  ") + kLongName,
                                          QStringLiteral("  Hidden"), QStringLiteral("Bottom")}));

    const QJsonObject passGroup = findLayer(layers, QStringLiteral("Pass group"));
    EXPECT_EQ(passGroup.value(QStringLiteral("blend")).toString(), QStringLiteral("pass"));
    EXPECT_EQ(findLayer(layers, QStringLiteral("Normal group")).value(QStringLiteral("blend")).toString(),
              QStringLiteral("norm"));
    const QJsonObject half = findLayer(layers, kLongName);
    // 0.5 × 255 = 127.5, cut to 127.
    EXPECT_EQ(half.value(QStringLiteral("opacity")).toInt(), 127);
    EXPECT_EQ(half.value(QStringLiteral("blend")).toString(), QStringLiteral("mul "));
    // Bounds are (left, top, right, bottom) with the origin at the top left.
    EXPECT_EQ(half.value(QStringLiteral("bbox")).toArray(), (QJsonArray{10, 17, 22, 25}));
    const QJsonObject halfMask = half.value(QStringLiteral("mask")).toObject();
    // The mask has its own bounds on the canvas: y from 6 to 10 gives a top of 20 and a bottom of
    // 24.
    EXPECT_EQ(halfMask.value(QStringLiteral("bbox")).toArray(), (QJsonArray{12, 20, 16, 24}));
    EXPECT_FALSE(findLayer(layers, QStringLiteral("Hidden")).value(QStringLiteral("visible")).toBool());
    EXPECT_EQ(findLayer(layers, QStringLiteral("Hidden")).value(QStringLiteral("blend")).toString(),
              QStringLiteral("fsub"));
    // Mask values as the document stores them: the white mask, and the group's soft one.
    for (const QJsonValue value : halfMask.value(QStringLiteral("values")).toArray())
        EXPECT_EQ(value.toInt(), 255);
    const QJsonObject groupMask =
        findLayer(layers, QStringLiteral("Normal group")).value(QStringLiteral("mask")).toObject();
    ASSERT_FALSE(groupMask.isEmpty()) << "the group's mask";
    // One value for each canvas pixel, as this mask covers all of the 40 × 30.
    EXPECT_EQ(groupMask.value(QStringLiteral("values")).toArray().size(), 40 * 30);
    for (const QJsonValue value : groupMask.value(QStringLiteral("values")).toArray())
        EXPECT_NEAR(value.toInt(), 128, 1);
    EXPECT_TRUE(findLayer(layers, QStringLiteral("Bottom")).value(QStringLiteral("visible")).toBool());

    // Each layer's pixels, un-premultiplied: the green layer is green and opaque.
    const QJsonArray halfPixels = half.value(QStringLiteral("pixels")).toArray();
    // The layer is 12 × 8 pixels with four components in RGBA order.
    ASSERT_EQ(halfPixels.size(), 12 * 8 * 4);
    EXPECT_EQ(halfPixels[0].toInt(), 0);
    EXPECT_EQ(halfPixels[1].toInt(), 255);
    // Alpha stays 255 although the layer has half opacity and a mask: both are stored beside the
    // pixels and must not be multiplied into them.
    EXPECT_EQ(halfPixels[3].toInt(), 255);

    const QJsonObject effects = findLayer(layers, QStringLiteral("Effects"));
    const QJsonArray found = effects.value(QStringLiteral("effects")).toArray();
    QJsonObject shadow, overlay;
    // Picks the effects by kind, so their order in the file does not matter here.
    for (const auto &value : found) {
        const QJsonObject effect = value.toObject();
        if (effect.value(QStringLiteral("kind")).toString() == QStringLiteral("DropShadow")) shadow = effect;
        if (effect.value(QStringLiteral("kind")).toString() == QStringLiteral("ColorOverlay"))
            overlay = effect;
    }
    ASSERT_FALSE(shadow.isEmpty());
    // The offset (3, -4) has the length √(9 + 16) = 5.
    EXPECT_NEAR(shadow.value(QStringLiteral("distance")).toDouble(), 5.0, 1e-9);
    // The angle points towards the light, opposite to the shadow, so both offsets change sign:
    // atan2(4, -3) is about 126.87 degrees.
    EXPECT_NEAR(shadow.value(QStringLiteral("angle")).toDouble(), std::atan2(4.0, -3.0) * 180 / M_PI, 1e-9);
    EXPECT_NEAR(shadow.value(QStringLiteral("angle")).toDouble(), 126.87, 0.01);
    EXPECT_NEAR(shadow.value(QStringLiteral("size")).toDouble(), 6.0, 1e-9);
    // Opacities are percentages in the file: 0.75 becomes 75.
    EXPECT_NEAR(shadow.value(QStringLiteral("opacity")).toDouble(), 75.0, 1e-6);
    const QJsonArray shadowColor = shadow.value(QStringLiteral("color")).toArray();
    ASSERT_EQ(shadowColor.size(), 3);
    // Effect colours are stored on a scale of 0 to 255, so the blue of 0.8 becomes 204.
    EXPECT_NEAR(shadowColor[2].toDouble(), 0.8 * 255, 1e-3);
    ASSERT_FALSE(overlay.isEmpty());
    EXPECT_NEAR(overlay.value(QStringLiteral("opacity")).toDouble(), 60.0, 1e-6);
    EXPECT_EQ(overlay.value(QStringLiteral("mode")).toString(), QStringLiteral("Scrn"));
    EXPECT_EQ(overlay.value(QStringLiteral("color")).toArray()[0].toDouble(), 255.0);
    const QJsonObject effectsMask = effects.value(QStringLiteral("mask")).toObject();
    EXPECT_EQ(effectsMask.value(QStringLiteral("color")).toInt(), 255);

    // The stored composite is the document's flattened picture.
    const cg::ImageRef flattened = document->newCGImage();
    ASSERT_TRUE(flattened);
    // Uses four bytes per pixel in RGBA order like the list from the script. "Bottom" is opaque
    // and fills the canvas, so premultiplied and straight colours are the same here.
    QImage expected = flattened->toQImage(QImage::Format_RGBA8888_Premultiplied, document->colorSpace());
    const QJsonArray composite = view.value(QStringLiteral("composite")).toArray();
    ASSERT_EQ(composite.size(), 40 * 30 * 4);
    int worst = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            for (int c = 0; c < 4; ++c) {
                const int want = expected.constScanLine(y)[4 * x + c];
                // The list has no row padding, so a row is 40 pixels long, whereas QImage is asked
                // for the start of each row.
                const int got = composite[(y * 40 + x) * 4 + c].toInt();
                worst = std::max(worst, std::abs(want - got));
            }
    EXPECT_LE(worst, 1);
}

TEST_P(KLPSDWriting, OpeningTheFileAgainGivesTheTreeAndTheEffectsBack) {
    OpenDocument document;
    buildDocument(*document.document);
    auto psd = psdOfDocument(*document.document, GetParam());
    // The bytes stay in memory; this test writes no file.
    const QByteArray data = psd->PSDData();

    OpenDocument reopened;
    ns::Error error;
    ASSERT_TRUE(reopened->loadPSDDocument(data, QString(), &error));
    EXPECT_EQ(reopened->canvasSize(), QSizeF(40, 30));
    // Bottom first again, the reverse of the list of names in the export test.
    const auto &top = reopened->baseGroup()->layers();
    ASSERT_EQ(top.size(), 3u);
    EXPECT_EQ(top[0]->layerName(), QStringLiteral("Bottom"));
    EXPECT_TRUE(top[0]->locked());
    auto normal = top[1]->asGroup();
    ASSERT_TRUE(normal);
    EXPECT_EQ(normal->compositingMode(), 0);
    EXPECT_TRUE(normal->maskIsEnabled()) << "the group's mask comes back";
    ASSERT_EQ(normal->layers().size(), 2u);
    EXPECT_EQ(normal->layers()[0]->compositingMode(), 506);
    EXPECT_EQ(normal->layers()[0]->layerName(), QStringLiteral("Hidden"));
    EXPECT_FALSE(normal->layers()[0]->visible());
    const auto half = normal->layers()[1];
    EXPECT_EQ(half->layerName(), kLongName);
    // The value read from the byte in the file, about 0.498, not the 0.5 that was set.
    EXPECT_NEAR(half->opacity(), 127 / 255.0, 1e-6);
    EXPECT_EQ(half->compositingMode(), 1);
    ASSERT_TRUE(half->mask());
    // The mask is back in canvas coordinates with y up, the rectangle given to maskLayer.
    EXPECT_EQ(half->mask()->frame(), QRectF(12, 6, 4, 4));
    auto pass = top[2]->asGroup();
    ASSERT_TRUE(pass);
    EXPECT_EQ(pass->compositingMode(), -1);
    ASSERT_EQ(pass->layers().size(), 1u);
    const auto effects = pass->layers()[0];
    ASSERT_TRUE(effects->mask());
    // Only a 5 × 5 square of this mask is white, but the frame must remain the whole canvas.
    EXPECT_EQ(effects->mask()->frame(), QRectF(0, 0, 40, 30));
    std::shared_ptr<GVLayerFilterInterface> shadow, overlay;
    for (const auto &entry : effects->styleChain()) {
        if (entry->name() == QStringLiteral("GVShadowFilter")) shadow = entry;
        if (entry->name() == QStringLiteral("GVColorOverlayFilter")) overlay = entry;
    }
    ASSERT_TRUE(shadow);
    // The file holds only distance and angle, so the offsets are computed back: x = -5 × cos
    // 126.87° = 3 and y = -5 × sin 126.87° = -4.
    EXPECT_NEAR(shadow->valueForKey(QStringLiteral("inputShadowOffsetX")).toDouble(), 3.0, 1e-9);
    EXPECT_NEAR(shadow->valueForKey(QStringLiteral("inputShadowOffsetY")).toDouble(), -4.0, 1e-9);
    EXPECT_NEAR(shadow->valueForKey(QStringLiteral("inputOpacity")).toDouble(), 0.75, 1e-9);
    EXPECT_NEAR(shadow->valueForKey(QStringLiteral("inputShadowRadius")).toDouble(), 6.0, 1e-9);
    ASSERT_TRUE(overlay);
    EXPECT_EQ(overlay->valueForKey(QStringLiteral("inputBlendFilterCode")).toInt(), 2);
    EXPECT_NEAR(overlay->valueForKey(QStringLiteral("inputOpacity")).toDouble(), 0.6, 1e-9);
    EXPECT_TRUE(effects->showStyleChain());

    // The reopened document draws the same picture.
    const QImage before =
        document->newCGImage()->toQImage(QImage::Format_RGBA8888_Premultiplied, document->colorSpace());
    // Both pictures are converted to the colour space of the first document, so that a difference
    // in values means a difference in drawing.
    const QImage after =
        reopened->newCGImage()->toQImage(QImage::Format_RGBA8888_Premultiplied, document->colorSpace());
    // Must stop the test on a mismatch, since the loops read rows of both images with the size of
    // the first.
    ASSERT_EQ(before.size(), after.size());
    int worst = 0, worstX = -1, worstY = -1;
    for (int y = 0; y < before.height(); ++y)
        for (int x = 0; x < before.width() * 4; ++x) {
            const int diff = std::abs(int(before.constScanLine(y)[x]) - int(after.constScanLine(y)[x]));
            // Remembers the place of the largest difference, the first one if several are equal,
            // for the message below.
            if (diff > worst) worst = diff, worstX = x / 4, worstY = y;
        }
    // The limit is wider than for the composite, as the picture is drawn anew from layers stored
    // in 8 bits and an opacity of 127 / 255 in place of 0.5.
    EXPECT_LE(worst, 2) << "at pixel " << worstX << ", " << worstY;
}

// Bool() supplies false and true, and the lambda turns them into readable test name endings.
INSTANTIATE_TEST_SUITE_P(CompressedAndRaw, KLPSDWriting, ::testing::Bool(),
                         [](const auto &info) { return info.param ? "PackBits" : "Uncompressed"; });
