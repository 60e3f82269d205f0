#include "IOTestSupport.h"

#include "io/ImageIOError.h"
#include "io/ImageProperties.h"
#include "io/ImageTypes.h"

#include <QFile>
#include <QtEndian>
#include <random>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

using namespace iotest;

namespace {

const QStringList kTypes = {io::kTypePNG,     io::kTypeJPEG,     io::kTypeTIFF, io::kTypeGIF,
                            io::kTypeWebP,    io::kTypeHEIC,     io::kTypeAVIF, io::kTypeJPEGXL,
                            io::kTypeOpenEXR, io::kTypeJPEG2000, io::kTypeBMP,  io::kTypeTGA};

QByteArray sample(const QString &type) {
    return encode(image(gradient(40, 30, type == io::kTypeJPEG ? 3 : 4)), type);
}

// Decodes the data as the type and expects a clean failure: no images, an error of the domain.
void expectFailure(const QByteArray &data, const QString &type, const char *what) {
    auto source = io::ImageSource::createWithData(data, {{io::kSourceTypeIdentifierHint, type}});
    if (!source) return; // empty data
    ns::Error error;
    EXPECT_FALSE(source->createImageAtIndex(0, &error)) << type.toStdString() << ": " << what;
    EXPECT_EQ(source->count(), 0u) << type.toStdString() << ": " << what;
    EXPECT_EQ(error.domain(), io::ErrorDomain) << type.toStdString() << ": " << what;
    EXPECT_FALSE(error.description().trimmed().isEmpty()) << type.toStdString() << ": " << what;
    EXPECT_FALSE(source->status().description().trimmed().isEmpty()) << type.toStdString() << ": " << what;
}

TEST(MalformedData, truncatedFilesFailWithAnError) {
    for (const QString &type : kTypes) {
        const QByteArray data = sample(type);
        ASSERT_FALSE(data.isEmpty()) << type.toStdString();
        for (const double fraction : {0.0, 0.05, 0.3, 0.6}) {
            const qsizetype length = std::max<qsizetype>(1, qsizetype(double(data.size()) * fraction));
            expectFailure(data.left(length), type, "truncated");
        }
    }
}

// Every format's file with bytes changed at random must decode or fail, never crash or read out of
// bounds (this runs under the sanitizers in CI).
TEST(MalformedData, corruptedFilesNeverCrash) {
    std::mt19937 random(20261217);
    for (const QString &type : kTypes) {
        const QByteArray data = sample(type);
        for (int round = 0; round < 25; ++round) {
            QByteArray damaged = data;
            const int changes = 1 + int(random() % 8);
            for (int i = 0; i < changes; ++i)
                damaged[qsizetype(random() % uint32_t(damaged.size()))] = char(random());
            auto source = io::ImageSource::createWithData(damaged, {{io::kSourceTypeIdentifierHint, type}});
            ASSERT_TRUE(source);
            // A failure always says why.
            if (source->count() == 0) {
                EXPECT_FALSE(source->status().description().trimmed().isEmpty()) << type.toStdString();
            }
            for (size_t i = 0; i < source->count(); ++i) {
                const cg::ImageRef decoded = source->createImageAtIndex(i);
                if (decoded) {
                    EXPECT_GT(decoded->width(), 0u);
                }
            }
        }
    }
}

// Replaces the chunk data of a PNG's header and fixes its checksum, as a crafted file would.
QByteArray pngWithSize(uint32_t width, uint32_t height) {
    QByteArray data = sample(io::kTypePNG);
    qToBigEndian(width, data.data() + 16);
    qToBigEndian(height, data.data() + 20);
    const uint32_t crc = uint32_t(crc32(0, reinterpret_cast<const Bytef *>(data.constData() + 12), 17));
    qToBigEndian(crc, data.data() + 29);
    return data;
}

// Headers that promise huge images are refused before anything of that size is allocated.
TEST(MalformedData, craftedHeadersAreRefusedBeforeAllocating) {
    struct Crafted {
        const char *name;
        QString type;
        QByteArray data;
        io::ErrorCode code;
    };
    std::vector<Crafted> cases;
    cases.push_back({"PNG 100000 × 100000", io::kTypePNG, pngWithSize(100000, 100000), io::ErrorCorruptData});
    cases.push_back({"PNG 60000 × 60000", io::kTypePNG, pngWithSize(60000, 60000), io::ErrorTooLarge});
    {
        // A JPEG whose frame header claims 65000 × 65000 pixels.
        QByteArray data = sample(io::kTypeJPEG);
        const qsizetype sof = data.indexOf(QByteArray("\xff\xc0", 2));
        ASSERT_GT(sof, 0);
        qToBigEndian(uint16_t(65000), data.data() + sof + 5);
        qToBigEndian(uint16_t(65000), data.data() + sof + 7);
        cases.push_back({"JPEG 65000 × 65000", io::kTypeJPEG, data, io::ErrorTooLarge});
    }
    {
        // An OpenEXR header attribute claiming far more bytes than the data holds.
        QByteArray data = sample(io::kTypeOpenEXR);
        const qsizetype at = data.indexOf("dataWindow");
        ASSERT_GT(at, 0);
        qToLittleEndian(int32_t(0x7ffffff0), data.data() + at + 11 + 6);
        cases.push_back({"OpenEXR attribute of 2 GB", io::kTypeOpenEXR, data, io::ErrorCorruptData});
    }
    {
        QByteArray data = sample(io::kTypeBMP);
        qToLittleEndian(int32_t(1000000), data.data() + 18);
        qToLittleEndian(int32_t(1000000), data.data() + 22);
        cases.push_back({"BMP 10^6 × 10^6", io::kTypeBMP, data, io::ErrorTooLarge});
        QByteArray shortData = sample(io::kTypeBMP);
        qToLittleEndian(int32_t(20000), shortData.data() + 18);
        qToLittleEndian(int32_t(20000), shortData.data() + 22);
        cases.push_back(
            {"BMP 20000 × 20000 with 40 × 30 pixels", io::kTypeBMP, shortData, io::ErrorCorruptData});
    }
    {
        // A true-colour TGA with a colour map of 65530 zero-bit entries, in 19 bytes.
        const QByteArray data("\x00\x01\x0a\x00\x00\xfa\xff\x00\x0c\x00\x00\xff\xff\x00\x40\x7d\x10\x2b\x64",
                              19);
        cases.push_back({"TGA colour map of zero-bit entries", io::kTypeTGA, data, io::ErrorCorruptData});
    }
    {
        QByteArray data = sample(io::kTypeTGA);
        qToLittleEndian(uint16_t(30000), data.data() + 12);
        qToLittleEndian(uint16_t(30000), data.data() + 14);
        cases.push_back({"TGA 30000 × 30000 with 40 × 30 pixels", io::kTypeTGA, data, io::ErrorCorruptData});
    }
    {
        // A TIFF whose width tag says 200000.
        QByteArray data;
        auto destination = io::ImageDestination::createWithData(&data, io::kTypeTIFF, 1);
        destination->addImage(image(gradient(40, 30, 3)));
        ASSERT_TRUE(destination->finalize());
        ASSERT_GE(data.size(), 8);
        const qsizetype ifd = qFromLittleEndian<uint32_t>(data.data() + 4);
        const int entries = qFromLittleEndian<uint16_t>(data.data() + ifd);
        for (int i = 0; i < entries; ++i) {
            char *entry = data.data() + ifd + 2 + i * 12;
            if (qFromLittleEndian<uint16_t>(entry) == 256) { // ImageWidth
                qToLittleEndian(uint16_t(4), entry + 2);     // as a LONG
                qToLittleEndian(uint32_t(200000), entry + 8);
            }
        }
        cases.push_back({"TIFF width 200000", io::kTypeTIFF, data, io::ErrorTooLarge});
    }
    {
        // An OpenEXR data window of 10^6 × 10^6 pixels.
        QByteArray data = sample(io::kTypeOpenEXR);
        const qsizetype at = data.indexOf("dataWindow");
        ASSERT_GT(at, 0);
        char *box = data.data() + at + 11 + 6 + 4; // name, type "box2i", size
        qToLittleEndian(int32_t(0), box);
        qToLittleEndian(int32_t(0), box + 4);
        qToLittleEndian(int32_t(999999), box + 8);
        qToLittleEndian(int32_t(999999), box + 12);
        cases.push_back({"OpenEXR 10^6 × 10^6", io::kTypeOpenEXR, data, io::ErrorCorruptData});
    }
    {
        // A JPEG 2000 code stream whose size marker claims 100000 × 100000 pixels.
        QByteArray data = sample(io::kTypeJPEG2000);
        const qsizetype siz = data.indexOf(QByteArray("\xff\x4f\xff\x51", 4));
        ASSERT_GT(siz, 0);
        qToBigEndian(uint32_t(100000), data.data() + siz + 8);
        qToBigEndian(uint32_t(100000), data.data() + siz + 12);
        cases.push_back({"JPEG 2000 100000 × 100000", io::kTypeJPEG2000, data, io::ErrorCorruptData});
    }
    for (const Crafted &c : cases) {
        auto source = io::ImageSource::createWithData(c.data, {{io::kSourceTypeIdentifierHint, c.type}});
        ASSERT_TRUE(source) << c.name;
        ns::Error error;
        EXPECT_FALSE(source->createImageAtIndex(0, &error)) << c.name;
        EXPECT_EQ(error.domain(), io::ErrorDomain) << c.name;
        EXPECT_FALSE(error.description().trimmed().isEmpty()) << c.name;
        if (c.code == io::ErrorTooLarge) {
            EXPECT_EQ(error.code(), io::ErrorTooLarge)
                << c.name << ": " << error.localizedDescription().toStdString();
        }
    }
}

TEST(MalformedData, unknownDataMakesASourceWithoutImages) {
    auto source = io::ImageSource::createWithData(QByteArray("just some text, no picture"));
    ASSERT_TRUE(source);
    EXPECT_TRUE(source->type().isEmpty());
    EXPECT_EQ(source->count(), 0u);
    EXPECT_EQ(source->status().code(), io::ErrorUnknownType);
    EXPECT_FALSE(io::ImageSource::createWithData(QByteArray()));
    ns::Error error;
    EXPECT_FALSE(io::ImageSource::createWithPath("/nonexistent/file.png", {}, &error));
    EXPECT_FALSE(error.isNull());
}

} // namespace

