/*
 * Encodes pictures made in memory, reads them back and compares pixels, depth, colour space and
 * properties, exactly for lossless settings and within tolerances for lossy ones. A parameterised
 * test runs one table row per format and option set; further tests look at what a plain round trip
 * cannot show, such as the filter bytes and chunks of a PNG or the Huffman tables of a JPEG. For
 * PNG, zlib and Qt's reader serve as independent checks, and a stream built by hand exercises the
 * reader apart from the writer. Later tests cover several images in one file, destinations that
 * must fail, and one source used by several threads. Noise comes from fixed seeds, so a failure
 * repeats.
 */
#include "IOTestSupport.h"

#include "io/Codec.h"
#include "io/ImageIOError.h"

#include <QDir>
#include <QImage>
#include <algorithm>
#include <cstring>
#include <thread>
#include <zlib.h>

#include "cg/Image.h"
#include "io/ImageProperties.h"
#include "io/ImageTypes.h"
#include "io/PNGCodec.h"

using namespace iotest;

namespace {

// The pixels of a PNG decoded as usual and then converted to premultiplied 8-bit RGBA by the pixel
// converter, as opening a document premultiplied a layer's row; empty when it cannot be read.
QByteArray premultipliedByConverter(const QByteArray &png) {
    auto source = io::ImageSource::createWithData(png);
    // A missing source is turned into a missing image, so one check below covers both failures.
    const cg::ImageRef image = source ? source->createImageAtIndex(0) : nullptr;
    if (!image) return {};
    // Rows are exactly four bytes per pixel with no padding, so the result can be compared byte
    // for byte with joined raster rows. The image's own colour space is used so that
    // premultiplying is the only change to the colours.
    const cg::BitmapFormat format = cg::BitmapFormat::make(
        image->width(), image->height(), 8, cg::AlphaInfo::PremultipliedLast | cg::kBitmapByteOrderDefault,
        image->colorSpace(), image->width() * 4);
    // The buffer may start uninitialised because it is returned only after the copy reports
    // success.
    QByteArray out(qsizetype(format.byteCount()), Qt::Uninitialized);
    if (!image->copyPixels(format, out.data())) return {};
    return out;
}

// A raster's rows joined, without padding.
QByteArray rowsOf(const io::Raster &raster) {
    QByteArray out;
    // The length comes from the pixels and not from the raster's row stride, which may be longer.
    // The width is widened first so that the product is not formed in int.
    const qsizetype length = qsizetype(raster.width) * raster.bytesPerPixel();
    for (int y = 0; y < raster.height; ++y)
        out.append(reinterpret_cast<const char *>(raster.row(y)), length);
    return out;
}

// Decoded with the alpha multiplied in while unfiltering: the converter's bytes exactly, or nothing.
::testing::AssertionResult premultipliesAsTheConverter(const QByteArray &png) {
    io::Raster raster;
    // A false result means that the file is not one for this fast path. Tests that expect a
    // refusal call the decoder directly instead of this helper.
    if (!io::PNGCodec::decodePremultipliedRGBA8(png, raster))
        return ::testing::AssertionFailure() << "not read premultiplied";
    // The layout is checked before the bytes, since a difference in layout would otherwise be
    // reported as a puzzling difference in bytes.
    if (!raster.premultiplied || raster.channels != 4 || raster.format != io::SampleFormat::UInt8)
        return ::testing::AssertionFailure() << "not premultiplied 8-bit RGBA";
    const QByteArray expected = premultipliedByConverter(png), actual = rowsOf(raster);
    // An empty reference means that the ordinary path failed. It is reported as such, or it would
    // look like a difference at offset 0.
    if (expected.isEmpty()) return ::testing::AssertionFailure() << "the usual reader failed";
    if (actual != expected) {
        // Finds the first differing byte for the message. Offset 320 is pixel 80, and with 37
        // pixels per row that is row 2, column 6.
        qsizetype at = 0;
        while (at < actual.size() && at < expected.size() && actual[at] == expected[at])
            ++at;
        return ::testing::AssertionFailure() << "bytes differ from offset " << at << " (pixel " << at / 4
                                             << " of " << raster.width << " per row)";
    }
    return ::testing::AssertionSuccess();
}

// One row of the parameter table. The name becomes the end of the test's name, so it must be
// unique within its suite and made of letters and digits. When `exact` is set the two tolerances
// are not looked at.
struct Case {
    const char *name;
    QString type;
    int channels;         // of the test picture
    bool exact;           // lossless: every pixel comes back unchanged
    double meanTolerance; // lossy: mean and largest difference per channel, 0…1
    double maxTolerance;
    // Handed to the encoder as the image's properties.
    QVariantMap options;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Case.
// Without it a failing case would be printed as raw bytes.
void PrintTo(const Case &c, std::ostream *os) {
    *os << c.name;
}

// Holds no state; it just ties the parameter type to the test.
class RoundTrip : public ::testing::TestWithParam<Case> {};

TEST_P(RoundTrip, decodesWhatWasEncoded) {
    const Case &c = GetParam();
    const io::Raster original = gradient(48, 32, c.channels);
    ns::Error error;
    const QByteArray data = encode(image(original), c.type, c.options, &error);
    ASSERT_FALSE(data.isEmpty()) << error.localizedDescription().toStdString();
    // The expected type is passed as a hint for the sake of TGA, which has no signature to
    // recognise. The source below gets the same hint for the same reason.
    EXPECT_EQ(io::typeForData(data, c.type), c.type);

    auto source = io::ImageSource::createWithData(data, {{io::kSourceTypeIdentifierHint, c.type}});
    ASSERT_TRUE(source);
    EXPECT_EQ(source->type(), c.type);
    // Stops here if there is no single image, and prints the source's status, which tells more
    // than the missing image would.
    ASSERT_EQ(source->count(), 1u) << source->status().localizedDescription().toStdString();
    const cg::ImageRef decoded = source->createImageAtIndex(0);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->width(), 48u);
    EXPECT_EQ(decoded->height(), 32u);
    const QVariantMap properties = source->copyPropertiesAtIndex(0);
    EXPECT_EQ(properties.value(io::kPropertyPixelWidth).toInt(), 48);
    EXPECT_EQ(properties.value(io::kPropertyPixelHeight).toInt(), 32);
    EXPECT_EQ(properties.value(io::kPropertyHasAlpha).toBool(), original.hasAlpha());

