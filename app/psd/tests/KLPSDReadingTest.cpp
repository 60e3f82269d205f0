/*
 * Puts small PSD files together in memory and checks what the reader makes of them, or which error
 * it gives. The helpers join layer records and channel data into a layer section, psdFile wraps
 * that into a file, and KLPSD::imageWithData turns it into a tree under baseLayerGroup(). Files
 * hold their layers bottom first while the tree lists them top first, so expected indices run
 * against the order of the records. The last test leaves out the file and hands single records to
 * KLPSDLayer::layerWithStream. Channel bytes must follow in record order and match the lengths the
 * records announce, or a test would fail for the wrong reason.
 */
#include "PSDTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Writes the layer count, then all records, then all channel data, since the format keeps pixels
// apart from the records. The closing zero is the length of an empty global mask section.
QByteArray layerSection(const QList<QByteArray> &records, const QByteArray &channelData) {
    Bytes info;
    info.u16(uint16_t(records.size()));
    for (const auto &record : records)
        info.raw(record);
    info.raw(channelData);
    // The padding goes in before block() is called, so the length of the section includes it and
    // is even.
    if (info.data.size() % 2) info.u8(0);
    return Bytes().block(info.data).u32(0).data;
}

// Makes one uncompressed channel per value: a zero compression code of two bytes, then the value
// once per pixel. With one pixel, {255, 1, 2, 3} gives four channels of 3 bytes, alpha first, then
// red, green and blue.
QByteArray rawChannels(int pixels, std::initializer_list<uint8_t> values) {
    QByteArray data;
    for (uint8_t value : values)
        data.append(Bytes().u16(0).data + QByteArray(pixels, char(value)));
    return data;
}

// Expects the read to fail and returns the message. A file that reads successfully is recorded as
// a failure here, before the caller compares the text.
QString readError(const QByteArray &file) {
    ns::Error error;
    EXPECT_EQ(KLPSD::imageWithData(file, &error), nullptr);
    return error.description();
}

} // namespace

TEST(KLPSDReading, RefusesUnsupportedModesWithTheirNames) {
    struct Case {
        uint16_t mode, depth, channels;
        QString text;
    } cases[] = {
        {1, 16, 1, QStringLiteral("Unsupported color mode (Grayscale / 1)")},
        {2, 8, 3, QStringLiteral("Unsupported color mode (Indexed / 2)")},
        {0, 1, 3, QStringLiteral("Unsupported color mode (0)")},
        {9, 8, 3, QStringLiteral("Unsupported color mode (LAB / 9)")},
        // As such files are written: indexed and bitmap files have one channel, which must not hide
        // their mode behind the channel-count message.
        {2, 8, 1, QStringLiteral("Unsupported color mode (Indexed / 2)")},
        {0, 1, 1, QStringLiteral("Unsupported color mode (0)")},
        {1, 16, 2, QStringLiteral("Unsupported color mode (Grayscale / 1)")},
        {4, 16, 4, QStringLiteral("Unsupported color mode (CMYK / 4)")},
        {4, 16, 5, QStringLiteral("Unsupported color mode (CMYK / 4)")},
    };
    // psdHeader takes channels, depth, mode, the reverse of the field order in Case. A bare header
    // is enough because the mode must be refused before anything after it is needed.
    for (const auto &c : cases)
        EXPECT_EQ(readError(psdHeader(4, 4, c.channels, c.depth, c.mode).data), c.text) << c.mode;
}

