// The resolution box of JP2 files: the codec library writes and reads none, so the writer adds a
// 'res ' box to the library's header box and the reader reads it back. Pixels are compared through
// the library's decoder, which must still read the file; a layout other than the one expected, or a
// damaged one, is left exactly as the library wrote it.

#include "IOTestSupport.h"

#include "io/Codec.h"
#include "io/ImageProperties.h"
#include "io/ImageTypes.h"
#include "io/JP2Codec.h"

#include <limits>

using namespace iotest;

namespace {

quint32 word(const QByteArray &d, qsizetype at) {
    const auto *p = reinterpret_cast<const uint8_t *>(d.constData()) + at;
    return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | quint32(p[3]);
}

QByteArray bigEndian(quint32 v) {
    QByteArray d(4, '\0');
    for (int i = 0; i < 4; ++i)
        d[i] = char(v >> (24 - 8 * i));
    return d;
}

void setWord(QByteArray &d, qsizetype at, quint32 v) {
    d.replace(at, 4, bigEndian(v));
}

// Where the top-level box of the type starts in the library's file (whose boxes all have 4-byte
// lengths), -1 when there is none.
qsizetype boxAt(const QByteArray &d, const char *type) {
    for (qsizetype at = 0; at + 8 <= d.size() && word(d, at) >= 8; at += word(d, at))
        if (d.mid(at + 4, 4) == type) return at;
    return -1;
}

// The header box rewritten in the extended form: length 1, the type, then an 8-byte length.
QByteArray withExtendedHeaderLength(QByteArray d, quint32 highWord = 0) {
    const qsizetype at = boxAt(d, "jp2h");
    const quint32 length = word(d, at);
    d.replace(at, 4, bigEndian(1));
    d.insert(at + 8, bigEndian(highWord) + bigEndian(length + 8));
    return d;
}

io::Raster picture() {
    return gradient(40, 30, 4);
}

// The library's lossless file of the picture, with no resolution.
QByteArray libraryFile() {
    static const QByteArray file =
        encode(image(picture()), io::kTypeJPEG2000, {{io::kDestinationLossless, true}});
    return file;
}

// The file decoded by the codec (the library's decoder): its pixels, its resolution when it has one.
struct Decoded {
    bool ok = false;
    io::Raster raster;
    QVariantMap properties;
};

Decoded decode(const QByteArray &data) {
    std::vector<io::DecodedFrame> frames;
    ns::Error error;
    Decoded result;
    result.ok = io::Codec::forType(io::kTypeJPEG2000)->decode(data, frames, &error) && frames.size() == 1;
    if (result.ok) {
        result.raster = frames.front().raster;
        result.properties = frames.front().properties;
    }
    return result;
}

} // namespace

TEST(JP2Resolution, TheWriterAddsTheResolutionAndThePixelsStay) {
    const QByteArray plain = libraryFile();
    ASSERT_FALSE(plain.isEmpty());
    double x = 0, y = 0;
    EXPECT_FALSE(io::jp2::readResolution(plain, &x, &y)) << "the library writes none";
    EXPECT_FALSE(decode(plain).properties.contains(io::kPropertyDPIWidth));

    struct Case {
        double x, y;
    } const cases[] = {{72, 72}, {300, 150}, {144, 96}, {0.5, 2400}, {72.27, 100000}, {1e-4, 3e7}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << " × " << c.y);
        const QByteArray data = encode(
            image(picture()), io::kTypeJPEG2000,
            {{io::kDestinationLossless, true}, {io::kPropertyDPIWidth, c.x}, {io::kPropertyDPIHeight, c.y}});
        ASSERT_EQ(data.size(), plain.size() + 26) << "a 'res ' box holding a 'resd' box";
        QByteArray inserted = plain;
        ASSERT_TRUE(io::jp2::insertDisplayResolution(inserted, c.x, c.y));
        EXPECT_EQ(inserted, data) << "the library's file with the box, and nothing else changed";
        EXPECT_EQ(word(data, boxAt(data, "jp2h")), word(plain, boxAt(plain, "jp2h")) + 26);
        EXPECT_EQ(data.mid(boxAt(data, "jp2c")), plain.mid(boxAt(plain, "jp2c"))) << "the code stream";

        // Ours, through the image source.
        auto source = io::ImageSource::createWithData(data);
        ASSERT_TRUE(source);
        const QVariantMap properties = source->copyPropertiesAtIndex(0);
        EXPECT_NEAR(properties.value(io::kPropertyDPIWidth).toDouble() / c.x, 1.0, 1e-4);
        EXPECT_NEAR(properties.value(io::kPropertyDPIHeight).toDouble() / c.y, 1.0, 1e-4);
        // The library's decoder reads the file and its pixels are unchanged.
        const Decoded decoded = decode(data);
        ASSERT_TRUE(decoded.ok);
        EXPECT_TRUE(identical(decoded.raster, decode(plain).raster));
        EXPECT_TRUE(identical(picture(), pixels(source->createImageAtIndex(0))));
    }
    // Whole numbers of pixels per inch come back exactly (pixels per metre are dpi × 5000 / 127).
    QByteArray exact = plain;
    ASSERT_TRUE(io::jp2::insertDisplayResolution(exact, 300, 150));
    ASSERT_TRUE(io::jp2::readResolution(exact, &x, &y));
    EXPECT_DOUBLE_EQ(x, 300);
    EXPECT_DOUBLE_EQ(y, 150);
}