    // Grey stays in its own space; colour is compared in sRGB, the space the picture was made in.
    const cg::ColorSpaceRef space = original.colorChannels() == 1 ? nullptr : cg::ColorSpace::sRGB();
    // The decoded picture may have another depth or channel layout than the original, as with the
    // floating-point samples of OpenEXR. Both sides must have the same layout before they are
    // compared.
    const io::Raster back = pixels(decoded, space).converted(original.channels, io::SampleFormat::UInt8);
    if (c.exact) {
        EXPECT_TRUE(identical(original, back)) << "max difference " << compare(original, back).max;
    } else {
        // The two limits catch different faults: the mean a slight shift over the whole picture,
        // the maximum a few pixels that are far off.
        const Difference d = compare(original, back);
        EXPECT_LE(d.mean, c.meanTolerance);
        EXPECT_LE(d.max, c.maxTolerance);
    }
}

// For formats that can be written either way; the rows for PNG, TIFF, BMP and TGA are exact
// without it.
const QVariantMap kLossless{{io::kDestinationLossless, true}};
// The tolerances of the lossy rows go with this quality. Lowering it would call for wider ones.
const QVariantMap kHighQuality{{io::kDestinationLossyCompressionQuality, 0.95}};

// Each row is a separate test named after its first field by the function at the end. OpenEXR goes
// through floating-point samples, so it is allowed a largest difference of one 8-bit step, 1/255
// or about 0.004, where the lossy formats get 0.1 and more.
INSTANTIATE_TEST_SUITE_P(
    Formats, RoundTrip,
    ::testing::Values(Case{"PNG", io::kTypePNG, 4, true, 0, 0, {}},
                      Case{"PNGGrey", io::kTypePNG, 1, true, 0, 0, {}},
                      Case{"JPEG", io::kTypeJPEG, 3, false, 0.01, 0.1, kHighQuality},
                      Case{"TIFF", io::kTypeTIFF, 4, true, 0, 0, {}},
                      Case{"TIFFLZW",
                           io::kTypeTIFF,
                           3,
                           true,
                           0,
                           0,
                           {{io::kPropertyTIFFDictionary, QVariantMap{{io::kPropertyTIFFCompression, 5}}}}},
                      Case{"WebPLossless", io::kTypeWebP, 4, true, 0, 0, kLossless},
                      Case{"WebPLossy", io::kTypeWebP, 3, false, 0.02, 0.15, kHighQuality},
                      Case{"HEIC", io::kTypeHEIC, 3, false, 0.02, 0.2, kHighQuality},
                      Case{"HEICAlpha", io::kTypeHEIC, 4, false, 0.03, 0.25, kHighQuality},
                      Case{"AVIFLossless", io::kTypeAVIF, 4, true, 0, 0, kLossless},
                      Case{"AVIFLossy", io::kTypeAVIF, 3, false, 0.02, 0.2, kHighQuality},
                      Case{"JPEGXLLossless", io::kTypeJPEGXL, 4, true, 0, 0, kLossless},
                      Case{"JPEGXLLossy", io::kTypeJPEGXL, 3, false, 0.02, 0.25, kHighQuality},
                      Case{"OpenEXR", io::kTypeOpenEXR, 4, false, 0.002, 1.0 / 255, {}},
                      Case{"JPEG2000Lossless", io::kTypeJPEG2000, 4, true, 0, 0, kLossless},
                      Case{"JPEG2000Lossy", io::kTypeJPEG2000, 3, false, 0.02, 0.2, kHighQuality},
                      Case{"BMP", io::kTypeBMP, 3, true, 0, 0, {}},
                      Case{"BMPAlpha", io::kTypeBMP, 4, true, 0, 0, {}},
                      Case{"TGA", io::kTypeTGA, 4, true, 0, 0, {}},
                      Case{"TGARLE",
                           io::kTypeTGA,
                           3,
                           true,
                           0,
                           0,
                           {{io::kPropertyTGADictionary, QVariantMap{{io::kPropertyTGACompression, 1}}}}}),
    [](const ::testing::TestParamInfo<Case> &info) { return std::string(info.param.name); });

// A GIF holds up to 256 colours and one-bit transparency: a picture within that comes back exactly.
// PNG at the fast setting (Up filter, fastest deflate) is as lossless as the standard one.
INSTANTIATE_TEST_SUITE_P(
    FastPNG, RoundTrip,
    ::testing::Values(
        Case{"PNGFast", io::kTypePNG, 4, true, 0, 0, {{io::kDestinationFastEncoding, true}}},
        Case{"PNGFastRGB", io::kTypePNG, 3, true, 0, 0, {{io::kDestinationFastEncoding, true}}},
        Case{"PNGFastGreyAlpha", io::kTypePNG, 2, true, 0, 0, {{io::kDestinationFastEncoding, true}}}));

// A PNG whose rows use each of the five filters in turn, over noise, written by hand: the reader
// undoes every filter exactly, for every layout it reads itself.
TEST(PNGFilters, everyFilterTypeIsUndoneExactly) {
    // The counts stand for grey, grey with alpha, RGB and RGBA, and also set how far back a filter
    // looks for the pixel to the left.
    for (const int channels : {1, 2, 3, 4}) {
        io::Raster original;
        // With 23 rows each of the five filters is used at least four times.
        ASSERT_TRUE(original.allocate(37, 23, channels, io::SampleFormat::UInt8, nullptr));
        uint32_t seed = 12345u + uint32_t(channels);
        for (int y = 0; y < original.height; ++y)
            for (qsizetype i = 0; i < original.rowBytes; ++i) {
                // Unsigned arithmetic wraps by definition, so the sequence is the same everywhere.
                // The sample is taken from bits 16 to 23 because the low bits of such a generator
                // repeat after a short period.
                seed = seed * 1103515245u + 12345u;
                original.row(y)[i] = uint8_t((seed >> 16) & 0xff);
            }
        // The stride is taken as the length of the row data. That needs a raster without padding,
        // since the header promises exactly width times channels bytes per row.
        const size_t bpp = size_t(channels), length = size_t(original.rowBytes);
        std::vector<uint8_t> stream;
        for (int y = 0; y < original.height; ++y) {
            // The first row has nothing above it. Its missing neighbours count as zero, as the PNG
            // filters require.
            const uint8_t *row = original.row(y), *up = y ? original.row(y - 1) : nullptr;
            // Rows 0 to 4 get no filter, left, above, average and Paeth in that order, and then
            // the cycle starts again.
            const int filter = y % 5;
            stream.push_back(uint8_t(filter));
            for (size_t i = 0; i < length; ++i) {
                // The neighbours are the same channel of the pixel to the left, above, and above
                // to the left. The left ones lie a whole pixel back, so the first `bpp` bytes of a
                // row have none and use zero.
                const int a = i >= bpp ? row[i - bpp] : 0, b = up ? up[i] : 0,
                          c = i >= bpp && up ? up[i - bpp] : 0;
                int predictor = 0;
                if (filter == 1) predictor = a;
                if (filter == 2) predictor = b;
                // The sum is formed in int: 200 and 100 give 150, where an 8-bit sum would have
                // wrapped.
                if (filter == 3) predictor = (a + b) / 2;
                if (filter == 4) {
                    // Paeth takes the neighbour nearest to a + b - c, and a tie goes to a, then b.
                    // With a = 10, b = 20 and c = 12 the estimate is 18, the distances are 8, 2
                    // and 6, and b is chosen. Another order for ties would not match the reader.
                    const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
                    predictor = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
                }
                // The difference is kept modulo 256: a sample of 5 with a predictor of 10 is
                // stored as 251, and the reader's 251 + 10 wraps back to 5.
                stream.push_back(uint8_t(row[i] - predictor));
            }
        }
        // Starts as the upper bound that sizes the buffer; compress() then replaces it with the
        // true length, which is what goes into the IDAT chunk.
        uLongf packedLength = compressBound(uLong(stream.size()));
        std::vector<uint8_t> packed(packedLength);
        ASSERT_EQ(compress(packed.data(), &packedLength, stream.data(), uLong(stream.size())), Z_OK);
        QByteArray png("\x89PNG\r\n\x1a\n", 8);
        // Appends one chunk: length, type, body, CRC. The length counts the body alone, while the
        // CRC covers type and body, so the two are joined before it is computed.
        auto chunk = [&png](const char *type, const QByteArray &body) {
            auto put = [&png](uint32_t v) {
                const char b[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
                png.append(b, 4);
            };
            put(uint32_t(body.size()));
            const QByteArray typed = QByteArray(type, 4) + body;
            png.append(typed);
            put(uint32_t(crc32(0, reinterpret_cast<const Bytef *>(typed.constData()), uInt(typed.size()))));
        };
        // The PNG colour type indexed by channel count: 1 is grey (0), 2 grey with alpha (4), 3
        // RGB (2) and 4 RGBA (6). Entry 0 is a filler.
        const int colourType[] = {0, 0, 4, 2, 6};
        QByteArray header(13, 0);
        // Width and height are four-byte numbers with the high byte first, so a value below 256
        // needs just the last byte, at 3 and at 7. A larger test picture would have to fill the
        // other bytes as well.
        header[3] = char(original.width);
        header[7] = char(original.height);
        // Eight bits per sample. The bytes after the colour type stay zero, which means deflate,
        // the standard filters and no interlacing.
        header[8] = 8;
        header[9] = char(colourType[channels]);
        chunk("IHDR", header);
        chunk("IDAT", QByteArray(reinterpret_cast<const char *>(packed.data()), qsizetype(packedLength)));
        chunk("IEND", QByteArray());

        std::vector<io::DecodedFrame> frames;
        ns::Error error;
        // The codec is called directly, so the raster it produces is compared without going
        // through an image.
        ASSERT_TRUE(io::Codec::forType(io::kTypePNG)->decode(png, frames, &error))
            << error.localizedDescription().toStdString();
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_TRUE(identical(original, frames.front().raster)) << channels << " channels";
        // Premultiplying each row as soon as the row below is unfiltered leaves every filter's row
        // above straight.
        if (channels == 4) EXPECT_TRUE(premultipliesAsTheConverter(png));
    }
}

// Opening a document premultiplies 8-bit RGBA rows while unfiltering them: the bytes are those of
// decoding and then converting, for every alpha (runs of opaque pixels, of transparent ones, and
// noise), for the document writer's Up rows in several bands and the plain writer's chosen filters.
// 8-bit RGB (an opaque layer's row) becomes opaque RGBA in the same pass, unfiltered from where it was
// inflated into the RGBA memory. Any other PNG is left to the usual reader.
TEST(PNGPremultiplied, RowsPremultipliedWhileUnfilteredHoldTheConvertersBytes) {
    // The sizes cover a small picture, one of several bands and a single row, which has no row
    // above it. At 1500 by 1401 the filtered rows take 6001 * 1401 = 8,407,401 bytes, just over
    // two bands of 4 MB.
    for (const bool fast : {true, false})
        for (const QSize size : {QSize(37, 23), QSize(1500, 1401), QSize(8, 1)}) {
            SCOPED_TRACE(testing::Message()
                         << (fast ? "fast " : "plain ") << size.width() << " x " << size.height());
            io::Raster original = gradient(size.width(), size.height(), 4);
            uint32_t state = 99;
            for (int y = 0; y < original.height; ++y)
                for (int x = 0; x < original.width; ++x) {
                    uint8_t *p = original.row(y) + x * 4;
                    state = state * 1664525u + 1013904223u;
                    // Blocks 16 pixels wide and 4 rows high, shifted by one kind every 4 rows. A
                    // wide row therefore switches between kinds of alpha, and at block borders the
                    // row above has another kind than the row itself.
                    const int region = (x / 16 + y / 4) % 4;
                    // Opaque and transparent runs, noise over every level, and a soft ramp.
                    p[3] = region == 0   ? 255
                           : region == 1 ? 0
                           : region == 2 ? uint8_t(state >> 24)
                                         : uint8_t(x * 255 / std::max(1, original.width - 1));
                    // Red gets noise from other bits of the state than the alpha does, so the two
                    // are not simply copies of each other.
                    p[0] = uint8_t(p[0] ^ (state >> 16));
                }
            const QByteArray png =
                encode(image(original), io::kTypePNG,
                       fast ? QVariantMap{{io::kDestinationFastEncoding, true}} : QVariantMap());
            ASSERT_FALSE(png.isEmpty());
            EXPECT_TRUE(premultipliesAsTheConverter(png));
            // The same colours without alpha. The expected bytes again come from the converter,
            // for which an RGB image is opaque.
            const QByteArray rgb =
                encode(image(original.converted(3, io::SampleFormat::UInt8)), io::kTypePNG,
                       fast ? QVariantMap{{io::kDestinationFastEncoding, true}} : QVariantMap());
            ASSERT_FALSE(rgb.isEmpty());
            EXPECT_TRUE(premultipliesAsTheConverter(rgb)) << "RGB";
        }

    // Just the refusal counts from here on, so one raster serves every call and its contents are
    // not looked at.
    io::Raster raster;
    // Grey, grey with alpha and 16-bit RGBA are valid PNGs that this path must decline, leaving
    // them to the ordinary reader.
    for (const auto &[channels, format] :
         {std::pair{1, io::SampleFormat::UInt8}, std::pair{2, io::SampleFormat::UInt8},
          std::pair{4, io::SampleFormat::UInt16}}) {
        const QByteArray png = encode(image(gradient(20, 10, channels, format)), io::kTypePNG);
        ASSERT_FALSE(png.isEmpty());
        EXPECT_FALSE(io::PNGCodec::decodePremultipliedRGBA8(png, raster)) << channels << " channels";
    }
    EXPECT_FALSE(
        io::PNGCodec::decodePremultipliedRGBA8(encode(image(gradient(20, 10, 4)), io::kTypeTIFF), raster));
    // A signature with no chunk after it must be refused too.
    EXPECT_FALSE(io::PNGCodec::decodePremultipliedRGBA8(QByteArray("\x89PNG\r\n\x1a\n", 8), raster));
}

// A layer's row of opaque 8-bit RGBA is written as RGB when asked (the same pixels in a quarter fewer
// bytes); one translucent pixel keeps the alpha channel, and so does every picture not asking.
TEST(PNGOpaqueAlpha, OnlyAnOpaquePictureAskingLeavesItsAlphaOut) {
    // Byte 25 is the colour type: 8 bytes of signature, 8 of chunk length and type, then offset 9
    // in the header. Data too short to have it gives -1, which matches no expected value.
    auto colourType = [](const QByteArray &png) { return png.size() > 25 ? int(uint8_t(png[25])) : -1; };
    // Opaque but for the last pixel's alpha.
    auto picture = [](uint8_t lastAlpha) {
        io::Raster r = gradient(300, 40, 4);
        for (int y = 0; y < r.height; ++y)
            for (int x = 0; x < r.width; ++x)
                r.row(y)[x * 4 + 3] = 255;
        // The last pixel of the last row is the one changed, so a search for translucent pixels
        // that stops early would miss it. The value 254, one below opaque, also rules out a check
        // that is merely approximate.
        r.row(39)[299 * 4 + 3] = lastAlpha;
        return r;
    };
    const io::Raster opaque = picture(255), translucent = picture(254);
    const QVariantMap asking{{io::kDestinationFastEncoding, true}, {io::kDestinationOmitOpaqueAlpha, true}};
    // Hides the outer Case within this test. The raster is held by reference, so the pictures must
    // outlive the list.
    struct Case {
        const io::Raster &raster;
        QVariantMap options;
        int colourType;
    };
    // Colour type 2 is RGB and 6 is RGBA. Alpha is left out when the picture is opaque and the
    // option is set; either one alone is not enough.
    for (const Case &c : {Case{opaque, asking, 2}, Case{translucent, asking, 6},
                          Case{opaque, {{io::kDestinationFastEncoding, true}}, 6}, Case{opaque, {}, 6}}) {
        const QByteArray png = encode(image(c.raster), io::kTypePNG, c.options);
        ASSERT_FALSE(png.isEmpty());
        EXPECT_EQ(colourType(png), c.colourType);
        auto source = io::ImageSource::createWithData(png);
        ASSERT_TRUE(source);
        // The file without alpha is widened to four channels again, where its missing alpha must
        // come back as 255 to equal the original.
        EXPECT_TRUE(
            identical(c.raster, pixels(source->createImageAtIndex(0)).converted(4, io::SampleFormat::UInt8)));
    }
}

TEST(GIFRoundTrip, keepsAPictureOfFewColoursExactly) {
    io::Raster original;
    original.allocate(20, 12, 4, io::SampleFormat::UInt8, nullptr);
    // Three opaque colours and one fully transparent: a partial alpha could not survive the single
    // bit that a GIF has for it.
    const uint8_t colours[4][4] = {{255, 0, 0, 255}, {0, 128, 255, 255}, {10, 20, 30, 255}, {0, 0, 0, 0}};
    // Blocks of 5 by 3 pixels whose colour index steps by one to the right and downwards, so that
    // each colour meets others on both axes.
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 20; ++x)
            memcpy(original.row(y) + x * 4, colours[(x / 5 + y / 3) % 4], 4);
    const QByteArray data = encode(image(original), io::kTypeGIF);
    auto source = io::ImageSource::createWithData(data);
    ASSERT_TRUE(source);
    ASSERT_EQ(source->count(), 1u);
    const io::Raster back =
        pixels(source->createImageAtIndex(0), cg::ColorSpace::sRGB()).converted(4, io::SampleFormat::UInt8);
    EXPECT_TRUE(identical(original, back));
}

// More colours than a palette holds are reduced, not refused.
TEST(GIFRoundTrip, reducesAPictureOfManyColours) {
    const io::Raster original = gradient(64, 48, 3);
    const QByteArray data = encode(image(original), io::kTypeGIF);
    auto source = io::ImageSource::createWithData(data);
    ASSERT_TRUE(source);
    ASSERT_EQ(source->count(), 1u);
    const io::Raster back =
        pixels(source->createImageAtIndex(0), cg::ColorSpace::sRGB()).converted(3, io::SampleFormat::UInt8);
    // Just the mean is limited, as a single pixel may lie far from its nearest palette colour.
    // 0.05 of the full range is about 13 levels of 255.
    EXPECT_LE(compare(original, back, false).mean, 0.05);
}

TEST(Depth, sixteenBitPNGKeepsItsDepth) {
    io::Raster original = gradient(40, 30, 4, io::SampleFormat::UInt16);
    // Values that are no multiple of 257 would be lost by a trip through 8 bits.
    reinterpret_cast<uint16_t *>(original.row(3))[5] = 12345;
    const QByteArray data = encode(image(original), io::kTypePNG);
    auto source = io::ImageSource::createWithData(data);
    ASSERT_TRUE(source);
    const cg::ImageRef decoded = source->createImageAtIndex(0);
    ASSERT_TRUE(decoded);
    // A depth of 16 must be reported by the image and by the properties alike, as the two are
    // asked separately.
    EXPECT_EQ(decoded->bitsPerComponent(), 16u);
    EXPECT_EQ(source->copyPropertiesAtIndex(0).value(io::kPropertyDepth).toInt(), 16);
    EXPECT_TRUE(identical(original, pixels(decoded)));
}

TEST(Depth, fastSixteenBitPNGKeepsItsDepthProfileAndResolution) {
    io::Raster original = gradient(40, 30, 4, io::SampleFormat::UInt16);
    // 12345 is 48 * 257 + 9. Reduced to 8 bits and widened again it would come back as 12336, so
    // the exact comparison below would fail.
    reinterpret_cast<uint16_t *>(original.row(3))[5] = 12345;
    const QByteArray data = encode(image(original), io::kTypePNG,
                                   {{io::kDestinationFastEncoding, true},
                                    {io::kPropertyDPIWidth, 144.0},
                                    {io::kPropertyDPIHeight, 144.0}});
    auto source = io::ImageSource::createWithData(data);
    ASSERT_TRUE(source);
    const cg::ImageRef decoded = source->createImageAtIndex(0);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->bitsPerComponent(), 16u);
    EXPECT_TRUE(identical(original, pixels(decoded)));
    const QVariantMap properties = source->copyPropertiesAtIndex(0);
    // PNG stores whole pixels per metre: 144 dpi becomes 5669, which reads back as 143.993, within
    // the tolerance.
    EXPECT_NEAR(properties.value(io::kPropertyDPIWidth).toDouble(), 144.0, 0.01);
    ASSERT_TRUE(decoded->colorSpace());
    // The profile is compared by what it describes, since the decoded image need not share the
    // object that sRGB() returns.
    EXPECT_TRUE(cg::ColorSpace::equal(decoded->colorSpace(), cg::ColorSpace::sRGB()));
}

