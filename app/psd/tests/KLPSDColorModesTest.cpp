/*
 * Builds PSD files of 2 × 1 pixels byte by byte in gray, CMYK and RGB, has KLPSD read them and
 * checks the decoded pixels against values worked out by hand. The helpers nest: a channel's data
 * starts with its compression code, layerInfo puts the layer's record before that data, and fileOf
 * sets the header in front and the composite behind. Layers come in by the plain layer block or,
 * at 16 bits, by an "Lr16" block. The last test goes the other way and reads back what KLPSD
 * wrote.
 */
#include "PSDTestSupport.h"
#include "document/tests/DocumentTestSupport.h"
#include "layers/GVGroupLayer.h"

#include <gtest/gtest.h>

namespace {

// A zlib stream of the bytes.
QByteArray zlib(const QByteArray &bytes) {
    // qCompress puts a four-byte length before the zlib stream; PSD channel data has no such
    // prefix.
    return qCompress(bytes).mid(4);
}

// One record of a 2 × 1 layer whose channels (ids) have the given encoded data.
QByteArray record2x1(const QList<std::pair<int16_t, QByteArray>> &channels) {
    Bytes b;
    b.u32(0).u32(0).u32(1).u32(2).u16(uint16_t(channels.size()));
    // The length counts the two-byte compression code that opens the data, and the id -1 goes out
    // as 0xFFFF.
    for (const auto &[id, data] : channels)
        b.u16(uint16_t(id)).u32(uint32_t(data.size()));
    b.key("8BIM").key("norm").u8(255).u8(0).u8(8).u8(0);
    // Empty mask and blending ranges, then the name: a length byte, "L" and two zeros, because the
    // padded name must fill a multiple of four bytes.
    b.block(Bytes().u32(0).u32(0).u8(1).raw("L").u16(0).data);
    return b.data;
}

QByteArray layerInfo(const QList<std::pair<int16_t, QByteArray>> &channels) {
    Bytes info;
    info.u16(1).raw(record2x1(channels));
    for (const auto &channel : channels)
        info.raw(channel.second);
    // The layer info must have an even length.
    if (info.data.size() % 2) info.u8(0);
    return info.data;
}

QByteArray raw8(std::initializer_list<uint8_t> values) {
    Bytes b;
    b.u16(0);
    for (uint8_t v : values)
        b.u8(v);
    return b.data;
}

QByteArray fileOf(uint16_t mode, uint16_t depth, uint16_t channels, const QByteArray &layerSection,
                  const QByteArray &composite) {
    Bytes b = psdHeader(2, 1, channels, depth, mode);
    b.u32(0).u32(0).block(layerSection).raw(composite);
    return b.data;
}

} // namespace

TEST(KLPSDColorModes, GrayscaleBecomesNeutralRGBWithItsCoverage) {
    // Channel -1 is coverage. Pixel 1 is white 255 at coverage 128, so premultiplied it is 255 ×
    // 128 / 255 = 128 in all three colours.
    const QByteArray info = layerInfo({{-1, raw8({255, 128})}, {0, raw8({0, 255})}});
    const QByteArray section = Bytes().block(info).u32(0).data;
    const QByteArray composite = Bytes().u16(0).u8(0).u8(255).u8(255).u8(255).data;
    auto psd = KLPSD::imageWithData(fileOf(1, 8, 2, section, composite), nullptr);
    ASSERT_TRUE(psd);
    const uint8_t *p = psd->baseLayerGroup()->layers().at(0)->image()->constData();
    // BGRA premultiplied: black opaque, then white at half coverage.
    EXPECT_EQ(p[0], 0);
    EXPECT_EQ(p[3], 255);
    EXPECT_EQ(p[4], p[5]);
    EXPECT_EQ(p[5], p[6]);
    EXPECT_NEAR(p[4], 128, 1);
    EXPECT_EQ(p[7], 128);
}

TEST(KLPSDColorModes, CMYKInkBecomesRGBAndMissingBlackMeansNoInk) {
    // Stored values are inverted: 255 is no ink. Pixel 0: full cyan; pixel 1: no ink at all.
    const QByteArray info = layerInfo({{0, raw8({0, 255})}, {1, raw8({255, 255})}, {2, raw8({255, 255})}});
    const QByteArray section = Bytes().block(info).u32(0).data;
    QByteArray composite = Bytes().u16(0).data + QByteArray(8, char(255));
    auto psd = KLPSD::imageWithData(fileOf(4, 8, 4, section, composite), nullptr);
    ASSERT_TRUE(psd);
    const uint8_t *p = psd->baseLayerGroup()->layers().at(0)->image()->constData();
    // Ranges instead of exact numbers, since these depend on how ink is converted to RGB.
    EXPECT_LT(p[2], 40);  // red of cyan
    EXPECT_GT(p[1], 180); // green
    EXPECT_GT(p[0], 180); // blue
    // Channel 3 is absent from the layer; taken as 0 it would be full black ink and this pixel
    // would not be white.
    EXPECT_EQ(p[4], 255);
    EXPECT_EQ(p[5], 255);
    EXPECT_EQ(p[6], 255);
    ASSERT_TRUE(psd->compositeLayer());
    const uint8_t *white = psd->compositeLayer()->image()->constData();
    EXPECT_EQ(white[0], 255);
    EXPECT_EQ(white[2], 255);
}

