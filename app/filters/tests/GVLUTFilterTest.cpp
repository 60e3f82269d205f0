// The look-up-table filter: file checks, tables from text and identity images, fading and blending,
// the cached table and its hand-over to scaled copies.
#include "filters/GVLUTFilter.h"

#include "FilterTestSupport.h"
#include "ci/CIColorTransform.h"
#include "filters/GVLUTFiles.h"
#include "foundation/GVLog.h"
#include "foundation/KLFileUtilities.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

using filtertest::Pixel;

namespace {

// The directory macro must expand to a plain string literal, since it is joined to the file name
// by literal concatenation.
const QString kFixture = QStringLiteral(ORVIA_TEST_DATA_DIR "/invert-2.cube");

QByteArray bookmark(const QString &path) {
    return GVBookmarkDataFromURL(QUrl::fromLocalFile(path));
}

// Defaults go in first so that they cannot overwrite the two values set after them. An empty path
// becomes empty bookmark data, not a bookmark of an empty URL.
std::shared_ptr<GVLUTFilter> lutFilter(const QString &path, const ci::CIImagePtr &image) {
    auto filter = GVLUTFilter::filterWithName();
    filter->setDefaults();
    filter->setValue(path.isEmpty() ? QByteArray() : bookmark(path),
                     QStringLiteral("inputLUTDataBookmarkURL"));
    filter->setValue(GVImageValue(image), ci::kCIInputImageKey);
    return filter;
}

// A short write counts as failure. The file closes when the function returns, so a caller can hand
// the path to a filter straight away.
bool writeFile(const QString &path, const QByteArray &data) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

// Collects the log lines while it lives.
struct LogCapture {
    QStringList lines;
    GVLogConsoleHandler previous;
    LogCapture() {
        // The handler holds this object's address, so a capture must stay where it was built and
        // must not be copied or moved.
        previous = GVSetLogConsoleHandler([this](const QString &text, bool) { lines << text; });
    }
    // Putting the earlier handler back lets captures follow one another in a loop and keeps the
    // lambda from being called after its object is gone.
    ~LogCapture() { GVSetLogConsoleHandler(previous); }
    // Matches the beginning of a line, not text inside it, so expected messages must be given from
    // their first character.
    bool contains(const QString &start) const {
        return std::any_of(lines.begin(), lines.end(), [&](const QString &l) { return l.startsWith(start); });
    }
};

// An opaque test colour and its value through the inverting table. The test context matches no
// colours, so the table sees the values as given.
const Pixel kColour{0.05f, 0.4f, 0.8f, 1.0f};
float inverted(float value) {
    return 1.0f - value;
}

void expectNear(const Pixel &got, const Pixel &want, float tolerance, const char *what) {
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(got[size_t(i)], want[size_t(i)], tolerance) << what << " channel " << i;
}

} // namespace

TEST(GVLUTFilter, IsRegisteredWithItsAttributes) {
    GVRegisterFilters();
    const ci::CIFilterPtr a = ci::CIFilter::filterWithName(QStringLiteral("GVLUTFilter"));
    const ci::CIFilterPtr b = ci::CIFilter::filterWithName(QStringLiteral("GVLUTFilter"));
    ASSERT_TRUE(a);
    EXPECT_NE(a, b) << "a new instance each time";
    EXPECT_EQ(a->inputKeys(), (QStringList{ci::kCIInputImageKey, "inputLUTDataBookmarkURL", "inputOpacity",
                                           "inputBlendFilterCode"}));
    EXPECT_EQ(ci::CIFilter::localizedNameForFilterName(QStringLiteral("GVLUTFilter")), "Lookup Table (LUT)");
    EXPECT_TRUE(ci::CIFilter::filterNamesInCategory(ci::kCICategoryColorAdjustment).contains("GVLUTFilter"));
    const QVariantMap lut = a->attributes().value(QStringLiteral("inputLUTDataBookmarkURL")).toMap();
    EXPECT_EQ(lut.value(GVInputKeyControllerClassName), "GVZaredaAttributePullDownPresetInputKeyController");
    EXPECT_EQ(lut.value(ci::kCIAttributeClass), "NSData");
    EXPECT_TRUE(a->attributes()
                    .value(QStringLiteral("inputBlendFilterCode"))
                    .toMap()
                    .value(GVUsesBlendMenu)
                    .toBool());
}

