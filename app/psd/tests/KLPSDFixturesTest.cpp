// Files written by other editors (GIMP 2.10 and Krita 5.1, made by data/make_gimp_fixtures.scm) against
// psd-tools' decoding of them, saved beside them as JSON, and against GIMP's own merged picture: the
// tree and record fields, every mask value in both depths, the pixels, the blend keys, and the
// composite of the masked, offset layers in normal mode.

#include "PSDTestSupport.h"
#include "document/tests/DocumentTestSupport.h"
#include "layers/GVBitmapLayer.h"
#include "layers/GVGroupLayer.h"

#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <gtest/gtest.h>
#include <sstream>

namespace {

// Gives an empty array when the file can't be opened, so a missing fixture shows up at the
// callers' emptiness checks and not here.
QByteArray fixture(const QString &name) {
    QFile file(QStringLiteral(ORVIA_TEST_DATA_DIR "/") + name);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The reference sits beside the fixture under the full name plus a suffix: "gimp16.psd" is read
// from "gimp16.psd.json". A missing file or malformed JSON comes back as an empty object, which
// callers must check before comparing.
QJsonObject reference(const QString &name) {
    return QJsonDocument::fromJson(fixture(name + QStringLiteral(".json"))).object();
}

// Our reading of each layer against psd-tools' reading of it.
void compareWithReference(const std::vector<std::shared_ptr<KLPSDLayer>> &ours, const QJsonArray &theirs,
                          int depth, const std::string &path) {
    // Besides comparing the counts, this keeps the index into theirs within range below. A fatal
    // assertion leaves only this call, so the enclosing level of the recursion carries on with its
    // next layer.
    ASSERT_EQ(int(ours.size()), theirs.size()) << path;
    for (size_t i = 0; i < ours.size(); ++i) {
        const KLPSDLayer &layer = *ours[i];
        const QJsonObject other = theirs[int(i)].toObject();
        const std::string where = path + "/" + layer.layerName().toStdString();
        expectSameRecordFields(layer, other, where);

        const QJsonObject mask = other.value(QStringLiteral("mask")).toObject();
        // A mask known to one side only is reported here; the block below then needs both, since
        // it reads from each.
        EXPECT_EQ(bool(layer.mask()), !mask.isEmpty()) << where;
        if (layer.mask() && !mask.isEmpty()) {
            EXPECT_EQ(mask.value(QStringLiteral("bbox")).toArray(),
                      (QJsonArray{layer.maskLeft(), layer.maskTop(), layer.maskRight(), layer.maskBottom()}))
                << where;
            EXPECT_EQ(layer.maskDisabled(), mask.value(QStringLiteral("disabled")).toBool()) << where;
            const QJsonArray values = mask.value(QStringLiteral("values")).toArray();
            const cg::ImageRef image = layer.mask();
            // The sample count must match before the loop, because p is turned into a row and
            // column of our image and would otherwise run past its last row.
            ASSERT_EQ(values.size(), qsizetype(image->width() * image->height())) << where;
            // The mask as the file stores it: 8-bit samples, or 16-bit big-endian ones.
            int worst = 0, worstIndex = -1;
            for (int p = 0; p < values.size(); ++p) {
                // Position is worked out from p and the row is fetched by scan line, so padding at
                // the end of our rows does no harm. With a width of 4, p = 6 is column 2 of row 1.
                const size_t x = size_t(p) % image->width(), y = size_t(p) / image->width();
                const uint8_t *s = image->constScanLine(y) + x * (depth / 8);
                // At 16 bits the high byte comes first: bytes 3 and 3 give 3 * 256 + 3 = 771. The
                // JSON holds the same full-range number, so nothing is scaled.
                const int ours = depth == 16 ? (s[0] << 8) | s[1] : s[0];
                const int diff = std::abs(ours - values[p].toInt());
                // The comma makes both assignments one statement under the if. The strict
                // comparison keeps the first sample with the largest error.
                if (diff > worst) worst = diff, worstIndex = p;
            }
            // No tolerance at either depth: a mask is coverage, so a single level of difference
            // means it was converted or rounded on the way.
            EXPECT_EQ(worst, 0) << where << ": mask sample " << worstIndex;
        }
        if (layer.isGroup()) {
            // A group is compared by its record fields, its mask and its children; it skips the
            // box and pixel checks, which are for layers with an image of their own.
            compareWithReference(layer.layers(), other.value(QStringLiteral("children")).toArray(), depth,
                                 where);
            continue;
        }
        EXPECT_EQ(other.value(QStringLiteral("bbox")).toArray(),
                  (QJsonArray{layer.left(), layer.top(), layer.right(), layer.bottom()}))
            << where;
        // Pixels: ours premultiplied (BGRA at 8 bits, RGBA at 16), theirs straight 8-bit RGBA.
        const QJsonArray pixels = other.value(QStringLiteral("pixels")).toArray();
        ASSERT_TRUE(layer.image()) << where;
        // The image's own colour space is asked for, so the samples are compared as the file holds
        // them and not after a colour conversion.
        const QImage straight = layer.image()->toQImage(QImage::Format_RGBA8888, layer.image()->colorSpace());
        ASSERT_EQ(pixels.size(), straight.width() * straight.height() * 4) << where;
        int worst = 0, worstIndex = -1;
        for (int p = 0; p < straight.width() * straight.height(); ++p) {
            const uchar *ourPixel = straight.constScanLine(p / straight.width()) + 4 * (p % straight.width());
            const int a = pixels[4 * p + 3].toInt();
            for (int c = 0; c < 4; ++c) {
                // Premultiplying by an alpha of 0 turns every colour into 0, so the straight
                // colour of a clear pixel can't be recovered from our image. Its alpha is still
                // compared.
                if (c < 3 && a == 0) continue;
                const int diff = std::abs(pixels[4 * p + c].toInt() - ourPixel[c]);
                if (diff > worst) worst = diff, worstIndex = p;
            }
        }
        EXPECT_LE(worst, 1) << where << " at pixel " << worstIndex;
    }
}

// The first place where two pictures differ by more than the tolerance, as text; empty when none.
std::string firstDifference(const QImage &actual, const QImage &expected, int tolerance) {
    // Must come first: the loops run over the size of actual and read expected at the same
    // coordinates.
    if (actual.size() != expected.size()) return "the pictures differ in size";
    for (int y = 0; y < actual.height(); ++y)
        for (int x = 0; x < actual.width(); ++x) {
            const QColor a = actual.pixelColor(x, y), e = expected.pixelColor(x, y);
            const int diffs[] = {a.red() - e.red(), a.green() - e.green(), a.blue() - e.blue(),
                                 a.alpha() - e.alpha()};
            // Channels are numbered red 0, green 1, blue 2, alpha 3. The reported number is actual
            // minus expected, so -5 on channel 0 means our red is five levels too low.
            for (int c = 0; c < 4; ++c)
                if (std::abs(diffs[c]) > tolerance) {
                    std::ostringstream text;
                    text << "pixel (" << x << ", row " << y << ") channel " << c << ": off by " << diffs[c];
                    return text.str();
                }
        }
    return {};
}

struct Fixture {
    const char *file;
    // GIMP's merged picture of the same layers (GIMP blends normal mode in linear light, as Orvia does),
    // or null: for the mode files, and for Krita's 16-bit file, whose writer blends in encoded space.
    const char *merged;
};

class KLPSDFixtures : public ::testing::TestWithParam<Fixture> {
protected:
    void SetUp() override { registerForPSDTests(); }
};

} // namespace

// Each fixture is checked in two stages: first the reader's records against the JSON, then, where
// a merged picture exists, the same bytes loaded as a document and drawn. A failure in the first
// stage points at reading, one in the second alone at building or blending layers.
TEST_P(KLPSDFixtures, OurReadingMatchesPsdToolsAndTheWritersMergedPicture) {
    const QString name = QString::fromLatin1(GetParam().file);
    const QByteArray data = fixture(name);
    ASSERT_FALSE(data.isEmpty()) << name.toStdString();
    const QJsonObject view = reference(name);
    // Without this, a missing reference would surface below as a row of misleading mismatches
    // against zeros and empty arrays.
    ASSERT_FALSE(view.isEmpty());
    ns::Error error;
    auto psd = KLPSD::imageWithData(data, &error);
    ASSERT_TRUE(psd) << error.description().toStdString();
    EXPECT_EQ(view.value(QStringLiteral("mode")).toInt(), psd->colorMode());
    EXPECT_EQ(view.value(QStringLiteral("depth")).toInt(), psd->depth());
    EXPECT_EQ(view.value(QStringLiteral("size")).toArray(),
              (QJsonArray{int(psd->width()), int(psd->height())}));
    // Fatal failures inside the helper don't end this test, so the merged picture is still
    // compared after a layer mismatch.
    compareWithReference(psd->baseLayerGroup()->layers(), view.value(QStringLiteral("layers")).toArray(),
                         psd->depth(), name.toStdString());

    // A fixture without a merged picture ends here as passed, not as skipped.
    if (!GetParam().merged) return;
    OpenDocument document;
    ASSERT_TRUE(document->loadPSDDocument(data, QString(), &error)) << error.description().toStdString();
    const cg::ImageRef picture = document->newCGImage();
    ASSERT_TRUE(picture);
    QImage expected;
    ASSERT_TRUE(expected.loadFromData(fixture(QString::fromLatin1(GetParam().merged))));
    // Both pictures are brought to 8-bit straight RGBA, ours in sRGB, so that channels can be
    // subtracted directly.
    const QImage ours = picture->toQImage(QImage::Format_RGBA8888, cg::ColorSpace::sRGB());
    // Comparing the text with an empty string makes a failure print the pixel, channel and error.
    // Two levels of difference are let through per channel.
    EXPECT_EQ(firstDifference(ours, expected.convertToFormat(QImage::Format_RGBA8888), 2), "")
        << name.toStdString();
}

INSTANTIATE_TEST_SUITE_P(WrittenByOthers, KLPSDFixtures,
                         ::testing::Values(Fixture{"gimp-masks.psd", "gimp-masks-merged.png"},
                                           Fixture{"gimp16.psd", "gimp16-merged.png"},
                                           Fixture{"gimp-modes.psd", nullptr},
                                           Fixture{"krita-masks.psd", "gimp-masks-merged.png"},
                                           Fixture{"krita16.psd", nullptr},
                                           Fixture{"krita-modes.psd", nullptr}),
                         [](const auto &info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, so "gimp-masks.psd" becomes "gimp_masks". The names must
                             // also stay unique within the suite.
                             return QString::fromLatin1(info.param.file)
                                 .remove(QStringLiteral(".psd"))
                                 .replace(QLatin1Char('-'), QLatin1Char('_'))
                                 .toStdString();
                         });

// The masks of 16-bit files arrive in the document's mask layers within one level of what the file
// stores, and the blend keys of the mode files become the program's modes.
TEST(KLPSDFixtureDocuments, SixteenBitMasksAndBlendKeysArriveInTheDocument) {
    // A plain TEST has no SetUp from the fixture class above, so the registration has to be called
    // here before any document loads.
    registerForPSDTests();
    for (const char *file : {"gimp16.psd", "krita16.psd"}) {
        const QJsonObject view = reference(QString::fromLatin1(file));
        const QJsonObject soft = view.value(QStringLiteral("layers")).toArray()[0].toObject();
        const QJsonObject mask = soft.value(QStringLiteral("mask")).toObject();
        ASSERT_FALSE(mask.isEmpty()) << file;
        const QJsonArray box = mask.value(QStringLiteral("bbox")).toArray();
        const QJsonArray values = mask.value(QStringLiteral("values")).toArray();
        // The box is left, top, right, bottom, so the width is a difference: a box of 3, 4, 10, 9
        // is 7 wide.
        const int left = box[0].toInt(), top = box[1].toInt(), width = box[2].toInt() - left;
        OpenDocument document;
        ASSERT_TRUE(document->loadPSDDocument(fixture(QString::fromLatin1(file)), QString(), nullptr))
            << file;
        EXPECT_EQ(document->bitDepthMode(), 1);
        // The document lists its layers in the opposite order to the JSON, so its last layer is
        // the JSON's first, whose mask was read above.
        auto layer = document->baseGroup()->layers().back();
        auto maskLayer = std::dynamic_pointer_cast<GVBitmapLayer>(layer->mask());
        ASSERT_TRUE(maskLayer) << file;
        // The mask layer's pixels in its own space, top row first, over the canvas.
        const cg::ImageRef pixels =
            maskLayer->newCGImageRefWithOptions({{GVLayerShouldApplyLayerFiltersKey, false}});
        ASSERT_TRUE(pixels);
        // Four 32-bit floats make 16 bytes a pixel, hence the row length. Keeping the picture's
        // own colour space stops copyPixels from converting the mask values.
        const auto format = cg::BitmapFormat::make(pixels->width(), pixels->height(), 32,
                                                   cg::AlphaInfo::Last | cg::kBitmapFloatComponents |
                                                       cg::kBitmapByteOrder32Host,
                                                   pixels->colorSpace(), pixels->width() * 16);
        std::vector<float> stored(pixels->width() * pixels->height() * 4);
        ASSERT_TRUE(pixels->copyPixels(format, stored.data()));
        const QPointF origin = maskLayer->frame().topLeft();
        double worst = 0;
        for (int p = 0; p < values.size(); ++p) {
            // File coordinates count from the canvas's left edge, the pixels from the mask layer's
            // own, so the layer's origin is taken off.
            const int x = left + p % width - int(origin.x());
            // The document's y axis points up, so frame().bottom(), the larger y, is the mask
            // layer's upper edge. On a canvas 20 high with that edge at 18, the pixels start 2
            // rows down, and a file mask with top 5 begins at row 3.
            const int row =
                top + p / width - int(document->canvasSize().height() - maskLayer->frame().bottom());
            const double ours = stored[(size_t(row) * pixels->width() + size_t(x)) * 4];
            // The error is measured in 8-bit levels although the samples have 16 bits: a
            // difference of 257 out of 65535 counts as exactly 1.
            worst = std::max(worst, std::abs(ours - values[p].toInt() / 65535.0) * 255);
        }
        EXPECT_LE(worst, 1.0) << file << ": levels off at the worst mask sample";
    }

    for (const char *file : {"gimp-modes.psd", "krita-modes.psd"}) {
        OpenDocument document;
        ASSERT_TRUE(document->loadPSDDocument(fixture(QString::fromLatin1(file)), QString(), nullptr))
            << file;
        QStringList modes;
        for (const auto &layer : document->baseGroup()->layers())
            modes << QStringLiteral("%1 %2").arg(layer->layerName()).arg(layer->compositingMode());
        // One joined string checks names, order, number of layers and mode numbers together, and a
        // failure shows the whole list.
        EXPECT_EQ(modes.join(QStringLiteral(", ")),
                  QStringLiteral("Background 0, Multiply 1, Subtract 506, Dodge 6, Overlay 3"))
            << file;
    }
}