// Both PNG writers deflate bands of rows in parallel and join them: the data of every IDAT chunk
// together must be one zlib stream with the right checksum, which zlib itself and Qt's PNG reader read
// back to the same pixels as this library's reader. Pictures of one band, of several and of a last band
// of one row, in 8 and 16 bits; the plain writer's bands of noise and of flat drawing (its two
// deflaters and its filter choices) joined in one stream.
TEST(Depth, fastPNGOfManyBandsIsOneStreamOtherReadersRead) {
    // A picture and the least number of IDAT chunks its data must be split into. A 16-bit sample
    // counts as two bytes of the filtered rows.
    struct Size {
        int width, height, channels;
        io::SampleFormat format;
        int atLeastChunks;      // bands of 4 MB of filtered rows
        bool flatBelow = false; // the lower half flat panels and rules instead of noise
    };
    // A band holds whole rows. At 1000 pixels of RGBA a filtered row is 4001 bytes, so 1048 rows
    // fit into 4 MB (4,194,304 bytes) and a picture of 1049 rows leaves one row for the last band.
    for (const bool fast : {true, false})
        for (const Size &size :
             {Size{300, 200, 4, io::SampleFormat::UInt8, 1}, Size{1500, 1401, 4, io::SampleFormat::UInt8, 3},
              Size{1000, 1049, 4, io::SampleFormat::UInt8, 2}, // the last band one row
              Size{1365, 2100, 3, io::SampleFormat::UInt8, 3}, Size{900, 700, 4, io::SampleFormat::UInt16, 2},
              Size{1500, 2800, 4, io::SampleFormat::UInt8, 5, true},
              Size{1200, 1800, 3, io::SampleFormat::UInt16, 4, true}}) {
            SCOPED_TRACE(testing::Message() << (fast ? "fast " : "plain ") << size.width << " x "
                                            << size.height << " x " << size.channels);
            io::Raster original = gradient(size.width, size.height, size.channels, size.format);
            // Noise, so that the bands do not all compress alike.
            uint32_t state = 12345;
            for (int y = 0; y < original.height; ++y) {
                if (size.flatBelow && y >= original.height / 2) {
                    // Panels of one colour crossed by rules every 16 rows.
                    for (qsizetype i = 0; i < original.rowBytes; ++i)
                        original.row(y)[i] = y % 16 == 0 ? uint8_t(40) : uint8_t(200 + (i / 1000) * 10);
                    continue;
                }
                // Every seventh byte is replaced and the rest keeps the gradient. Seven shares no
                // factor with the pixel sizes used here, so the noise reaches every channel.
                for (qsizetype i = 0; i < original.rowBytes; i += 7) {
                    state = state * 1664525u + 1013904223u;
                    original.row(y)[i] = uint8_t(state >> 24);
                }
            }
            const QByteArray data =
                encode(image(original), io::kTypePNG,
                       fast ? QVariantMap{{io::kDestinationFastEncoding, true}} : QVariantMap());
            ASSERT_FALSE(data.isEmpty());

            QByteArray stream;
            int chunks = 0;
            // Walks the chunks after the 8-byte signature. A chunk takes at least 12 bytes, for
            // length, type and CRC, so fewer than that left over ends the walk.
            for (qsizetype at = 8; at + 12 <= data.size();) {
                const auto *p = reinterpret_cast<const uint8_t *>(data.constData() + at);
                const uint32_t length =
                    (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
                // The bodies are joined in file order without their lengths, types and CRCs. What
                // remains must be one zlib stream wherever it was cut.
                if (data.mid(at + 4, 4) == "IDAT") {
                    stream.append(data.constData() + at + 8, qsizetype(length));
                    ++chunks;
                }
                at += 12 + qsizetype(length);
            }
            // Each row of the inflated data starts with its filter byte, hence one more than the
            // pixel bytes.
            const size_t rowLength = size_t(original.rowBytes) + 1;
            // One byte of room beyond the expected size: a stream one byte too long then shows as
            // a wrong length, and a longer one fails to inflate.
            std::vector<uint8_t> inflated(rowLength * size_t(original.height) + 1);
            uLongf inflatedLength = uLongf(inflated.size());
            // zlib verifies the Adler-32 at the end of the stream, so a checksum wrongly combined
            // from the bands fails here even if the data is right.
            ASSERT_EQ(uncompress(inflated.data(), &inflatedLength,
                                 reinterpret_cast<const Bytef *>(stream.constData()), uLong(stream.size())),
                      Z_OK)
                << chunks << " IDAT chunks";
            EXPECT_EQ(size_t(inflatedLength), rowLength * size_t(original.height));
            EXPECT_GE(chunks, size.atLeastChunks);
            // Every row behind a filter byte of the five filters; the fast writer's Up after the first.
            int badFilters = 0;
            // Wrong filters are counted and checked once, so a broken writer gives one failure and
            // not one per row.
            for (int y = 0; y < original.height; ++y) {
                const uint8_t filter = inflated[size_t(y) * rowLength];
                // The fast writer must leave the first row unfiltered (0), as nothing is above it,
                // and use Up (2) for the rest. The plain writer may choose any of 0 to 4.
                badFilters += filter > 4 || (fast && filter != (y == 0 ? 0 : 2));
            }
            EXPECT_EQ(badFilters, 0);

            auto source = io::ImageSource::createWithData(data);
            ASSERT_TRUE(source);
            const cg::ImageRef decoded = source->createImageAtIndex(0);
            ASSERT_TRUE(decoded);
            EXPECT_TRUE(identical(original, pixels(decoded)));

            // The same stream cut into IDAT chunks elsewhere than at its bands (as other writers cut it):
            // the reader's parallel inflation of bands must notice and read it as one stream.
            for (const qsizetype cut : {qsizetype(1000), stream.size() / 2 + 1, stream.size() - 3}) {
                // Cutting every 1000 bytes gives many small chunks, just past the middle gives
                // two, and three bytes before the end puts a cut inside the four-byte checksum
                // that closes the stream.
                QByteArray rechunked = data.left(8);
                for (qsizetype at = 8; at + 12 <= data.size();) {
                    const auto *p = reinterpret_cast<const uint8_t *>(data.constData() + at);
                    const uint32_t length =
                        (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
                    const QByteArray type = data.mid(at + 4, 4);
                    // The joined stream is written again just before the end chunk, so the chunks
                    // that came before the data still precede it.
                    if (type == "IEND") {
                        for (qsizetype from = 0; from < stream.size(); from += cut) {
                            const QByteArray typed = "IDAT" + stream.mid(from, cut);
                            auto put32 = [&rechunked](uint32_t v) {
                                const char bytes[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
                                rechunked.append(bytes, 4);
                            };
                            // `typed` includes the four letters of the type, which the length must
                            // not count but the CRC must cover.
                            put32(uint32_t(typed.size() - 4));
                            rechunked.append(typed);
                            put32(uint32_t(crc32(0, reinterpret_cast<const Bytef *>(typed.constData()),
                                                 uInt(typed.size()))));
                        }
                    }
                    // Other chunks are copied unchanged with their CRCs; the old IDAT chunks are
                    // dropped, as their data is written anew above.
                    if (type != "IDAT") rechunked.append(data.mid(at, 12 + qsizetype(length)));
                    at += 12 + qsizetype(length);
                }
                auto again = io::ImageSource::createWithData(rechunked);
                ASSERT_TRUE(again);
                const cg::ImageRef read = again->createImageAtIndex(0);
                ASSERT_TRUE(read) << "cut every " << cut << " bytes";
                EXPECT_TRUE(identical(original, pixels(read))) << "cut every " << cut << " bytes";
            }
            if (size.format == io::SampleFormat::UInt8) {
                const QImage other = QImage::fromData(data, "PNG");
                ASSERT_FALSE(other.isNull());
                // These formats keep the bytes in the order R, G, B and A in memory on every
                // platform, as the raster does.
                const QImage rgba = other.convertToFormat(size.channels == 4 ? QImage::Format_RGBA8888
                                                                             : QImage::Format_RGB888);
                bool same = true;
                // Rows are compared one at a time over the pixel bytes, because QImage pads its
                // lines to a multiple of four: 1365 RGB pixels are 4095 bytes in a line of 4096.
                for (int y = 0; y < original.height && same; ++y)
                    same =
                        std::memcmp(rgba.constScanLine(y), original.row(y), size_t(original.rowBytes)) == 0;
                EXPECT_TRUE(same);
            }
        }
}

// An 8-bit RGBA picture, premultiplied or straight, is written by both PNG writers straight from its
// own memory, its premultiplication undone and (for a file without alpha) its alpha dropped row by
// row: the file holds exactly the straight pixels the whole-picture conversion gives, for every alpha,
// with rows padded in memory, in one band and in several.
TEST(Depth, PNGOfRGBAPixelsHoldsTheirStraightColoursWithOrWithoutAlpha) {
    for (const bool premultipliedMemory : {true, false})
        for (const bool fast : {true, false})
            for (const bool withAlpha : {true, false})
                for (const int height : {256, 1200}) {
                    SCOPED_TRACE(testing::Message()
                                 << (premultipliedMemory ? "premultiplied " : "straight ")
                                 << (fast ? "fast " : "plain ") << (withAlpha ? "RGBA " : "RGB ") << height);
                    // Each row is followed by 64 bytes of padding, 4064 in all for 4000 of pixels.
                    // A writer that ignored the stride would shift every row after the first.
                    const size_t width = 1000, bytesPerRow = width * 4 + 64;
                    std::vector<uint8_t> memory(bytesPerRow * size_t(height));
                    uint32_t state = 99;
                    for (int y = 0; y < height; ++y)
                        for (size_t x = 0; x < width; ++x) {
                            uint8_t *p = memory.data() + size_t(y) * bytesPerRow + x * 4;
                            state = state * 1664525u + 1013904223u;
                            // Alpha is the row number modulo 256, so both heights, 256 and 1200,
                            // cover every value from 0 to 255.
                            const uint8_t alpha = uint8_t(y % 256);
                            // Three channels taken from different bytes of one state. For
                            // premultiplied memory a value of 200 at alpha 128 is stored as 100,
                            // rounded down so that it cannot exceed the alpha.
                            for (int c = 0; c < 3; ++c) {
                                const uint8_t v = uint8_t((state >> (8 * c)) & 0xff);
                                // Premultiplied: at most alpha.
                                p[c] = premultipliedMemory ? uint8_t(v * alpha / 255) : v;
                            }
                            p[3] = alpha;
                        }
                    const cg::ImageRef picture = cg::Image::create(
                        cg::BitmapFormat::make(
                            width, size_t(height), 8,
                            (premultipliedMemory ? cg::AlphaInfo::PremultipliedLast : cg::AlphaInfo::Last) |
                                cg::kBitmapByteOrderDefault,
                            cg::ColorSpace::sRGB(), bytesPerRow),
                        memory.data());
                    ASSERT_TRUE(picture);
                    QVariantMap properties;
                    if (fast) properties.insert(io::kDestinationFastEncoding, true);
                    // Saying that the image has no alpha makes the writer drop the channel, even
                    // though the memory has translucent pixels.
                    if (!withAlpha) properties.insert(io::kPropertyHasAlpha, false);
                    const QByteArray data = encode(picture, io::kTypePNG, properties);
                    auto source = io::ImageSource::createWithData(data);
                    ASSERT_TRUE(source);
                    const cg::ImageRef decoded = source->createImageAtIndex(0);
                    ASSERT_TRUE(decoded);
                    // Checked apart from the pixels, so that a wrong choice of layout is named as
                    // such.
                    EXPECT_EQ(cg::hasAlpha(decoded->alphaInfo()), withAlpha);
                    // The reference converts the whole picture at once, while the writer works row
                    // by row. Both must arrive at the same straight colours, including how they
                    // round.
                    const io::Raster straight = pixels(picture);
                    EXPECT_TRUE(
                        identical(withAlpha ? straight : straight.converted(3, io::SampleFormat::UInt8),
                                  pixels(decoded)));
                }
}

TEST(Depth, floatOpenEXRKeepsItsDepthAndRange) {
    io::Raster original;
    original.allocate(16, 8, 4, io::SampleFormat::Float, nullptr);
    // An extended linear space gives meaning to values above 1, which the pixels below rely on.
    original.colorSpaceName = cg::ColorSpaceName::ExtendedLinearSRGB;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x) {
            // Red runs up to 5.55 and green up to 10.501. Steps of 0.37 have no exact half-float
            // form, so a detour through 16 bits would fail the exact comparison at the end.
            const float px[4] = {x * 0.37f, y * 1.5f + 0.001f, 12.25f,
                                 1.0f}; // far above 1: high dynamic range
            original.writePixel(x, y, px);
        }
    // Asks for full 32-bit samples explicitly, and the reader must report the same depth.
    const QByteArray data =
        encode(image(original), io::kTypeOpenEXR, {{io::kDestinationBitsPerComponent, 32}});
    auto source = io::ImageSource::createWithData(data);
    ASSERT_TRUE(source);
    const cg::ImageRef decoded = source->createImageAtIndex(0);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->bitsPerComponent(), 32u);
    EXPECT_TRUE(decoded->format().isFloat());
    const QVariantMap properties = source->copyPropertiesAtIndex(0);
    EXPECT_EQ(properties.value(io::kPropertyDepth).toInt(), 32);
    EXPECT_TRUE(properties.value(io::kPropertyIsFloat).toBool());
    EXPECT_TRUE(identical(original, pixels(decoded)));
}

TEST(Depth, halfFloatOpenEXRStaysHalf) {
    const io::Raster original = gradient(16, 8, 4, io::SampleFormat::Half);
    auto source = io::ImageSource::createWithData(encode(image(original), io::kTypeOpenEXR));
    ASSERT_TRUE(source);
    const cg::ImageRef decoded = source->createImageAtIndex(0);
    ASSERT_TRUE(decoded);
    // 16 bits alone would also fit an integer image, so the next check that the samples are
    // floating point is needed as well.
    EXPECT_EQ(decoded->bitsPerComponent(), 16u);
    EXPECT_TRUE(decoded->format().isFloat());
}

TEST(Depth, sixteenBitTIFFAndJPEGXLKeepTheirDepth) {
    const io::Raster original = gradient(24, 16, 3, io::SampleFormat::UInt16);
    for (const QString &type : {io::kTypeTIFF, io::kTypeJPEGXL}) {
        // The lossless option goes to both types; JPEG XL needs it for the exact comparison below.
        auto source = io::ImageSource::createWithData(
            encode(image(original), type, {{io::kDestinationLossless, true}}));
        ASSERT_TRUE(source);
        const cg::ImageRef decoded = source->createImageAtIndex(0);
        ASSERT_TRUE(decoded) << type.toStdString();
        EXPECT_EQ(decoded->bitsPerComponent(), 16u) << type.toStdString();
        EXPECT_TRUE(identical(original, pixels(decoded, cg::ColorSpace::sRGB()))) << type.toStdString();
    }
}

// The JPEG writer fits its Huffman tables to the picture: a smooth picture uses few of the 162 AC
// symbols that the standard tables code (and of their 12 DC ones), so its tables hold fewer.
TEST(JPEGWriter, HuffmanTablesAreFittedToThePicture) {
    const QByteArray data =
        encode(image(gradient(64, 48, 3)), io::kTypeJPEG, {{io::kDestinationLossyCompressionQuality, 0.75}});
    ASSERT_GT(data.size(), 4);
    std::vector<std::pair<int, int>> tables; // class (0 DC, 1 AC), symbols
    // Starts after the two-byte start marker. Each segment is FF, a marker byte and a two-byte
    // length with the high byte first, which counts itself but not the marker.
    for (qsizetype at = 2; at + 4 <= data.size();) {
        ASSERT_EQ(uint8_t(data[at]), 0xFF);
        const uint8_t marker = uint8_t(data[at + 1]);
        const int length = uint8_t(data[at + 2]) << 8 | uint8_t(data[at + 3]);
        if (marker == 0xDA) break; // the scan: the tables come before it
        if (marker == 0xC4) {
            // One segment may hold several tables in a row. Each has a byte for class and number,
            // 16 counts and then its symbols, so at least 17 bytes must be left within the
            // segment.
            for (qsizetype t = at + 4; t + 17 <= at + 2 + length;) {
                int symbols = 0;
                // Count i is the number of codes of i bits, and their sum is the number of symbols
                // that follow. A table with 12 symbols takes 17 + 12 = 29 bytes.
                for (int i = 1; i <= 16; ++i)
                    symbols += uint8_t(data[t + i]);
                // The high four bits are the class; the low four, the table's number, are not
                // needed here.
                tables.emplace_back(uint8_t(data[t]) >> 4, symbols);
                t += 17 + symbols;
            }
        }
        // The length leaves out the two marker bytes, so they are added to reach the next segment.
        at += 2 + length;
    }
    ASSERT_EQ(std::count_if(tables.begin(), tables.end(), [](auto t) { return t.first == 1; }), 2)
        << "AC tables for the luma and the colour";
    // The comparison is strict: a standard table would hold exactly 162 or 12 symbols and fail.
    for (const auto &[kind, symbols] : tables)
        EXPECT_LT(symbols, kind == 1 ? 162 : 12) << (kind == 1 ? "AC" : "DC");
}

// Straight 8-bit RGBA goes to the compressor as it is, the alpha byte skipped: the file is the one its
// colours alone make, translucent pixels keeping their straight colours.
TEST(JPEGWriter, StraightRGBAIsWrittenAsItsColoursAlone) {
    const io::Raster rgba = gradient(64, 48, 4);
    // The codec is called directly, so the four channels reach the writer as they are, with no
    // image in between that might change them.
    const io::Codec *codec = io::Codec::forType(io::kTypeJPEG);
    ASSERT_NE(codec, nullptr);
    const QVariantMap properties{{io::kDestinationLossyCompressionQuality, 0.9}};
    QByteArray fromRGBA, fromRGB;
    ASSERT_TRUE(codec->encode({io::EncodeFrame{rgba, properties}}, {}, fromRGBA, nullptr));
    ASSERT_TRUE(codec->encode({io::EncodeFrame{rgba.converted(3, io::SampleFormat::UInt8), properties}}, {},
                              fromRGB, nullptr));
    // Whole files are compared, not decoded pixels, so even a small change in a coefficient or a
    // header would show. Comparing inside EXPECT_TRUE keeps a failure from printing both files.
    EXPECT_TRUE(fromRGBA == fromRGB);
}

TEST(MultipleImages, everyPageOfATIFFComesBack) {
    // The destination gets a pointer to this array, so the array must live until finalize() has
    // filled it.
    QByteArray data;
    auto destination = io::ImageDestination::createWithData(&data, io::kTypeTIFF, 3);
    ASSERT_TRUE(destination);
    // Size and channel count differ from page to page, so a reader that applied the first page's
    // layout to the others would fail.
    std::vector<io::Raster> pages = {gradient(10, 8, 3), gradient(30, 5, 4), gradient(7, 21, 1)};
    for (const auto &page : pages)
        destination->addImage(image(page));
    ASSERT_TRUE(destination->finalize());
    auto source = io::ImageSource::createWithData(data);
    ASSERT_EQ(source->count(), 3u);
    for (size_t i = 0; i < pages.size(); ++i) {
        const cg::ImageRef page = source->createImageAtIndex(i);
        ASSERT_TRUE(page);
        EXPECT_TRUE(identical(pages[i], pixels(page))) << "page " << i;
        EXPECT_EQ(source->copyPropertiesAtIndex(i).value(io::kPropertyPixelWidth).toInt(), pages[i].width);
    }
    // An index one past the last page must give no image.
    EXPECT_FALSE(source->createImageAtIndex(3));
}

TEST(MultipleImages, everyFrameOfAnAnimatedGIFComesBackComposed) {
    QByteArray data;
    auto destination = io::ImageDestination::createWithData(&data, io::kTypeGIF, 3);
    ASSERT_TRUE(destination);
    // The loop count belongs to the whole file and is set on the destination, while the delay
    // belongs to a frame and is passed with it. They are read back from copyProperties() and
    // copyPropertiesAtIndex() accordingly.
    destination->setProperties({{io::kPropertyGIFDictionary, QVariantMap{{io::kPropertyGIFLoopCount, 0}}}});
    const uint8_t colours[3][4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}};
    std::vector<io::Raster> frames;
    for (int f = 0; f < 3; ++f) {
        io::Raster frame;
        frame.allocate(12, 9, 4, io::SampleFormat::UInt8, nullptr);
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 12; ++x) {
                // Each frame has a transparent hole: the previous frame must not show through it.
                const bool hole = x == f && y == f;
                const uint8_t none[4] = {0, 0, 0, 0};
                // Columns 0 to 6 take the frame's own colour and 7 to 11 the next one, wrapping
                // around after the third. The hole moves down the diagonal, so in frame 1 it lies
                // at (1, 1), where frame 0 was opaque.
                memcpy(frame.row(y) + x * 4, hole ? none : colours[(f + (x > 6)) % 3], 4);
            }
        frames.push_back(frame);
        destination->addImage(image(frame), {{io::kPropertyGIFDictionary,
                                              QVariantMap{{io::kPropertyGIFDelayTime, 0.1 * (f + 1)}}}});
    }
    ASSERT_TRUE(destination->finalize());
    auto source = io::ImageSource::createWithData(data);
    ASSERT_EQ(source->count(), 3u);
    for (size_t f = 0; f < 3; ++f) {
        EXPECT_TRUE(
            identical(frames[f], pixels(source->createImageAtIndex(f)).converted(4, io::SampleFormat::UInt8)))
            << "frame " << f;
        const QVariantMap gif = source->copyPropertiesAtIndex(f).value(io::kPropertyGIFDictionary).toMap();
        // GIF stores delays in hundredths of a second, so 0.1, 0.2 and 0.3 are kept exactly and
        // the tolerance covers just floating-point rounding.
        EXPECT_NEAR(gif.value(io::kPropertyGIFDelayTime).toDouble(), 0.1 * double(f + 1), 1e-9);
    }
    EXPECT_EQ(source->copyProperties()
                  .value(io::kPropertyGIFDictionary)
                  .toMap()
                  .value(io::kPropertyGIFLoopCount)
                  .toInt(),
              0);
}

