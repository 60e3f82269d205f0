#pragma once

#include "DocumentTestSupport.h"
#include "document/GVWindowControllerInterface.h"
#include "layers/GVBitmapLayer.h"
#include "layers/GVCanvasInterface.h"
#include "layers/GVGroupLayer.h"
#include "layers/GVLayerCanvasServices.h"
#include "layers/tests/QuietCanvasTestSupport.h"
#include "ns/UndoManager.h"

#include <QCoreApplication>
#include <QStringList>
#include <cmath>
#include <memory>
#include <vector>

// A canvas that records what the document's tree and geometry commands ask of it.
class GeometryCanvas : public QuietCanvas {
public:
    void showNotificationWithString(const QString &text, int kind) override {
        notices.append(text);
        kinds.push_back(kind);
    }
    void beep() override { ++beeps; }
    void askToCommitCurrentAccessory(bool, const std::shared_ptr<GVLayer> &) override { ++accessoryCommits; }
    void selectLayerInPalette(const std::shared_ptr<GVLayer> &layer) override {
        paletteSelections.push_back(layer);
    }
    Qt::KeyboardModifiers currentEventModifierFlags() const override { return modifiers; }
    bool hasSelection() const override { return !selection.isEmpty(); }
    QRectF selectionBounds() const override { return selection; }
    void clearSelection() override { selection = QRectF(); }
    bool beginCroppingWithFrame(const QRectF &frame) override {
        cropFrames.push_back(frame);
        return true;
    }
    void rulerOffsetBy(QPointF offset) override { rulerOffsets.push_back(offset); }
    void canvasDidResize() override { ++resizes; }
    void documentDidScaleXBy(double x, double y) override { scales.emplace_back(x, y); }
    void rulerRotate(double degrees) override { rulerRotations.push_back(degrees); }

    QStringList notices;
    std::vector<int> kinds;
    int beeps = 0;
    int accessoryCommits = 0;
    std::vector<std::shared_ptr<GVLayer>> paletteSelections;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    QRectF selection;
    std::vector<QRectF> cropFrames;
    std::vector<QPointF> rulerOffsets;
    int resizes = 0;
    std::vector<std::pair<double, double>> scales;
    std::vector<double> rulerRotations;
};

// A window controller whose layers list shows the rows a test sets (top first), the first one selected.
class GeometryWindow : public GVWindowControllerInterface {
public:
    std::vector<int> layersListSelectedRows() const override {
        if (selectedRow < 0) return {};
        return {selectedRow};
    }
    std::shared_ptr<GVLayer> layersListItemAtRow(int row) const override {
        return row >= 0 && size_t(row) < rows.size() ? rows[size_t(row)] : nullptr;
    }
    int layersListClickedRow() const override { return clickedRow; }
    void documentUpdate() override { ++updates; }

    std::vector<std::shared_ptr<GVLayer>> rows;
    int selectedRow = -1;
    int clickedRow = -1;
    int updates = 0;
};

// A document with a recording canvas and window.
struct GeometryDocument {
    GeometryDocument(double width = 100, double height = 100) {
        document->setCanvas(canvas);
        document->setWindowController(window);
        document->setCanvasSize(QSizeF(width, height));
    }
    ~GeometryDocument() { document->close(); }
    GVDocument *operator->() const { return document.document.get(); }
    std::shared_ptr<GVDocument> doc() const { return document.document; }
    ns::UndoManager &undo() { return *document->undoManager(); }
    // Ends the current event: the undo group of the changes made so far closes.
    void endEvent() { QCoreApplication::processEvents(); }

    // A bitmap layer of a solid colour over a canvas rectangle, added on top of the group (the base
    // group when none).
    std::shared_ptr<GVBitmapLayer> addSolid(const QString &name, const QRectF &rect, const ci::CIColor &color,
                                            std::shared_ptr<GVGroupLayer> group = nullptr) {
        auto layer = GVBitmapLayer::layerWithCIImage(
            ci::CIImage::imageWithColor(color)->imageByCroppingToRect(rect), QPointF(0, 0), doc());
        layer->setLayerName(name);
        (group ? group : document->baseGroup())->addLayer(layer);
        return layer;
    }
    std::shared_ptr<GVGroupLayer> addGroup(const QString &name,
                                           std::shared_ptr<GVGroupLayer> group = nullptr) {
        auto added = std::make_shared<GVGroupLayer>();
        added->setLayerName(name);
        (group ? group : document->baseGroup())->addLayer(added);
        return added;
    }
    // Names of a group's children, bottom first.
    static QStringList names(const std::shared_ptr<GVGroupLayer> &group) {
        QStringList result;
        for (const auto &layer : group->layers())
            result.append(layer->layerName());
        return result;
    }
    QStringList topNames() const { return names(document->baseGroup()); }

    OpenDocument document;
    std::shared_ptr<GeometryCanvas> canvas = std::make_shared<GeometryCanvas>();
    std::shared_ptr<GeometryWindow> window = std::make_shared<GeometryWindow>();
};

// The 8-bit premultiplied components of a pixel of an image (row 0 is the top).
inline std::array<int, 4> pixelAt(const cg::ImageRef &image, int x, int y) {
    const uint8_t *row = image->constScanLine(size_t(y)) + size_t(x) * 4;
    return {row[0], row[1], row[2], row[3]};
}
