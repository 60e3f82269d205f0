// Every layer frame the native writer stores opens again with the same place, size and pixels: inside
// the canvas, hanging over it, far beyond any of its edges, larger than it, and as Canvas Size and
// pasting leave layers. Frames are bounded by their own stored pixels and by the document's memory
// budget, never by where they lie relative to the canvas.

#include "DocumentTestSupport.h"
#include "database/KLDatabase.h"
#include "document/GVDocument.h"
#include "document/GVImageHelpers.h"
#include "document/GVNativeFormat.h"
#include "io/ImageTypes.h"
#include "layers/GVBitmapLayer.h"
#include "layers/GVGroupLayer.h"
#include "layers/GVLayerInsertionServices.h"
#include "layers/GVMaskLayer.h"
#include "ns/Error.h"

#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace {

using Operation = ns::Document::SaveOperationType;

// Noise with partial transparency, in the form a layer read from a file holds it (a decoded PNG), so
// that the saved and the reopened layer hold the same premultiplied bytes.
cg::ImageRef picture(size_t width, size_t height, unsigned seed) {
    return GVCreateImageFromData(
        GVImageDataFromImageRefWithType(noiseImage(width, height, seed), io::kTypePNG, {}));
}

std::shared_ptr<GVBitmapLayer> addLayer(GVDocument &document, QSize size, QPointF at, unsigned seed) {
    auto layer = GVBitmapLayer::layerWithImage(picture(size_t(size.width()), size_t(size.height()), seed), at,
                                               document.sharedDocument());
    layer->setLayerName(QStringLiteral("Layer %1").arg(seed));
    document.baseGroup()->addLayer(layer);
    return layer;
}

// Where the first pixel of two images of the same geometry differs, or an empty text.
std::string firstDifference(const cg::ImageRef &a, const cg::ImageRef &b) {
    if (!a || !b) return "an image is missing";
    if (a->width() != b->width() || a->height() != b->height())
        return "sizes " + std::to_string(a->width()) + "x" + std::to_string(a->height()) + " and " +
               std::to_string(b->width()) + "x" + std::to_string(b->height());
    const size_t bytes = a->bitsPerPixel() / 8;
    for (size_t y = 0; y < a->height(); ++y)
        for (size_t x = 0; x < a->width() * bytes; ++x)
            if (a->constScanLine(y)[x] != b->constScanLine(y)[x])
                return "pixel (" + std::to_string(x / bytes) + ", " + std::to_string(y) + ") channel " +
                       std::to_string(x % bytes) + ": " + std::to_string(a->constScanLine(y)[x]) + " and " +
                       std::to_string(b->constScanLine(y)[x]);
    return {};
}

struct FrameCase {
    const char *name;
    QSizeF canvas;
    // Makes the layer whose frame is checked (in the document's base group, possibly with others).
    std::function<std::shared_ptr<GVBitmapLayer>(GVDocument &)> make;
};

struct NativeLayerFramesTest : ::testing::Test {
    QTemporaryDir temporary;
    void TearDown() override { GVSetDocumentMemoryBudget(0); }

    std::shared_ptr<GVDocument> open(const QString &file, QString *message = nullptr) {
        auto document = GVDocument::create();
        ns::Error error;
        if (!document->initWithContentsOfFile(file, GVOrviaTypeIdentifier, &error)) {
            if (message) *message = error.description();
            document->close();
            return nullptr;
        }
        return document;
    }
};

} // namespace

