// Repair on a bitmap layer: a blemish is filled from the layer's texture as one undo step that
// restores the exact pixels; with the new-layer flag the fill goes into "Repair of …" above the layer;
// the repair brush does the same from a stroke on the real canvas.

#include "ml/GVBitmapLayer+MLAdditions.h"

#include <gtest/gtest.h>

#include "brushes/tests/BrushesWindowTestSupport.h"
#include "foundation/KLAlert.h"
#include "ns/UndoManager.h"

#include <QImage>
#include <gtest/gtest.h>

namespace {

using namespace brushes_test;

// Stripes of four colours, four pixels wide, and a black blemish.
QImage texturedWithBlemish(int w, int h, QRect blemish) {
    QImage image(w, h, QImage::Format_RGBA8888_Premultiplied);
    // Each stripe colour has no channel below 30, so `blackPixels`, with its limit of 20, counts
    // none of them and finds the blemish alone.
    const QColor colours[4] = {QColor(200, 40, 40), QColor(40, 170, 60), QColor(40, 60, 210),
                               QColor(230, 220, 30)};
    // The stripes shift by one colour every eight rows. Pixel (40, 30) gives 40 / 4 + 30 / 8 = 13,
    // and 13 % 4 = 1, the green one.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixelColor(x, y, colours[(x / 4 + y / 8) % 4]);
    // `bottom()` and `right()` of a `QRect` are inclusive, hence `<=`. `QRect(40, 30, 6, 5)`
    // covers columns 40–45 and rows 30–34, 30 pixels.
    for (int y = blemish.top(); y <= blemish.bottom(); ++y)
        for (int x = blemish.left(); x <= blemish.right(); ++x)
            image.setPixelColor(x, y, Qt::black);
    return image;
}

// Opaque white marks the hole and transparent pixels are kept. A default `QRect()` has its right
// and bottom at -1, so the loops do not run and the mask stays empty.
QImage maskOf(int w, int h, QRect hole) {
    QImage mask(w, h, QImage::Format_RGBA8888_Premultiplied);
    mask.fill(Qt::transparent);
    for (int y = hole.top(); y <= hole.bottom(); ++y)
        for (int x = hole.left(); x <= hole.right(); ++x)
            mask.setPixelColor(x, y, Qt::white);
    return mask;
}

// Copied row by row, so that padding at the end of a scan line never enters the comparison. It
// takes four bytes per pixel and therefore fits 8-bit layers; the half-float test has its own
// version.
QByteArray layerBytes(GVBitmapLayer &layer) {
    const cg::ImageRef image = layer.readOnlyAccumulator()->CGImage();
    QByteArray bytes;
    for (size_t row = 0; row < image->height(); ++row)
        bytes.append(reinterpret_cast<const char *>(image->constScanLine(row)),
                     qsizetype(image->width() * 4));
    return bytes;
}

// Looks at the first three channels of each pixel and ignores alpha, so a fully transparent pixel
// of zeros counts as black too.
int blackPixels(const QByteArray &bytes) {
    int count = 0;
    for (qsizetype i = 0; i + 3 < bytes.size(); i += 4)
        count += uint8_t(bytes[i]) < 20 && uint8_t(bytes[i + 1]) < 20 && uint8_t(bytes[i + 2]) < 20;
    return count;
}

// A document whose one added layer holds the given pixels and is selected. Alerts are answered
// automatically and counted, so a test can tell a refusal with an alert from a silent one.
struct LayerFixture {
    std::shared_ptr<GVDocument> document = GVDocument::create();
    std::shared_ptr<GVBitmapLayer> layer;
    KLAlert::Responder previous;
    int alerts = 0;

    explicit LayerFixture(const QImage &pixels) {
        GVRegisterAtStartup();
        previous = KLAlert::setAutomaticResponder([this](const KLAlert::Request &) {
            ++alerts;
            return KLAlert::Response{};
        });
        // The canvas takes the size of the image, so layer pixels and canvas points match one to
        // one and a mask of the image's size fits both.
        document->setCanvasSize(QSizeF(pixels.size()));
        layer = GVBitmapLayer::layerWithImage(cg::Image::createFromQImage(pixels, cg::ColorSpace::sRGB()),
                                              QPointF(), document);
        document->baseGroup()->addLayer(layer);
        document->selectLayer(layer);
        // Drops the steps recorded while setting up, so that `canUndo` and `undo` in the tests
        // speak of the repair alone.
        document->undoManager()->removeAllActions();
    }
    ~LayerFixture() {
        KLAlert::setAutomaticResponder(previous);
        document->close();
    }
    cg::ImageRef pixels() { return layer->readOnlyAccumulator()->CGImage(); }
};

} // namespace

