#include "DocumentTestSupport.h"
#include "io/ImageProperties.h"
#include "io/ImageSource.h"
#include "io/ImageTypes.h"
#include "layers/GVBitmapLayer.h"
#include "layers/GVGroupLayer.h"

#include <gtest/gtest.h>

namespace {

// A bitmap layer of the canvas size in one colour; with `clearColumn` its left column stays transparent.
std::shared_ptr<GVBitmapLayer> addSolidLayer(OpenDocument &document, const ci::CIColor &colour,
                                             bool clearColumn) {
    const QRectF all(QPointF(), document->canvasSize());
    auto layer = GVBitmapLayer::layerWithSize(document->canvasSize(), document.document);
    document->baseGroup()->addLayer(layer);
    const QRectF painted = clearColumn ? all.adjusted(1, 0, 0, 0) : all;
    layer->drawableAccumulator()->setImage(
        ci::CIImage::imageWithColor(colour)->imageByCroppingToRect(painted), all);
    layer->commitFrameOfDrawableAccumulator(all);
    return layer;
}

// The colour type byte of a PNG's header chunk (2 RGB, 6 RGBA).
int pngColourType(const QByteArray &png) {
    return png.size() > 25 && png.startsWith("\x89PNG") ? int(uint8_t(png[25])) : -1;
}

} // namespace

// A picture without a single transparent pixel is written without alpha by the formats that can do
// without it; one transparent pixel keeps the alpha channel.
TEST(GVDocumentFlattening, OpaquePictureIsWrittenWithoutAlpha) {
    for (const bool clearColumn : {false, true}) {
        SCOPED_TRACE(clearColumn ? "a transparent column" : "opaque");
        OpenDocument document;
        document->setCanvasSize(QSizeF(6, 4));
        addSolidLayer(document, ci::CIColor(0.2, 0.4, 0.8, 1), clearColumn);

        const QByteArray png = document->bitmapUsingType(io::kTypePNG, {});
        EXPECT_EQ(pngColourType(png), clearColumn ? 6 : 2);

        const QByteArray tiff = document->bitmapUsingType(io::kTypeTIFF, {});
        auto source = io::ImageSource::createWithData(tiff);
        ASSERT_TRUE(source);
        const cg::ImageRef decoded = source->createImageAtIndex(0);
        ASSERT_TRUE(decoded);
        EXPECT_EQ(cg::hasAlpha(decoded->alphaInfo()), clearColumn);
        EXPECT_EQ(decoded->bitsPerPixel() / decoded->bitsPerComponent(), clearColumn ? 4u : 3u);

        // The pixels themselves are unchanged by dropping the channel.
        auto pngSource = io::ImageSource::createWithData(png);
        ASSERT_TRUE(pngSource);
        const cg::ImageRef fromPng = pngSource->createImageAtIndex(0);
        ASSERT_TRUE(fromPng);
        // The first painted pixel of the top row.
        const uint8_t *topLeft = fromPng->constScanLine(0) + (clearColumn ? fromPng->bitsPerPixel() / 8 : 0);
        EXPECT_NEAR(topLeft[0], 51, 1);
        EXPECT_NEAR(topLeft[1], 102, 1);
        EXPECT_NEAR(topLeft[2], 204, 1);

        // The other formats that drop the channel still encode the picture.
        for (const QString &type : {io::kTypeGIF, io::kTypeJPEG2000}) {
            auto other = io::ImageSource::createWithData(document->bitmapUsingType(type, {}));
            ASSERT_TRUE(other) << type.toStdString();
            const cg::ImageRef image = other->createImageAtIndex(0);
            ASSERT_TRUE(image) << type.toStdString();
            EXPECT_EQ(image->width(), 6u);
        }
    }
}