TEST(KLPSDReading, DimensionsUpToThirtyThousandPass) {
    const QString dimensions = QStringLiteral("Unsupported PSD dimensions or channel count.");
    // The bare header still fails to read, as nothing follows it, but it must get past the size
    // check and fail with another message. 30000 is therefore the last accepted side and 30001 the
    // first refused one.
    EXPECT_NE(readError(psdHeader(30000, 30000).data), dimensions);
    EXPECT_EQ(readError(psdHeader(30001, 10).data), dimensions);
    EXPECT_EQ(readError(psdHeader(10, 0).data), dimensions);
    EXPECT_EQ(readError(psdHeader(10, 10, 11).data), dimensions);
    // Three bytes cannot hold the four-byte signature, which gives a different message from a
    // wrong signature.
    EXPECT_EQ(readError(QByteArray("8BP")), QStringLiteral("Empty PSD file"));
    // The length is given explicitly because the literal contains zero bytes, where a plain C
    // string would end.
    EXPECT_TRUE(readError(QByteArray("GIF89a\0\0\0\0", 10))
                    .contains(QStringLiteral("invalid start signature 'GIF8'")));
}

TEST(KLPSDReading, AFileWithoutLayersReadsTheCompositeAsBackground) {
    // The empty layer section leaves only the flat picture, whose three planes are filled with red
    // 200, green 100 and blue 50.
    auto psd = KLPSD::imageWithData(psdFile(3, 2, QByteArray(), {200, 100, 50}), nullptr);
    ASSERT_TRUE(psd);
    ASSERT_EQ(psd->baseLayerGroup()->layers().size(), 1u);
    const auto background = psd->baseLayerGroup()->layers()[0];
    EXPECT_EQ(background->layerName(), QStringLiteral("Background"));
    ASSERT_TRUE(background->image());
    EXPECT_EQ(background->image()->width(), 3u);
    // BGRA, opaque.
    const uint8_t *pixel = background->image()->constData();
    EXPECT_EQ(pixel[0], 50);
    EXPECT_EQ(pixel[2], 200);
    EXPECT_EQ(pixel[3], 255);
    EXPECT_FLOAT_EQ(psd->dpi(), 72.0f);
}

TEST(KLPSDReading, GroupsRebuildTopFirstAndAnUnmatchedEndIsIgnored) {
    // File order is bottom first: "bottom", an unmatched group end, the group's end marker, "inner",
    // the group record, "top".
    const QList<QByteArray> records = {
        layerRecord(0, 0, 1, 1, QStringLiteral("bottom")),
        layerRecord(0, 0, 0, 0, QStringLiteral("stray end"), sectionDivider(3), 2),
        layerRecord(0, 0, 0, 0, QStringLiteral("</Layer group>"), sectionDivider(3), 2),
        layerRecord(0, 0, 1, 1, QStringLiteral("inner")),
        layerRecord(0, 0, 0, 0, QStringLiteral("group"),
                    Bytes().key("8BIM").key("lsct").u32(12).u32(1).key("8BIM").key("pass").data, 2),
        layerRecord(0, 0, 1, 1, QStringLiteral("top")),
    };
    // Channel data in record order: a 1 × 1 layer takes 4 × 3 = 12 bytes, while a divider record
    // announces 2 bytes per channel and takes 4 × 2 = 8, just the compression codes.
    QByteArray data = rawChannels(1, {255, 1, 2, 3});
    data += QByteArray(8, '\0') + QByteArray(8, '\0');
    data += rawChannels(1, {255, 4, 5, 6});
    data += QByteArray(8, '\0');
    data += rawChannels(1, {128, 7, 8, 9});
    auto psd = KLPSD::imageWithData(psdFile(1, 1, layerSection(records, data)), nullptr);
    ASSERT_TRUE(psd);
    const auto &root = psd->baseLayerGroup()->layers();
    // Six records give three root layers: the two end markers become no layers, and "inner" moves
    // into the group.
    ASSERT_EQ(root.size(), 3u);
    EXPECT_EQ(root[0]->layerName(), QStringLiteral("top"));
    EXPECT_TRUE(root[1]->isGroup());
    // The lsct block of 12 bytes holds the divider type 1, the signature 8BIM and this blend key.
    EXPECT_EQ(root[1]->blendMode(), KLPSDFourCC("pass"));
    ASSERT_EQ(root[1]->layers().size(), 1u);
    EXPECT_EQ(root[1]->layers()[0]->layerName(), QStringLiteral("inner"));
    EXPECT_EQ(root[2]->layerName(), QStringLiteral("bottom"));
    // "top" has half coverage: premultiplied colour.
    EXPECT_EQ(root[0]->image()->constData()[2], uint8_t((7 * 128 + 127) / 255));
}

