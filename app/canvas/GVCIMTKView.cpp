/*
 * Gathers marked rectangles into one pending rectangle, has the delegate draw that area into a
 * frame image, and copies the image to the widget on paint. Marks come in points with y up and the
 * delegate gets device pixels, also y up, while Qt's update and paint rectangles run y down. A
 * paint with nothing pending or missed shows the stored image again.
 */
#include "canvas/GVCIMTKView.h"

#include "ns/UserDefaults.h"

#include <QPaintEvent>
#include <QPainter>
#include <cmath>

namespace {

QRectF unite(const QRectF &a, const QRectF &b) {
    // A negative width means nothing collected yet; a zero-width rectangle still counts and
    // stretches the union.
    if (a.width() < 0) return b;
    if (b.width() < 0) return a;
    const double x0 = std::min(a.x(), b.x()), y0 = std::min(a.y(), b.y());
    const double x1 = std::max(a.x() + a.width(), b.x() + b.width());
    const double y1 = std::max(a.y() + a.height(), b.y() + b.height());
    return QRectF(x0, y0, x1 - x0, y1 - y0);
}

} // namespace

void GVCIMTKViewTextureUpdate::appendUpdateFrame(const QRectF &frame) {
    lastUpdateFrame_ = unite(lastUpdateFrame_, frame);
}

GVCIMTKView::GVCIMTKView(QWidget *parent) : QWidget(parent), backingStore_(std::make_shared<int>(0)) {
    setAttribute(Qt::WA_OpaquePaintEvent);
}

bool GVCIMTKView::acceptsFirstMouse(bool comboSliderWindowWasKey) const {
    if (firstClickPolicy_ == 0) return comboSliderWindowWasKey;
    return firstClickPolicy_ != 2;
}

void GVCIMTKView::setNeedsDisplayInRect(const QRectF &rect) {
    // Drops floating-point noise before floor and ceil: an edge at 30.000000000000004 becomes 30,
    // where ceil alone would give 31.
    auto cut = [](double v) { return std::round(v * 1e11) / 1e11; };
    const double x0 = std::floor(cut(rect.x())), y0 = std::floor(cut(rect.y()));
    const double x1 = std::ceil(cut(rect.x() + rect.width())), y1 = std::ceil(cut(rect.y() + rect.height()));
    const QRectF integral(x0, y0, x1 - x0, y1 - y0);
    currentUpdateRect_ = unite(currentUpdateRect_, integral);
    // Flips to y down: in a view 100 high, y 10 with height 20 becomes top 70.
    update(
        QRectF(integral.x(), height() - integral.y() - integral.height(), integral.width(), integral.height())
            .toAlignedRect());
}

QRectF GVCIMTKView::updateRectForTexture(const std::shared_ptr<const void> &texture) {
    QRectF result = currentUpdateRect_;
    bool matched = false;
    std::optional<size_t> gone;
    for (size_t i = 0; i < records_.size(); ++i) {
        GVCIMTKViewTextureUpdate &record = records_[i];
        if (record.textureIsGone()) {
            // Only the index is kept, since erasing here would shift records still to be visited;
            // the push_back below leaves it valid.
            if (!gone) gone = i;
            continue;
        }
        if (record.texture() == texture) {
            result = unite(result, record.lastUpdateFrame());
            record.resetUpdateFrame();
            matched = true;
        } else if (currentUpdateRect_.width() >= 0) {
            // Records not drawn this time owe this rectangle on their next turn.
            record.appendUpdateFrame(currentUpdateRect_);
        }
    }
    if (!matched) {
        GVCIMTKViewTextureUpdate record;
        record.setTexture(texture);
        records_.push_back(record);
        result = QRectF(0, 0, width(), height());
    }
    // One record of a freed drawable goes per call.
    if (gone) records_.erase(records_.begin() + std::ptrdiff_t(*gone));
    return result;
}

QImage &GVCIMTKView::frameImage() {
    const double ratio = devicePixelRatioF();
    const QSize pixels(int(std::ceil(width() * ratio)), int(std::ceil(height() * ratio)));
    // At least 1×1, because a QImage without pixels is null and cannot be painted into.
    if (frame_.size() != pixels.expandedTo(QSize(1, 1))) {
        frame_ = QImage(pixels.expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
        frame_.fill(Qt::black);
        frame_.setDevicePixelRatio(ratio);
    }
    return frame_;
}

bool GVCIMTKView::drawNow() {
    if (!drawDelegate_ || haltDelegateDrawCalls_) return false;
    frameImage();
    QRectF rect(0, 0, width(), height());
    if (!ns::UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("GVFullMetalDraw")))
        rect = updateRectForTexture(backingStore_).intersected(QRectF(0, 0, width(), height()));
    if (rect.width() <= 0 || rect.height() <= 0) return false;
    const double ratio = devicePixelRatioF();
    drawDelegate_->drawInGVCIMTKView(
        this, QRectF(rect.x() * ratio, rect.y() * ratio, rect.width() * ratio, rect.height() * ratio));
    // Cleared only after the delegate was called, so marks made while drawing is halted pile up
    // for the next drawn frame.
    resetDisplayRect();
    return true;
}

void GVCIMTKView::paintEvent(QPaintEvent *event) {
    drawNow();
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    const QRect r = event->rect();
    const double ratio = frame_.devicePixelRatio();
    painter.drawImage(QRectF(r), frame_,
                      QRectF(r.x() * ratio, r.y() * ratio, r.width() * ratio, r.height() * ratio));
}
