/*
 * Follows bitmap pixels through opening a file, committing an edit, writing undo snapshots to disk
 * and undoing from there, and checks how unreadable layers are reported. Edits are drawn into a
 * layer's drawable accumulator and become visible in the read-only one after a commit, which is
 * where the tests read. Snapshot writing and alerts finish later than the call that starts them,
 * so the tests drain the write queue or the event loop before they look.
 */
#include "DocumentTestSupport.h"
#include "foundation/KLAlert.h"
#include "layers/GVBitmapLayer.h"
#include "layers/GVGroupLayer.h"
#include "layers/tests/AccumulatorTestSupport.h"
#include "ns/UndoManager.h"

#include <QDir>
#include <QImage>
#include <gtest/gtest.h>

namespace {

// The committed pixel at (x, y) of the layer (y up), components scaled to 0...1 in RGBA order.
accumulator_test::Pixel committedPixel(GVBitmapLayer &layer, int x, int y) {
    return accumulator_test::pixelAt(*layer.readOnlyAccumulator(), x, y);
}

// Answers null when there is not exactly one layer or when that layer is no bitmap, so callers
// assert on the result before they use it.
std::shared_ptr<GVBitmapLayer> onlyBitmapLayer(const GVDocument &document) {
    const auto layers = document.layers();
    return layers.size() == 1 ? std::dynamic_pointer_cast<GVBitmapLayer>(layers.front()) : nullptr;
}

QStringList undoFiles(const GVDocument &document) {
    // The guard matters because QDir takes an empty path to mean the current directory, and files
    // there would be counted.
    if (document.theUndoPackage().isEmpty()) return {};
    return QDir(document.theUndoPackage()).entryList({QStringLiteral("*.undoimg")}, QDir::Files);
}

} // namespace

// A PNG of 16 bits per component opens as a half-float document whose layer keeps a red that 8 bits
// cannot hold; an 8-bit PNG opens as an 8-bit document.
TEST(GVDocumentBitmapLayers, PNGDepthReachesTheLayerPixels) {
    struct Case {
        QImage::Format format;
        int mode;
        ci::CIFormat layerFormat;
    };
    for (const Case &c : {Case{QImage::Format_RGBA64, 1, ci::CIFormat::RGBAh},
                          Case{QImage::Format_RGBA8888, 0, ci::CIFormat::RGBA8}}) {
        SCOPED_TRACE(c.mode);
        // 1000 / 65535 lies between the 8-bit steps 3/255 and 4/255.
        const QRgba64 colour = QRgba64::fromRgba64(1000, 30000, 65000, 65535);
        QImage image(5, 4, c.format);
        image.fill(QColor::fromRgba64(colour));
        // The mode is part of the file name, so the two cases do not overwrite each other's image.
        const QString path = QDir::temp().filePath(QStringLiteral("depth-%1.png").arg(c.mode));
        ASSERT_TRUE(image.save(path, "PNG"));

        auto document = GVDocument::create();
        ns::Error error;
        ASSERT_TRUE(document->readFromFile(path, QStringLiteral("public.png"), &error))
            << error.description().toStdString();
        document->makeWindowControllers();
        EXPECT_EQ(document->bitDepthMode(), c.mode);
        auto layer = onlyBitmapLayer(*document);
        ASSERT_TRUE(layer);
        EXPECT_EQ(layer->bitDepthMode(), c.mode);
        EXPECT_EQ(layer->readOnlyAccumulator()->format(), c.layerFormat);

        const accumulator_test::Pixel pixel = committedPixel(*layer, 2, 1);
        const float red = 1000.0f / 65535.0f;
        if (c.mode == 1) {
            // 4/255 is about 4e-4 away from the true red, so this tolerance fails if the value
            // passed through 8 bits anywhere. Half floats are coarser near 0.46, with steps of
            // about 2.4e-4, hence the wider tolerance for green.
            EXPECT_NEAR(pixel[0], red, 2e-5f);
            EXPECT_NEAR(pixel[1], 30000.0f / 65535.0f, 2e-4f);
        } else {
            EXPECT_FLOAT_EQ(pixel[0], 4.0f / 255.0f);
        }
        EXPECT_FLOAT_EQ(pixel[3], 1.0f);
        document->close();
    }
}

