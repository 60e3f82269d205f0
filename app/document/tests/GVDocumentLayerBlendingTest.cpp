// A bitmap layer over a bitmap background, seen through every path that draws a document: the screen
// picture (the base group's screen variant and the render farm), the document's bitmap image, the
// flattened context, the composite stored in the saved file, and the document opened again.

#include "DocumentTestSupport.h"
#include "database/KLDatabase.h"
#include "document/GVImageHelpers.h"
#include "document/GVNativeFormat.h"
#include "filters/GVBlendMode.h"
#include "layers/GVBitmapLayer.h"
#include "layers/GVGroupLayer.h"
#include "layers/GVMaskLayer.h"
#include "layers/GVRenderFarm.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <cmath>
#include <gtest/gtest.h>
#include <sstream>
#include <tuple>

namespace {

constexpr int kWidth = 16, kHeight = 8;
const QRectF kCanvas(0, 0, kWidth, kHeight);

// An 8-bit premultiplied RGBA image whose pixel (x, y) (x from the left, y from the top row) is
// given by `colour` as straight red, green, blue and alpha.
cg::ImageRef makeImage(int width, int height, const std::function<std::array<int, 4>(int, int)> &colour) {
    const cg::BitmapFormat format = cg::BitmapFormat::make(
        size_t(width), size_t(height), 8, cg::AlphaInfo::PremultipliedLast | cg::kBitmapByteOrderDefault,
        cg::ColorSpace::sRGB(), size_t(width) * 4);
    std::vector<uint8_t> pixels(format.byteCount());
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::array<int, 4> c = colour(x, y);
            uint8_t *p = pixels.data() + (size_t(y) * size_t(width) + size_t(x)) * 4;
            for (int i = 0; i < 3; ++i)
                p[i] = uint8_t(std::lround(c[i] * c[3] / 255.0));
            p[3] = uint8_t(c[3]);
        }
    return cg::Image::create(format, pixels.data());
}

// The first place where two 8-bit RGBA images differ by more than the tolerance, as text; empty when
// they agree everywhere.
std::string firstDifference(const cg::ImageRef &actual, const cg::ImageRef &expected, int tolerance) {
    if (!actual || !expected) return "an image is missing";
    if (actual->width() != expected->width() || actual->height() != expected->height() ||
        actual->bitsPerPixel() != 32 || expected->bitsPerPixel() != 32)
        return "the images differ in geometry or depth";
    for (size_t y = 0; y < actual->height(); ++y)
        for (size_t x = 0; x < actual->width(); ++x)
            for (size_t c = 0; c < 4; ++c) {
                const int a = actual->constScanLine(y)[x * 4 + c], e = expected->constScanLine(y)[x * 4 + c];
                if (std::abs(a - e) > tolerance) {
                    std::ostringstream text;
                    text << "pixel (" << x << ", row " << y << ") channel " << c << ": " << a
                         << " instead of " << e;
                    return text.str();
                }
            }
    return {};
}

// The stored composite of a saved file as premultiplied 8-bit RGBA (it decodes unpremultiplied).
cg::ImageRef storedComposite(const QString &file) {
    auto db = KLDatabase::databaseWithPath(file);
    if (!db->openWithFlags(1)) return nullptr;
    const cg::ImageRef stored = GVCreateImageFromData(
        db->dataForQuery(QStringLiteral("select value from image_attributes where name = 'composite'")));
    if (!stored || stored->bitsPerPixel() != 32) return nullptr;
    cg::BitmapFormat format = stored->format();
    format.bitmapInfo = cg::AlphaInfo::PremultipliedLast | cg::kBitmapByteOrderDefault;
    format.bytesPerRow = format.width * 4;
    std::vector<uint8_t> pixels(format.byteCount());
    if (!stored->copyPixels(format, pixels.data())) return nullptr;
    return cg::Image::create(format, pixels.data());
}

std::shared_ptr<GVDocument> openDocument(const QString &file) {
    auto document = GVDocument::create();
    ns::Error error;
    if (!document->initWithContentsOfFile(file, GVOrviaTypeIdentifier, &error)) {
        ADD_FAILURE() << "could not open " << file.toStdString() << ": " << error.description().toStdString();
        document->close();
        return nullptr;
    }
    document->makeWindowControllers();
    return document;
}