TEST(GVLUTFilter, AKnownTableMapsColoursAndKeepsAlpha) {
    const ci::CIImagePtr image = filtertest::solid(kColour);
    const Pixel got = filtertest::renderPixel(lutFilter(kFixture, image)->outputImage());
    expectNear(got, {inverted(kColour[0]), inverted(kColour[1]), inverted(kColour[2]), 1.0f}, 2e-4f,
               "opaque");

    // Half transparent: the table sees the colour itself, the result keeps the alpha.
    const ci::CIImagePtr half = filtertest::solid({0.025f, 0.2f, 0.4f, 0.5f});
    // Dividing by alpha gives 0.025 / 0.5 = 0.05, 0.4 and 0.8. The table turns these into 0.95,
    // 0.6 and 0.2, and multiplying by alpha again gives 0.475, 0.3 and 0.1.
    const Pixel h = filtertest::renderPixel(lutFilter(kFixture, half)->outputImage());
    expectNear(h, {inverted(0.05f) * 0.5f, inverted(0.4f) * 0.5f, inverted(0.8f) * 0.5f, 0.5f}, 2e-4f,
               "half alpha");
}

TEST(GVLUTFilter, TheTableSeesValuesEncodedInTheImagesSpace) {
    // Through a colour-managed render (linear working space) an sRGB picture is inverted in its own
    // encoding: byte b becomes 255 − b.
    const uint8_t bytes[4] = {51, 102, 204, 255};
    const ci::CIImagePtr image =
        ci::CIImage::imageWithData(QByteArray(reinterpret_cast<const char *>(bytes), 4), 4, 1, 1,
                                   ci::CIFormat::RGBA8, true, cg::ColorSpace::sRGB());
    uint8_t out[4] = {};
    ci::CIContext::context()->render(lutFilter(kFixture, image)->outputImage(), out, 4, QRectF(0, 0, 1, 1),
                                     ci::CIFormat::RGBA8, cg::ColorSpace::sRGB());
    // 51 is 0.2 encoded but about 0.033 linear. Inverting the linear value would come back as
    // roughly 251, far outside the tolerance of 1, which only absorbs rounding.
    EXPECT_NEAR(out[0], 204, 1);
    EXPECT_NEAR(out[1], 153, 1);
    EXPECT_NEAR(out[2], 51, 1);
    EXPECT_EQ(out[3], 255);
}

TEST(GVLUTFilter, IdentityTablesReturnTheirInput) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString cube = dir.filePath(QStringLiteral("identity.cube"));
    // The same lattice is stored once as cube text and once as an 8-bit image, so both readers
    // face the same expected result.
    ASSERT_TRUE(writeFile(cube, GVGenerateCube(GVCreateHALD(16)).toUtf8()));
    const QString png = dir.filePath(QStringLiteral("identity.png"));
    ASSERT_TRUE(GVCreateHALD(16)->toQImage(QImage::Format_RGBA8888).save(png));

    std::vector<Pixel> pixels;
    for (int i = 0; i < 16; ++i) {
        const float v = float(i) / 15.0f;
        // The channels follow different curves so that swapped axes would show: i = 3 gives 0.04,
        // 0.2 and 0.8.
        pixels.push_back({v * v, v, 1.0f - v, 1.0f});
    }
    const ci::CIImagePtr image = filtertest::floatImage(4, 4, pixels);
    for (const QString &path : {cube, png}) {
        const auto filter = lutFilter(path, image);
        // Without this check a failed load would go unnoticed, because a filter without a table
        // returns its input, which is just what an identity table should produce.
        ASSERT_TRUE(filter->processingLUT()) << path.toStdString();
        const std::vector<Pixel> out = filtertest::render(filter->outputImage(), QRectF(0, 0, 4, 4));
        for (size_t k = 0; k < pixels.size(); ++k)
            for (int c = 0; c < 3; ++c) {
                // Within one 8-bit level of the encoded value.
                EXPECT_NEAR(ci::CILinearToSRGB(out[k][size_t(c)]), ci::CILinearToSRGB(pixels[k][size_t(c)]),
                            1.0 / 255)
                    << path.toStdString() << " pixel " << k << " channel " << c;
            }
    }
}

