// Our reader against psd-tools on the same files: the tree, the record fields, masks, colour mode,
// depth and each layer's pixels (un-premultiplied, within one level).

#include "PSDTestSupport.h"

#include <QFile>
#include <QJsonArray>
#include <gtest/gtest.h>

namespace {

QString viewScript() {
    QFile file(QStringLiteral(ORVIA_TEST_DATA_DIR "/psd_view.py"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Colours are computed straight, then multiplied by alpha, so none exceeds its alpha. For i = 1,
// seed 2, translucent: alpha is 39, the first channel 3 + 22 = 25, stored as 25 * 39 / 255 = 3.
// Different seeds make layers distinguishable, so swapped pictures would show.
cg::ImageRef rgbaImage(size_t w, size_t h, unsigned seed, bool translucent) {
    std::vector<uint8_t> pixels(w * h * 4);
    for (size_t i = 0; i < w * h; ++i) {
        const uint8_t a = translucent ? uint8_t((i * 37 + seed) % 256) : 255;
        for (int c = 0; c < 3; ++c)
            pixels[4 * i + size_t(c)] = uint8_t((((i * (c + 3) + seed * 11) % 256) * a) / 255);
        pixels[4 * i + 3] = a;
    }
    return cg::Image::create(
        cg::BitmapFormat::make(w, h, 8, cg::AlphaInfo::PremultipliedLast | 0, cg::ColorSpace::sRGB(), w * 4),
        pixels.data());
}

// A file of our writer with nested groups, masks, opacities, blend keys and hidden layers.
QByteArray layeredFile(bool compress) {
    auto psd = KLPSD::create();
    psd->setWidth(30);
    psd->setHeight(20);
    psd->setColorSpace(cg::ColorSpace::sRGB());
    psd->setCompressLayerData(compress);
    auto bottom = KLPSDLayer::layerWithSize(QSizeF(30, 20), psd);
    bottom->setLayerName(QStringLiteral("bottom"));
    bottom->setImage(rgbaImage(30, 20, 1, false));
    auto outer = KLPSDLayer::layerWithSize(QSizeF(), psd);
    outer->setIsGroup(true);
    outer->setLayerName(QStringLiteral("outer"));
    outer->setBlendMode(KLPSDFourCC("pass"));
    auto inner = KLPSDLayer::layerWithSize(QSizeF(), psd);
    inner->setIsGroup(true);
    inner->setLayerName(QStringLiteral("inner"));
    inner->setVisible(false);
    auto masked = KLPSDLayer::layerWithSize(QSizeF(7, 5), psd);
    masked->setLayerName(QStringLiteral("masked"));
    masked->setFrame(QRectF(3, 4, 7, 5));
    masked->setImage(rgbaImage(7, 5, 2, true));
    // 153 of 255 is 60 percent, a value that a reader ignoring opacity could not produce by
    // default.
    masked->setOpacity(153);
    masked->setBlendMode(KLPSDFourCC("mul "));
    std::vector<uint8_t> maskPixels(4 * 3);
    for (size_t i = 0; i < maskPixels.size(); ++i)
        maskPixels[i] = uint8_t(i * 20);
    masked->setMask(cg::Image::create(
        cg::BitmapFormat::make(4, 3, 8, cg::AlphaInfo::None | 0, cg::ColorSpace::deviceGray(), 4),
        maskPixels.data()));
    // The mask's edges are 4, 5, 8 and 8, inside the layer's 3, 4, 10 and 9, so mixing up the two
    // rectangles would be noticed by compareLayers.
    masked->setMaskFrame(QRectF(4, 5, 4, 3));
    auto hidden = KLPSDLayer::layerWithSize(QSizeF(2, 2), psd);
    hidden->setLayerName(QStringLiteral("hidden"));
    // Ends exactly at the canvas's right and bottom edges: 28 + 2 = 30 and 18 + 2 = 20.
    hidden->setFrame(QRectF(28, 18, 2, 2));
    hidden->setImage(rgbaImage(2, 2, 3, true));
    hidden->setVisible(false);
    // The tree is three levels deep: masked lies in the hidden group inner, which lies in outer
    // beside hidden. A reader has to close the groups in the right order to rebuild it.
    inner->addLayerToGroup(masked);
    outer->addLayerToGroup(inner);
    outer->addLayerToGroup(hidden);
    psd->baseLayerGroup()->addLayer(outer);
    psd->baseLayerGroup()->addLayer(bottom);
    return psd->PSDData();
}

void compareLayers(const std::vector<std::shared_ptr<KLPSDLayer>> &ours, const QJsonArray &theirs,
                   const QString &path) {
    // Stops this level when the counts differ, since the loop indexes both lists with the same i.
    ASSERT_EQ(int(ours.size()), theirs.size()) << path.toStdString();
    for (size_t i = 0; i < ours.size(); ++i) {
        const KLPSDLayer &layer = *ours[i];
        const QJsonObject other = theirs[int(i)].toObject();
        const std::string where = (path + QLatin1Char('/') + layer.layerName()).toStdString();
        expectSameRecordFields(layer, other, where);
        if (layer.isGroup()) {
            compareLayers(layer.layers(), other.value(QStringLiteral("children")).toArray(),
                          path + QLatin1Char('/') + layer.layerName());
            continue;
        }
        EXPECT_EQ(other.value(QStringLiteral("bbox")).toArray(),
                  (QJsonArray{layer.left(), layer.top(), layer.right(), layer.bottom()}))
            << where;
        const QJsonObject mask = other.value(QStringLiteral("mask")).toObject();
        // Here the mask is compared by presence and rectangle; its sample values aren't looked at.
        if (layer.mask()) {
            EXPECT_EQ(mask.value(QStringLiteral("bbox")).toArray(),
                      (QJsonArray{layer.maskLeft(), layer.maskTop(), layer.maskRight(), layer.maskBottom()}))
                << where;
        } else {
            EXPECT_TRUE(mask.isEmpty()) << where;
        }
        // Pixels: ours are premultiplied BGRA, theirs straight RGBA.
        const QJsonArray pixels = other.value(QStringLiteral("pixels")).toArray();
        ASSERT_TRUE(layer.image()) << where;
        // The raw pointer below walks width * height pixels, so the reference must hold four
        // values for each of them.
        ASSERT_EQ(pixels.size(), layer.width() * layer.height() * 4) << where;
        int worst = 0, worstIndex = -1;
        for (int p = 0; p < layer.width() * layer.height(); ++p) {
            // Addresses pixels in one run from the start of the data, which relies on rows of
            // exactly four bytes per pixel without padding.
            const uint8_t *ourPixel = layer.image()->constData() + 4 * p;
            const int a = pixels[4 * p + 3].toInt();
            worst = std::max(worst, std::abs(a - ourPixel[3]));
            for (int c = 0; c < 3; ++c) {
                // The reference is premultiplied rather than ours divided, which avoids magnifying
                // rounding errors at low alpha and needs no exception for clear pixels. Adding 127
                // rounds to nearest: 201 at alpha 100 gives 20227 / 255 = 79, where plain division
                // would give 78.
                const int theirsPremultiplied = (pixels[4 * p + c].toInt() * a + 127) / 255;
                // Swaps the channel order: red, c = 0, is byte 2 of our pixel and blue, c = 2, is
                // byte 0.
                const int diff = std::abs(theirsPremultiplied - ourPixel[2 - c]);
                if (diff > worst) worst = diff, worstIndex = p;
            }
        }
        EXPECT_LE(worst, 1) << where << " at pixel " << worstIndex;
    }
}

} // namespace

// The parameter says whether the layer data is compressed, and is handed straight to layeredFile.
class KLPSDReadBack : public ::testing::TestWithParam<bool> {};

TEST_P(KLPSDReadBack, OurReaderAndPsdToolsSeeTheSameFile) {
    // Skipping keeps the suite usable on machines without the Python package, and comes before any
    // file is written.
    if (!psdToolsAvailable()) GTEST_SKIP() << "python3-psd-tools is not installed";
    const QByteArray data = layeredFile(GetParam());
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("layers.psd"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
    // Closing flushes the buffered data; psd-tools opens the file by its path and would otherwise
    // see it incomplete. Our own reader gets the bytes from memory.
    file.close();
    auto psd = KLPSD::imageWithData(data, nullptr);
    ASSERT_TRUE(psd);
    const QJsonObject view = psdToolsView(path, viewScript());
    ASSERT_FALSE(view.isEmpty());
    EXPECT_EQ(view.value(QStringLiteral("mode")).toInt(), psd->colorMode());
    EXPECT_EQ(view.value(QStringLiteral("depth")).toInt(), psd->depth());
    EXPECT_EQ(view.value(QStringLiteral("size")).toArray(), (QJsonArray{30, 20}));
    // An empty path makes each failure message start at the top level, such as
    // "/outer/inner/masked".
    compareLayers(psd->baseLayerGroup()->layers(), view.value(QStringLiteral("layers")).toArray(), QString());
}

INSTANTIATE_TEST_SUITE_P(CompressedAndRaw, KLPSDReadBack, ::testing::Bool(),
                         [](const auto &info) { return info.param ? "PackBits" : "Uncompressed"; });

TEST(KLPSDWriteToFile, AFailedWriteReportsAndLeavesNoFile) {
    auto psd = KLPSD::create();
    psd->setWidth(2);
    psd->setHeight(2);
    ns::Error error;
    QTemporaryDir folder;
    // Neither parent folder exists, so the file can't be created.
    const QString path = folder.filePath(QStringLiteral("missing/folder/out.psd"));
    EXPECT_FALSE(psd->writeToFile(path, &error));
    EXPECT_FALSE(error.isNull());
    EXPECT_FALSE(QFile::exists(path));
    const QString good = folder.filePath(QStringLiteral("out.psd"));
    // The same object is written again, which shows that a failed write leaves it usable.
    ASSERT_TRUE(psd->writeToFile(good, &error));
    EXPECT_TRUE(KLPSD::imageWithContentsOfURL(good, nullptr));
    // A one-layer file of a layer's picture.
    auto layer = KLPSDLayer::layerWithSize(QSizeF(5, 4), psd);
    // The layer is 5 by 4 while its psd is 2 by 2. The checks below expect a width of 5, so the
    // single-layer file must take its size from the layer.
    layer->setImage(rgbaImage(5, 4, 9, false));
    const QString single = folder.filePath(QStringLiteral("single.psd"));
    ASSERT_TRUE(layer->writeToFileAsPSD(single));
    auto reread = KLPSD::imageWithContentsOfURL(single, nullptr);
    ASSERT_TRUE(reread);
    EXPECT_EQ(reread->width(), 5u);
    EXPECT_EQ(reread->baseLayerGroup()->layers().size(), 1u);
}

TEST(KLPSDUtilsComparison, CompositeAgainstAReferenceImage) {
    auto psd = KLPSD::create();
    psd->setWidth(5);
    psd->setHeight(4);
    psd->setColorSpace(cg::ColorSpace::sRGB());
    auto layer = KLPSDLayer::layerWithSize(QSizeF(5, 4), psd);
    layer->setImage(rgbaImage(5, 4, 4, false));
    psd->baseLayerGroup()->addLayer(layer);
    QTemporaryDir folder;
    const QString same = folder.filePath(QStringLiteral("same.tiff"));
    // Saves the composite as its own reference, so the comparison that follows must succeed within
    // one level.
    ASSERT_TRUE(
        KLPSDUtils::writeComposite(psd->compositeCIImage(), psd->colorSpace(), QRectF(0, 0, 5, 4), same));
    EXPECT_TRUE(KLPSDUtils::compareComposite(psd.get(), same, 1));
    const QString other = folder.filePath(QStringLiteral("other.tiff"));
    // Has the same size but no layers, so the two files can differ in content and not in
    // dimensions.
    auto different = KLPSD::create();
    different->setWidth(5);
    different->setHeight(4);
    ASSERT_TRUE(KLPSDUtils::writeComposite(different->compositeCIImage(), cg::ColorSpace::sRGB(),
                                           QRectF(0, 0, 5, 4), other));
    EXPECT_FALSE(KLPSDUtils::compareComposite(psd.get(), other, 0));
    // 255 is the largest difference 8-bit channels can have, so pictures of equal size must pass,
    // however unlike they are.
    EXPECT_TRUE(KLPSDUtils::compareComposite(psd.get(), other, 255));
    // Even the widest tolerance must not turn a reference that can't be read into a match.
    EXPECT_FALSE(KLPSDUtils::compareComposite(psd.get(), folder.filePath(QStringLiteral("none.tiff")), 255));
}