TEST(KLPSDReading, RecordFieldsNamesAndMasks) {
    // flags 0x0A: invisible, not protected; a Unicode name replaces the Pascal one; mask data of 20
    // bytes; the name ends with a zero unit, as some writers write it.
    Bytes luni;
    // The block length 10 is the four-byte unit count plus three units of two bytes. The closing
    // zero unit is counted but must not end up in the name.
    luni.key("8BIM").key("luni").u32(4 + 2 * 3).u32(3).u16(0x00C9).u16('t').u16(0);
    Bytes record;
    // Bounds are written top, left, bottom, right, followed by the number of channels.
    record.u32(0).u32(0).u32(2).u32(2).u16(5);
    // Id -1 is alpha and 0 to 2 are red, green and blue. Each length covers the compression code
    // and the 2 × 2 pixels, 2 + 4 = 6.
    for (int16_t id : {-1, 0, 1, 2})
        record.u16(uint16_t(id)).u32(4 + 2);
    // Id -2 is the layer mask. Its length follows the 1 × 1 mask rectangle, not the layer's
    // bounds: 2 + 1 = 3.
    record.u16(uint16_t(-2)).u32(1 + 2);
    record.key("8BIM").key("mul ").u8(153).u8(0).u8(0x0A).u8(0);
    Bytes extra;
    // The 20 bytes are a rectangle of 16, the colour outside it, the flags and two bytes of
    // padding.
    extra.u32(20).u32(1).u32(1).u32(2).u32(2).u8(255).u8(0).u16(0);
    // After the empty blending ranges comes the Pascal name: the length byte and "abc" fill four
    // bytes, so no padding is needed before luni.
    extra.u32(0).u8(3).raw("abc").raw(luni.data);
    record.block(extra.data);
    QByteArray data = rawChannels(4, {255, 10, 20, 30});
    data += Bytes().u16(0).u8(77).data;
    auto psd = KLPSD::imageWithData(psdFile(2, 2, layerSection({record.data}, data)), nullptr);
    ASSERT_TRUE(psd);
    const auto layer = psd->baseLayerGroup()->layers().at(0);
    // 0x0A sets bits 1 and 3. Bit 1 hides the layer, and bit 0, which protects transparency, is
    // clear.
    EXPECT_FALSE(layer->visible());
    EXPECT_FALSE(layer->transparencyProtected());
    EXPECT_EQ(layer->opacity(), 153);
    EXPECT_EQ(layer->blendMode(), KLPSDFourCC("mul "));
    EXPECT_EQ(layer->layerName(), QStringLiteral("\u00C9t"));
    ASSERT_TRUE(layer->mask());
    EXPECT_EQ(layer->maskColor(), 255);
    // The frame has y pointing up: a file bottom of 2 on a canvas 2 high becomes y = 0.
    EXPECT_EQ(layer->maskFrame(), QRectF(1, 0, 1, 1));
    EXPECT_EQ(layer->mask()->constData()[0], 77);
}

