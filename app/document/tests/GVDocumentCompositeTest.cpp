#include "DocumentTestSupport.h"
#include "database/KLDatabase.h"
#include "document/GVImageHelpers.h"
#include "document/GVNativeFormat.h"
#include "io/ImageTypes.h"
#include "layers/GVBitmapLayer.h"
#include "layers/GVGroupLayer.h"
#include "layers/GVMaskLayer.h"

#include <QCoreApplication>
#include <QDir>
#include <array>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace {

// The 8-bit components of the top-left pixel of an image, in the order of its bytes.
std::array<int, 4> firstPixel(const cg::ImageRef &image) {
    const uint8_t *row = image->constScanLine(0);
    return {row[0], row[1], row[2], row[3]};
}

} // namespace

// The document's picture follows every change of a layer: its opacity, visibility and blend mode, and
// the pixels it commits, each seen by the very next composite.
TEST(GVDocumentComposite, PictureFollowsLayerChanges) {
    OpenDocument document;
    document->setCanvasSize(QSizeF(8, 6));
    auto layer = GVBitmapLayer::layerWithSize(QSizeF(8, 6), document.document);
    document->baseGroup()->addLayer(layer);
    const QRectF all(0, 0, 8, 6);
    layer->drawableAccumulator()->setImage(
        ci::CIImage::imageWithColor(ci::CIColor(1, 0, 0, 1))->imageByCroppingToRect(all), all);
    layer->commitFrameOfDrawableAccumulator(all);
    QCoreApplication::processEvents();

    auto picture = [&] {
        const cg::ImageRef image = document->newCGImage();
        EXPECT_TRUE(image);
        return image ? firstPixel(image) : std::array<int, 4>{-1, -1, -1, -1};
    };
    using Pixel = std::array<int, 4>;
    ASSERT_EQ(picture(), (Pixel{255, 0, 0, 255}));

    layer->setOpacity(0.8f);
    EXPECT_EQ(picture(), (Pixel{204, 0, 0, 204})) << "after the opacity change";

    layer->setVisible(false);
    EXPECT_EQ(picture(), (Pixel{0, 0, 0, 0})) << "after hiding the layer";
    layer->setVisible(true);
    EXPECT_EQ(picture(), (Pixel{204, 0, 0, 204})) << "after showing the layer";
    layer->setOpacity(1.0f);
    EXPECT_EQ(picture(), (Pixel{255, 0, 0, 255})) << "after restoring the opacity";

    // Green under the red layer: multiply turns the overlap black, normal shows red.
    auto below = GVBitmapLayer::layerWithSize(QSizeF(8, 6), document.document);
    ASSERT_TRUE(document->baseGroup()->addLayer(below, 0));
    below->drawableAccumulator()->setImage(
        ci::CIImage::imageWithColor(ci::CIColor(0, 1, 0, 1))->imageByCroppingToRect(all), all);
    below->commitFrameOfDrawableAccumulator(all);
    ASSERT_EQ(document->baseGroup()->layers().back(), layer);
    EXPECT_EQ(picture(), (Pixel{255, 0, 0, 255})) << "after adding a layer below";
    layer->setCompositingMode(1);
    EXPECT_EQ(picture(), (Pixel{0, 0, 0, 255})) << "after the blend mode change";
    layer->setCompositingMode(0);
    EXPECT_EQ(picture(), (Pixel{255, 0, 0, 255})) << "after restoring the blend mode";

    // A commit of new pixels on the top layer.
    layer->drawableAccumulator()->setImage(
        ci::CIImage::imageWithColor(ci::CIColor(0, 0, 1, 1))->imageByCroppingToRect(all), all);
    layer->commitFrameOfDrawableAccumulator(all, QStringLiteral("Paint"));
    EXPECT_EQ(picture(), (Pixel{0, 0, 255, 255})) << "after a pixel commit";
}