TEST(KLPSDColorModes, SixteenBitLayersComeFromTheLr16BlockWithZipPrediction) {
    // Prediction stores the first sample and then the difference modulo 65536: 65535 followed by
    // 32768 is written as 65535, 32769.
    auto predicted = [](uint16_t a, uint16_t b) {
        return Bytes().u16(3).raw(zlib(Bytes().u16(a).u16(uint16_t(b - a)).data)).data;
    };
    const QByteArray info = layerInfo({{-1, predicted(65535, 32768)},
                                       {0, predicted(0x1000, 0x2000)},
                                       {1, predicted(0, 0)},
                                       {2, predicted(65535, 65535)}});
    Bytes section;
    // The two zeros are an empty layer info and an empty global mask, so the layer can come from
    // nowhere but the tagged block.
    section.u32(0).u32(0).key("8BIM").key("Lr16").block(info);
    // The composite: ZIP with prediction over three rows of two samples.
    Bytes planes;
    // Each row starts afresh with a full sample followed by a difference of 0, so both pixels are
    // 100, 200, 300.
    planes.u16(100).u16(0).u16(200).u16(0).u16(300).u16(0);
    const QByteArray composite = Bytes().u16(3).raw(zlib(planes.data)).data;
    auto psd = KLPSD::imageWithData(fileOf(3, 16, 3, section.data, composite), nullptr);
    ASSERT_TRUE(psd);
    ASSERT_EQ(psd->baseLayerGroup()->layers().size(), 1u);
    const cg::ImageRef image = psd->baseLayerGroup()->layers()[0]->image();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->bitsPerComponent(), 16u);
    const auto *p = reinterpret_cast<const uint16_t *>(image->constData());
    EXPECT_EQ(p[0], 0x1000);
    EXPECT_EQ(p[3], 65535);
    // The 16-bit pixels are in RGBA order, so p[4] is the second red: (32768 × 8192 + 32767) /
    // 65535 = 4096.
    EXPECT_EQ(p[4], uint16_t((32768u * 0x2000 + 32767) / 65535));
    EXPECT_EQ(p[6], 32768);
    EXPECT_EQ(p[7], 32768);
    const auto *c = reinterpret_cast<const uint16_t *>(psd->compositeLayer()->image()->constData());
    EXPECT_EQ(c[0], 100);
    EXPECT_EQ(c[4], 100);

    // Opened as a document: 16-bit mode, the layer in place.
    registerForPSDTests();
    OpenDocument document;
    ASSERT_TRUE(document->loadPSDDocument(fileOf(3, 16, 3, section.data, composite), QString(), nullptr));
    EXPECT_EQ(document->bitDepthMode(), 1);
    ASSERT_EQ(document->baseGroup()->layers().size(), 1u);
    EXPECT_EQ(document->baseGroup()->layers()[0]->frame(), QRectF(0, 0, 2, 1));
}

TEST(KLPSDColorModes, ZipDataOfTheWrongSizeFails) {
    // A row of two 8-bit samples needs 2 bytes: 3 are too many and 1 is too few, and both must
    // give the same error.
    for (const QByteArray &plane : {QByteArray(3, 'a'), QByteArray(1, 'a')}) {
        const QByteArray info = layerInfo({{0, Bytes().u16(2).raw(zlib(plane)).data}});
        ns::Error error;
        EXPECT_FALSE(KLPSD::imageWithData(
            fileOf(3, 8, 3, Bytes().block(info).u32(0).data, Bytes().u16(0).data + QByteArray(6, '\0')),
            &error));
        EXPECT_EQ(error.description(), QStringLiteral("Invalid ZIP channel data."));
    }
}

TEST(KLPSDColorModes, TheDocumentsProfileTravelsWithTheFile) {
    auto psd = KLPSD::create();
    psd->setWidth(2);
    psd->setHeight(1);
    psd->setColorSpace(cg::ColorSpace::displayP3());
    auto back = KLPSD::imageWithData(psd->PSDData(), nullptr);
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->colorSpace()->hasSameProfile(*cg::ColorSpace::displayP3()));
    EXPECT_FALSE(back->iccProfile().isEmpty());
    // Without a space of its own the document carries the built-in display profile.
    auto plain = KLPSD::create();
    plain->setWidth(1);
    plain->setHeight(1);
    auto plainBack = KLPSD::imageWithData(plain->PSDData(), nullptr);
    ASSERT_TRUE(plainBack);
    ASSERT_FALSE(plainBack->iccProfile().isEmpty());
    EXPECT_EQ(plainBack->colorSpace()->model(), cg::ColorSpaceModel::RGB);
}
