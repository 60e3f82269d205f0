// Animated PNG, CMYK TIFF and JPEG, and PDF pages: the writers of the multi-image and print formats.

#include "IOTestSupport.h"
#include "cg/BitmapContext.h"
#include "io/ImageProperties.h"
#include "io/ImageTypes.h"

#include <QRegularExpression>

using namespace iotest;

namespace {

// One chunk as it stands in the file: the four-letter type and the payload. The length and the
// checksum are not kept, so tests built on this do not check the CRC.
struct PNGChunk {
    QByteArray type;
    QByteArray data;
};

// Splits a PNG into its chunks in file order, which the sequence number checks rely on.
std::vector<PNGChunk> chunksOf(const QByteArray &png) {
    std::vector<PNGChunk> chunks;
    const auto *p = reinterpret_cast<const uint8_t *>(png.constData());
    // The first chunk follows the 8-byte signature. Length, type and checksum take 12 bytes around
    // the payload, so every step moves forward by at least 12, even for an empty chunk such as
    // IEND. A length running past the end gives a shortened payload and ends the loop.
    for (qsizetype at = 8; at + 12 <= png.size();) {
        const uint32_t length = (uint32_t(p[at]) << 24) | (p[at + 1] << 16) | (p[at + 2] << 8) | p[at + 3];
        chunks.push_back({png.mid(at + 4, 4), png.mid(at + 8, qsizetype(length))});
        at += 12 + qsizetype(length);
    }
    return chunks;
}

uint32_t be32(const QByteArray &data, int at) {
    const auto *p = reinterpret_cast<const uint8_t *>(data.constData()) + at;
    return (uint32_t(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
}

uint16_t be16(const QByteArray &data, int at) {
    const auto *p = reinterpret_cast<const uint8_t *>(data.constData()) + at;
    return uint16_t((p[0] << 8) | p[1]);
}

// Encodes `frames` copies of one 12 × 8 picture. `file` holds the properties of the whole file,
// and `frameProperties` may be shorter than the frame count: the frames beyond it get an empty
// map. Failure to create or to finalize both give empty data.
QByteArray animatedPNG(int frames, const QVariantMap &file, const std::vector<QVariantMap> &frameProperties) {
    QByteArray data;
    auto destination = io::ImageDestination::createWithData(&data, io::kTypePNG, size_t(frames));
    if (!destination) return {};
    destination->setProperties(file);
    for (int f = 0; f < frames; ++f)
        destination->addImage(image(gradient(12, 8, 4)),
                              f < int(frameProperties.size()) ? frameProperties[f] : QVariantMap());
    return destination->finalize() ? data : QByteArray();
}

// A 6 × 4 picture of one flat ink mix, each ink from 0 to 1, or null when no context can be made.
// All four channels are inks, hence no alpha.
cg::ImageRef cmykImage(double c, double m, double y, double k) {
    auto context = cg::BitmapContext::create(nullptr, 6, 4, 8, 0, cg::ColorSpace::genericCMYK(),
                                             static_cast<cg::BitmapInfo>(cg::AlphaInfo::None));
    if (!context) return nullptr;
    context->setFillColor(cg::Color::cmyk(c, m, y, k, 1, cg::ColorSpace::genericCMYK()));
    context->fillRect(QRectF(0, 0, 6, 4));
    return context->createImage();
}

} // namespace

TEST(AnimatedPNG, writesAnimationChunksWithLoopCountAndDelays) {
    const QVariantMap file{
        {io::kPropertyPNGDictionary,
         QVariantMap{{io::kPropertyAPNGLoopCount, 0}, {io::kPropertyAPNGUnclampedDelayTime, 0.25}}}};
    // The second frame brings its own delay; the others take the file's.
    const QByteArray data = animatedPNG(
        3, file,
        {{}, {{io::kPropertyPNGDictionary, QVariantMap{{io::kPropertyAPNGUnclampedDelayTime, 0.005}}}}});
    ASSERT_FALSE(data.isEmpty());
    const auto chunks = chunksOf(data);
    std::vector<double> delays;
    std::vector<uint32_t> sequence;
    int idat = 0, fdat = 0;
    for (const auto &chunk : chunks) {
        if (chunk.type == "acTL") {
            // acTL holds the frame count, then the number of plays, where 0 means endless.
            EXPECT_EQ(be32(chunk.data, 0), 3u);
            EXPECT_EQ(be32(chunk.data, 4), 0u);
        } else if (chunk.type == "fcTL") {
            // fcTL starts with sequence number, width and height; the delay is a fraction of two
            // 16-bit numbers at offsets 20 and 22.
            sequence.push_back(be32(chunk.data, 0));
            EXPECT_EQ(be32(chunk.data, 4), 12u);
            EXPECT_EQ(be32(chunk.data, 8), 8u);
            delays.push_back(double(be16(chunk.data, 20)) / be16(chunk.data, 22));
        } else if (chunk.type == "fdAT") {
            sequence.push_back(be32(chunk.data, 0));
            ++fdat;
        } else if (chunk.type == "IDAT") {
            ++idat;
        }
    }
    EXPECT_EQ(chunks.front().type, "IHDR");
    EXPECT_EQ(chunks.back().type, "IEND");
    // Exact comparison works here: a fraction such as 5/1000 divides to the same double as the
    // literal 0.005.
    EXPECT_EQ(delays, (std::vector<double>{0.25, 0.005, 0.25})) << "delays are not clamped";
    EXPECT_GE(idat, 1);
    // The first frame lives in IDAT, so the two others need at least one fdAT each.
    EXPECT_GE(fdat, 2);
    // IDAT carries no number. With one fdAT per later frame the order is fcTL 0, IDAT, fcTL 1,
    // fdAT 2, fcTL 3, fdAT 4.
    for (size_t i = 0; i < sequence.size(); ++i)
        EXPECT_EQ(sequence[i], i) << "sequence numbers run through fcTL and fdAT";
    // A reader without animation sees the first frame.
    auto source = io::ImageSource::createWithData(data);
    ASSERT_TRUE(source && source->createImageAtIndex(0));
    EXPECT_EQ(source->createImageAtIndex(0)->width(), 12u);
}

TEST(AnimatedPNG, framesWithoutDelayPlayATenthOfASecond) {
    const QByteArray data = animatedPNG(2, {}, {});
    for (const auto &chunk : chunksOf(data))
        if (chunk.type == "fcTL") {
            EXPECT_DOUBLE_EQ(double(be16(chunk.data, 20)) / be16(chunk.data, 22), 0.1);
        }
}

TEST(CMYK, tiffAndJPEGKeepTheInks) {
    const cg::ImageRef image = cmykImage(0, 1, 1, 0); // red ink
    ASSERT_TRUE(image);
    for (const QString &type : {io::kTypeTIFF, io::kTypeJPEG}) {
        SCOPED_TRACE(type.toStdString());
        ns::Error error;
        const QByteArray data = encode(image, type, {{io::kDestinationLossyCompressionQuality, 1.0}}, &error);
        ASSERT_FALSE(data.isEmpty()) << error.description().toStdString();
        auto source = io::ImageSource::createWithData(data);
        ASSERT_TRUE(source);
        // The file itself must still be CMYK; a writer that converted to RGB would pass the colour
        // checks below.
        EXPECT_EQ(source->copyPropertiesAtIndex(0).value(io::kPropertyColorModel).toString(),
                  io::kColorModelCMYK);
        const io::Raster back = pixels(source->createImageAtIndex(0), cg::ColorSpace::sRGB());
        float px[4];
        back.readPixel(2, 2, px);
        // The bounds are wide because full magenta and yellow do not convert to pure sRGB red.
        EXPECT_GT(px[0], 0.7f) << "the red ink reads back red";
        EXPECT_LT(px[1], 0.35f);
        EXPECT_LT(px[2], 0.35f);
    }
}

// A page measures pixels × 72 / dpi points: 200 × 100 at 144 dpi gives 100 × 50. The second image
// names no resolution and gets one point per pixel, 30 × 20.
TEST(PDF, writesOnePagePerImageSizedByItsResolution) {
    QByteArray data;
    auto destination =
        io::ImageDestination::createWithData(&data, QStringLiteral("com.kestrelloom.orvia.flat-pdf"), 2);
    ASSERT_TRUE(destination);
    destination->addImage(image(gradient(200, 100, 4)),
                          {{io::kPropertyDPIWidth, 144.0}, {io::kPropertyDPIHeight, 144.0}});
    destination->addImage(image(gradient(30, 20, 3)));
    ASSERT_TRUE(destination->finalize());
    ASSERT_TRUE(data.startsWith("%PDF-"));
    // Latin-1 maps each byte to one character, so binary streams do not disturb the search.
    const QString text = QString::fromLatin1(data);
    const QRegularExpression box(
        QStringLiteral("/MediaBox \\[\\s*0 0 (\\d+(?:\\.\\d+)?) (\\d+(?:\\.\\d+)?)\\s*\\]"));
    QStringList sizes;
    for (auto it = box.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        sizes << m.captured(1) + "x" + m.captured(2);
    }
    EXPECT_EQ(sizes, (QStringList{"100x50", "30x20"}));
}

TEST(AnimatedPNG, readsBackEveryFrameWithItsDelay) {
    QByteArray data;
    auto destination = io::ImageDestination::createWithData(&data, io::kTypePNG, 3);
    ASSERT_TRUE(destination);
    // The explicit 0 must come back as 0, not as the tenth of a second that a missing delay gets.
    const double delays[] = {0.05, 0.0, 0.5};
    for (int f = 0; f < 3; ++f) {
        io::Raster raster = gradient(10, 6, 4);
        // Each frame's first pixel tells the frames apart.
        const float marker[4] = {float(f) / 2, 0, 1, 1};
        // Red is 0, 0.5 and 1 in turn. The marker is opaque, whereas the gradient is half
        // transparent at this pixel.
        raster.writePixel(0, 0, marker);
        destination->addImage(
            image(raster),
            {{io::kPropertyPNGDictionary, QVariantMap{{io::kPropertyAPNGUnclampedDelayTime, delays[f]}}}});
    }
    ASSERT_TRUE(destination->finalize());
    auto source = io::ImageSource::createWithData(data);
    ASSERT_TRUE(source);
    ASSERT_EQ(source->count(), 3u);
    for (size_t f = 0; f < 3; ++f) {
        const QVariantMap png = source->copyPropertiesAtIndex(f).value(io::kPropertyPNGDictionary).toMap();
        EXPECT_NEAR(png.value(io::kPropertyAPNGUnclampedDelayTime).toDouble(), delays[f], 1e-9) << f;
        const io::Raster back = pixels(source->createImageAtIndex(f), cg::ColorSpace::sRGB());
        float px[4];
        back.readPixel(0, 0, px);
        // One 8-bit step is about 0.004, so 0.01 allows for rounding: 0.5 may come back as
        // 128/255.
        EXPECT_NEAR(px[0], float(f) / 2, 0.01) << f;
        // This pixel is the same in all three frames, so it shows that later frames come back as
        // whole pictures and not just as the marker that differs.
        back.readPixel(5, 3, px);
        float expected[4];
        gradient(10, 6, 4).readPixel(5, 3, expected);
        EXPECT_NEAR(px[1], expected[1], 0.01) << f;
    }
    // A frame count that does not match the frames present: the default image alone.
    QByteArray damaged = data;
    const qsizetype actl = damaged.indexOf("acTL");
    ASSERT_GT(actl, 0);
    // The frame count is the big-endian word right after the four type letters; its lowest byte,
    // at offset 7, turns 3 into 9.
    damaged[actl + 7] = char(9);
    auto plain = io::ImageSource::createWithData(damaged);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->count(), 1u);
}