TEST(GVRepair, ABlemishIsFilledFromTheTextureAndUndoRestoresTheExactPixels) {
    const QRect blemish(40, 30, 6, 5);
    LayerFixture f(texturedWithBlemish(120, 90, blemish));
    const QByteArray original = layerBytes(*f.layer);
    // 6 × 5 pixels. This confirms that the blemish reached the layer before its absence is taken
    // as a repair.
    ASSERT_EQ(blackPixels(original), 30);

    ASSERT_TRUE(GVBitmapLayerMLAdditions::patchMatchUsingSelf(
        *f.layer, f.pixels(), cg::Image::createFromQImage(maskOf(120, 90, blemish)), QRectF(), false, 0));
    const QByteArray repaired = layerBytes(*f.layer);
    EXPECT_EQ(blackPixels(repaired), 0);
    // Nothing more than two pixels (the grown hole) away from the blemish changed.
    for (int y = 0; y < 90; ++y)
        for (int x = 0; x < 120; ++x)
            if (!blemish.adjusted(-2, -2, 2, 2).contains(x, y)) {
                // Four bytes per pixel at offset (y × 120 + x) × 4. The grown rectangle that is
                // left out covers columns 38–47 and rows 28–36.
                ASSERT_EQ(repaired.mid((y * 120 + x) * 4, 4), original.mid((y * 120 + x) * 4, 4))
                    << x << "," << y;
            }

    // (The step's name reaches the undo manager through the window; the brush test below checks it.)
    QCoreApplication::processEvents();
    ns::UndoManager *undo = f.document->undoManager();
    undo->undo();
    // Compares the entire buffer, so pixels restored by a lossy round trip would show up even if
    // they look the same.
    EXPECT_EQ(layerBytes(*f.layer), original);
    undo->redo();
    EXPECT_EQ(layerBytes(*f.layer), repaired);
    EXPECT_EQ(f.alerts, 0);
}

TEST(GVRepair, AHalfFloatLayerKeepsItsKnownPixelsExactlyAndUndoRestoresThem) {
    const QRect blemish(40, 30, 6, 5);
    LayerFixture f(texturedWithBlemish(120, 90, blemish));
    // Mode 1 turns the layer into 64 bits per pixel, as asserted below. The conversion may leave a
    // step of its own, so the undo stack is cleared again; otherwise the one `undo` at the end
    // might not meet the repair.
    f.document->setBitDepthMode(1);
    f.document->undoManager()->removeAllActions();
    // Takes the pixel size from the image: 120 pixels of 64 bits make 960 bytes a row. Comparing
    // the raw half floats shows that known pixels were not converted to 8 bits and back.
    auto raw = [&f] {
        const cg::ImageRef image = f.layer->readOnlyAccumulator()->CGImage();
        QByteArray bytes;
        for (size_t row = 0; row < image->height(); ++row)
            bytes.append(reinterpret_cast<const char *>(image->constScanLine(row)),
                         qsizetype(image->width() * image->bitsPerPixel() / 8));
        return bytes;
    };
    ASSERT_EQ(f.pixels()->bitsPerPixel(), 64u);
    const QByteArray original = raw();
    // The point is given with y up: 90 - 32 is row 32 from the top, inside the blemish's rows
    // 30–34.
    EXPECT_LT(pixelAt(*f.layer, QPointF(42, 90 - 32))[2], 20) << "the blemish is black";
    ASSERT_TRUE(GVBitmapLayerMLAdditions::patchMatchUsingSelf(
        *f.layer, f.pixels(), cg::Image::createFromQImage(maskOf(120, 90, blemish)), QRectF(), false, 0));
    // The darkest stripe adds up to 270 over its three channels and black to 0, so 150 separates a
    // filled pixel from a black one whichever stripe was chosen.
    EXPECT_GT(pixelAt(*f.layer, QPointF(42, 90 - 32))[0] + pixelAt(*f.layer, QPointF(42, 90 - 32))[1] +
                  pixelAt(*f.layer, QPointF(42, 90 - 32))[2],
              150)
        << "the blemish is filled";
    const QByteArray repaired = raw();
    for (int y = 0; y < 90; ++y)
        for (int x = 0; x < 120; ++x)
            if (!blemish.adjusted(-2, -2, 2, 2).contains(x, y)) {
                ASSERT_EQ(repaired.mid((y * 120 + x) * 8, 8), original.mid((y * 120 + x) * 8, 8))
                    << x << "," << y;
            }
    QCoreApplication::processEvents();
    f.document->undoManager()->undo();
    EXPECT_EQ(raw(), original);
}