// A commit's undo snapshot is written into the document's undo package at the spill and undo
// brings the old pixels back exactly from there.
TEST(GVDocumentBitmapLayers, UndoSnapshotsSpillIntoTheUndoPackageAndUndoRestoresExactly) {
    OpenDocument document;
    document->setCanvasSize(QSizeF(40, 30));
    auto layer = GVBitmapLayer::layerWithSize(QSizeF(40, 30), document.document);
    document->baseGroup()->addLayer(layer);
    ASSERT_TRUE(layer->drawableAccumulator()->setCGImage(noiseImage(40, 30, 7)));
    layer->commitFrameOfDrawableAccumulator(QRectF(0, 0, 40, 30));
    QCoreApplication::processEvents();
    // The commit that fills the layer would leave an undo step and snapshot of its own. Clearing
    // them makes "Paint" the one step that the file count and the undo below refer to.
    document->removeAllUndoActions();
    const cg::ImageRef before = layer->readOnlyAccumulator()->CGImageFullCopyFromRect(QRectF(0, 0, 40, 30));
    ASSERT_TRUE(before);

    const QRectF changed(5, 4, 12, 9);
    // Drawing changes the drawable accumulator; the commit that follows moves the changed
    // rectangle to the read-only one and records the old pixels for undo.
    layer->drawableAccumulator()->setImage(
        ci::CIImage::imageWithColor(ci::CIColor(1, 0, 0, 1))->imageByCroppingToRect(changed), changed);
    layer->commitFrameOfDrawableAccumulator(changed, QStringLiteral("Paint"));
    const cg::ImageRef after = layer->readOnlyAccumulator()->CGImageFullCopyFromRect(QRectF(0, 0, 40, 30));
    // If the paint had changed nothing, the comparisons after undo and redo would pass without
    // proving anything.
    ASSERT_FALSE(samePixels(before, after));

    // The snapshot belongs to the document's package; the document's tick spills it.
    EXPECT_FALSE(document->theUndoPackage().isEmpty());
    // The package folder exists right after the commit, but nothing is written until the
    // notification below is sent.
    EXPECT_TRUE(undoFiles(*document.document).isEmpty());
    document->sendUndoWriteNotifications();
    // The file is written on a queue, so the count is reliable once the queue has run empty and
    // the main thread has handled what it posted.
    document->undoWriteQueue()->waitUntilEmpty();
    QCoreApplication::processEvents();
    const QStringList files = undoFiles(*document.document);
    ASSERT_EQ(files.size(), 1);
    // The changed area is 12 by 9 pixels at 4 bytes each, 432 bytes, so the file must hold at
    // least the raw pixels of that rectangle.
    EXPECT_GE(QFileInfo(QDir(document->theUndoPackage()).filePath(files[0])).size(), 12 * 9 * 4);

    ASSERT_TRUE(document->undoManager()->canUndo());
    document->undoManager()->undo();
    EXPECT_TRUE(
        samePixels(layer->readOnlyAccumulator()->CGImageFullCopyFromRect(QRectF(0, 0, 40, 30)), before));
    document->undoManager()->redo();
    EXPECT_TRUE(
        samePixels(layer->readOnlyAccumulator()->CGImageFullCopyFromRect(QRectF(0, 0, 40, 30)), after));
}

// However many layers fail, the user is told once per opening.
TEST(GVDocumentBitmapLayers, LayerThatCouldNotBeReadIsToldOnce) {
    QStringList alerts;
    // The responder answers alerts in place of a user and notes their text. It refers to alerts by
    // reference, so the list has to outlive it.
    auto previous = KLAlert::setAutomaticResponder([&](const KLAlert::Request &request) {
        alerts << request.informativeText;
        return KLAlert::Response{};
    });
    {
        OpenDocument document;
        auto first = GVBitmapLayer::layerWithSize(QSizeF(4, 4), document.document);
        first->setLayerName(QStringLiteral("Sky"));
        auto second = GVBitmapLayer::layerWithSize(QSizeF(4, 4), document.document);
        document->layerCouldNotBeRead(*first, QStringLiteral("no frame"));
        document->layerCouldNotBeRead(*second, QStringLiteral("no image data"));
        // The alert comes from the event loop, not from the calls above. The extra round of events
        // afterwards gives a second alert the chance to show up and fail the count.
        spinUntil([&] { return !alerts.isEmpty(); }, 5000);
        QCoreApplication::processEvents();
    }
    // The old responder goes back before the assertion, because a failing ASSERT returns from the
    // test at once and would leave this one installed.
    KLAlert::setAutomaticResponder(std::move(previous));
    ASSERT_EQ(alerts.size(), 1);
    // The one alert names the first layer that failed, together with its reason.
    EXPECT_TRUE(alerts[0].contains(QStringLiteral("“Sky”, no frame"))) << alerts[0].toStdString();
}
