// Masks travel between PSD files and documents as coverage: copied, never colour-converted, in both
// depths and both directions; a group's mask keeps its channel; a switched-off mask stays switched
// off; blend keys map to every mode the program has; the merged image is stored unpremultiplied.

#include "PSDTestSupport.h"
#include "document/tests/DocumentTestSupport.h"
#include "layers/GVBitmapLayer.h"
#include "layers/GVGroupLayer.h"
#include "layers/GVMaskLayer.h"
#include "ns/Log.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

// A record of a 4 × 1 layer at the origin with raw channels -1, 0, 1, 2 (the given bytes per sample)
// and a 4 × 1 mask channel, mask flags as given.
QByteArray maskedRecord(int bytesPerSample, uint8_t maskFlags, const char (&blend)[5] = "norm") {
    const uint32_t plane = 4 * uint32_t(bytesPerSample) + 2;
    Bytes b;
    b.u32(0).u32(0).u32(1).u32(4).u16(5);
    for (int16_t id : {-1, 0, 1, 2, -2})
        b.u16(uint16_t(id)).u32(plane);
    b.key("8BIM").key(blend).u8(255).u8(0).u8(8).u8(0);
    Bytes extra;
    extra.u32(20).u32(0).u32(0).u32(1).u32(4).u8(0).u8(maskFlags).u16(0);
    extra.u32(0).u8(1).raw("L").u16(0);
    b.block(extra.data);
    return b.data;
}

// Channel data of maskedRecord: an opaque mid-grey layer and the mask samples.
QByteArray maskedChannels(int bytesPerSample, const std::vector<uint16_t> &mask) {
    Bytes b;
    auto plane = [&](const std::vector<uint16_t> &samples) {
        b.u16(0);
        for (uint16_t s : samples)
            bytesPerSample == 2 ? b.u16(s) : b.u8(uint8_t(s));
    };
    const uint16_t full = bytesPerSample == 2 ? 65535 : 255, mid = bytesPerSample == 2 ? 30000 : 120;
    plane({full, full, full, full});
    for (int c = 0; c < 3; ++c)
        plane({mid, mid, mid, mid});
    plane(mask);
    return b.data;
}

QByteArray maskedFile(int depth, const std::vector<uint16_t> &mask, uint8_t maskFlags = 0) {
    const int bytes = depth / 8;
    Bytes info;
    info.u16(1).raw(maskedRecord(bytes, maskFlags)).raw(maskedChannels(bytes, mask));
    if (info.data.size() % 2) info.u8(0);
    Bytes section;
    if (depth == 16)
        section.u32(0).u32(0).key("8BIM").key("Lr16").block(info.data);
    else
        section.block(info.data).u32(0);
    Bytes file = psdHeader(4, 1, 3, uint16_t(depth));
    file.u32(0).u32(0).block(section.data).u16(0);
    file.raw(QByteArray(4 * 3 * bytes, '\x40'));
    return file.data;
}

// The value a mask layer stores at (x, 0) of its pixels, in its own colour space, 0…1.
double storedValue(GVLayer &host, int x) {
    auto mask = std::dynamic_pointer_cast<GVBitmapLayer>(host.mask());
    if (!mask) return -1;
    const cg::ImageRef pixels = mask->newCGImageRefWithOptions({{GVLayerShouldApplyLayerFiltersKey, false}});
    if (!pixels) return -1;
    const auto format =
        cg::BitmapFormat::make(pixels->width(), pixels->height(), 32,
                               cg::AlphaInfo::Last | cg::kBitmapFloatComponents | cg::kBitmapByteOrder32Host,
                               pixels->colorSpace(), pixels->width() * 16);
    std::vector<float> values(pixels->width() * pixels->height() * 4);
    if (!pixels->copyPixels(format, values.data())) return -1;
    const size_t row = pixels->height() - 1; // the mask's bottom row is the file's only row
    return values[(row * pixels->width() + size_t(x)) * 4];
}

class KLPSDMask : public ::testing::Test {
protected:
    void SetUp() override { registerForPSDTests(); }
};

} // namespace

// Dark values are where a colour conversion of the mask would show most.
TEST_F(KLPSDMask, MaskChannelsArriveUnchangedInEveryDepth) {
    struct Case {
        int depth;
        std::vector<uint16_t> samples;
    } cases[] = {{8, {0, 3, 64, 200}}, {16, {0, 771, 5000, 40000}}};
    for (const Case &c : cases) {
        OpenDocument document;
        ns::Error error;
        ASSERT_TRUE(document->loadPSDDocument(maskedFile(c.depth, c.samples), QString(), &error))
            << error.description().toStdString();
        ASSERT_EQ(document->baseGroup()->layers().size(), 1u);
        const auto layer = document->baseGroup()->layers()[0];
        ASSERT_TRUE(layer->mask()) << c.depth;
        EXPECT_TRUE(layer->maskIsEnabled());
        const double full = c.depth == 16 ? 65535.0 : 255.0;
        for (int x = 0; x < 4; ++x)
            EXPECT_NEAR(storedValue(*layer, x) * 255, c.samples[size_t(x)] / full * 255, 0.5)
                << c.depth << "-bit mask, sample " << x;
    }
}

