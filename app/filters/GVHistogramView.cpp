#include "filters/GVHistogramView.h"

#include "foundation/GVCoreImageHelpers.h"

#include "cg/BitmapContext.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>

GVHistogramView::GVHistogramView(QWidget *parent) : QWidget(parent) {}

void GVHistogramView::setInputImage(const ci::CIImagePtr &image) {
    for (auto &channel : bins_)
        channel.clear();
    inputImage_ = image;
    if (image && !image->extent().isEmpty() && (image->extent().x() != 0 || image->extent().y() != 0))
        inputImage_ = image->imageByTranslating(-image->extent().x(), -image->extent().y());
    if (inputImage_) {
        // The small view needs no more than the scaled measure of large images.
        if (const cg::BitmapContextRef histogram =
                GVCGBitmapDataFloatContextHistogramFromCIImageCreate(inputImage_, false)) {
            const auto *bins = reinterpret_cast<const float *>(histogram->constData());
            for (int c = 0; c < 3; ++c) {
                bins_[size_t(c)].resize(256);
                for (int v = 0; v < 256; ++v)
                    bins_[size_t(c)][size_t(v)] = bins[v * 4 + c];
            }
        }
    }
    update();
}

void GVHistogramView::paintEvent(QPaintEvent *) {
    if (isEmpty()) return;
    float tallest = 0;
    for (const auto &channel : bins_)
        tallest = std::max(tallest, *std::max_element(channel.begin(), channel.end()));
    if (tallest <= 0) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double w = width(), h = height();
    const QColor colours[3] = {QColor(255, 60, 60, 120), QColor(60, 220, 60, 120), QColor(70, 110, 255, 120)};
    painter.setCompositionMode(QPainter::CompositionMode_Plus);
    for (int c = 0; c < 3; ++c) {
        QPainterPath area;
        area.moveTo(0, h);
        for (int v = 0; v < 256; ++v)
            area.lineTo(v * w / 255.0, h - h * bins_[size_t(c)][size_t(v)] / tallest);
        area.lineTo(w, h);
        area.closeSubpath();
        painter.fillPath(area, colours[c]);
    }
}