// Every form of a document's picture, each as an 8-bit RGBA image of the canvas.
struct Pictures {
    std::vector<std::pair<std::string, cg::ImageRef>> forms;

    explicit Pictures(GVDocument &document) {
        auto render = [&](const ci::CIImagePtr &image) {
            return document.createCGImageFromCIImage(image ? image->imageByCroppingToRect(kCanvas) : nullptr,
                                                     kCanvas);
        };
        forms.emplace_back("screen picture", render(document.baseGroup()->CIImageForScreenByBlendingOntoImage(
                                                 ci::CIImage::emptyImage(), 1.0)));
        auto farm = GVRenderFarm::renderFarmForDocument(document.sharedDocument());
        farm->build();
        forms.emplace_back("render farm", render(farm->compositeImage()));
        forms.emplace_back("newCGImage", document.newCGImage());
        const cg::BitmapContextRef flattened = document.newContextRefUsingVisibleLayers();
        forms.emplace_back("flattened context", flattened ? flattened->createImage() : nullptr);
    }
};

// Where the blend mode sits: on the top layer itself, on the top layer inside a pass-through group, or
// on a group holding the top layer in normal mode.
enum class Arrangement { Layer, InPassThroughGroup, OnGroup };

struct LayerBlendingTest : ::testing::TestWithParam<std::tuple<int, Arrangement>> {
    QString file =
        QDir(QStandardPaths::writableLocation(QStandardPaths::TempLocation)).filePath("blending.orvia");

    // A document with an opaque background and, above it, a smaller layer whose left part is opaque
    // and whose right part is half transparent. Answers the layer or group that carries the mode.
    static std::shared_ptr<GVDocument> twoLayerDocument(int mode,
                                                        Arrangement arrangement = Arrangement::Layer) {
        auto document = GVDocument::create();
        document->setCanvasSize(QSizeF(kWidth, kHeight));
        document->makeWindowControllers();
        auto background = GVBitmapLayer::layerWithImage(
            makeImage(kWidth, kHeight,
                      [](int x, int y) {
                          return std::array<int, 4>{20 + x * 14, 230 - y * 25, (x * 37 + y * 59) % 256, 255};
                      }),
            QPointF(0, 0), document->sharedDocument());
        background->setLayerName(QStringLiteral("Background"));
        document->baseGroup()->addLayer(background);
        auto top = GVBitmapLayer::layerWithImage(makeImage(10, 6,
                                                           [](int x, int y) {
                                                               return std::array<int, 4>{
                                                                   (x * 71 + y * 13) % 256, 40 + y * 35,
                                                                   250 - x * 20, x < 5 ? 255 : 128};
                                                           }),
                                                 QPointF(3, 1), document->sharedDocument());
        top->setLayerName(QStringLiteral("Top"));
        if (arrangement == Arrangement::Layer) {
            top->setCompositingMode(mode);
            document->baseGroup()->addLayer(top);
        } else {
            auto group = GVGroupLayer::layerWithSize(document->canvasSize(), document->sharedDocument());
            group->setLayerName(QStringLiteral("Group"));
            group->setCompositingMode(arrangement == Arrangement::OnGroup ? mode : -1);
            top->setCompositingMode(arrangement == Arrangement::OnGroup ? 0 : mode);
            group->addLayer(top);
            document->baseGroup()->addLayer(group);
        }
        document->removeAllUndoActions();
        return document;
    }

    // The layer that carries the mode in the arrangement.
    static std::shared_ptr<GVLayer> modeCarrier(GVDocument &document, Arrangement arrangement) {
        std::shared_ptr<GVLayer> layer = document.baseGroup()->layers().back();
        if (arrangement == Arrangement::InPassThroughGroup) layer = layer->asGroup()->layers().back();
        return layer;
    }
    // The top bitmap layer.
    static std::shared_ptr<GVLayer> topLayer(GVDocument &document) {
        std::shared_ptr<GVLayer> layer = document.baseGroup()->layers().back();
        if (auto group = layer->asGroup()) layer = group->layers().back();
        return layer;
    }
};

} // namespace

