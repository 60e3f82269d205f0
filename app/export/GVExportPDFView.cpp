/*
 * Reads each page's size from PDF bytes with poppler, then shows the pages as a column of image
 * labels in a scroll area. New data and a changed scale both end in render(), which rebuilds the
 * column from the stored bytes, sizes and scale. The zoom steps go through setScaleFactor, so its
 * limits and signal hold for them too.
 */
#include "export/GVExportPDFView.h"

#include "cg/Image.h"
#include "document/GVImageHelpers.h"

#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <memory>
#include <poppler-document.h>
#include <poppler-global.h>
#include <poppler-page.h>

GVExportPDFView::GVExportPDFView(QWidget *parent) : QScrollArea(parent) {
    setObjectName(QStringLiteral("pdfView"));
    setAlignment(Qt::AlignCenter);
    setBackgroundRole(QPalette::Dark);
    setWidgetResizable(false);
}

void GVExportPDFView::setPDFData(const QByteArray &data) {
    data_ = data;
    pageSizes_.clear();
    if (!data.isEmpty()) {
        // Poppler does not copy the raw bytes, so they must outlive the document, which ends with
        // this block.
        std::unique_ptr<poppler::document> document(
            poppler::document::load_from_raw_data(data.constData(), int(data.size())));
        if (document && !document->is_locked())
            for (int i = 0; i < document->pages(); ++i) {
                std::unique_ptr<poppler::page> page(document->create_page(i));
                if (!page) continue;
                const poppler::rectf box = page->page_rect(poppler::crop_box);
                pageSizes_.push_back(QSizeF(box.width(), box.height()));
            }
    }
    render();
}

QSizeF GVExportPDFView::pageSize() const {
    return pageSizes_.empty() ? QSizeF() : pageSizes_.front();
}

void GVExportPDFView::setScaleFactor(double factor) {
    // A NaN would pass through std::clamp unchanged and reach the label sizes.
    if (!std::isfinite(factor)) return;
    factor = std::clamp(factor, minimumScaleFactor, maximumScaleFactor);
    // At a limit, a further zoom step clamps to the present factor and stops here, without redraw
    // or signal.
    if (std::abs(factor - scaleFactor_) <= 1e-9) return;
    scaleFactor_ = factor;
    render();
    emit scaleFactorChanged(scaleFactor_);
}

double GVExportPDFView::scaleFactorForSizeToFit() const {
    const QSizeF page = pageSize();
    if (page.isEmpty()) return 1;
    // Takes off the 4-pixel margins render() sets on each side: a 620 x 800 viewport leaves 612 x
    // 792.
    const QSize area = viewport()->size() - QSize(8, 8);
    if (area.width() <= 0 || area.height() <= 0) return 1;
    return std::clamp(std::min(area.width() / page.width(), area.height() / page.height()),
                      minimumScaleFactor, maximumScaleFactor);
}

void GVExportPDFView::zoomIn() {
    setScaleFactor(scaleFactor_ * std::sqrt(2.0));
}

void GVExportPDFView::zoomOut() {
    setScaleFactor(scaleFactor_ / std::sqrt(2.0));
}

void GVExportPDFView::render() {
    auto *pages = new QWidget;
    auto *layout = new QVBoxLayout(pages);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(8);
    QSize total(0, 8);
    for (size_t i = 0; i < pageSizes_.size(); ++i) {
        const QSizeF points = pageSizes_[i];
        const QSize shown(std::max(1, int(std::lround(points.width() * scaleFactor_))),
                          std::max(1, int(std::lround(points.height() * scaleFactor_))));
        // Past the limit the page is rendered at the largest scale within it and magnified.
        double scale = scaleFactor_;
        const double pixels = points.width() * points.height() * scale * scale;
        // 1000 x 1000 points at scale 8 make 64e6 pixels; the root of 16/64 halves the scale to 4,
        // and the label stretches the image to 8000 x 8000.
        if (pixels > renderingPixelLimit) scale *= std::sqrt(renderingPixelLimit / pixels);
        auto *label = new QLabel(pages);
        label->setFixedSize(shown);
        label->setScaledContents(true);
        // Scale 1 is 72 dpi and page numbers start at 1. Without an image the label stays blank
        // but keeps its place.
        if (const cg::ImageRef image = GVCreateCGImageFromPDFData(data_, int(i) + 1, 72 * scale, Qt::white))
            label->setPixmap(QPixmap::fromImage(image->toQImage()));
        layout->addWidget(label, 0, Qt::AlignHCenter);
        total.setWidth(std::max(total.width(), shown.width() + 8));
        total.setHeight(total.height() + shown.height() + 8);
    }
    pages->resize(total);
    // Deletes the previous column, so pages_ has to change along with it.
    setWidget(pages);
    pages_ = pages;
}
