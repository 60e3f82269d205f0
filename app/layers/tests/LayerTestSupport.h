#pragma once

#include "layers/GVCanvasInterface.h"
#include "layers/GVDocumentInterface.h"
#include "layers/GVGroupLayer.h"
#include "ns/UndoManager.h"

#include <QCoreApplication>
#include <QRectF>
#include <memory>
#include <vector>

// A canvas that records what the layers ask of it.
class RecordingCanvas : public GVCanvasInterface {
public:
    void setCanvasNeedsDisplayInRect(const QRectF &rect) override { rects.push_back(rect); }
    void setNeedsDisplay() override { ++wholeRedraws; }
    void rebuildRF() override { ++rebuilds; }
    void setSurfaceNeedsDisplay() override { ++surfaceRedraws; }
    void appendSurfaceNeedsDisplayInCanvasRect(const QRectF &rect) override { surfaceRects.push_back(rect); }
    void commitSurfaceNeedsDisplayInCanvasWithRect(const QRectF &rect) override {
        surfaceRects.push_back(rect);
    }
    double scale() const override { return zoom; }

    std::vector<QRectF> rects, surfaceRects;
    int wholeRedraws = 0, rebuilds = 0, surfaceRedraws = 0;
    double zoom = 1.0;
};

// The least document the layers need: a base group, a canvas, an undo manager grouping by event, and
// step names applied at once.
class FakeDocument : public GVDocumentInterface {
public:
    static std::shared_ptr<FakeDocument> make(QSizeF canvasSize = QSizeF(100, 80)) {
        auto document = std::make_shared<FakeDocument>();
        document->size = canvasSize;
        document->base = GVGroupLayer::layerWithSize(QSizeF(), document);
        document->base->setIsBaseGroup(true);
        return document;
    }
    // Breaks the cycle document → base group → layers → document, as a closing document does.
    void close() override {
        if (base) base->documentIsClosing();
        base.reset();
        GVDocumentInterface::close();
    }

    std::shared_ptr<GVGroupLayer> baseGroup() const override { return base; }
    QRectF canvasBounds() const override { return QRectF(QPointF(0, 0), size); }
    void setUndoActionName(const QString &name) override {
        lastActionName = name;
        undoManager()->setActionName(name);
    }
    QStringList selectedLayerIDs() const override { return selected; }
    bool saveLayerCompositeImage() const override { return false; }
    QByteArray saveableDataForImageComposite(const cg::ImageRef &) override { return {}; }
    QStringList &layersToDeleteOnDatabaseSave() override { return toDelete; }
    std::shared_ptr<GVCanvasInterface> canvas() const override { return canvasView; }
    cg::ColorSpaceRef colorSpace() const override { return space; }

    std::shared_ptr<GVGroupLayer> base;
    cg::ColorSpaceRef space;
    std::shared_ptr<RecordingCanvas> canvasView = std::make_shared<RecordingCanvas>();
    QSizeF size;
    QStringList selected, toDelete;
    QString lastActionName;
};

// Closes the group the last event opened, then runs `change` inside one undo group and answers
// whether it recorded a step.
template <class F> bool recordsStep(ns::UndoManager &manager, F &&change) {
    QCoreApplication::processEvents();
    const int before = manager.undoCount();
    manager.beginUndoGrouping();
    change();
    manager.endUndoGrouping();
    return manager.undoCount() > before;
}
