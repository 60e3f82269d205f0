/*
 * Provides the document double, fixture and pixel helpers that bitmap layer tests are built on.
 * BitmapTestDocument answers the layer's questions from plain fields and records what the layer
 * reports back, so a test sets fields before an action and reads the records after it.
 * BitmapFixture puts one layer into such a document and clears the undo history. paint changes the
 * drawable buffer without committing, so a test commits before it looks with committedPixel;
 * livePixel sees the change at once.
 */
#pragma once

#include "AccumulatorTestSupport.h"
#include "LayerTestSupport.h"
#include "layers/GVBitmapLayer.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <vector>

// A document with the bitmap services: a chosen depth, sRGB, memory or surface buffers, and a record
// of the undo snapshots and damaged-layer reports.
class BitmapTestDocument : public FakeDocument, public GVBitmapLayerDocument {
public:
    // The base group takes the document as a shared pointer, so it is made here, after
    // make_shared, and not in a constructor, where no shared pointer exists yet. Depth mode and
    // buffer kind are set first so that they already hold when the group is created.
    static std::shared_ptr<BitmapTestDocument> make(QSizeF canvasSize = QSizeF(100, 80), int mode = 0,
                                                    bool surfaces = false) {
        auto document = std::make_shared<BitmapTestDocument>();
        document->size = canvasSize;
        document->mode = mode;
        document->surfaces = surfaces;
        document->base = GVGroupLayer::layerWithSize(QSizeF(), document);
        document->base->setIsBaseGroup(true);
        return document;
    }

    int bitDepthMode() const override { return mode; }
    cg::ColorSpaceRef colorSpace() const override { return cg::ColorSpace::sRGB(); }
    bool useIOSurface() const override { return surfaces; }
    // Notes the frame of each snapshot, then keeps the pixels in memory, so undo in these tests
    // needs no file.
    GVBitmapSnapshotPtr undoSnapshot(const cg::ImageRef &image, const QRectF &frame) override {
        snapshotFrames.push_back(frame);
        return GVBitmapSnapshot::inMemory(image, frame);
    }
    void layerCouldNotBeRead(const GVLayer &, const QString &reason) override { damageReports << reason; }
    // Kept apart from damageReports, because short data is reported to the document without making
    // the layer damaged.
    void layerPixelDataWasShort(const GVBitmapLayer &layer) override { shortLayers << layer.layerName(); }
    ci::CIImagePtr canvasSelectionMaskImage() const override { return selectionMask; }
    QRectF canvasSelectionBounds() const override { return selectionBounds; }
    int selectedToolTag() const override { return toolTag; }

    int mode = 0;
    bool surfaces = false;
    std::vector<QRectF> snapshotFrames;
    QStringList damageReports;
    QStringList shortLayers;
    // Handed out as they stand by the overrides above. The document does not derive the bounds
    // from the mask, so a test that sets one has to set a matching other.
    ci::CIImagePtr selectionMask;
    QRectF selectionBounds;
    int toolTag = -1;
};

// A layer of the given size in a fresh document, its undo history empty.
struct BitmapFixture {
    // The order matters: the document needs its base group before the layer can be added, and
    // pending events run before the history is cleared, so that work queued by the set-up does not
    // appear later as an undo step.
    explicit BitmapFixture(QSizeF layerSize = QSizeF(40, 30), QSizeF canvasSize = QSizeF(100, 80),
                           int mode = 0, bool surfaces = false) {
        document = BitmapTestDocument::make(canvasSize, mode, surfaces);
        layer = GVBitmapLayer::layerWithSize(layerSize, document);
        document->base->addLayer(layer);
        QCoreApplication::processEvents();
        document->undoManager()->removeAllActions();
    }
    ~BitmapFixture() { document->close(); }
    // A copy would share the document and close it a second time in its destructor.
    BitmapFixture(const BitmapFixture &) = delete;
    BitmapFixture &operator=(const BitmapFixture &) = delete;

    ns::UndoManager &undo() { return *document->undoManager(); }

    std::shared_ptr<BitmapTestDocument> document;
    std::shared_ptr<GVBitmapLayer> layer;
};

// Paints a solid colour into the rectangle of the layer's main buffer (layer coordinates).
inline void paint(GVBitmapLayer &layer, const QRectF &rect, double r, double g, double b, double a = 1) {
    // The colour image is cropped to the same rectangle it is written to, so pixels around it keep
    // their value.
    layer.drawableAccumulator()->setImage(accumulator_test::solid(r, g, b, a)->imageByCroppingToRect(rect),
                                          rect);
}

inline accumulator_test::Pixel committedPixel(GVBitmapLayer &layer, int x, int y) {
    return accumulator_test::pixelAt(*layer.readOnlyAccumulator(), x, y);
}

inline accumulator_test::Pixel livePixel(GVBitmapLayer &layer, int x, int y) {
    // Reads the buffer that paint writes to, so uncommitted changes show here.
    return accumulator_test::pixelAt(*layer.drawableAccumulator(), x, y);
}
