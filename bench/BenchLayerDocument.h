#pragma once

// The headless document the layer benchmarks share.

#include "layers/GVBitmapLayer.h"
#include "layers/GVDocumentInterface.h"
#include "layers/GVGroupLayer.h"
#include "ns/UndoManager.h"

#include <QRectF>
#include <QSizeF>
#include <QStringList>
#include <memory>

// A document without a window: its layers hang under `base` on a canvas of the given size in sRGB,
// 8 bits a channel; it saves no composite and has no canvas view unless a subclass gives one.
class BenchLayerDocument : public GVDocumentInterface, public GVBitmapLayerDocument {
public:
    explicit BenchLayerDocument(QSizeF size) : size_(size) {}

    std::shared_ptr<GVGroupLayer> baseGroup() const override { return base; }
    QRectF canvasBounds() const override { return QRectF(QPointF(0, 0), size_); }
    void setUndoActionName(const QString &name) override { undoManager()->setActionName(name); }
    QStringList selectedLayerIDs() const override { return {}; }
    bool saveLayerCompositeImage() const override { return false; }
    QByteArray saveableDataForImageComposite(const cg::ImageRef &) override { return {}; }
    QStringList &layersToDeleteOnDatabaseSave() override { return toDelete; }
    std::shared_ptr<GVCanvasInterface> canvas() const override { return nullptr; }
    int bitDepthMode() const override { return 0; }
    cg::ColorSpaceRef colorSpace() const override { return cg::ColorSpace::sRGB(); }
    void close() override {
        if (base) base->documentIsClosing();
        base.reset();
        GVDocumentInterface::close();
    }

    std::shared_ptr<GVGroupLayer> base;
    QStringList toDelete;

private:
    QSizeF size_;
};