TEST(Destination, refusesUnknownTypesAndWrongCounts) {
    QByteArray data;
    ns::Error error;
    // An unknown type is refused at creation, with an error from this library's own domain.
    EXPECT_FALSE(io::ImageDestination::createWithData(&data, "public.unknown", 1, &error));
    EXPECT_EQ(error.domain(), io::ErrorDomain);
    // A JPEG file holds one image, so asking for two fails before anything is added.
    EXPECT_FALSE(io::ImageDestination::createWithData(&data, io::kTypeJPEG, 2));
    auto destination = io::ImageDestination::createWithData(&data, io::kTypeTIFF, 2);
    ASSERT_TRUE(destination);
    destination->addImage(image(gradient(4, 4, 3)));
    EXPECT_FALSE(destination->finalize(&error)); // one image short
    // A refused finalize() must leave the caller's data untouched, not partly written.
    EXPECT_TRUE(data.isEmpty());
}

TEST(Destination, writesAFileAndFailsCleanlyWhereItCannot) {
    const QString path = QDir::tempPath() + "/written.png";
    auto destination = io::ImageDestination::createWithPath(path, io::kTypePNG, 1);
    ASSERT_TRUE(destination);
    destination->addImage(image(gradient(8, 8, 4)));
    // The file has to be complete before it is opened below, so a failure here stops the test.
    ASSERT_TRUE(destination->finalize());
    ns::Error error;
    auto source = io::ImageSource::createWithPath(path, {}, &error);
    ASSERT_TRUE(source);
    EXPECT_EQ(source->count(), 1u);

    auto unwritable = io::ImageDestination::createWithPath("/nonexistent-folder/x.png", io::kTypePNG, 1);
    // Creating a destination in a folder that does not exist must succeed; the failure comes from
    // finalize(), when the file is written.
    ASSERT_TRUE(unwritable);
    unwritable->addImage(image(gradient(8, 8, 4)));
    EXPECT_FALSE(unwritable->finalize(&error));
    // The error must be the one for writing, which lets a caller tell an unwritable path from a
    // picture that could not be encoded.
    EXPECT_EQ(error.code(), io::ErrorWriteFailed);
}

} // namespace

namespace {

// One source answers several threads at once: it decodes once and hands every thread the same image.
TEST(Source, decodesOnceForManyThreads) {
    auto source = io::ImageSource::createWithData(encode(image(gradient(64, 64, 4)), io::kTypePNG));
    // Sized before the threads start. Each thread writes its own element and the vector is not
    // resized, so the results need no lock.
    std::vector<cg::ImageRef> images(8);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < images.size(); ++i)
        threads.emplace_back([&, i] { images[i] = source->createImageAtIndex(0); });
    // All threads are joined before the results are read, which also makes their writes visible
    // here.
    for (auto &t : threads)
        t.join();
    for (const auto &img : images) {
        ASSERT_TRUE(img);
        // The same address for the pixels proves that one decoded image is shared. Comparing the
        // pixels would also pass if every thread had decoded for itself.
        EXPECT_EQ(img->constData(), images.front()->constData());
    }
}

} // namespace