// The composite stored by an in-place save is the picture after the changes that the save records.
// The stored composite decodes unpremultiplied and the document's picture is premultiplied, so the
// two are compared as premultiplied colours.
TEST(GVDocumentComposite, InPlaceSaveStoresThePictureAfterTheChange) {
    OpenDocument document;
    document->setCanvasSize(QSizeF(8, 6));
    const QRectF all(0, 0, 8, 6);
    auto solid = [&](const std::shared_ptr<GVBitmapLayer> &layer, const ci::CIColor &colour) {
        layer->drawableAccumulator()->setImage(
            ci::CIImage::imageWithColor(colour)->imageByCroppingToRect(all), all);
        layer->commitFrameOfDrawableAccumulator(all, QStringLiteral("Paint"));
    };
    auto below = GVBitmapLayer::layerWithSize(QSizeF(8, 6), document.document);
    document->baseGroup()->addLayer(below);
    solid(below, ci::CIColor(0, 1, 0, 1));
    auto top = GVBitmapLayer::layerWithSize(QSizeF(8, 6), document.document);
    document->baseGroup()->addLayer(top);
    solid(top, ci::CIColor(1, 0, 0, 1));
    const QString file = QDir::temp().filePath(QStringLiteral("composite.orvia"));
    ASSERT_TRUE(document->saveToFile(file, GVOrviaTypeIdentifier, ns::Document::SaveOperationType::SaveAs));

    // The largest difference between the stored composite, premultiplied, and the document's picture.
    auto storedDifference = [&] {
        auto db = KLDatabase::databaseWithPath(file);
        EXPECT_TRUE(db->openWithFlags(1));
        const cg::ImageRef stored = GVCreateImageFromData(
            db->dataForQuery(QStringLiteral("select value from image_attributes where name = 'composite'")));
        const cg::ImageRef picture = document->newCGImage();
        if (!stored || !picture || stored->width() != 8 || stored->height() != 6 || picture->width() != 8 ||
            picture->height() != 6 || stored->bitsPerPixel() != 32 || picture->bitsPerPixel() != 32)
            return 256;
        const bool storedPremultiplied = stored->alphaInfo() == cg::AlphaInfo::PremultipliedLast;
        int largest = 0;
        for (size_t y = 0; y < 6; ++y)
            for (size_t x = 0; x < 8 * 4; x += 4) {
                const uint8_t *s = stored->constScanLine(y) + x, *p = picture->constScanLine(y) + x;
                for (int c = 0; c < 4; ++c) {
                    const int value =
                        c == 3 || storedPremultiplied ? s[c] : int(std::lround(s[c] * s[3] / 255.0));
                    largest = std::max(largest, std::abs(value - int(p[c])));
                }
            }
        return largest;
    };
    EXPECT_LE(storedDifference(), 1) << "after the first save";

    const std::vector<std::pair<const char *, std::function<void()>>> changes{
        {"lowering the opacity", [&] { top->setOpacity(0.8f); }},
        {"hiding the layer below", [&] { below->setVisible(false); }},
        {"showing the layer below", [&] { below->setVisible(true); }},
        {"changing the blend mode", [&] { top->setCompositingMode(1); }},
        {"committing new pixels", [&] { solid(top, ci::CIColor(0, 0, 1, 0.5)); }},
    };
    cg::ImageRef previous = document->newCGImage();
    for (const auto &[name, change] : changes) {
        SCOPED_TRACE(name);
        change();
        const cg::ImageRef picture = document->newCGImage();
        EXPECT_FALSE(samePixels(previous, picture)) << "the picture did not change";
        previous = picture;
        document->updateChangeCount(ns::Document::ChangeType::ChangeDone);
        ASSERT_TRUE(document->saveDocument());
        EXPECT_LE(storedDifference(), 1);
    }
}