// A GIF's canvas is its logical screen cut down to the frames: a 35-byte file declaring a 20000 ×
// 20000 screen around one 1 × 1 frame decodes to that pixel, not to 1.6 GB of transparency.
TEST(MalformedData, gifCanvasIsBoundedByItsFrames) {
    const unsigned char bytes[] = {
        'G',  'I', 'F',  '8',  '9', 'a', 0x20, 0x4e, 0x20, 0x4e,
        0x80, 0,   0,    0xff, 0,   0,   0,    0,    0xff,    // two colours: red, blue
        0x2c, 0,   0,    0,    0,   1,   0,    1,    0,    0, // a 1 × 1 frame at the origin
        2,    2,   0x44, 0x01, 0,   0x3b};
    const QByteArray data(reinterpret_cast<const char *>(bytes), sizeof bytes);
    auto source = io::ImageSource::createWithData(data, {{io::kSourceTypeIdentifierHint, io::kTypeGIF}});
    ASSERT_TRUE(source);
    ns::Error error;
    const cg::ImageRef decoded = source->createImageAtIndex(0, &error);
    ASSERT_TRUE(decoded) << error.localizedDescription().toStdString();
    EXPECT_EQ(decoded->width(), 1u);
    EXPECT_EQ(decoded->height(), 1u);
}

