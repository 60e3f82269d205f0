// Damaged and crafted PSD data fails cleanly or reads; run under the sanitizers by CI.

#include "PSDTestSupport.h"
#include "document/tests/DocumentTestSupport.h"
#include "layers/GVBitmapLayer.h"
#include "layers/GVGroupLayer.h"
#include "psd/KLPSDDescriptor.h"

#include <gtest/gtest.h>
#include <random>

namespace {

// A small layered file of our writer: a group, a masked layer with effects, compressed or raw.
QByteArray writtenFile(bool compress) {
    auto psd = KLPSD::create();
    psd->setWidth(9);
    psd->setHeight(7);
    psd->setCompressLayerData(compress);
    auto group = KLPSDLayer::layerWithSize(QSizeF(), psd);
    group->setIsGroup(true);
    group->setLayerName(QStringLiteral("group"));
    auto layer = KLPSDLayer::layerWithSize(QSizeF(5, 4), psd);
    layer->setFrame(QRectF(1, 1, 5, 4));
    std::vector<uint8_t> pixels(5 * 4 * 4);
    // The values wrap at 256, for example 37 * 7 = 259 is stored as 3, which gives varied bytes
    // without a table.
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = uint8_t(i * 7);
    // Every fourth byte is alpha. Full opacity keeps the data valid as premultiplied, where no
    // colour may exceed its alpha.
    for (size_t i = 3; i < pixels.size(); i += 4)
        pixels[i] = 255;
    layer->setImage(cg::Image::create(
        cg::BitmapFormat::make(5, 4, 8, cg::AlphaInfo::PremultipliedLast | 0, cg::ColorSpace::sRGB(), 20),
        pixels.data()));
    const uint8_t maskPixels[6] = {0, 50, 100, 150, 200, 250};
    layer->setMask(cg::Image::create(
        cg::BitmapFormat::make(3, 2, 8, cg::AlphaInfo::None | 0, cg::ColorSpace::deviceGray(), 3),
        maskPixels));
    // The mask covers x 2 to 5 and y 2 to 4, smaller than the layer's 1 to 6 and 1 to 5, so its
    // rectangle is stored apart from the layer's.
    layer->setMaskFrame(QRectF(2, 2, 3, 2));
    layer->setDropShadowEnabled(true, QColor(10, 20, 30), 50, 120, 4, 2);
    layer->setColorOverlayEnabled(true, QColor(200, 0, 0), 40, KLPSDFourCC("scrn"));
    group->addLayerToGroup(layer);
    psd->baseLayerGroup()->addLayer(group);
    return psd->PSDData();
}

// Either outcome is accepted; what counts is that both calls return. A crash or a sanitizer report
// is what fails the test.
void readQuietly(const QByteArray &data) {
    ns::Error error;
    auto psd = KLPSD::imageWithData(data, &error);
    if (psd) {
        EXPECT_EQ(psd->width(), psd->width());
    }
    // The composite is read even when the layers failed, because it is a separate entry point, and
    // it is called without an error object.
    KLPSD::compositeImageWithData(data, nullptr);
}

} // namespace

TEST(KLPSDHostileInput, EveryTruncationFailsCleanlyOrReads) {
    for (bool compress : {true, false}) {
        const QByteArray file = writtenFile(compress);
        // The whole file must read first, otherwise the cut versions would say nothing about
        // truncation.
        ASSERT_TRUE(KLPSD::imageWithData(file, nullptr));
        // Steps of 97 bytes sample cuts through the whole file cheaply; the second loop then tries
        // each of the last 40 lengths.
        for (qsizetype cut = 0; cut < file.size(); cut += 97)
            readQuietly(file.left(cut));
        for (qsizetype cut = file.size() - 40; cut < file.size(); ++cut)
            readQuietly(file.left(cut));
    }
}

TEST(KLPSDHostileInput, RandomDamageFailsCleanlyOrReads) {
    // A fixed seed repeats the same damage on each run, so a failing round can be reproduced.
    std::mt19937 random(1234);
    const QByteArray file = writtenFile(true);
    for (int round = 0; round < 400; ++round) {
        // Each round starts from the intact file; damage doesn't pile up. One to eight bytes are
        // then overwritten.
        QByteArray damaged = file;
        const int changes = 1 + int(random() % 8);
        for (int i = 0; i < changes; ++i)
            damaged[qsizetype(random() % uint32_t(damaged.size()))] = char(random());
        readQuietly(damaged);
    }
}

TEST(KLPSDHostileInput, DeeplyNestedDescriptorsFailThatDescriptorOnly) {
    // 1000 descriptors, each the only item ("Objc") of the one around it.
    Bytes nested;
    // Each level has an item count of 1, and the type of that item announces another descriptor,
    // which the next turn of the loop supplies.
    for (int i = 0; i < 1000; ++i)
        nested.u32(0).u32(0).key("null").u32(1).u32(0).key("innr").key("Objc");
    // The innermost descriptor has no items, so the chain is complete and its depth is the one
    // thing to refuse.
    nested.u32(0).u32(0).key("null").u32(0);
    auto stream = KLPSDStream::PSDStreamForReadingData(nested.data);
    EXPECT_EQ(KLPSDDescriptor::descriptorWithStream(*stream, nullptr), nullptr);

    // Inside a layer's effects block the layer still reads, without effects.
    Bytes lfx2;
    lfx2.u32(0).u32(16).raw(nested.data);
    const QByteArray block = Bytes().key("8BIM").key("lfx2").block(lfx2.data).data;
    Bytes info;
    info.u16(1).raw(layerRecord(0, 0, 1, 1, QStringLiteral("deep"), block));
    // One raw sample for each of four channels: two bytes of compression 0, then the value for the
    // single pixel.
    for (int c = 0; c < 4; ++c)
        info.u16(0).u8(9);
    if (info.data.size() % 2) info.u8(0);
    auto psd = KLPSD::imageWithData(psdFile(1, 1, Bytes().block(info.data).u32(0).data), nullptr);
    ASSERT_TRUE(psd);
    EXPECT_FALSE(psd->baseLayerGroup()->layers().at(0)->dropShadow());
}

TEST(KLPSDHostileInput, ADamagedFileOpensFlatFromItsComposite) {
    registerForPSDTests();
    QByteArray file = writtenFile(true);
    // Break the first layer record's blend signature: the layers cannot be read, the composite can.
    const qsizetype at = file.indexOf("8BIMnorm");
    // indexOf gives -1 when the text is absent, which must not be used as an index below.
    ASSERT_GT(at, 0);
    file[at] = 'X';
    OpenDocument document;
    ns::Error error;
    ASSERT_TRUE(document->loadPSDDocument(file, QString(), &error));
    // Loading succeeds and still fills in the error, so a caller can show the picture and tell the
    // user that the layers were lost.
    EXPECT_FALSE(error.isNull());
    ASSERT_EQ(document->baseGroup()->layers().size(), 1u);
    EXPECT_EQ(document->canvasSize(), QSizeF(9, 7));
}
