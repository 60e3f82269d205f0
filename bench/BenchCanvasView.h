#pragma once

// A document's canvas in a plain window of a given size, as the canvas benchmarks measure it.

#include "canvas/GVCISWView.h"
#include "canvas/GVCanvas.h"
#include "canvas/GVCanvasScrollView.h"
#include "document/GVDocument.h"

#include <QCoreApplication>
#include <QImage>
#include <QWidget>
#include <memory>

struct BenchCanvasView {
    std::unique_ptr<QWidget> host;
    GVCanvasScrollView *scrollView = nullptr;
    GVCanvas *canvas = nullptr;

    // Shows the document's canvas in a window of the size; overlay scrollers take no room from the view.
    BenchCanvasView(const std::shared_ptr<GVDocument> &document, QSize size, bool overlayScrollers) {
        host = std::make_unique<QWidget>();
        host->resize(size);
        scrollView = new GVCanvasScrollView(host.get());
        if (overlayScrollers) scrollView->setScrollerStyle(GVCanvasScrollView::ScrollerStyle::Overlay);
        scrollView->setGeometry(QRect(QPoint(0, 0), size));
        host->show();
        QCoreApplication::processEvents();
        scrollView->endLiveResizeNow();
        canvas = new GVCanvas;
        canvas->awakeInScrollView(scrollView);
        canvas->setDocument(document);
    }
    ~BenchCanvasView() {
        canvas->jettisonFromDocument();
        host.reset();
    }
    BenchCanvasView(const BenchCanvasView &) = delete;
    BenchCanvasView &operator=(const BenchCanvasView &) = delete;

    // The whole view and the frame image the canvas draws into.
    QRectF view() const { return QRectF(0, 0, canvas->width(), canvas->height()); }
    QImage &target() { return canvas->swView()->frameImage(); }
};