// Every blend mode of the table (and the unused numbers among the system's own) gives, on every path,
// the pixels of the mode's filter applied directly to the two layers' pictures, whether the mode is
// the bitmap layer's own (alone or inside a pass-through group) or its group's.
TEST_P(LayerBlendingTest, EveryPathGivesTheBlendModeFilterOfTheMode) {
    const auto [mode, arrangement] = GetParam();
    auto document = twoLayerDocument(mode, arrangement);
    ci::CIFilterPtr filter = GVCIFilterForCGBlendMode(mode);
    filter->setValue(QVariant::fromValue(document->baseGroup()->layers().front()->CIImage()),
                     ci::kCIInputBackgroundImageKey);
    filter->setValue(QVariant::fromValue(topLayer(*document)->CIImage()), ci::kCIInputImageKey);
    const cg::ImageRef expected =
        document->createCGImageFromCIImage(filter->outputImage()->imageByCroppingToRect(kCanvas), kCanvas);
    ASSERT_TRUE(expected);

    for (const auto &[form, picture] : Pictures(*document).forms)
        EXPECT_EQ(firstDifference(picture, expected, 1), "") << form;

    ASSERT_TRUE(document->saveToFile(file, GVOrviaTypeIdentifier, ns::Document::SaveOperationType::SaveAs));
    document->close();
    EXPECT_EQ(firstDifference(storedComposite(file), expected, 2), "") << "stored composite";
    auto reopened = openDocument(file);
    ASSERT_TRUE(reopened);
    // Numbers without a name (500, 502, 503) are stored as unknown and read back as normal (a group:
    // pass-through): the same source-over picture.
    const bool unnamed = GVStringForBlendMode(mode) == QLatin1String("unknown");
    EXPECT_EQ(modeCarrier(*reopened, arrangement)->compositingMode(),
              unnamed ? (arrangement == Arrangement::OnGroup ? -1 : 0) : mode);
    for (const auto &[form, picture] : Pictures(*reopened).forms)
        EXPECT_EQ(firstDifference(picture, expected, 2), "") << form << " after reopening";
    reopened->close();
}

std::vector<int> allBlendModes() {
    std::vector<int> modes;
    for (int mode = 0; mode <= 27; ++mode)
        modes.push_back(mode);
    for (int mode = 500; mode <= 512; ++mode)
        modes.push_back(mode);
    return modes;
}

std::string caseName(const ::testing::TestParamInfo<std::tuple<int, Arrangement>> &info) {
    const int mode = std::get<0>(info.param);
    const Arrangement arrangement = std::get<1>(info.param);
    const char *where = arrangement == Arrangement::Layer                ? "Layer"
                        : arrangement == Arrangement::InPassThroughGroup ? "InPassThroughGroup"
                                                                         : "OnGroup";
    return QStringLiteral("%1_%2_%3")
        .arg(mode)
        .arg(GVStringForBlendMode(mode), QLatin1String(where))
        .toStdString();
}

INSTANTIATE_TEST_SUITE_P(Modes, LayerBlendingTest,
                         ::testing::Combine(::testing::ValuesIn(allBlendModes()),
                                            ::testing::Values(Arrangement::Layer,
                                                              Arrangement::InPassThroughGroup,
                                                              Arrangement::OnGroup)),
                         caseName);

