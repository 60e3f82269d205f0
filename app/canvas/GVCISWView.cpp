// The raster rendering view: the whole frame lives in one image, Qt's single backing store stands
// for the platform's per-drawable records.

#include "canvas/GVCISWView.h"

#include <QPaintEvent>
#include <QPainter>
#include <cmath>

GVCISWView::GVCISWView(QWidget *parent) : QWidget(parent) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
}

ci::CIContextPtr GVCISWView::context() {
    if (!context_) context_ = ci::CIContext::context(contextOptions_);
    return context_;
}

void GVCISWView::setContextOptions(const QVariantMap &options) {
    contextOptions_ = options;
    context_.reset();
}

QImage &GVCISWView::frameImage() {
    const double ratio = devicePixelRatioOfFrame();
    const QSize pixels(int(std::ceil(width() * ratio)), int(std::ceil(height() * ratio)));
    if (frame_.size() != pixels) {
        frame_ = QImage(pixels.expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
        frame_.fill(Qt::transparent);
        frame_.setDevicePixelRatio(ratio);
        frameIsBlank_ = true;
    }
    return frame_;
}

void GVCISWView::setNeedsDisplayInRect(const QRectF &rect) {
    const QRectF widgetRect(rect.x(), height() - rect.y() - rect.height(), rect.width(), rect.height());
    update(widgetRect.toAlignedRect());
}

bool GVCISWView::drawNow(const QRectF &updateRect) {
    frameImage();
    if (!drawDelegate_) return false;
    // A new frame image holds nothing of the previous frames: the whole view is drawn into it.
    const bool blank = frameIsBlank_;
    const bool drew =
        drawDelegate_->drawInCISWView(this, blank ? QRectF(0, 0, width(), height()) : updateRect);
    if (drew) frameIsBlank_ = false;
    return drew;
}

void GVCISWView::paintEvent(QPaintEvent *event) {
    const QRect r = event->rect();
    drawNow(QRectF(r.x(), height() - r.y() - r.height(), r.width(), r.height()));
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    const double ratio = frame_.devicePixelRatio();
    const QRectF source(r.x() * ratio, r.y() * ratio, r.width() * ratio, r.height() * ratio);
    painter.drawImage(QRectF(r), frame_, source);
}
