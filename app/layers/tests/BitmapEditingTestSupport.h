#pragma once

#include "GVBitmapLayerTestSupport.h"
#include "LayerExtrasTestSupport.h"
#include "layers/GVGroupLayer.h"

#include "ci/CIContext.h"

#include <QImage>
#include <functional>

// A canvas double for the editing operations: it holds the selection (a mask image in canvas
// coordinates, white where selected, and its bounds), a crop frame, the modifiers of a synthetic
// event, the palette colours, and counts beeps and selection inversions.
class EditingCanvas : public ServicesCanvas {
public:
    bool shouldRestrictToSelection() const override { return selectionMask != nullptr; }
    bool hasSelection() const override { return selectionMask != nullptr; }
    void invertSelection() override { ++inversions; }
    QRectF cropAccessoryFrame() const override { return crop; }
    void removeCropAccessory() override { crop = QRectF(); }
    Qt::KeyboardModifiers currentEventModifierFlags() const override { return modifiers; }
    QColor paletteFillColor() const override { return fill; }
    QColor paletteStrokeColor() const override { return stroke; }
    void beep() override { ++beeps; }

    ci::CIImagePtr selectionMask;
    QRectF selectionBounds;
    QRectF crop;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    QColor fill = QColor(0, 255, 0);
    QColor stroke = QColor(0, 0, 255);
    int beeps = 0;
    int inversions = 0;
};

// A headless document whose selection is the canvas double's.
class EditingDocument : public FakeDocument, public GVBitmapLayerDocument {
public:
    // The document (of the subclass when one is given) with an empty base group and the canvas double.
    template <class Document = EditingDocument> static std::shared_ptr<Document> make(QSizeF canvasSize) {
        auto document = std::make_shared<Document>();
        document->size = canvasSize;
        document->base = GVGroupLayer::layerWithSize(QSizeF(), document);
        document->base->setIsBaseGroup(true);
        document->editingCanvas = std::make_shared<EditingCanvas>();
        document->canvasView = document->editingCanvas;
        return document;
    }
    int bitDepthMode() const override { return 0; }
    cg::ColorSpaceRef colorSpace() const override { return cg::ColorSpace::sRGB(); }
    // The document default: no working space of its own, so pixels blend as stored.
    QVariantMap contextOptions() const override {
        return {{ci::kCIContextWorkingColorSpace, QVariant::fromValue(cg::ColorSpaceRef())}};
    }
    ci::CIImagePtr canvasSelectionMaskImage() const override { return editingCanvas->selectionMask; }
    QRectF canvasSelectionBounds() const override { return editingCanvas->selectionBounds; }
    QString documentSessionUUID() const override { return QStringLiteral("document-session"); }
    ci::CIImagePtr superResolutionImageForLayer(const GVBitmapLayer &) const override {
        return superResolution;
    }
    GVBitmapSnapshotPtr undoSnapshot(const cg::ImageRef &image, const QRectF &frame) override {
        snapshotFrames.push_back(frame);
        return GVBitmapSnapshot::inMemory(image, frame);
    }
    void resize(QSizeF newSize) { size = newSize; }

    std::vector<QRectF> snapshotFrames;
    std::shared_ptr<EditingCanvas> editingCanvas;
    ci::CIImagePtr superResolution;
};

// A layer in an editing document, its undo history empty.
struct EditingFixture {
    explicit EditingFixture(QSizeF layerSize = QSizeF(40, 30), QSizeF canvasSize = QSizeF(100, 80)) {
        document = EditingDocument::make(canvasSize);
        layer = GVBitmapLayer::layerWithSize(layerSize, document);
        document->base->addLayer(layer);
        QCoreApplication::processEvents();
        document->undoManager()->removeAllActions();
    }
    ~EditingFixture() { document->close(); }
    EditingFixture(const EditingFixture &) = delete;
    EditingFixture &operator=(const EditingFixture &) = delete;

    ns::UndoManager &undo() { return *document->undoManager(); }
    EditingCanvas &canvas() { return *document->editingCanvas; }
    // Paints and commits a solid rectangle (layer coordinates), leaving no undo step behind.
    void fill(const QRectF &rect, double r, double g, double b, double a = 1) {
        paint(*layer, rect, r, g, b, a);
        layer->commitFrameOfDrawableAccumulator(rect);
        QCoreApplication::processEvents();
        undo().removeAllActions();
    }
    // A hard-edged rectangular selection (canvas coordinates).
    void select(const QRectF &rect) {
        canvas().selectionMask = accumulator_test::solid(1, 1, 1, 1)
                                     ->imageByCroppingToRect(rect)
                                     ->imageByCompositingOverImage(accumulator_test::solid(0, 0, 0, 1))
                                     ->imageByCroppingToRect(document->canvasBounds());
        canvas().selectionBounds = rect;
    }
    // A selection whose grey level is given per canvas pixel (y up).
    void selectWith(const QRectF &bounds, const std::function<double(int x, int y)> &level) {
        const QSizeF canvasSize = document->canvasBounds().size();
        QImage mask(int(canvasSize.width()), int(canvasSize.height()), QImage::Format_RGBA8888);
        for (int y = 0; y < mask.height(); ++y)
            for (int x = 0; x < mask.width(); ++x) {
                const int v = qRound(255 * level(x, y));
                mask.setPixelColor(x, mask.height() - 1 - y, QColor(v, v, v));
            }
        canvas().selectionMask =
            ci::CIImage::imageWithCGImage(cg::Image::createFromQImage(mask, cg::ColorSpace::sRGB()));
        canvas().selectionBounds = bounds;
    }
    void deselect() {
        canvas().selectionMask = nullptr;
        canvas().selectionBounds = QRectF();
    }

    std::shared_ptr<EditingDocument> document;
    std::shared_ptr<GVBitmapLayer> layer;
};

// The committed pixel of the layer at a canvas point.
inline accumulator_test::Pixel canvasPixel(GVBitmapLayer &layer, int x, int y) {
    const QPointF p = layer.translateCanvasPointToLayerPoint(QPointF(x, y));
    if (!layer.bounds().contains(p)) return accumulator_test::kClear;
    return committedPixel(layer, int(p.x()), int(p.y()));
}

// Counts the undo steps one operation records.
template <class F> int stepsOf(ns::UndoManager &manager, F &&change) {
    QCoreApplication::processEvents();
    const int before = manager.undoCount();
    manager.beginUndoGrouping();
    change();
    manager.endUndoGrouping();
    return manager.undoCount() - before;
}