TEST(JP2Resolution, AnExtendedLengthHeaderBoxIsLengthenedInItsOwnForm) {
    // The library writes the 4-byte form; the extended form is made here from its file.
    const QByteArray extended = withExtendedHeaderLength(libraryFile());
    const Decoded before = decode(extended);
    ASSERT_TRUE(before.ok) << "the library reads the extended form";
    ASSERT_TRUE(identical(before.raster, picture()));

    QByteArray data = extended;
    ASSERT_TRUE(io::jp2::insertDisplayResolution(data, 300, 150));
    ASSERT_EQ(data.size(), extended.size() + 26);
    const qsizetype at = boxAt(libraryFile(), "jp2h"); // where it starts in both forms
    EXPECT_EQ(word(data, at), 1u) << "still the extended form";
    EXPECT_EQ(word(data, at + 8), 0u);
    EXPECT_EQ(word(data, at + 12), word(extended, at + 12) + 26);
    double x = 0, y = 0;
    ASSERT_TRUE(io::jp2::readResolution(data, &x, &y));
    EXPECT_DOUBLE_EQ(x, 300);
    EXPECT_DOUBLE_EQ(y, 150);
    const Decoded after = decode(data);
    ASSERT_TRUE(after.ok);
    EXPECT_TRUE(identical(after.raster, picture()));
    EXPECT_DOUBLE_EQ(after.properties.value(io::kPropertyDPIWidth).toDouble(), 300);
    EXPECT_DOUBLE_EQ(after.properties.value(io::kPropertyDPIHeight).toDouble(), 150);
}

TEST(JP2Resolution, AnUnexpectedOrDamagedLayoutIsLeftAsWritten) {
    const QByteArray plain = libraryFile();
    const qsizetype header = boxAt(plain, "jp2h"), codestream = boxAt(plain, "jp2c");
    ASSERT_GT(header, 0);
    ASSERT_GT(codestream, header);
    const qsizetype imageHeader = header + 8;
    ASSERT_EQ(plain.mid(imageHeader + 4, 4), "ihdr");
    QByteArray withResolution = plain;
    ASSERT_TRUE(io::jp2::insertDisplayResolution(withResolution, 72, 72));

    struct Case {
        const char *name;
        std::function<void(QByteArray &)> change;
        double x = 72, y = 72;
    };
    const Case cases[] = {
        {"a bare code stream", [&](QByteArray &d) { d = d.mid(codestream + 8); }},
        {"no signature", [](QByteArray &d) { d[4] = 'X'; }},
        {"cut short", [](QByteArray &d) { d.chop(10); }},
        {"the header box longer than the file", [&](QByteArray &d) { setWord(d, header, 0xffffff00u); }},
        {"the header box shorter than its own header", [&](QByteArray &d) { setWord(d, header, 4); }},
        {"the header box running to the end", [&](QByteArray &d) { setWord(d, header, 0); }},
        {"a box inside the header overrunning it",
         [&](QByteArray &d) { setWord(d, imageHeader, word(d, imageHeader) + 1); }},
        {"the header not starting with the image header",
         [&](QByteArray &d) { d.replace(imageHeader + 4, 4, "free"); }},
        {"a resolution box already", [&](QByteArray &d) { d = withResolution; }},
        {"two header boxes", [&](QByteArray &d) { d.insert(codestream, d.mid(header, word(d, header))); }},
        {"no header box", [&](QByteArray &d) { d.replace(header + 4, 4, "uuid"); }},
        {"the code stream before the header",
         [&](QByteArray &d) {
             const QByteArray box = d.mid(header, word(d, header));
             d.remove(header, box.size());
             d.append(box);
         }},
        {"a fragment table, which points into the file",
         [&](QByteArray &d) { d.insert(header, bigEndian(8) + QByteArray("ftbl")); }},
        {"an extended length beyond 32 bits", [](QByteArray &d) { d = withExtendedHeaderLength(d, 1); }},
        {"no resolution", [](QByteArray &) {}, 0, 72},
        {"a negative resolution", [](QByteArray &) {}, 72, -1},
        {"no number", [](QByteArray &) {}, std::numeric_limits<double>::quiet_NaN(), 72},
        {"a resolution too large for the box", [](QByteArray &) {}, 1e300, 72},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray file = plain;
        c.change(file);
        QByteArray data = file;
        EXPECT_FALSE(io::jp2::insertDisplayResolution(data, c.x, c.y));
        EXPECT_EQ(data, file) << "left as written";
        double x = 0, y = 0;
        io::jp2::readResolution(data, &x, &y); // reads without overrunning
    }

    // A damaged resolution box: no resolution, the pixels still read.
    QByteArray zeroDenominator = withResolution;
    const qsizetype values = boxAt(withResolution, "jp2h") + word(withResolution, header) - 10;
    zeroDenominator[values + 2] = 0;
    zeroDenominator[values + 3] = 0;
    double x = 0, y = 0;
    EXPECT_FALSE(io::jp2::readResolution(zeroDenominator, &x, &y));
    const Decoded decoded = decode(zeroDenominator);
    ASSERT_TRUE(decoded.ok);
    EXPECT_FALSE(decoded.properties.contains(io::kPropertyDPIWidth));
    EXPECT_TRUE(identical(decoded.raster, picture()));
}
