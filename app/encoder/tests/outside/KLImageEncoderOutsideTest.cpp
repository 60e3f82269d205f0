// Every export type written by the encoder with the real outside tools (the system's pngquant,
// pngcrush, cwebp, cjxl and avifenc: this program lies in a folder without stand-ins) and read back by
// outside readers: ImageMagick, djxl, avifdec, icns2png and pdftoppm. A case whose tool or reader is
// not installed is skipped and says so; it never passes or fails by what the machine has.

#include "../EncoderTestSupport.h"
#include "encoder/KLImageEncoder.h"
#include "encoder/KLImageEncoderRegistration.h"
#include "io/ImageDestination.h"
#include "io/ImageProperties.h"
#include "io/ImageTypes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFloat16>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <ostream>

using namespace encodertest;

namespace {

const char *const kMagick = "/usr/bin/convert";

bool installed(const QString &program) {
    return QFileInfo(program).isExecutable();
}

// Runs a reader from an argument list; its standard output, or nothing when it failed.
std::optional<QByteArray> run(const QString &program, const QStringList &arguments) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        return std::nullopt;
    return process.readAllStandardOutput();
}

bool magickReads(const QString &format) {
    static const QByteArray formats = run(kMagick, {"-list", "format"}).value_or(QByteArray());
    return formats.contains(QStringLiteral(" %1* ").arg(format).toLatin1()) ||
           formats.contains(QStringLiteral(" %1 ").arg(format).toLatin1());
}

// What reads a type: the outside decoder that turns it into PNG first (empty: ImageMagick reads it
// directly), and the program that has to be there.
struct Reader {
    QString decoder;
    QString magickFormat;
};

Reader readerFor(const QString &type) {
    if (type == kUTTypeKLJPEGXL) return {"/usr/bin/djxl", {}};
    if (type == kUTTypeKLAVIF) return {"/usr/bin/avifdec", {}};
    if (type == QStringLiteral("com.apple.icns")) return {"/usr/bin/icns2png", {}};
    if (type == io::kTypePDF) return {"/usr/bin/pdftoppm", {}};
    if (type == io::kTypeOpenEXR) return {{}, "EXR"};
    if (type == io::kTypeJPEG2000) return {{}, "JP2"};
    if (type == io::kTypeHEIC) return {{}, "HEIC"};
    if (type == io::kTypeWebP) return {{}, "WEBP"};
    if (type == kUTTypeKLPhotoshopImage) return {{}, "PSD"};
    if (type == QStringLiteral("com.microsoft.ico")) return {{}, "ICO"};
    return {{}, {}};
}

// The file as 8-bit straight RGBA rows, top first, read by the outside readers; the reason when it
// cannot be read.
std::optional<QByteArray> outsideRGBA(const QString &path, const QString &type, QTemporaryDir &dir,
                                      QString *why) {
    QString readable = path;
    const Reader reader = readerFor(type);
    if (!reader.decoder.isEmpty()) {
        const QString png = dir.filePath(QFileInfo(path).completeBaseName() + "-decoded.png");
        std::optional<QByteArray> ok;
        if (type == kUTTypeKLJPEGXL || type == kUTTypeKLAVIF) {
            ok = run(reader.decoder, {path, png});
        } else if (type == io::kTypePDF) {
            ok = run(reader.decoder, {"-png", "-r", "72", "-singlefile", path, dir.filePath("page")});
            QFile::rename(dir.filePath("page.png"), png);
        } else {
            // icns2png writes every entry as <name>_<size>x<size>x32.png; the largest is compared after
            // being scaled back by ImageMagick below.
            ok = run(reader.decoder, {"-x", "-s", "16", "-o", dir.path(), path});
            const QString written = dir.filePath(QFileInfo(path).completeBaseName() + "_16x16x32.png");
            QFile::rename(written, png);
        }
        if (!ok || !QFileInfo::exists(png)) {
            *why = reader.decoder + " could not read the file";
            return std::nullopt;
        }
        // The decoders write PNG files tagged with the space they decoded into (djxl often a linear
        // one): the PNG is read with its profile and matched into sRGB.
        QFile file(png);
        const auto source =
            file.open(QIODevice::ReadOnly) ? io::ImageSource::createWithData(file.readAll()) : nullptr;
        io::Raster raster;
        if (!source ||
            !io::rasterFromImage(source->createImageAtIndex(0), raster, nullptr, cg::ColorSpace::sRGB())) {
            *why = "the decoded PNG could not be read";
            return std::nullopt;
        }
        const io::Raster eight = raster.converted(4, io::SampleFormat::UInt8);
        QByteArray rgba;
        for (int y = 0; y < eight.height; ++y)
            rgba.append(reinterpret_cast<const char *>(eight.row(y)), eight.width * 4);
        return rgba;
    }
    // ImageMagick reads the merged image of a PSD file without its transparency; the file's one layer
    // holds the picture with it.
    const QString index = type == kUTTypeKLPhotoshopImage ? QStringLiteral("[1]") : QStringLiteral("[0]");
    auto rgba = run(kMagick, {readable + index, "-alpha", "on", "-depth", "8", "rgba:-"});
    if (!rgba) *why = "ImageMagick could not read the file";
    return rgba;
}