// GIMP writes the "disabled" flag for a switched-off mask: it is kept, shown switched off, not
// applied, and written back switched off.
TEST_F(KLPSDMask, ADisabledMaskIsKeptButNotAppliedAndWrittenBackDisabled) {
    const QByteArray file = maskedFile(8, {0, 0, 0, 0}, 2);
    auto psd = KLPSD::imageWithData(file, nullptr);
    ASSERT_TRUE(psd);
    EXPECT_TRUE(psd->baseLayerGroup()->layers()[0]->maskDisabled());

    OpenDocument document;
    ASSERT_TRUE(document->loadPSDDocument(file, QString(), nullptr));
    const auto layer = document->baseGroup()->layers()[0];
    ASSERT_TRUE(layer->mask());
    EXPECT_FALSE(layer->maskIsEnabled());
    // A black mask, not applied: the layer shows.
    const cg::ImageRef picture = document->newCGImage();
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->toQImage(QImage::Format_RGBA8888).pixelColor(0, 0).alpha(), 255);

    auto back = KLPSD::imageWithData(document->layeredPSDRepresentation(), nullptr);
    ASSERT_TRUE(back);
    ASSERT_EQ(back->baseLayerGroup()->layers().size(), 1u);
    EXPECT_TRUE(back->baseLayerGroup()->layers()[0]->mask());
    EXPECT_TRUE(back->baseLayerGroup()->layers()[0]->maskDisabled());

    // Switched on again, it is written enabled.
    layer->setMaskIsEnabled(true);
    auto enabled = KLPSD::imageWithData(document->layeredPSDRepresentation(), nullptr);
    ASSERT_TRUE(enabled);
    EXPECT_FALSE(enabled->baseLayerGroup()->layers()[0]->maskDisabled());
}

// The mask values a document stores are the values the file's mask channel holds, for a layer's
// mask and a group's (whose channel used to be left out), in 8-bit, 16-bit and float documents.
TEST_F(KLPSDMask, WrittenMasksHoldTheStoredValuesAndGroupsKeepTheirChannel) {
    const std::vector<uint16_t> samples{0, 3, 64, 128, 200, 255};
    for (int depth : {0, 1, 2}) {
        OpenDocument document;
        document->setCanvasSize(QSizeF(6, 1));
        document->setBitDepthMode(depth);
        auto layer =
            GVBitmapLayer::layerWithCIImage(ci::CIImage::imageWithColor(ci::CIColor(0.5, 0.2, 0.1, 1))
                                                ->imageByCroppingToRect(QRectF(0, 0, 6, 1)),
                                            QPointF(), document.document);
        auto group = GVGroupLayer::layerWithSize(QSizeF(), document.document);
        group->setCompositingMode(0);
        document->baseGroup()->addLayer(group);
        group->addLayer(layer);
        QByteArray rgba(6 * 16, Qt::Uninitialized);
        auto *p = reinterpret_cast<float *>(rgba.data());
        for (size_t i = 0; i < samples.size(); ++i) {
            p[4 * i] = p[4 * i + 1] = p[4 * i + 2] = samples[i] / 255.0f;
            p[4 * i + 3] = 1;
        }
        const ci::CIImagePtr coverage =
            ci::CIImage::imageWithData(rgba, 6 * 16, 6, 1, ci::CIFormat::RGBAf, true, nullptr);
        for (const std::shared_ptr<GVLayer> &host :
             {std::shared_ptr<GVLayer>(layer), std::shared_ptr<GVLayer>(group)}) {
            host->addMask();
            auto mask = std::dynamic_pointer_cast<GVBitmapLayer>(host->mask());
            ASSERT_TRUE(mask);
            mask->setCIImage(mask->CIImageFromCoverage(coverage));
        }
        for (bool compress : {true, false}) {
            ns::UserDefaults::standardUserDefaults().setBool(!compress,
                                                             QStringLiteral("uncompressedPSDExport"));
            auto psd = KLPSD::imageWithData(document->layeredPSDRepresentation(), nullptr);
            ns::UserDefaults::standardUserDefaults().removeObjectForKey(
                QStringLiteral("uncompressedPSDExport"));
            ASSERT_TRUE(psd);
            ASSERT_EQ(psd->baseLayerGroup()->layers().size(), 1u);
            const auto groupRecord = psd->baseLayerGroup()->layers()[0];
            ASSERT_TRUE(groupRecord->isGroup());
            ASSERT_EQ(groupRecord->layers().size(), 1u);
            for (const auto &record : {groupRecord, groupRecord->layers()[0]}) {
                const std::string where = (record->isGroup() ? "group mask, depth " : "layer mask, depth ") +
                                          std::to_string(depth) + (compress ? ", PackBits" : ", raw");
                ASSERT_TRUE(record->mask()) << where;
                ASSERT_EQ(record->mask()->width(), 6u) << where;
                ASSERT_EQ(record->mask()->bitsPerComponent(), 8u) << where;
                for (size_t x = 0; x < samples.size(); ++x)
                    EXPECT_NEAR(record->mask()->constData()[x], samples[x], 1) << where << ", sample " << x;
            }
        }
    }
}