TEST_F(NativeLayerFramesTest, EveryFrameTheWriterStoresReadsBackPixelEqual) {
    const FrameCase cases[] = {
        {"inside",
         {40, 30},
         [](GVDocument &d) {
             return addLayer(d, {20, 10}, {5, 6}, 1);
         }},
        {"over the left and bottom edges",
         {40, 30},
         [](GVDocument &d) {
             return addLayer(d, {30, 20}, {-10, -12}, 2);
         }},
        {"over the right and top edges",
         {40, 30},
         [](GVDocument &d) {
             return addLayer(d, {30, 20}, {25, 22}, 3);
         }},
        {"far left",
         {40, 30},
         [](GVDocument &d) {
             return addLayer(d, {16, 12}, {-500, 4}, 4);
         }},
        {"far right",
         {40, 30},
         [](GVDocument &d) {
             return addLayer(d, {16, 12}, {1000, 4}, 5);
         }},
        {"far below",
         {40, 30},
         [](GVDocument &d) {
             return addLayer(d, {16, 12}, {3, -900}, 6);
         }},
        {"far above",
         {40, 30},
         [](GVDocument &d) {
             return addLayer(d, {16, 12}, {3, 700}, 7);
         }},
        {"far beyond a corner",
         {40, 30},
         [](GVDocument &d) {
             return addLayer(d, {8, 8}, {-70000, 90000}, 8);
         }},
        {"larger than the canvas",
         {40, 30},
         [](GVDocument &d) {
             return addLayer(d, {200, 150}, {-80, -60}, 9);
         }},
        {"after Canvas Size shrinks 192 to 40",
         {192, 192},
         [](GVDocument &d) {
             auto layer = addLayer(d, {192, 192}, {0, 0}, 10);
             d.setCanvasSize(QSizeF(40, 40), 0);
             return layer;
         }},
        {"after Canvas Size shrinks towards a corner",
         {192, 160},
         [](GVDocument &d) {
             auto layer = addLayer(d, {192, 160}, {0, 0}, 11);
             d.setCanvasSize(QSizeF(40, 30), 8);
             return layer;
         }},
        {"pasted picture larger than the canvas",
         {16, 16},
         [](GVDocument &d) {
             return d.baseGroup()->insertCGImage(picture(64, 64, 12), GVNotFoundIndex,
                                                 QStringLiteral("Pasted"));
         }},
    };
    for (const FrameCase &c : cases) {
        SCOPED_TRACE(c.name);
        auto document = GVDocument::create();
        document->setCanvasSize(c.canvas);
        document->makeWindowControllers();
        addLayer(*document, c.canvas.toSize(), {0, 0}, 99); // a background, so the layer is not alone
        auto layer = c.make(*document);
        ASSERT_TRUE(layer);
        // A mask of the same frame: masks are read by the same rule.
        auto mask = GVMaskLayer::layerWithSize(layer->size(), document->sharedDocument());
        mask->setDrawDelta(layer->drawDelta());
        mask->setCIImage(ci::CIImage::imageWithCGImage(
                             picture(size_t(layer->size().width()), size_t(layer->size().height()), 77)),
                         false);
        layer->setMaskIsEnabled(true);
        layer->setMask(mask);
        const QRectF frame = layer->frame();
        const QRectF maskFrame = mask->frame();
        const cg::ImageRef pixels = layer->newSavableImageRef();
        const cg::ImageRef maskPixels = mask->newSavableImageRef();
        const size_t index = layer->indexInGroup();

        const QString file = temporary.filePath(QStringLiteral("frames.orvia"));
        QFile::remove(file);
        ASSERT_TRUE(document->saveToFile(file, GVOrviaTypeIdentifier, Operation::SaveAs));
        document->close();

        QString message;
        auto reopened = open(file, &message);
        ASSERT_TRUE(reopened) << message.toStdString();
        ASSERT_GT(reopened->baseGroup()->layers().size(), index);
        auto read = std::dynamic_pointer_cast<GVBitmapLayer>(reopened->baseGroup()->layers()[index]);
        ASSERT_TRUE(read);
        EXPECT_FALSE(read->isDamaged());
        EXPECT_EQ(read->frame(), frame);
        EXPECT_EQ(firstDifference(read->newSavableImageRef(), pixels), "");
        auto readMask = std::dynamic_pointer_cast<GVMaskLayer>(read->mask());
        ASSERT_TRUE(readMask);
        EXPECT_FALSE(readMask->isDamaged());
        EXPECT_EQ(readMask->frame(), maskFrame);
        EXPECT_EQ(firstDifference(readMask->newSavableImageRef(), maskPixels), "");
        reopened->close();
    }
}

// A frame claiming more pixels than its row holds is refused (the layer stays empty, the rest of the
// document opens, and the row is kept as it is); one beyond the memory budget refuses the document
// before anything is decoded for it.
TEST_F(NativeLayerFramesTest, FramesClaimingMoreThanTheirDataOrTheBudgetAreRefused) {
    auto document = GVDocument::create();
    document->setCanvasSize(QSizeF(40, 30));
    document->makeWindowControllers();
    addLayer(*document, {40, 30}, {0, 0}, 1);
    auto crafted = addLayer(*document, {20, 10}, {5, 5}, 2);
    const QString id = crafted->layerId();
    const QString file = temporary.filePath(QStringLiteral("crafted.orvia"));
    ASSERT_TRUE(document->saveToFile(file, GVOrviaTypeIdentifier, Operation::SaveAs));
    document->close();

    auto setFrame = [&](const QString &text) {
        auto db = KLDatabase::databaseWithPath(file);
        ASSERT_TRUE(db->open());
        ASSERT_TRUE(db->executeUpdate(
            QStringLiteral("update layer_attributes set value = ? where id = ? and name = 'frame'"), text,
            id));
        db->close();
    };
    for (const char *frame : {"{{5, 5}, {21, 10}}", "{{5, 5}, {20, 11}}", "{{0, 0}, {2000, 2000}}"}) {
        SCOPED_TRACE(frame);
        setFrame(QString::fromLatin1(frame));
        QString message;
        auto reopened = open(file, &message);
        ASSERT_TRUE(reopened) << message.toStdString();
        const auto &layers = reopened->baseGroup()->layers();
        ASSERT_EQ(layers.size(), 2u);
        auto first = std::dynamic_pointer_cast<GVBitmapLayer>(layers[0]);
        auto refused = std::dynamic_pointer_cast<GVBitmapLayer>(layers[1]);
        EXPECT_FALSE(first->isDamaged());
        EXPECT_TRUE(refused->isDamaged());
        EXPECT_EQ(refused->size(), QSizeF(40, 30)); // nothing of the claimed size was allocated
        reopened->close();
    }

    // The same frame once the budget is smaller than it: the document says it needs too much memory.
    setFrame(QStringLiteral("{{0, 0}, {2000, 2000}}"));
    GVSetDocumentMemoryBudget(2000.0 * 2000.0 * 4 - 1);
    QString message;
    EXPECT_FALSE(open(file, &message));
    EXPECT_TRUE(message.contains(QStringLiteral("memory"))) << message.toStdString();
}