TEST(KLPSDReading, PackBitsChannelsAndTheirFailures) {
    // Builds a one-row layer whose four channels share the same packed row, so a value can be
    // checked in any component. The width is separate from the row, which allows a mismatch.
    auto file = [](const QByteArray &row, int width) {
        Bytes channel;
        channel.u16(1).u16(uint16_t(row.size())).raw(row);
        QByteArray record =
            layerRecord(0, 0, 1, width, QStringLiteral("rle"), {}, uint32_t(channel.data.size()));
        return psdFile(uint32_t(width), 1,
                       layerSection({record}, channel.data + channel.data + channel.data + channel.data));
    };
    // FE repeats AA 257 - 254 = 3 times and 02 copies the next three bytes, so the row unpacks to
    // AA AA AA 01 02 03, six pixels.
    const QByteArray row = QByteArray::fromHex("FEAA02010203");
    auto psd = KLPSD::imageWithData(file(row, 6), nullptr);
    ASSERT_TRUE(psd);
    const uint8_t *pixels = psd->baseLayerGroup()->layers()[0]->image()->constData();
    EXPECT_EQ(pixels[3], 0xAA);
    EXPECT_EQ(pixels[4 * 5 + 3], 0x03);
    ns::Error error;
    // The same row unpacks to six bytes where the layer has room for five, and the whole read
    // fails rather than cutting the row.
    EXPECT_FALSE(KLPSD::imageWithData(file(row, 5), &error));
    EXPECT_EQ(error.description(), QStringLiteral("Invalid or unsupported PSD channel data."));
    // A control byte of 0x80 produces nothing and is skipped, so the row still fills six pixels.
    EXPECT_TRUE(KLPSD::imageWithData(file(QByteArray::fromHex("80FEAA02010203"), 6), nullptr));
}

TEST(KLPSDReading, ChannelsOfTwoBytesAreEmptyAndTheLayerIsOpaque) {
    // Two bytes hold the compression code alone. Missing alpha then counts as 255, and missing
    // colour as 0.
    QByteArray record = layerRecord(0, 0, 1, 1, QStringLiteral("empty"), {}, 2);
    auto psd = KLPSD::imageWithData(psdFile(1, 1, layerSection({record}, QByteArray(8, '\0'))), nullptr);
    ASSERT_TRUE(psd);
    const uint8_t *pixel = psd->baseLayerGroup()->layers()[0]->image()->constData();
    EXPECT_EQ(pixel[3], 255);
    EXPECT_EQ(pixel[0], 0);
}

TEST(KLPSDReading, CrazyBoundsAndRowTablesFailBeforeAllocating) {
    // Bounds of 2^31 with PackBits data of a few bytes.
    QByteArray huge = layerRecord(0, 0, 0x7FFFFFFF, 0x7FFFFFFF, QStringLiteral("huge"), {}, 10);
    EXPECT_FALSE(KLPSD::imageWithData(psdFile(1, 1, layerSection({huge}, QByteArray(40, '\x01'))), nullptr));
    // A billion rows announced by a PackBits table of four bytes.
    QByteArray rows = layerRecord(0, 0, 1000000000, 1, QStringLiteral("rows"), {}, 6);
    // The six bytes per channel are the PackBits code and four bytes of row table, where a billion
    // rows would need two billion bytes.
    EXPECT_FALSE(KLPSD::imageWithData(
        psdFile(1, 1, layerSection({rows}, QByteArray::fromHex("000100010000").repeated(4))), nullptr));
    // Bounds of ±2^31 with empty channels: the sides are checked before the area is computed, which
    // would not fit in 64 signed bits (undefined behaviour the sanitizers report).
    QByteArray widest = layerRecord(int32_t(0x80000000u), int32_t(0x80000000u), 0x7FFFFFFF, 0x7FFFFFFF,
                                    QStringLiteral("widest"), {}, 2);
    EXPECT_FALSE(KLPSD::imageWithData(psdFile(1, 1, layerSection({widest}, QByteArray(8, '\0'))), nullptr));
    // A 30000 × 30000 layer without any channel data.
    QByteArray empty = layerRecord(0, 0, 30000, 30000, QStringLiteral("empty"), {}, 2);
    // That would be 900 million pixels, 3.6 GB at four bytes each, with nothing in the file to
    // back them.
    EXPECT_FALSE(KLPSD::imageWithData(psdFile(1, 1, layerSection({empty}, QByteArray(8, '\0'))), nullptr));
    // A composite whose ZIP data would inflate a thousand times its size is refused.
    Bytes zip = psdHeader(30000, 30000);
    // The three zero lengths are the empty colour mode, resource and layer sections; 2 is the ZIP
    // code of the composite. 64 bytes stand against 900 million for every channel.
    zip.u32(0).u32(0).u32(0).u16(2).raw(QByteArray(64, '\x78'));
    EXPECT_FALSE(KLPSD::imageWithData(zip.data, nullptr));
}

