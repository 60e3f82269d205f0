#pragma once

#include "DocumentTestSupport.h"
#include "layers/tests/SelectionTestSupport.h"

#include "document/GVDocument.h"
#include "document/GVDocumentController.h"
#include "document/GVPasteboardHelper.h"
#include "layers/GVGroupLayer.h"
#include "ns/Pasteboard.h"

#include <QImage>
#include <optional>

// The canvas double of the clipboard tests: a real selection mask, the quick-mask switch, the crop
// frame, the zoom and the middle of the visible area.
class ClipboardCanvas : public SelectionCanvas {
public:
    QPointF canvasLocationInCenterOfScrollView() const override {
        return visibleMiddle.value_or(SelectionCanvas::canvasLocationInCenterOfScrollView());
    }
    std::optional<QPointF> visibleMiddle;
};

// A document with a window-like canvas, registered with the document controller (so that its layers
// are found by session identifier) and closed at the end.
struct ClipboardDocument {
    explicit ClipboardDocument(QSizeF size = QSizeF(200, 100)) {
        static const bool installed = [] {
            GVInstallClipboardServices();
            return true;
        }();
        (void)installed;
        document = GVDocument::create();
        document->setCanvasSize(size);
        canvas = std::make_shared<ClipboardCanvas>();
        canvas->document = document;
        document->setCanvas(canvas);
        document->makeWindowControllers();
        GVDocumentController::gvshared().addDocument(document);
    }
    ~ClipboardDocument() { close(); }
    void close() {
        if (!document) return;
        GVDocumentController::gvshared().removeDocument(document.get());
        canvas->mask.reset();
        document->close();
        document.reset();
    }
    GVDocument *operator->() const { return document.get(); }

    // A bitmap layer of a solid colour at a canvas place, added on top.
    std::shared_ptr<GVBitmapLayer> addSolid(const QString &name, const QRectF &frame, QColor color) {
        QImage image(frame.size().toSize(), QImage::Format_RGBA8888_Premultiplied);
        image.fill(color);
        auto layer = GVBitmapLayer::layerWithImage(cg::Image::createFromQImage(image, cg::ColorSpace::sRGB()),
                                                   frame.topLeft(), document);
        layer->setLayerName(name);
        document->baseGroup()->addLayer(layer);
        return layer;
    }
    void select(const QRectF &rect) {
        canvas->selectionMaskLayer()->placeBezierPath(cg::Path::bezierPathWithRect(rect), 0);
    }

    std::shared_ptr<GVDocument> document;
    std::shared_ptr<ClipboardCanvas> canvas;
};

// An image of one colour.
inline cg::ImageRef solidImage(QSize size, QColor color) {
    QImage image(size, QImage::Format_RGBA8888_Premultiplied);
    image.fill(color);
    return cg::Image::createFromQImage(image, cg::ColorSpace::sRGB());
}

// The alpha (0–255) of a pixel of an image, y up from the bottom-left pixel.
inline int alphaOf(const cg::ImageRef &image, int x, int y) {
    const QImage q = image->toQImage();
    return qAlpha(q.pixel(x, q.height() - 1 - y));
}

// The general pasteboard emptied for a test.
inline ns::Pasteboard &clearedGeneralPasteboard() {
    ns::Pasteboard &pasteboard = ns::Pasteboard::generalPasteboard();
    pasteboard.clearContents();
    return pasteboard;
}