// Every key whose mode the program has loads as that mode and is written back with the same key; a
// key without a mode loads as Normal and is reported once, however many layers use it.
TEST_F(KLPSDMask, BlendKeysMapBothWaysAndAnUnknownKeyIsReportedOnce) {
    const char *keys[] = {"fsub", "lddg", "lbrn", "fdiv", "vLit", "lLit",
                          "pLit", "hMix", "dkCl", "lgCl", "mul "};
    const int modes[] = {506, 27, 26, 501, 510, 511, 509, 507, 505, 504, 1};
    for (size_t i = 0; i < std::size(keys); ++i) {
        OpenDocument document;
        document->setCanvasSize(QSizeF(2, 1));
        auto layer = GVBitmapLayer::layerWithCIImage(
            ci::CIImage::imageWithColor(ci::CIColor(1, 0, 0, 1))->imageByCroppingToRect(QRectF(0, 0, 2, 1)),
            QPointF(), document.document);
        document->baseGroup()->addLayer(layer);
        layer->setCompositingMode(modes[i]);
        const QByteArray data = document->layeredPSDRepresentation();
        auto psd = KLPSD::imageWithData(data, nullptr);
        ASSERT_TRUE(psd);
        EXPECT_EQ(KLPSDStringForHFSTypeCode(psd->baseLayerGroup()->layers()[0]->blendMode()),
                  QString::fromLatin1(keys[i]));
        OpenDocument reopened;
        ASSERT_TRUE(reopened->loadPSDDocument(data, QString(), nullptr));
        EXPECT_EQ(reopened->baseGroup()->layers()[0]->compositingMode(), modes[i]) << keys[i];
    }

    Bytes info;
    info.u16(2);
    for (int i = 0; i < 2; ++i) {
        Bytes b;
        b.u32(0).u32(0).u32(1).u32(1).u16(0).key("8BIM").key("diss").u8(255).u8(0).u8(8).u8(0);
        b.block(Bytes().u32(0).u32(0).u8(1).raw("L").u16(0).data);
        info.raw(b.data);
    }
    Bytes file = psdHeader(1, 1);
    file.u32(0).u32(0).block(Bytes().block(info.data).u32(0).data).u16(0).raw(QByteArray(3, '\0'));
    QStringList lines;
    const ns::LogSink previous = ns::setLogSink([&](const QString &line) { lines << line; });
    OpenDocument document;
    const bool loaded = document->loadPSDDocument(file.data, QString(), nullptr);
    OpenDocument again;
    again->loadPSDDocument(file.data, QString(), nullptr);
    ns::setLogSink(previous);
    ASSERT_TRUE(loaded);
    ASSERT_EQ(document->baseGroup()->layers().size(), 2u);
    for (const auto &layer : document->baseGroup()->layers())
        EXPECT_EQ(layer->compositingMode(), 0);
    EXPECT_EQ(lines.filter(QStringLiteral("'diss'")).size(), 1) << lines.join('\n').toStdString();
}

// The merged image is stored as the format stores every plane: straight colour. A reader that shows
// only the merged image sees a half-transparent red as red, not as dark red.
TEST_F(KLPSDMask, TheMergedImageIsWrittenUnpremultiplied) {
    auto psd = KLPSD::create();
    psd->setWidth(2);
    psd->setHeight(1);
    psd->setColorSpace(cg::ColorSpace::sRGB());
    const uint8_t premultiplied[] = {128, 0, 0, 128, 0, 0, 0, 0};
    psd->setSavingCompositeImageRef(cg::Image::create(
        cg::BitmapFormat::make(2, 1, 8, cg::AlphaInfo::PremultipliedLast | 0, cg::ColorSpace::sRGB(), 8),
        premultiplied));
    const QByteArray data = psd->PSDData();
    // The raw planes at the end of the file: red, green, blue, alpha of two pixels each.
    const QByteArray planes = data.right(8);
    EXPECT_EQ(uint8_t(planes[0]), 255) << "straight red of the half-transparent pixel";
    EXPECT_EQ(uint8_t(planes[6]), 128);
    EXPECT_EQ(uint8_t(planes[7]), 0);
    auto back = KLPSD::imageWithData(data, nullptr);
    ASSERT_TRUE(back);
    // Our reader premultiplies again: BGRA 0, 0, 128, 128.
    EXPECT_NEAR(back->compositeLayer()->image()->constData()[2], 128, 1);
}