std::optional<QString> identify(const QString &path, const QString &format) {
    const auto out = run("/usr/bin/identify", {"-format", format, path + "[0]"});
    return out ? std::optional<QString>(QString::fromUtf8(*out).trimmed()) : std::nullopt;
}

// The picture's own 8-bit straight RGBA, top first.
QByteArray pictureRGBA(const cg::BitmapContextRef &picture) {
    io::Raster raster;
    io::rasterFromImage(picture->createImage(), raster, nullptr, cg::ColorSpace::sRGB());
    const io::Raster eight = raster.converted(4, io::SampleFormat::UInt8);
    QByteArray rgba;
    for (int y = 0; y < eight.height; ++y)
        rgba.append(reinterpret_cast<const char *>(eight.row(y)), eight.width * 4);
    return rgba;
}

// Mean absolute difference of the colour channels (0…1), over pixels that are opaque in the
// picture, or over all pixels composed on white when `matted`.
double meanError(const QByteArray &expected, const QByteArray &actual, bool matted) {
    double total = 0;
    qsizetype count = 0;
    for (qsizetype i = 0; i + 3 < expected.size() && i + 3 < actual.size(); i += 4) {
        const double alpha = uint8_t(expected[i + 3]) / 255.0;
        if (!matted && alpha < 1) continue;
        for (int c = 0; c < 3; ++c) {
            double want = uint8_t(expected[i + c]) / 255.0;
            if (matted) want = want * alpha + (1 - alpha);
            total += std::abs(want - uint8_t(actual[i + c]) / 255.0);
            ++count;
        }
    }
    return count ? total / double(count) : 1.0;
}

int maxError(const QByteArray &expected, const QByteArray &actual) {
    int worst = 0;
    for (qsizetype i = 0; i < expected.size() && i < actual.size(); ++i) {
        // Fully transparent pixels have no colour to compare.
        if (uint8_t(expected[i - i % 4 + 3]) == 0 && i % 4 != 3) continue;
        worst = std::max(worst, std::abs(int(uint8_t(expected[i])) - int(uint8_t(actual[i]))));
    }
    return worst;
}

struct Case {
    const char *name;
    QString type;
    QVariantMap options;
    bool lossless; // pixels exact (within one 8-bit step for deeper pictures)
    bool keepsAlpha;
    double allowedMeanError; // lossy types
    bool allDepths = true;
    // False where the reader drops the alpha channel: only the opaque pixels are compared.
    bool readerSeesAlpha = true;
};

// The case by its name in test output.
void PrintTo(const Case &c, std::ostream *os) {
    *os << c.name;
}

class OutsideReaders : public ::testing::TestWithParam<Case> {};

} // namespace