// A layer whose mask is black over its left half shows the background there, and itself on the right,
// on every path, in the stored composite and after opening the file again.
TEST_F(LayerBlendingTest, HalfBlackMaskShowsTheBackgroundInTheMaskedHalf) {
    auto document = twoLayerDocument(0);
    const auto background = document->baseGroup()->layers()[0];
    const auto top = document->baseGroup()->layers()[1];
    top->addMask();
    auto mask = std::dynamic_pointer_cast<GVBitmapLayer>(top->mask());
    ASSERT_TRUE(mask);
    ASSERT_TRUE(top->maskIsEnabled());
    mask->setCIImage(
        ci::CIImage::imageWithColor(ci::CIColor(0, 0, 0, 1))
            ->imageByCroppingToRect(QRectF(0, 0, kWidth / 2, kHeight))
            ->imageByCompositingOverImage(
                ci::CIImage::imageWithColor(ci::CIColor(1, 1, 1, 1))->imageByCroppingToRect(kCanvas)));
    document->removeAllUndoActions();

    // The left half of the canvas is the background alone; the right half the top layer over it.
    const ci::CIImagePtr left =
        background->CIImage()->imageByCroppingToRect(QRectF(0, 0, kWidth / 2, kHeight));
    const ci::CIImagePtr right = top->CIImage()
                                     ->imageByCompositingOverImage(background->CIImage())
                                     ->imageByCroppingToRect(QRectF(kWidth / 2, 0, kWidth / 2, kHeight));
    const cg::ImageRef expected =
        document->createCGImageFromCIImage(left->imageByCompositingOverImage(right), kCanvas);
    ASSERT_TRUE(expected);

    for (const auto &[form, picture] : Pictures(*document).forms)
        EXPECT_EQ(firstDifference(picture, expected, 1), "") << form;

    ASSERT_TRUE(document->saveToFile(file, GVOrviaTypeIdentifier, ns::Document::SaveOperationType::SaveAs));
    document->close();
    EXPECT_EQ(firstDifference(storedComposite(file), expected, 2), "") << "stored composite";
    auto reopened = openDocument(file);
    ASSERT_TRUE(reopened);
    ASSERT_TRUE(reopened->baseGroup()->layers().back()->maskIsEnabled());
    for (const auto &[form, picture] : Pictures(*reopened).forms)
        EXPECT_EQ(firstDifference(picture, expected, 2), "") << form << " after reopening";
    reopened->close();
}

namespace {

// The alpha of pixel (x, row) of any RGB image, as an 8-bit value.
int alphaAt(const cg::ImageRef &image, int x, int row) {
    if (!image || !image->colorSpace()) return -1;
    cg::BitmapFormat format = cg::BitmapFormat::make(
        image->width(), image->height(), 8, cg::AlphaInfo::PremultipliedLast | cg::kBitmapByteOrderDefault,
        image->colorSpace(), image->width() * 4);
    std::vector<uint8_t> pixels(format.byteCount());
    if (!image->copyPixels(format, pixels.data())) return -1;
    return pixels[(size_t(row) * image->width() + size_t(x)) * 4 + 3];
}

// The stored value of pixel (x, row) of a mask layer, in its own colour space (no conversion), 0…255.
double storedMaskValueAt(GVBitmapLayer &mask, int x, int row) {
    const cg::ImageRef pixels = mask.newCGImageRefWithOptions({{GVLayerShouldApplyLayerFiltersKey, false}});
    if (!pixels || !pixels->colorSpace()) return -1;
    const cg::BitmapFormat format =
        cg::BitmapFormat::make(pixels->width(), pixels->height(), 32,
                               cg::AlphaInfo::Last | cg::kBitmapFloatComponents | cg::kBitmapByteOrder32Host,
                               pixels->colorSpace(), pixels->width() * 16);
    std::vector<float> values(pixels->width() * pixels->height() * 4);
    if (!pixels->copyPixels(format, values.data())) return -1;
    return values[(size_t(row) * pixels->width() + size_t(x)) * 4] * 255.0;
}

constexpr int kCoverageValues[] = {0, 64, 128, 192, 255};

// Bands three pixels wide, one per value of kCoverageValues from the left, as coverage: an image
// whose values the working space takes as they are.
ci::CIImagePtr coverageBands() {
    QByteArray rgba(kWidth * kHeight * 4 * int(sizeof(float)), Qt::Uninitialized);
    auto *p = reinterpret_cast<float *>(rgba.data());
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x, p += 4) {
            const float v = float(kCoverageValues[std::min(x / 3, 4)]) / 255.0f;
            p[0] = p[1] = p[2] = v;
            p[3] = 1;
        }
    return ci::CIImage::imageWithData(rgba, kWidth * 4 * sizeof(float), kWidth, kHeight, ci::CIFormat::RGBAf,
                                      true, nullptr);
}