namespace {

// Seeded noise with every level of alpha, premultiplied, in sRGB.
cg::ImageRef translucentNoise(size_t width, size_t height, unsigned seed) {
    return seededImage(width, height, seed, [](uint8_t *rgba, size_t index, std::mt19937 &random) {
        const unsigned alpha = index % 7 == 0 ? 255 : random() & 255;
        for (int c = 0; c < 3; ++c)
            rgba[c] = uint8_t(alpha ? random() % (alpha + 1) : 0);
        rgba[3] = uint8_t(alpha);
    });
}

// The first pixel and channel where two images differ, and by how much; empty when they are equal.
std::string firstDifference(const cg::ImageRef &a, const cg::ImageRef &b) {
    if (!a || !b || a->width() != b->width() || a->height() != b->height()) return "different geometry";
    for (size_t y = 0; y < a->height(); ++y)
        for (size_t x = 0; x < a->width() * 4; ++x) {
            const int d = int(a->constScanLine(y)[x]) - int(b->constScanLine(y)[x]);
            if (d != 0)
                return "pixel (" + std::to_string(x / 4) + ", " + std::to_string(y) + ") channel " +
                       std::to_string(x % 4) + " differs by " + std::to_string(d);
        }
    return {};
}

} // namespace

// The one-pass flattening gives the general composite's pixels exactly, for every blend mode it takes,
// with fades, layers partly off the canvas, pass-through and separately composited groups; trees it
// cannot express (a mask here) are left to the general path.
TEST(GVDocumentComposite, OnePassFlatteningEqualsTheGeneralComposite) {
    OpenDocument document;
    document->setCanvasSize(QSizeF(300, 140));
    GVGroupLayer &base = *document->baseGroup();
    auto addLayer = [&](GVGroupLayer &group, QPointF at, QSize size, unsigned seed, int mode, float opacity) {
        auto layer = GVBitmapLayer::layerWithImage(
            translucentNoise(size_t(size.width()), size_t(size.height()), seed), at, document.document);
        layer->setCompositingMode(mode);
        layer->setOpacity(opacity);
        group.addLayer(layer);
        return layer;
    };
    addLayer(base, QPointF(0, 0), QSize(300, 140), 1, 0, 1.0f);
    const int modes[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    unsigned seed = 2;
    for (int mode : modes) {
        const QPointF at(-20 + int(seed) * 17 % 280, -10 + int(seed) * 11 % 120);
        addLayer(base, at, QSize(90, 50), seed, mode, seed % 3 ? 0.6f : 1.0f);
        ++seed;
    }
    auto passThrough = GVGroupLayer::layerWithSize(document->canvasSize(), document.document);
    base.addLayer(passThrough);
    addLayer(*passThrough, QPointF(40, 30), QSize(120, 70), seed++, 1, 0.7f);
    addLayer(*passThrough, QPointF(100, 50), QSize(120, 70), seed++, 10, 1.0f);
    auto separate = GVGroupLayer::layerWithSize(document->canvasSize(), document.document);
    separate->setCompositingMode(2);
    separate->setOpacity(0.55f);
    base.addLayer(separate);
    addLayer(*separate, QPointF(150, 20), QSize(140, 100), seed++, 9, 1.0f);
    addLayer(*separate, QPointF(170, 60), QSize(140, 100), seed++, 1, 0.4f);
    auto hiddenChildren = GVGroupLayer::layerWithSize(document->canvasSize(), document.document);
    hiddenChildren->setOpacity(0.5f);
    base.addLayer(hiddenChildren);
    addLayer(*hiddenChildren, QPointF(0, 0), QSize(50, 50), seed++, 0, 1.0f)->setVisible(false);

    const QRectF canvas(0, 0, 300, 140);
    auto general = [&] { return document->createCGImageFromCIImage(document->unflattenedCIImage(), canvas); };
    const cg::ImageRef fused = document->fusedFlattenedImage();
    ASSERT_TRUE(fused);
    EXPECT_EQ(firstDifference(fused, general()), "");
    EXPECT_EQ(firstDifference(document->newCGImage(), general()), "");

    // A layer with an enabled mask takes the general path.
    auto masked = addLayer(base, QPointF(10, 10), QSize(60, 60), seed++, 0, 1.0f);
    masked->setMask(GVMaskLayer::layerWithSize(QSizeF(60, 60), document.document));
    masked->setMaskIsEnabled(true);
    EXPECT_FALSE(document->fusedFlattenedImage());
    EXPECT_EQ(firstDifference(document->newCGImage(), general()), "");
}