TEST(KLPSDReading, MaskLengthsAndSectionDividerForms) {
    // A record without pixels (bounds 0) whose extra data holds the given mask data and blocks.
    auto readRecord = [](const QByteArray &maskData,
                         const QByteArray &blocks) -> std::shared_ptr<KLPSDLayer> {
        Bytes record;
        record.u32(0).u32(0).u32(0).u32(0).u16(0).key("8BIM").key("norm").u8(255).u8(0).u8(8).u8(0);
        // The extra data must keep this order: mask data, blending ranges (length 0), the empty
        // name padded to four bytes, then the tagged blocks.
        record.block(Bytes().raw(maskData).u32(0).u8(0).u8(0).u16(0).raw(blocks).data);
        auto stream = KLPSDStream::PSDStreamForReadingData(record.data);
        auto psd = KLPSD::create();
        return KLPSDLayer::layerWithStream(*stream, psd, nullptr);
    };
    Bytes rect;
    // Top 1, left 2, bottom 5, right 8, hence the width of 6 and height of 4 expected below.
    rect.u32(1).u32(2).u32(5).u32(8);
    struct MaskCase {
        uint32_t length;
        uint8_t color;
    } masks[] = {{20, 255}, {36, 0}, {40, 0}};
    for (const auto &c : masks) {
        Bytes mask;
        mask.u32(c.length).raw(rect.data).u8(255).u8(0);
        // The short form ends with two padding bytes. The longer ones hold a second set of flags,
        // colour and rectangle, 16 + 2 + 2 + 16 = 36 bytes, and the second colour, 0, must win
        // over the 255 before it.
        if (c.length == 20)
            mask.u16(0);
        else
            mask.u8(0).u8(0).raw(rect.data).raw(QByteArray(qsizetype(c.length) - 36, '\0'));
        auto layer = readRecord(mask.data, {});
        ASSERT_TRUE(layer) << c.length;
        EXPECT_EQ(layer->maskColor(), c.color) << c.length;
        EXPECT_EQ(layer->maskWidth(), 6) << c.length;
        EXPECT_EQ(layer->maskHeight(), 4) << c.length;
    }
    const QByteArray noMask = Bytes().u32(0).data;
    auto closed = readRecord(
        noMask, Bytes().key("8BIM").key("lsct").u32(16).u32(2).key("8BIM").key("mul ").u32(1).data);
    ASSERT_TRUE(closed);
    // The file says 2, a closed group, and the layer reports 1, the same as an open one. The four
    // bytes after the blend key must not disturb the reading.
    EXPECT_EQ(closed->dividerType(), 1u);
    EXPECT_EQ(closed->blendMode(), KLPSDFourCC("mul "));
    auto ordinary = readRecord(noMask, sectionDivider(0));
    ASSERT_TRUE(ordinary);
    EXPECT_EQ(ordinary->dividerType(), 0u);
    ns::Error error;
    Bytes bad;
    // Written out again because readRecord passes no error object, and this case checks the error.
    // Divider type 7 lies outside the defined range of 0 to 3.
    bad.u32(0).u32(0).u32(0).u32(0).u16(0).key("8BIM").key("norm").u8(255).u8(0).u8(8).u8(0);
    bad.block(Bytes().u32(0).u32(0).u8(0).u8(0).u16(0).raw(sectionDivider(7)).data);
    auto stream = KLPSDStream::PSDStreamForReadingData(bad.data);
    EXPECT_FALSE(KLPSDLayer::layerWithStream(*stream, KLPSD::create(), &error));
    EXPECT_EQ(error.domain(), QStringLiteral("8BIM"));
}