enum class MaskHolder { Layer, Group };

struct MaskCoverageTest : ::testing::TestWithParam<std::tuple<int, MaskHolder>> {
    QString file =
        QDir(QStandardPaths::writableLocation(QStandardPaths::TempLocation)).filePath("coverage.orvia");
    ~MaskCoverageTest() override { QFile::remove(file); }
};

} // namespace

// A mask is coverage, not colour: mask values of 0, 64, 128, 192 and 255 (and their 16-bit and float
// equivalents) over an opaque layer on nothing give alphas of 0, 64, 128, 192 and 255 on every path,
// in the stored composite and after opening the file again, for a bitmap layer's mask and a group's.
TEST_P(MaskCoverageTest, MaskValuesReachTheBlendUnconverted) {
    const auto [depth, holder] = GetParam();
    auto document = GVDocument::create();
    document->setCanvasSize(QSizeF(kWidth, kHeight));
    document->setBitDepthMode(depth);
    document->makeWindowControllers();
    auto layer = GVBitmapLayer::layerWithImage(makeImage(kWidth, kHeight,
                                                         [](int, int) {
                                                             return std::array<int, 4>{200, 30, 60, 255};
                                                         }),
                                               QPointF(0, 0), document->sharedDocument());
    std::shared_ptr<GVLayer> host = layer;
    if (holder == MaskHolder::Group) {
        auto group = GVGroupLayer::layerWithSize(document->canvasSize(), document->sharedDocument());
        group->setCompositingMode(0);
        group->addLayer(layer);
        host = group;
    }
    document->baseGroup()->addLayer(host);
    host->addMask();
    auto mask = std::dynamic_pointer_cast<GVBitmapLayer>(host->mask());
    ASSERT_TRUE(mask);
    mask->setCIImage(mask->CIImageFromCoverage(coverageBands()));
    document->removeAllUndoActions();

    for (size_t band = 0; band < std::size(kCoverageValues); ++band)
        EXPECT_NEAR(storedMaskValueAt(*mask, int(band) * 3 + 1, 2), kCoverageValues[band], 0.5)
            << "stored mask value of band " << band;

    auto expectCoverage = [](const cg::ImageRef &picture, const std::string &form) {
        for (size_t band = 0; band < std::size(kCoverageValues); ++band)
            EXPECT_NEAR(alphaAt(picture, int(band) * 3 + 1, 3), kCoverageValues[band], 1)
                << form << ", band of mask value " << kCoverageValues[band];
    };
    for (const auto &[form, picture] : Pictures(*document).forms)
        expectCoverage(picture, form);

    ASSERT_TRUE(document->saveToFile(file, GVOrviaTypeIdentifier, ns::Document::SaveOperationType::SaveAs));
    document->close();
    {
        // The stored composite in whatever depth the document writes it.
        auto db = KLDatabase::databaseWithPath(file);
        ASSERT_TRUE(db->openWithFlags(1));
        expectCoverage(GVCreateImageFromData(db->dataForQuery(
                           QStringLiteral("select value from image_attributes where name = 'composite'"))),
                       "stored composite");
    }
    auto reopened = openDocument(file);
    ASSERT_TRUE(reopened);
    for (const auto &[form, picture] : Pictures(*reopened).forms)
        expectCoverage(picture, form + " after reopening");
    reopened->close();
}

INSTANTIATE_TEST_SUITE_P(DepthsAndHolders, MaskCoverageTest,
                         ::testing::Combine(::testing::Values(0, 1, 2),
                                            ::testing::Values(MaskHolder::Layer, MaskHolder::Group)),
                         [](const ::testing::TestParamInfo<std::tuple<int, MaskHolder>> &info) {
                             const int depth = std::get<0>(info.param);
                             return std::string(depth == 0   ? "8bit"
                                                : depth == 1 ? "16bit"
                                                             : "float") +
                                    (std::get<1>(info.param) == MaskHolder::Layer ? "_LayerMask"
                                                                                  : "_GroupMask");
                         });
