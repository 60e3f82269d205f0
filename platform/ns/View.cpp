/*
 * Converts between Qt's top-left coordinates and the bottom-left ones of unflipped widgets, with
 * the flipped flag kept as a dynamic property on the widget.
 */
#include "ns/View.h"

#include <QVariant>
#include <QWidget>
#include <cmath>

namespace ns {

namespace {
constexpr const char *kFlippedProperty = "ns_isFlipped";
}

bool isFlipped(const QWidget *widget) {
    // Null is accepted here and reads as unflipped; the geometry functions below need a widget.
    return widget && widget->property(kFlippedProperty).toBool();
}

void setFlipped(QWidget *widget, bool flipped) {
    if (widget) widget->setProperty(kFlippedProperty, flipped);
}

QRectF frame(const QWidget *widget) {
    const QRectF g = widget->geometry();
    const QWidget *parent = widget->isWindow() ? nullptr : widget->parentWidget();
    if (!parent || isFlipped(parent)) return g;
    // The low edge is measured from the parent's bottom: parent height 200, y 30 and height 50
    // give 200 - 30 - 50 = 120. The result therefore changes when the parent's height does.
    return QRectF(g.x(), parent->height() - g.y() - g.height(), g.width(), g.height());
}

void setFrame(QWidget *widget, const QRectF &f) {
    const QWidget *parent = widget->isWindow() ? nullptr : widget->parentWidget();
    const double y = (!parent || isFlipped(parent)) ? f.y() : parent->height() - f.y() - f.height();
    widget->setGeometry(int(std::lround(f.x())), int(std::lround(y)), int(std::lround(f.width())),
                        int(std::lround(f.height())));
}

QRectF bounds(const QWidget *widget) {
    return QRectF(0, 0, widget->width(), widget->height());
}

QPointF convertPointFromQt(const QWidget *widget, QPointF p) {
    return isFlipped(widget) ? p : QPointF(p.x(), widget->height() - p.y());
}

QPointF convertPointToQt(const QWidget *widget, QPointF p) {
    // Mirroring is its own inverse, so one formula serves both directions: with height 100, y 30
    // becomes 70 and 70 becomes 30.
    return convertPointFromQt(widget, p);
}

QRectF convertRectFromQt(const QWidget *widget, const QRectF &r) {
    if (isFlipped(widget)) return r;
    return QRectF(r.x(), widget->height() - r.y() - r.height(), r.width(), r.height());
}

QRectF convertRectToQt(const QWidget *widget, const QRectF &r) {
    return convertRectFromQt(widget, r);
}

bool pointInRect(QPointF p, const QRectF &r) {
    return p.x() >= r.left() && p.y() >= r.top() && p.x() < r.left() + r.width() &&
           p.y() < r.top() + r.height();
}

} // namespace ns
