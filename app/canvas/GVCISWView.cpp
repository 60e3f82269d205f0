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

bool GVCISWViewDrawDelegate::drawInCISWView(GVCISWView *view, const std::vector<QRectF> &updateRects) {
    QRectF bounds;
    for (const QRectF &rect : updateRects)
        bounds = bounds.isEmpty() ? rect : bounds.united(rect);
    return drawInCISWView(view, bounds);
}

void GVCISWView::setNeedsDisplayInRect(const QRectF &rect) {
    const QRectF widgetRect(rect.x(), height() - rect.y() - rect.height(), rect.width(), rect.height());
    const QRect aligned = widgetRect.toAlignedRect();
    pending_ += aligned;
    // A view that is not painted for a while (hidden) keeps one rectangle rather than an ever longer list.
    if (pending_.rectCount() > 64) pending_ = pending_.boundingRect();
    update(aligned);
}

bool GVCISWView::drawNow(const QRegion &region) {
    pending_ -= region;
    const QRect bounds = region.boundingRect();
    if (bounds.isEmpty()) return false;
    // A few rectangles that leave much of their bounds untouched are drawn one by one; many small
    // ones or ones that nearly fill it cost more in per-rectangle work than the pixels saved.
    qint64 area = 0;
    for (const QRect &r : region)
        area += qint64(r.width()) * r.height();
    const int count = region.rectCount();
    if (frameIsBlank_ || count < 2 || count > 16 || area * 10 > qint64(bounds.width()) * bounds.height() * 7)
        return drawNow(
            QRectF(bounds.x(), height() - bounds.y() - bounds.height(), bounds.width(), bounds.height()));
    frameImage();
    if (!drawDelegate_) return false;
    std::vector<QRectF> rects;
    rects.reserve(size_t(count));
    for (const QRect &r : region)
        rects.emplace_back(r.x(), height() - r.y() - r.height(), r.width(), r.height());
    return drawDelegate_->drawInCISWView(this, rects);
}

bool GVCISWView::drawNow(const QRectF &updateRect) {
    pending_ -= QRectF(updateRect.x(), height() - updateRect.y() - updateRect.height(), updateRect.width(),
                       updateRect.height())
                    .toAlignedRect();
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
    drawNow(event->region());
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    const double ratio = frame_.devicePixelRatio();
    const QRectF source(r.x() * ratio, r.y() * ratio, r.width() * ratio, r.height() * ratio);
    painter.drawImage(QRectF(r), frame_, source);
}