TEST(GVRepair, WithTheNewLayerFlagTheFillGoesIntoANamedLayerJustAbove) {
    const QRect blemish(60, 40, 5, 5);
    LayerFixture f(texturedWithBlemish(140, 100, blemish));
    f.layer->setLayerName(QStringLiteral("Photo"));
    const QByteArray original = layerBytes(*f.layer);
    // The same call as in the tests above but with the new-layer flag set. The result goes into a
    // layer of its own, so the source bytes must not change.
    ASSERT_TRUE(GVBitmapLayerMLAdditions::patchMatchUsingSelf(
        *f.layer, f.pixels(), cg::Image::createFromQImage(maskOf(140, 100, blemish)), QRectF(), true, 0));
    EXPECT_EQ(layerBytes(*f.layer), original) << "the layer itself is untouched";
    const auto &children = f.document->baseGroup()->layers();
    ASSERT_EQ(children.size(), 2u);
    // Later entries of the group lie higher, so the original stays at index 0 and the repair takes
    // index 1.
    EXPECT_EQ(children[0], f.layer);
    auto repaired = std::dynamic_pointer_cast<GVBitmapLayer>(children[1]);
    ASSERT_TRUE(repaired);
    EXPECT_EQ(repaired->layerName(), QStringLiteral("Repair of Photo"));
    // The new layer covers the changed pixels, placed over them (y up: the blemish's rows from the top).
    const QRectF frame = repaired->frame();
    // `QRect::right()` is the last column, 64, while the right edge of a `QRectF` lies past it, at
    // 65; hence the + 1.
    EXPECT_LE(frame.left(), blemish.left());
    EXPECT_GE(frame.right(), blemish.right() + 1);
    // Rows 40–44 from the top of a 100 high canvas are y 55 to 60 with y up: 100 - 44 - 1 = 55 and
    // 100 - 40 = 60. `top()` of the frame is its smaller y.
    EXPECT_LE(frame.top(), 100 - blemish.bottom() - 1);
    EXPECT_GE(frame.bottom(), 100 - blemish.top());
}

TEST(GVRepair, AFillThatChangesNothingRecordsNoUndoStepAndAnEmptyMaskDoesNothing) {
    QImage plain(80, 60, QImage::Format_RGBA8888_Premultiplied);
    plain.fill(QColor(90, 120, 150));
    LayerFixture f(plain);
    // In a plain colour the hole is filled with the colour it already had. The call reports false,
    // and no step that would seem to do nothing is left in the undo menu.
    EXPECT_FALSE(GVBitmapLayerMLAdditions::patchMatchUsingSelf(
        *f.layer, f.pixels(), cg::Image::createFromQImage(maskOf(80, 60, QRect(30, 20, 6, 6))), QRectF(),
        false, 0));
    EXPECT_FALSE(f.document->undoManager()->canUndo());
    EXPECT_FALSE(GVBitmapLayerMLAdditions::patchMatchUsingSelf(
        *f.layer, f.pixels(), cg::Image::createFromQImage(maskOf(80, 60, QRect())), QRectF(), false, 0));
    EXPECT_FALSE(f.document->undoManager()->canUndo());
    EXPECT_EQ(f.alerts, 0);
}

TEST(GVRepair, AMaskCoveringTheWholeLayerIsRefusedWithAnAlert) {
    LayerFixture f(texturedWithBlemish(60, 40, QRect(10, 10, 3, 3)));
    const QByteArray original = layerBytes(*f.layer);
    // With the mask over all 60 × 40 pixels there is no texture left to copy from. The refusal
    // must come before anything is written, so the pixels and the undo stack are checked as well.
    EXPECT_FALSE(GVBitmapLayerMLAdditions::patchMatchUsingSelf(
        *f.layer, f.pixels(), cg::Image::createFromQImage(maskOf(60, 40, QRect(0, 0, 60, 40))), QRectF(),
        false, 0));
    EXPECT_EQ(f.alerts, 1);
    EXPECT_EQ(layerBytes(*f.layer), original);
    EXPECT_FALSE(f.document->undoManager()->canUndo());
}