TEST(GVLUTFilter, OpacityFadesAndBlendCodesCombineWithTheInput) {
    const ci::CIImagePtr image = filtertest::solid(kColour);
    const Pixel mapped{inverted(kColour[0]), inverted(kColour[1]), inverted(kColour[2]), 1.0f};

    auto filter = lutFilter(kFixture, image);
    // For an inverting table, half strength gives 0.5 × (1 − x) + 0.5 × x = 0.5 in every colour
    // channel, whatever the input.
    filter->setValue(0.5, QStringLiteral("inputOpacity"));
    Pixel half;
    for (int i = 0; i < 3; ++i)
        half[size_t(i)] = 0.5f * mapped[size_t(i)] + 0.5f * kColour[size_t(i)];
    half[3] = 1.0f;
    expectNear(filtertest::renderPixel(filter->outputImage()), half, 2e-4f, "half strength");

    // Converted to float this value rounds to exactly 1, so the mapped colour is expected with no
    // trace of the input.
    filter->setValue(1.0 - 1e-9, QStringLiteral("inputOpacity"));
    expectNear(filtertest::renderPixel(filter->outputImage()), mapped, 2e-4f, "opacity within 2^-23 of 1");

    // The opacity of practically 1 is still set, so the product is not mixed with the input: 0.95
    // × 0.05 = 0.0475, 0.6 × 0.4 = 0.24, 0.2 × 0.8 = 0.16.
    filter->setValue(1, QStringLiteral("inputBlendFilterCode")); // multiply
    Pixel product;
    for (int i = 0; i < 3; ++i)
        product[size_t(i)] = mapped[size_t(i)] * kColour[size_t(i)];
    product[3] = 1.0f;
    expectNear(filtertest::renderPixel(filter->outputImage()), product, 2e-4f, "multiply");
}

TEST(GVLUTFilter, UnusableFilesLeaveTheLayerUnchangedWithALogLine) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // This path is never created; the bookmark is made for a file that is not there.
    const QString deleted = dir.filePath(QStringLiteral("gone.cube"));
    const QString text = dir.filePath(QStringLiteral("table.txt"));
    ASSERT_TRUE(writeFile(text, "LUT_3D_SIZE 2\n"));
    const QString huge = dir.filePath(QStringLiteral("huge.cube"));
    // The header asks for 4096³, about 68.7 billion entries, while the file has a single data
    // line.
    ASSERT_TRUE(writeFile(huge, "LUT_3D_SIZE 4096\n0 0 0\n"));
    const QString wide = dir.filePath(QStringLiteral("wide.cube"));
    // One more than the largest 1-D size, to test the limit at its edge.
    ASSERT_TRUE(writeFile(wide, "LUT_1D_SIZE 65537\n0 0 0\n"));
    const QString folder = dir.filePath(QStringLiteral("folder.cube"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString oversized = dir.filePath(QStringLiteral("oversized.cube"));
    {
        // The inner scope closes the file before a filter opens it. Resizing to one byte above the
        // limit gives the length without producing the data.
        QFile file(oversized);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(GVLUTTable::kMaxFileBytes + 1)); // sparse: nothing is written
    }
    const QString garbage = dir.filePath(QStringLiteral("garbage.cube"));
    // The last value of the line is no number, and a 2-point table would need eight such lines.
    ASSERT_TRUE(writeFile(garbage, "LUT_3D_SIZE 2\n0 0 zero\n"));
    const QString notAnImage = dir.filePath(QStringLiteral("picture.png"));
    ASSERT_TRUE(writeFile(notAnImage, "not a picture"));

    struct Case {
        QString path;
        const char *what;
        bool logs;
    };
    const Case cases[] = {{QString(), "empty bookmark data", false},
                          {deleted, "deleted file", true},
                          {text, ".txt path", true},
                          {huge, "cube asking for size 4096", true},
                          {wide, "1-D cube above 65536", true},
                          {folder, "a folder with a table extension", true},
                          {oversized, "a file above 64 MiB", true},
                          {garbage, "damaged data lines", true},
                          {notAnImage, "a .png that is no image", true}};
    const ci::CIImagePtr image = filtertest::solid(kColour);
    for (const Case &c : cases) {
        // The capture starts before the filter is built, so lines logged while setting values
        // count as well as those logged while rendering.
        LogCapture log;
        const auto filter = lutFilter(c.path, image);
        // Compares the image references, so the filter must hand back the very input object and
        // not an equal copy.
        EXPECT_EQ(filter->outputImage(), image) << c.what;
        EXPECT_FALSE(filter->generatedProcessingLut().isValid()) << c.what;
        // A false flag skips the log check; it does not demand silence.
        if (c.logs) {
            // A file can fail at two stages. Either the bookmark does not resolve, or the loader
            // refuses the file and logs both the reason and the path. A missing file may stop at
            // the first stage, so either outcome passes.
            const bool unresolved =
                log.contains(QStringLiteral("Unable to unarchive bookmark data for LUT filter"));
            const bool refused = log.contains(QStringLiteral("Exception trying to load LUT: ")) &&
                                 log.contains(QStringLiteral("path: "));
            EXPECT_TRUE(unresolved || refused) << c.what << ": " << log.lines.join(u'|').toStdString();
        }
    }
    QString error;
    // Asks the loader directly, because the filter reports the reason only through the log. The
    // text must name the refused size.
    EXPECT_FALSE(GVLUTTable::tableWithPath(huge, &error));
    EXPECT_TRUE(error.contains(QLatin1String("4096"))) << error.toStdString();
}