// A damaged GIF whose bytes also look like a video container ("ftyp" at offset 4): its metadata is not
// handed to the metadata library's video parsers, which spent minutes on it.
TEST(MalformedData, metadataOfAnImageIsNeverReadAsVideo) {
    QFile file(QStringLiteral(ORVIA_TEST_DATA_DIR "/gif-that-looks-like-video.gif"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    auto source =
        io::ImageSource::createWithData(file.readAll(), {{io::kSourceTypeIdentifierHint, io::kTypeGIF}});
    ASSERT_TRUE(source);
    (void)source->copyProperties();
    for (size_t i = 0; i < std::min<size_t>(source->count(), 4); ++i) {
        (void)source->copyPropertiesAtIndex(i);
        (void)source->createImageAtIndex(i);
    }
    // Reaching this line is the test: the metadata read ends at once.
    SUCCEED();
}

namespace {

// A BMP of 8-bit colour indices with the given run-length data (a grey ramp as colour table).
QByteArray runLengthBMP(int32_t width, int32_t height, const QByteArray &runs) {
    QByteArray b;
    auto put32 = [&b](uint32_t v) {
        b.append(char(v)).append(char(v >> 8)).append(char(v >> 16)).append(char(v >> 24));
    };
    auto put16 = [&b](uint16_t v) { b.append(char(v)).append(char(v >> 8)); };
    const uint32_t offset = 14 + 40 + 256 * 4;
    b.append("BM");
    put32(offset + uint32_t(runs.size()));
    put32(0);
    put32(offset);
    put32(40);
    put32(uint32_t(width));
    put32(uint32_t(height));
    put16(1);
    put16(8);
    put32(1); // RLE8
    put32(uint32_t(runs.size()));
    put32(2835);
    put32(2835);
    put32(256);
    put32(0);
    for (int i = 0; i < 256; ++i)
        put32(uint32_t(i) * 0x010101u);
    return b + runs;
}

} // namespace

// Run-length data is checked to hold a whole stream before the picture its header declares is
// allocated: 1 KB of runs under a header of 12040 × 65530 pixels (2.37 GB) is refused as truncated
// without allocating, in a child process whose address space could not hold such a picture.
TEST(MalformedData, bmpRunLengthDataBoundsTheAllocation) {
    QByteArray runs;
    while (runs.size() < 1024)
        runs.append("\x10\x07", 2); // runs of 16 pixels, never an end of line
    const QByteArray crafted = runLengthBMP(12040, 65530, runs);
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    constexpr bool limitAddressSpace = false; // the sanitizers reserve terabytes of address space
#else
    constexpr bool limitAddressSpace = true;
#endif
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (limitAddressSpace) {
            // Room for what the process maps already and 1 GB more, far below the declared picture.
            QFile status(QStringLiteral("/proc/self/status"));
            long long mapped = 0;
            if (status.open(QIODevice::ReadOnly))
                for (const QByteArray &line : status.readAll().split('\n'))
                    if (line.startsWith("VmSize:"))
                        mapped = line.mid(7).trimmed().split(' ').front().toLongLong();
            const rlim_t limit = rlim_t(mapped) * 1024 + (rlim_t(1) << 30);
            const rlimit bound{limit, limit};
            setrlimit(RLIMIT_AS, &bound);
        }
        auto source =
            io::ImageSource::createWithData(crafted, {{io::kSourceTypeIdentifierHint, io::kTypeBMP}});
        ns::Error error;
        const bool refused = source && !source->createImageAtIndex(0, &error);
        const bool truncated =
            error.code() == io::ErrorCorruptData && error.description().contains(QStringLiteral("truncated"));
        _exit(refused && truncated ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the crafted BMP was not refused as truncated before allocating";

    // Complete streams still decode: runs with ends of lines and the end marker, and a jump (delta)
    // that leaves pixels unset.
    struct Stream {
        const char *name;
        int32_t width, height;
        QByteArray runs;
        int64_t lastPixel; // the grey of the top right pixel
    };
    const Stream streams[] = {
        {"runs and ends of lines", 4, 2, QByteArray("\x04\x10\x00\x00\x02\x20\x02\x30\x00\x01", 10), 0x30},
        {"absolute pixels", 4, 1, QByteArray("\x00\x04\x01\x02\x03\x04\x00\x01", 8), 4},
        {"a jump over rows", 3, 3, QByteArray("\x00\x02\x00\x02\x03\x50\x00\x01", 8), 0x50},
        {"the last row ended without an end marker", 2, 2, QByteArray("\x02\x01\x00\x00\x02\x09\x00\x00", 8),
         9},
    };
    for (const Stream &stream : streams) {
        auto source = io::ImageSource::createWithData(runLengthBMP(stream.width, stream.height, stream.runs),
                                                      {{io::kSourceTypeIdentifierHint, io::kTypeBMP}});
        ns::Error error;
        const cg::ImageRef decoded = source ? source->createImageAtIndex(0, &error) : nullptr;
        ASSERT_TRUE(decoded) << stream.name << ": " << error.description().toStdString();
        EXPECT_EQ(decoded->width(), size_t(stream.width)) << stream.name;
        const uint8_t *top = decoded->constScanLine(0);
        const size_t pixelBytes = decoded->bitsPerPixel() / 8;
        EXPECT_EQ(top[(size_t(stream.width) - 1) * pixelBytes], stream.lastPixel) << stream.name;
    }
}

// A grid image whose grid record declares a picture far larger than the image claims (1.6 KB of data):
// under a lowered decode budget the decoder's own size limit bounds the grid's assembly too, so the open
// ends with an error instead of taking gigabytes (checked in a child process with a bounded address
// space where the sanitizers allow it).
TEST(MalformedData, heifGridsAreBoundedByTheDecodeBudget) {
    QFile file(QStringLiteral(ORVIA_TEST_DATA_DIR "/heic-grid-larger-than-its-image.heic"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray crafted = file.readAll();
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    constexpr bool limitAddressSpace = false; // the sanitizers reserve terabytes of address space
#else
    constexpr bool limitAddressSpace = true;
#endif
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        io::setMaximumDecodeBytes(int64_t(32) << 20);
        if (limitAddressSpace) {
            QFile status(QStringLiteral("/proc/self/status"));
            long long mapped = 0;
            if (status.open(QIODevice::ReadOnly))
                for (const QByteArray &line : status.readAll().split('\n'))
                    if (line.startsWith("VmSize:"))
                        mapped = line.mid(7).trimmed().split(' ').front().toLongLong();
            const rlim_t limit = rlim_t(mapped) * 1024 + (rlim_t(1) << 30);
            const rlimit bound{limit, limit};
            setrlimit(RLIMIT_AS, &bound);
        }
        auto source =
            io::ImageSource::createWithData(crafted, {{io::kSourceTypeIdentifierHint, io::kTypeHEIC}});
        ns::Error error;
        const bool refused =
            source && !source->createImageAtIndex(0, &error) && !error.description().isEmpty();
        fprintf(stderr, "HEIFERR %s\n", qPrintable(error.description()));
        _exit(refused ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