TEST(GVRepairBrush, AStrokeOverABlemishOnTheCanvasRepairsItAsOneUndoStep) {
    Fixture f;
    ASSERT_TRUE(f.canvas);
    // Registers the repair tools and the selection commands with the layer classes. Without it,
    // tool 49 would have no handler for the stroke.
    GVBitmapLayerMLAdditions::install();
    // The layer gets a texture with a dark spot at canvas (200, 150) (rows counted from the top: 150).
    const QImage pixels = texturedWithBlemish(400, 300, QRect(196, 146, 8, 8));
    // Writing to the accumulator changes the buffer; the commit makes it the layer's content. The
    // undo stack is cleared afterwards, so the step of this preparation is not counted.
    GVImageAccumulator::Ptr buffer = f.layer->drawableAccumulator();
    buffer->setCGImage(cg::Image::createFromQImage(pixels, cg::ColorSpace::sRGB()));
    f.layer->commitFrameOfDrawableAccumulator(f.layer->bounds());
    f.document->undoManager()->removeAllActions();
    const QByteArray before = layerBytes(*f.layer);
    ASSERT_EQ(blackPixels(before), 64);

    // The spot covers columns 196–203 and rows 146–153. The stroke runs from x 192 to 208 through
    // its middle, and a brush 24 wide reaches 12 to either side, so the whole spot is painted
    // over.
    ns::UserDefaults::standardUserDefaults().setDouble(24, QStringLiteral("repairBrushSize"));
    f.palette->setSelectedToolTag(49);
    ASSERT_EQ(f.palette->selectedToolTag(), 49);
    drag(f.canvas, line(QPointF(192, 150), QPointF(208, 150), 8));
    const QByteArray after = layerBytes(*f.layer);
    EXPECT_EQ(blackPixels(after), 0) << "the spot is filled";
    ns::UndoManager *undo = f.document->undoManager();
    // The step must carry the repair's name and not that of an ordinary brush stroke, as this is
    // what the undo menu offers.
    EXPECT_EQ(undo->undoActionName(), GVBitmapLayerMLAdditions::repairActionName());
    undo->undo();
    QCoreApplication::processEvents();
    EXPECT_EQ(layerBytes(*f.layer), before);
    // Nothing is left after a single undo, so the stroke and the fill were recorded together.
    EXPECT_FALSE(undo->canUndo()) << "one step";
    ns::UserDefaults::standardUserDefaults().removeObjectForKey(QStringLiteral("repairBrushSize"));
    // The tool entries are kept per class and not per document, so a handler left here would still
    // be active in later tests.
    GVBitmapLayer::registerToolEntry(49, nullptr);
    GVBitmapLayer::registerToolEntry(50, nullptr);
}

TEST(GVRepairSelection, TheCanvasRelaysTheCommandToTheLayerWhichFillsTheSelectedArea) {
    Fixture f;
    ASSERT_TRUE(f.canvas);
    GVBitmapLayerMLAdditions::install();
    const QImage pixels = texturedWithBlemish(400, 300, QRect(120, 100, 10, 6));
    f.layer->drawableAccumulator()->setCGImage(cg::Image::createFromQImage(pixels, cg::ColorSpace::sRGB()));
    f.layer->commitFrameOfDrawableAccumulator(f.layer->bounds());
    f.document->undoManager()->removeAllActions();
    const QByteArray before = layerBytes(*f.layer);
    // The command counts as available when the canvas relays it and the layer also validates it.
    // Without a selection at least one of the two has to say no.
    EXPECT_FALSE(f.canvas->relaysActionToLayers(QStringLiteral("repairSelection:")) &&
                 f.layer->validateMenuItem(QStringLiteral("repairSelection:")))
        << "no selection yet";
    // The selection covers the spot (canvas y up: rows 100–105 from the top are y 194–199).
    f.canvas->placeBezierPathOnMaskInMode(cg::Path::bezierPathWithRect(QRectF(118, 192, 14, 10)), 0);
    // The selection spans columns 118–131 and rows 98–107 from the top, a margin of two pixels
    // around the spot, so the hole has texture on every side.
    ASSERT_TRUE(f.canvas->relaysActionToLayers(QStringLiteral("repairSelection:")));
    EXPECT_TRUE(f.canvas->forwardActionToLayers(QStringLiteral("repairSelection:")));
    EXPECT_EQ(blackPixels(layerBytes(*f.layer)), 0);
    f.document->undoManager()->undo();
    QCoreApplication::processEvents();
    EXPECT_EQ(layerBytes(*f.layer), before);
    // Null handlers take the registered commands out again; like the tool entries below, they
    // would otherwise stay for the following tests.
    for (const char *action : {"repairSelection:", "generativeFillSelection:"})
        GVLayer::registerCanvasAction(QString::fromLatin1(action), nullptr, nullptr);
    GVBitmapLayer::registerToolEntry(49, nullptr);
    GVBitmapLayer::registerToolEntry(50, nullptr);
}