TEST(GVLUTFilter, TruncatedCubesNeverCrash) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray whole = GVGenerateCube(GVCreateHALD(16)).toUtf8();
    const ci::CIImagePtr image = filtertest::solid(kColour);
    int loaded = 0;
    // Begins with an empty file. A data line is 27 bytes long, so each further cut of 4096 bytes
    // lands 19 bytes later within a line, and numbers are broken at many different places.
    for (qsizetype length = 0; length < whole.size(); length += 4096) {
        // A fresh name each time: the reader keeps tables by path.
        const QString path = dir.filePath(QStringLiteral("cut-%1.cube").arg(length));
        ASSERT_TRUE(writeFile(path, whole.left(length)));
        const auto filter = lutFilter(path, image);
        if (filter->processingLUT()) ++loaded;
        // Holds for loaded and refused tables alike, since a refusal passes the input image
        // through.
        EXPECT_TRUE(filter->outputImage()) << length;
    }
    // The loop runs once for each started block of 4096 bytes. When the size is no multiple of
    // 4096, the bound demands at least one refusal, not that every cut fails.
    EXPECT_LT(loaded, int(whole.size() / 4096) + 1) << "a cut table is refused";
}

TEST(GVLUTFilter, TheTableIsKeptUntilTheBookmarkChangesAndHandedToScaledCopies) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString copy = dir.filePath(QStringLiteral("invert.cube"));
    // Works on a copy because the test deletes the file later.
    ASSERT_TRUE(QFile::copy(kFixture, copy));
    const ci::CIImagePtr image = filtertest::solid(kColour);
    const auto filter = lutFilter(copy, image);
    const GVLUTTableRef table = filter->processingLUT();
    ASSERT_TRUE(table);
    // The bookmark is built anew from the same path, so a new data object alone must not drop the
    // table.
    filter->setValue(bookmark(copy), QStringLiteral("inputLUTDataBookmarkURL"));
    EXPECT_EQ(filter->processingLUT(), table) << "the same reference keeps the table";

    // A scaled copy takes the source's table and does not read the file, which has gone.
    ASSERT_TRUE(QFile::remove(copy));
    const auto scaled = lutFilter(copy, image);
    // The table must be handed over after the bookmark is set, because a changed bookmark discards
    // the table held so far.
    scaled->setProcessingLUT(filter->generatedProcessingLut());
    EXPECT_EQ(scaled->processingLUT(), table);
    EXPECT_NEAR(filtertest::renderPixel(scaled->outputImage())[0], inverted(kColour[0]), 2e-4f);

    // A different reference drops it.
    filter->setValue(bookmark(dir.filePath(QStringLiteral("other.cube"))),
                     QStringLiteral("inputLUTDataBookmarkURL"));
    // The new path names no file, so nothing replaces the dropped table and the next output is the
    // input object itself.
    EXPECT_FALSE(filter->processingLUT());
    EXPECT_EQ(filter->outputImage(), image);
}