// Deeper documents lose the alpha channel the same way, at their own depth.
TEST(GVDocumentFlattening, OpaqueDeepPictureKeepsItsDepthWithoutAlpha) {
    for (const int mode : {1, 2}) {
        SCOPED_TRACE(mode);
        OpenDocument document;
        document->setCanvasSize(QSizeF(5, 3));
        document->setBitDepthMode(mode);
        addSolidLayer(document, ci::CIColor(1, 0.5, 0, 1), false);
        const cg::ImageRef decoded =
            io::ImageSource::createWithData(document->bitmapUsingType(io::kTypeTIFF, {}))
                ->createImageAtIndex(0);
        ASSERT_TRUE(decoded);
        EXPECT_FALSE(cg::hasAlpha(decoded->alphaInfo()));
        EXPECT_EQ(decoded->bitsPerComponent(), mode == 1 ? 16u : 32u);
    }
}

// With nothing visible the picture is clear and still covers the canvas.
TEST(GVDocumentFlattening, NothingVisibleGivesAClearPictureOfTheCanvas) {
    OpenDocument document;
    document->setCanvasSize(QSizeF(7, 5));
    auto layer = addSolidLayer(document, ci::CIColor(1, 0, 0, 1), false);
    layer->setVisible(false);
    const ci::CIImagePtr picture = document->unflattenedCIImage();
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->extent(), QRectF(0, 0, 7, 5));
    const cg::ImageRef image = document->newCGImage();
    ASSERT_TRUE(image);
    for (size_t y = 0; y < image->height(); ++y)
        for (size_t x = 0; x < image->width() * 4; ++x)
            ASSERT_EQ(image->constScanLine(y)[x], 0) << "byte " << x << " of row " << y;
    // JPEG takes white where nothing draws.
    const cg::ImageRef jpeg =
        io::ImageSource::createWithData(document->bitmapUsingType(io::kTypeJPEG, {}))->createImageAtIndex(0);
    ASSERT_TRUE(jpeg);
    EXPECT_GE(jpeg->constScanLine(0)[0], 250);
}

// Canvas Size made the canvas of an image read from an opaque file larger than its one opaque layer:
// the margins no layer covers are transparent, so the picture keeps its alpha channel, in every bit
// depth and at every anchor.
TEST(GVDocumentFlattening, MarginsNoLayerCoversKeepTheAlphaChannel) {
    struct Case {
        int depthMode;
        int anchor;
        QSizeF grown;
    };
    const Case cases[] = {{0, 4, QSizeF(10, 4)},
                          {0, 0, QSizeF(6, 7)},
                          {0, 8, QSizeF(9, 9)},
                          {1, 4, QSizeF(10, 4)},
                          {2, 4, QSizeF(10, 4)}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "depth " << c.depthMode << " anchor " << c.anchor);
        OpenDocument document;
        // Read from an opaque file (a JPEG): its decoder said it had no alpha channel.
        document->setExifDictionary({{io::kPropertyHasAlpha, false}});
        document->setBitDepthMode(c.depthMode);
        document->setCanvasSize(QSizeF(6, 4));
        addSolidLayer(document, ci::CIColor(0.2, 0.4, 0.8, 1), false);
        document->setCanvasSize(c.grown, c.anchor);

        const QByteArray png = document->bitmapUsingType(io::kTypePNG, {});
        EXPECT_EQ(pngColourType(png), 6);
        auto source = io::ImageSource::createWithData(png);
        ASSERT_TRUE(source);
        const cg::ImageRef decoded = source->createImageAtIndex(0);
        ASSERT_TRUE(decoded);
        ASSERT_EQ(decoded->width(), size_t(c.grown.width()));
        // Somewhere along the edges a pixel lies outside the layer: fully transparent.
        const size_t bytesPerPixel = decoded->bitsPerPixel() / 8,
                     alphaOffset = bytesPerPixel - bytesPerPixel / 4;
        bool transparentFound = false;
        for (size_t y = 0; y < decoded->height() && !transparentFound; ++y)
            for (size_t x : {size_t(0), decoded->width() - 1}) {
                const uint8_t *pixel = decoded->constScanLine(y) + x * bytesPerPixel + alphaOffset;
                if (pixel[0] == 0) transparentFound = true;
            }
        EXPECT_TRUE(transparentFound);
    }
}