TEST_P(OutsideReaders, EveryTypeReadsBackAsThePicture) {
    const Case c = GetParam();
    KLImageEncoderRegister();
    const Reader reader = readerFor(c.type);
    if (!installed(kMagick) || (!reader.decoder.isEmpty() && !installed(reader.decoder)))
        GTEST_SKIP() << "the outside reader of " << c.name << " is not installed";
    if (!reader.magickFormat.isEmpty() && !magickReads(reader.magickFormat))
        GTEST_SKIP() << "ImageMagick here does not read " << reader.magickFormat.toStdString();
    if ((c.type == io::kTypeWebP && KLImageEncoder::WebPEncoderURL().isEmpty()) ||
        (c.type == kUTTypeKLJPEGXL && KLImageEncoder::JPEGXLEncoderURL().isEmpty()) ||
        (c.type == kUTTypeKLAVIF && !KLImageEncoder::canEncodeAVIF()) ||
        (c.options.value(KLImageEncodePNGShouldIndex).toBool() && KLImageEncoder::PNGQuantURL().isEmpty()) ||
        (c.options.value(KLImageEncodePNGShouldCrush).toBool() && KLImageEncoder::PNGCrushURL().isEmpty()))
        GTEST_SKIP() << "the encoder tool of " << c.name << " is not installed";
    if (!c.type.startsWith("com.kestrelloom") && !c.type.startsWith("com.adobe.photoshop") &&
        c.type != io::kTypePDF && !io::ImageDestination::typeIdentifiers().contains(c.type))
        GTEST_SKIP() << "no writer of " << c.name << " yet";

    QTemporaryDir dir;
    for (const size_t bits : {size_t(8), size_t(16), size_t(32)}) {
        if (!c.allDepths && bits != 8) continue;
        for (const bool translucent : {false, true}) {
            const std::string label = std::string(c.name) + " " + std::to_string(bits) + "-bit" +
                                      (translucent ? " half transparent" : " opaque");
            // djxl 0.7 writes no file at all of a deeper picture with alpha ("Encode failed").
            if (c.type == kUTTypeKLJPEGXL && bits > 8 && translucent) continue;
            const auto picture = gradientContext(300, 200, bits, translucent);
            auto encoder = KLImageEncoder::encoderWithUTI(c.type);
            for (auto it = c.options.begin(); it != c.options.end(); ++it)
                encoder->setValueForEncodingOption(it.value(), it.key());
            encoder->setValueForEncodingOption(true, KLImageEncodeShouldAssignDPI);
            encoder->setValueForEncodingOption(144, KLImageEncodeDPI);
            const QByteArray data = encoder->encodeContext(picture);
            ASSERT_FALSE(data.isEmpty()) << label;
            const QString path = dir.filePath(
                QStringLiteral("out-%1-%2.%3").arg(bits).arg(translucent).arg(encoder->fileExtension()));
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(data);
            file.close();
            // ENCODER_KEEP_FILES=folder keeps a copy of every file written, to look at.
            if (const QString keep = qEnvironmentVariable("ENCODER_KEEP_FILES"); !keep.isEmpty())
                QFile::copy(path, keep + "/" + QString::fromStdString(label).replace(' ', '_') + "." +
                                      encoder->fileExtension());

            QString why;
            const auto rgba = outsideRGBA(path, c.type, dir, &why);
            ASSERT_TRUE(rgba) << label << ": " << why.toStdString();
            ASSERT_EQ(rgba->size(), 300 * 200 * 4) << label;
            const QByteArray expected = pictureRGBA(picture);
            const bool matted = translucent && !c.keepsAlpha;
            if (c.lossless && !matted) {
                EXPECT_LE(maxError(expected, *rgba), bits == 8 ? 0 : 1) << label;
            } else {
                EXPECT_LT(meanError(expected, *rgba, matted), c.lossless ? 0.01 : c.allowedMeanError)
                    << label;
            }
            if (translucent && c.keepsAlpha && c.readerSeesAlpha) {
                EXPECT_NEAR(uint8_t(rgba->at(4 * 299 + 3)), 128, 1) << label << ": the alpha channel";
                EXPECT_EQ(uint8_t(rgba->at(3)), 255) << label << ": the alpha channel";
            }
            if (!translucent && readerFor(c.type).decoder.isEmpty() && c.type != io::kTypeGIF) {
                // An opaque picture is written without an alpha channel.
                const auto alpha = identify(path, "%A");
                if (alpha) {
                    EXPECT_TRUE(alpha->startsWith("False") || alpha->startsWith("Undefined"))
                        << label << " " << alpha->toStdString();
                }
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    KLImageEncoderOutside, OutsideReaders,
    ::testing::Values(
        Case{"PNG", io::kTypePNG, {}, true, true, 0},
        Case{"PNG quantised and crushed",
             io::kTypePNG,
             {{KLImageEncodePNGShouldIndex, true}, {KLImageEncodePNGShouldCrush, true}},
             false,
             true,
             0.03,
             false},
        Case{"JPEG", io::kTypeJPEG, {{KLImageEncodeCompressionQuality, 0.9}}, false, false, 0.02},
        Case{"MozJPEG", kUTTypeKLMozJPEG, {{KLImageEncodeCompressionQuality, 0.9}}, false, false, 0.02},
        Case{"TIFF", io::kTypeTIFF, {{KLImageEncodeTIFFCompressionAlgorithm, 5}}, true, true, 0},
        Case{"GIF", io::kTypeGIF, {{KLImageEncodeMatteColorEnabled, true}}, false, false, 0.05, false},
        Case{"BMP", io::kTypeBMP, {}, true, true, 0, false},
        Case{"TGA", io::kTypeTGA, {}, true, true, 0, false},
        Case{"WebP", io::kTypeWebP, {{KLImageEncodeCompressionQuality, 0.9}}, false, true, 0.03, false},
        Case{"WebP lossless", io::kTypeWebP, {{KLImageEncodeLosslessEncoding, true}}, true, true, 0, false},
        // ImageMagick 6 with libheif 1.15 here reads HEIC without its alpha plane.
        Case{
            "HEIC", io::kTypeHEIC, {{KLImageEncodeCompressionQuality, 0.9}}, false, true, 0.03, false, false},
        Case{"AVIF", kUTTypeKLAVIF, {{KLImageEncodeCompressionQuality, 0.9}}, false, true, 0.03},
        Case{"JPEG XL", kUTTypeKLJPEGXL, {{KLImageEncodeCompressionQuality, 0.9}}, false, true, 0.03},
        Case{"JPEG 2000",
             io::kTypeJPEG2000,
             {{KLImageEncodeCompressionQuality, 0.9}},
             false,
             true,
             0.03,
             false},
        // ImageMagick 6 here reads no OpenEXR: KLImageEncoderOpenEXR checks oiiotool's reading of
        // our files through committed fixtures.
        Case{"OpenEXR", io::kTypeOpenEXR, {}, false, true, 0.01, false},
        Case{"flat PSD", kUTTypeKLPhotoshopImage, {}, true, true, 0, false},
        Case{"PDF", io::kTypePDF, {{QStringLiteral("dpi"), 72}}, false, false, 0.02, false}),
    [](const ::testing::TestParamInfo<Case> &info) {
        std::string name = info.param.name;
        for (char &ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

// The depth, the resolution and the embedded profile of the files of the types that hold them, as the
// options ask, read by ImageMagick: an 8-bit Display P3 picture at 144 pixels per inch, 16 bits asked
// where the type has them; the profile read out of the file is the picture's own.
TEST(KLImageEncoderOutsideMetadata, DepthResolutionAndProfileAsTheOptionsAsk) {
    if (!installed(kMagick) || !installed("/usr/bin/identify"))
        GTEST_SKIP() << "ImageMagick is not installed";
    KLImageEncoderRegister();
    struct Type {
        const char *name;
        QString type;
        int depth;    // asked and expected; 0: not asked (8 expected)
        bool dpi;     // the format holds a resolution
        bool profile; // the format holds a profile
    } const types[] = {
        {"PNG", io::kTypePNG, 16, true, true},
        {"TIFF", io::kTypeTIFF, 16, true, true},
        {"JPEG", io::kTypeJPEG, 0, true, true},
        {"BMP", io::kTypeBMP, 0, true, false},
        {"flat PSD", kUTTypeKLPhotoshopImage, 0, true, true},
        {"WebP", io::kTypeWebP, 0, false, true},
        // ImageMagick 6 reads no JP2 resolution box: exiftool reads it in the test below.
        {"JPEG 2000", io::kTypeJPEG2000, 16, false, false},
    };
    const cg::ColorSpaceRef p3 = cg::ColorSpace::displayP3();
    QTemporaryDir dir;
    for (const Type &t : types) {
        SCOPED_TRACE(t.name);
        if (t.type == io::kTypeWebP && KLImageEncoder::WebPEncoderURL().isEmpty()) continue;
        const auto picture = gradientContext(300, 200, 8, false, p3);
        auto encoder = KLImageEncoder::encoderWithUTI(t.type);
        encoder->setValueForEncodingOption(true, KLImageEncodeShouldAssignDPI);
        encoder->setValueForEncodingOption(144, KLImageEncodeDPI);
        encoder->setValueForEncodingOption(true, KLImageEncodeShouldEmbedProfile);
        if (t.depth) encoder->setValueForEncodingOption(t.depth, KLImageEncodeBitsPerComponent);
        const QByteArray data = encoder->encodeContext(picture);
        ASSERT_FALSE(data.isEmpty());
        const QString path = dir.filePath(QStringLiteral("metadata.%1").arg(encoder->fileExtension()));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
        file.close();
        const auto read = identify(path, "%z|%x|%U");
        ASSERT_TRUE(read);
        const QStringList fields = read->split('|');
        ASSERT_EQ(fields.size(), 3) << read->toStdString();
        EXPECT_EQ(fields[0].toInt(), t.depth ? t.depth : 8) << read->toStdString();
        if (t.dpi) {
            const double perUnit = fields[1].toDouble();
            const double dpi = fields[2] == "PixelsPerCentimeter" ? perUnit * 2.54 : perUnit;
            EXPECT_NEAR(dpi, 144, 0.5) << read->toStdString();
        }
        if (t.profile) {
            const QString icc = dir.filePath("profile.icc");
            QFile::remove(icc);
            ASSERT_TRUE(run(kMagick, {path + "[0]", icc}));
            QFile profile(icc);
            ASSERT_TRUE(profile.open(QIODevice::ReadOnly));
            EXPECT_EQ(profile.readAll(), p3->iccData()) << "the picture's own profile";
        }
    }
}

// The resolution box that the JPEG 2000 writer adds to the codec library's file, as exiftool reads it
// (a quotient and a power of ten of pixels per metre), with the file still read by ImageMagick.
TEST(KLImageEncoderOutsideMetadata, JPEG2000HoldsTheResolutionTheOptionsAsk) {
    const QString exiftool = "/usr/bin/exiftool";
    if (!installed(exiftool) || !installed("/usr/bin/identify"))
        GTEST_SKIP() << "exiftool or ImageMagick is not installed";
    QTemporaryDir dir;
    for (const double dpi : {72.0, 144.0, 300.0}) {
        SCOPED_TRACE(dpi);
        auto encoder = KLImageEncoder::encoderWithUTI(io::kTypeJPEG2000);
        encoder->setValueForEncodingOption(true, KLImageEncodeShouldAssignDPI);
        encoder->setValueForEncodingOption(dpi, KLImageEncodeDPI);
        encoder->setValueForEncodingOption(0.9, KLImageEncodeCompressionQuality);
        const QByteArray data = encoder->encodeContext(gradientContext(300, 200, 8, false));
        ASSERT_FALSE(data.isEmpty());
        const QString path = dir.filePath("resolution.jp2");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
        file.close();
        const auto read = run(exiftool, {"-s3", "-n", "-DisplayXResolution", "-DisplayXResolutionUnit",
                                         "-DisplayYResolution", "-DisplayYResolutionUnit", path});
        ASSERT_TRUE(read);
        const QStringList lines = QString::fromUtf8(*read).split('\n', Qt::SkipEmptyParts);
        ASSERT_EQ(lines.size(), 4) << read->constData();
        for (const int axis : {0, 2}) {
            // -n gives the box's numbers: the value per metre is the quotient times ten to the exponent.
            const double perMetre = lines[axis].toDouble() * std::pow(10.0, lines[axis + 1].toDouble());
            EXPECT_NEAR(perMetre * 0.0254, dpi, 0.01) << read->constData();
        }
        EXPECT_EQ(identify(path, "%wx%h"), QString("300x200"));
    }
}

TEST(KLImageEncoderOutsideIcons, AnIconHoldsThePictureAndRefusesSidesAbove256) {
    if (!installed(kMagick) || !magickReads("ICO")) GTEST_SKIP() << "ImageMagick does not read icons here";
    QTemporaryDir dir;
    const auto picture = gradientContext(200, 120, 8, true);
    const QByteArray ico = KLImageEncoder::encoderWithUTI(io::kTypeICO)->encodeContext(picture);
    ASSERT_FALSE(ico.isEmpty());
    const QString path = dir.filePath("a.ico");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(ico);
    file.close();
    QString why;
    const auto rgba = outsideRGBA(path, io::kTypeICO, dir, &why);
    ASSERT_TRUE(rgba) << why.toStdString();
    EXPECT_EQ(maxError(pictureRGBA(picture), *rgba), 0);
    EXPECT_TRUE(KLImageEncoder::encoderWithUTI(io::kTypeICO)
                    ->encodeContext(gradientContext(257, 10, 8, false))
                    .isEmpty());
}

TEST(KLImageEncoderOutsideIcons, AnIconSetHoldsEveryStandardSize) {
    if (!installed("/usr/bin/icns2png")) GTEST_SKIP() << "icns2png is not installed";
    QTemporaryDir dir;
    const QByteArray icns =
        KLImageEncoder::encoderWithUTI(io::kTypeICNS)->encodeContext(solidContext(300, 200, 0, 0.5, 1));
    ASSERT_TRUE(icns.startsWith("icns"));
    const QString path = dir.filePath("a.icns");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(icns);
    file.close();
    const auto listing = run("/usr/bin/icns2png", {"-l", path});
    ASSERT_TRUE(listing);
    for (const char *code : {"icp4", "icp5", "icp6", "ic07", "ic08", "ic09", "ic10"})
        EXPECT_TRUE(listing->contains(code)) << code << "\n" << listing->constData();
    // icnsutils 0.8 here lists the PNG entries but cannot decode them; their pixels are those of the
    // PNG writer, read in the cases above.
}

TEST(KLImageEncoderOutsideIcons, AKTXTextureHoldsOneLevelOfThePictureAtItsDepth) {
    for (const size_t bits : {size_t(8), size_t(16), size_t(32)}) {
        const auto picture = gradientContext(30, 20, bits, true);
        const QByteArray ktx = KLImageEncoder::encoderWithUTI(io::kTypeKTX)->encodeContext(picture);
        ASSERT_GE(ktx.size(), 64) << bits;
        const auto word = [&](int index) {
            uint32_t v;
            memcpy(&v, ktx.constData() + 12 + 4 * index, 4);
            return v;
        };
        EXPECT_EQ(ktx.left(12), QByteArray("\xABKTX 11\xBB\r\n\x1A\n", 12));
        EXPECT_EQ(word(0), 0x04030201u);
        const uint32_t expectedType = bits == 8 ? 0x1401 : bits == 16 ? 0x140B : 0x1406;
        EXPECT_EQ(word(1), expectedType) << bits;
        EXPECT_EQ(word(2), uint32_t(bits / 8)) << "type size";
        EXPECT_EQ(word(3), 0x1908u) << "RGBA";
        EXPECT_EQ(word(6), 30u);
        EXPECT_EQ(word(7), 20u);
        EXPECT_EQ(word(10), 1u) << "faces";
        EXPECT_EQ(word(11), 1u) << "one level";
        const uint32_t keyValueBytes = word(12);
        const qsizetype imageAt = 64 + keyValueBytes;
        uint32_t imageSize;
        memcpy(&imageSize, ktx.constData() + imageAt, 4);
        EXPECT_EQ(imageSize, 30u * 20u * 4u * uint32_t(bits / 8));
        EXPECT_EQ(ktx.size(), imageAt + 4 + qsizetype(imageSize));
        // Pixel (29, 0) of the top row: the last of the first row, half transparent.
        const char *pixel = ktx.constData() + imageAt + 4 + (29 * 4) * (bits / 8);
        float red = 0, alpha = 0;
        if (bits == 8) {
            red = uint8_t(pixel[0]) / 255.0f;
            alpha = uint8_t(pixel[3]) / 255.0f;
        } else if (bits == 16) {
            qfloat16 h[4];
            memcpy(h, pixel, 8);
            red = float(h[0]);
            alpha = float(h[3]);
        } else {
            float f[4];
            memcpy(f, pixel, 16);
            red = f[0];
            alpha = f[3];
        }
        EXPECT_NEAR(red, 29 / 255.0, 0.01) << bits;
        EXPECT_NEAR(alpha, 0.5, 0.01) << bits;
    }
}

TEST(KLImageEncoderOutsideDepth, HEICAndAVIFWriteTenBitsWhenAsked) {
    if (!installed(kMagick) || !magickReads("HEIC")) GTEST_SKIP() << "ImageMagick does not read HEIC here";
    KLImageEncoderRegister();
    QTemporaryDir dir;
    struct Case {
        QString type;
        QString extension;
    };
    for (const Case &c : {Case{io::kTypeHEIC, "heic"}, Case{kUTTypeKLAVIF, "avif"}}) {
        if (c.type == kUTTypeKLAVIF && (!KLImageEncoder::canEncodeAVIF() || !magickReads("AVIF"))) continue;
        for (const int bits : {8, 10}) {
            auto encoder = KLImageEncoder::encoderWithUTI(c.type);
            encoder->setValueForEncodingOption(bits, KLImageEncodeBitsPerComponent);
            encoder->setValueForEncodingOption(0.9, KLImageEncodeCompressionQuality);
            const QByteArray data = encoder->encodeContext(gradientContext(64, 48, 16, false));
            ASSERT_FALSE(data.isEmpty()) << c.extension.toStdString() << bits;
            const QString path = dir.filePath(QStringLiteral("d%1.%2").arg(bits).arg(c.extension));
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(data);
            file.close();
            const auto depth = identify(path, "%z");
            ASSERT_TRUE(depth) << c.extension.toStdString();
            EXPECT_EQ(depth->toInt(), bits) << c.extension.toStdString();
        }
    }
}

namespace {

// A photo-like picture: gradients under a little noise, whose lossless JPEG XL costs cjxl several
// lossy encodings' time.
cg::ImageRef photoLikeImage(size_t width, size_t height) {
    const cg::BitmapFormat format = cg::BitmapFormat::make(
        width, height, 8, cg::AlphaInfo::PremultipliedLast | cg::kBitmapByteOrderDefault,
        cg::ColorSpace::sRGB(), width * 4);
    std::vector<uint8_t> pixels(format.byteCount());
    uint32_t seed = 7;
    for (size_t y = 0; y < height; ++y)
        for (size_t x = 0; x < width; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const unsigned noise = (seed >> 24) & 7;
            uint8_t *p = pixels.data() + y * format.bytesPerRow + x * 4;
            p[0] = uint8_t((x * 255 / width + noise) & 255);
            p[1] = uint8_t((y * 255 / height + noise) & 255);
            p[2] = uint8_t(((x + y) * 255 / (width + height)) & 255);
            p[3] = 255;
        }
    return cg::Image::create(format, pixels.data());
}

// Records the attempts; with `wholeOnly`, an encoding of a part of the picture (the probe of the
// lossless ceiling) fails, so the search pays for the whole lossless file as it would without a probe.
class RecordingEncoder : public KLImageEncoder {
public:
    explicit RecordingEncoder(bool wholeOnly) : wholeOnly_(wholeOnly) {
        setValueForEncodingOption(kUTTypeKLJPEGXL, KLImageEncodeUTI);
    }
    QByteArray encodePreparedImageOnce(const cg::ImageRef &image, const QVariantMap &properties) override {
        const int quality =
            int(std::lround(properties.value(io::kDestinationLossyCompressionQuality).toDouble() * 100));
        attempts.push_back({quality, image->width()});
        if (wholeOnly_ && image->width() < wholeWidth) return {};
        return KLImageEncoder::encodePreparedImageOnce(image, properties);
    }
    size_t wholeWidth = 0;
    std::vector<std::pair<int, size_t>> attempts; // quality, width of the picture encoded

private:
    bool wholeOnly_;
};

} // namespace

// The search's probe of cjxl's lossless quality on a block of the picture's groups gives the quality
// and the file of the search that encodes the whole lossless file, with the real tool: on a photo the
// whole is then never encoded losslessly; on a smooth gradient, whose lossless file is tiny, the
// probe fits and the whole is encoded and chosen.
TEST(KLImageEncoderOutsideSearch, TheJPEGXLProbeOfTheLosslessCeilingGivesTheSameAnswers) {
    if (KLImageEncoder::JPEGXLEncoderURL().isEmpty()) GTEST_SKIP() << "cjxl is not installed";
    const cg::ImageRef photo = photoLikeImage(768, 512);
    const cg::ImageRef gradient = gradientContext(600, 520, 8, false)->createImage();
    const auto sizeAt = [](const cg::ImageRef &image, double quality) {
        RecordingEncoder encoder(false);
        return quint64(
            encoder.encodePreparedImageOnce(image, {{io::kDestinationLossyCompressionQuality, quality}})
                .size());
    };
    const quint64 photo90 = sizeAt(photo, 0.9);
    ASSERT_GT(photo90, 0u);
    struct Case {
        const char *name;
        cg::ImageRef image;
        quint64 target;
        bool wholeLossless; // the probing search encodes the whole lossless file
    } const cases[] = {
        {"photo at half the quality-90 size", photo, photo90 / 2, false},
        {"photo at 8 %", photo, photo90 * 8 / 100, false},
        {"gradient: the lossless file fits", gradient, sizeAt(gradient, 1.0), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RecordingEncoder whole(true), probing(false);
        whole.wholeWidth = probing.wholeWidth = c.image->width();
        const QByteArray expected = whole.encodePreparedImage(c.image, {}, c.target);
        const QByteArray data = probing.encodePreparedImage(c.image, {}, c.target);
        ASSERT_FALSE(expected.isEmpty());
        EXPECT_EQ(probing.lastSearchQuality(), whole.lastSearchQuality());
        EXPECT_TRUE(data == expected) << "the same file";
        EXPECT_LE(quint64(data.size()), c.target);
        ASSERT_FALSE(probing.attempts.empty());
        EXPECT_EQ(probing.attempts.front(), std::make_pair(100, size_t(256))) << "the probe: one group";
        const bool wholeLossless = std::count(probing.attempts.begin(), probing.attempts.end(),
                                              std::make_pair(100, c.image->width()));
        EXPECT_EQ(wholeLossless, c.wholeLossless);
        if (c.wholeLossless) {
            EXPECT_EQ(probing.lastSearchQuality(), 100);
        }
    }
}
