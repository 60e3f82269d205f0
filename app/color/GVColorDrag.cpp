/*
 * Packs a colour into Qt drag data, reads it back, and starts a drag carrying it. A drag goes to
 * the replaceable starter when one is set, otherwise a QDrag runs its own event loop inside the
 * call. Reading goes through the same validity check as the query, so data without a usable colour
 * gives an invalid colour.
 */
#include "color/GVColorDrag.h"

#include <QColor>
#include <QDrag>
#include <QMimeData>
#include <QPainter>
#include <QPixmap>
#include <QWidget>

QMimeData *GVMimeDataWithColor(const cg::Color &color) {
    auto *data = new QMimeData;
    data->setColorData(color.toQColor());
    return data;
}

bool GVMimeDataHasColor(const QMimeData *data) {
    return data && data->hasColor() && qvariant_cast<QColor>(data->colorData()).isValid();
}

cg::Color GVColorFromMimeData(const QMimeData *data) {
    if (!GVMimeDataHasColor(data)) return {};
    return cg::Color::fromQColor(qvariant_cast<QColor>(data->colorData()));
}

namespace {

GVColorDragStarter &dragStarter() {
    static GVColorDragStarter starter;
    return starter;
}

} // namespace

void GVSetColorDragStarter(GVColorDragStarter starter) {
    dragStarter() = std::move(starter);
}

bool GVStartColorDrag(const cg::Color &color, QWidget *source) {
    if (!color.isValid() || !source) return false;
    if (dragStarter()) {
        dragStarter()(color, source);
        return true;
    }
    // Qt deletes the QDrag itself after the drag, and it owns the mime data, so neither is freed
    // here.
    auto *drag = new QDrag(source);
    drag->setMimeData(GVMimeDataWithColor(color));
    QPixmap image(16, 16);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(Qt::black, 1));
        p.setBrush(color.toQColor());
        p.drawEllipse(QRectF(1, 1, 14, 14));
    }
    drag->setPixmap(image);
    drag->setHotSpot(QPoint(8, 8));
    drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
    return true;
}
