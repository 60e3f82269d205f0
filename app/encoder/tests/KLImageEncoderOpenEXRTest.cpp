// The OpenEXR files of the encoder, read by an outside reader. The reader (OpenImageIO's oiiotool) ran
// when the fixtures were made by tools/exr-read-fixtures.sh: beside each file in tests/data/exr lies
// its listing of the file's header and of a grid of its pixels. The test checks that the encoder still
// writes those very bytes, and that what the outside reader read is the picture, with the depth, alpha
// channel and resolution asked for. It runs no outside program.

#include "EncoderTestSupport.h"
#include "encoder/KLImageEncoder.h"
#include "encoder/KLImageEncoderRegistration.h"
#include "io/ImageTypes.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <map>

using namespace encodertest;

namespace {

QByteArray readFile(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The picture's straight 8-bit RGBA, top first.
QByteArray straightRGBA(const cg::BitmapContextRef &picture) {
    io::Raster raster;
    io::rasterFromImage(picture->createImage(), raster, nullptr, cg::ColorSpace::sRGB());
    const io::Raster eight = raster.converted(4, io::SampleFormat::UInt8);
    QByteArray rgba;
    for (int y = 0; y < eight.height; ++y)
        rgba.append(reinterpret_cast<const char *>(eight.row(y)), eight.width * 4);
    return rgba;
}

double encodedSRGB(double linear) {
    linear = std::clamp(linear, 0.0, 1.0);
    return linear <= 0.0031308 ? linear * 12.92 : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
}

// What the outside reader listed: its first line ("300 x 200, 4 channel, half openexr"), the
// header's lines and the pixels by place.
struct Listing {
    QString summary;
    QStringList header;
    std::map<std::pair<int, int>, std::vector<double>> pixels;
};

Listing parse(const QByteArray &text) {
    Listing listing;
    static const QRegularExpression pixel(QStringLiteral(R"(^\s*Pixel \((\d+), (\d+)\):((?:\s+\S+)+)\s*$)"));
    const QStringList lines = QString::fromUtf8(text).split('\n');
    for (const QString &line : lines) {
        if (line.trimmed().isEmpty()) continue;
        if (const auto match = pixel.match(line); match.hasMatch()) {
            std::vector<double> values;
            for (const QString &v : match.captured(3).split(' ', Qt::SkipEmptyParts))
                values.push_back(v.toDouble());
            listing.pixels[{match.captured(1).toInt(), match.captured(2).toInt()}] = values;
        } else if (listing.summary.isEmpty()) {
            listing.summary = line.section(':', 1).trimmed();
        } else {
            listing.header << line.trimmed();
        }
    }
    return listing;
}

} // namespace

TEST(KLImageEncoderOpenEXR, AnOutsideReaderReadsThePictureWeWrite) {
    KLImageEncoderRegister();
    // ORVIA_WRITE_EXR_FIXTURES=folder writes the files instead (the fixture script's first step).
    const QString writeTo = qEnvironmentVariable("ORVIA_WRITE_EXR_FIXTURES");
    const QDir fixtures(QStringLiteral(ORVIA_TEST_DATA_DIR "/exr"));
    for (const size_t bits : {size_t(8), size_t(16), size_t(32)}) {
        for (const bool translucent : {false, true}) {
            const QString name =
                QStringLiteral("gradient-%1-%2").arg(bits).arg(translucent ? "translucent" : "opaque");
            SCOPED_TRACE(name.toStdString());
            const auto picture = gradientContext(300, 200, bits, translucent);
            auto encoder = KLImageEncoder::encoderWithUTI(io::kTypeOpenEXR);
            encoder->setValueForEncodingOption(true, KLImageEncodeShouldAssignDPI);
            encoder->setValueForEncodingOption(144, KLImageEncodeDPI);
            const QByteArray data = encoder->encodeContext(picture);
            ASSERT_FALSE(data.isEmpty());
            if (!writeTo.isEmpty()) {
                QFile file(QDir(writeTo).filePath(name + ".exr"));
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                file.write(data);
                continue;
            }
            // The outside reading holds for the bytes we write now.
            const QByteArray read = readFile(fixtures.filePath(name + ".exr"));
            ASSERT_FALSE(read.isEmpty()) << "no fixture: run tools/exr-read-fixtures.sh";
            EXPECT_TRUE(data == read) << "the writer's bytes changed: run tools/exr-read-fixtures.sh again";
            const Listing listing = parse(readFile(fixtures.filePath(name + ".txt")));
            // Half floats for 8 and 16 bits, floats for 32; an alpha channel only when translucent;
            // the resolution asked for.
            EXPECT_EQ(listing.summary, QStringLiteral("300 x  200, %1 channel, %2 openexr")
                                           .arg(translucent ? 4 : 3)
                                           .arg(bits == 32 ? "float" : "half"));
            EXPECT_TRUE(
                listing.header.contains(translucent ? "channel list: R, G, B, A" : "channel list: R, G, B"))
                << listing.header.join(" | ").toStdString();
            EXPECT_TRUE(listing.header.contains("XResolution: 144") ||
                        listing.header.contains("XResolution: 144.0"))
                << listing.header.join(" | ").toStdString();
            ASSERT_GT(listing.pixels.size(), 500u);
            // Linear light with its colour premultiplied, as OpenEXR has it: back to straight sRGB
            // levels, within one level (two where 8-bit premultiplied colour at half coverage rounds).
            const QByteArray expected = straightRGBA(picture);
            int worst = 0, worstAlpha = 0;
            for (const auto &[place, values] : listing.pixels) {
                ASSERT_EQ(values.size(), translucent ? 4u : 3u);
                const qsizetype at = (qsizetype(place.second) * 300 + place.first) * 4;
                const double alpha = translucent ? values[3] : 1.0;
                worstAlpha =
                    std::max(worstAlpha, std::abs(int(std::lround(alpha * 255)) - uint8_t(expected[at + 3])));
                for (int c = 0; c < 3; ++c) {
                    const int level = int(std::lround(encodedSRGB(values[size_t(c)] / alpha) * 255));
                    worst = std::max(worst, std::abs(level - int(uint8_t(expected[at + c]))));
                }
            }
            EXPECT_LE(worst, translucent && bits == 8 ? 2 : 1);
            EXPECT_EQ(worstAlpha, 0);
        }
    }
}
