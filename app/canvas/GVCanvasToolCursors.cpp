// The tool cursors and the canvas's choice of them for the selected tool, modifiers and state.

#include "canvas/GVCanvasToolCursors.h"

#include "canvas/GVCanvas.h"
#include "canvas/GVCanvasInteraction.h"
#include "canvas/GVCanvasToolOperations.h"
#include "canvas/GVCanvasWindowInterface.h"
#include "document/GVDocument.h"
#include "layers/GVLayer.h"
#include "ns/UserDefaults.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace {

// Draws the tool's sign of a cursor name into a 16-point image.
void drawToolSign(QPainter &p, const QString &name) {
    const QRectF box(2, 2, 10, 10);
    if (name.startsWith(QLatin1String("mselect")) || name.startsWith(QLatin1String("moselect"))) {
        p.drawRect(box);
    } else if (name.startsWith(QLatin1String("oselect"))) {
        p.drawEllipse(box);
    } else if (name.startsWith(QLatin1String("cursor-lasso"))) {
        QPainterPath path;
        path.moveTo(3, 12);
        path.cubicTo(0, 2, 14, 0, 12, 8);
        path.cubicTo(11, 12, 5, 9, 6, 13);
        p.drawPath(path);
    } else if (name.startsWith(QLatin1String("cursor-wand"))) {
        p.drawLine(QPointF(7, 7), QPointF(14, 14));
        p.drawLine(QPointF(7, 2), QPointF(7, 4));
        p.drawLine(QPointF(2, 7), QPointF(4, 7));
        p.drawLine(QPointF(10, 7), QPointF(12, 7));
    } else if (name.startsWith(QLatin1String("cursor-polyselect"))) {
        p.drawPolygon(QPolygonF({QPointF(7, 14), QPointF(2, 4), QPointF(9, 2), QPointF(14, 9)}));
        if (name.endsWith(QLatin1String("close"))) p.drawEllipse(QRectF(5, 12, 4, 4));
    } else if (name == QLatin1String("tol-paintbucket")) {
        p.drawPolygon(QPolygonF({QPointF(3, 8), QPointF(9, 2), QPointF(14, 8), QPointF(8, 14)}));
        p.drawLine(QPointF(3, 8), QPointF(3, 16));
    } else if (name.startsWith(QLatin1String("cursor-bezier"))) {
        p.drawLine(QPointF(6, 0), QPointF(2, 10));
        p.drawLine(QPointF(6, 0), QPointF(10, 10));
        p.drawLine(QPointF(2, 10), QPointF(10, 10));
    } else if (name.startsWith(QLatin1String("cursor-text")) || name == QLatin1String("cursor-path-text")) {
        p.drawLine(QPointF(4, 2), QPointF(4, 16));
        p.drawLine(QPointF(2, 2), QPointF(6, 2));
        p.drawLine(QPointF(2, 16), QPointF(6, 16));
    } else if (name == QLatin1String("cursor-crop")) {
        p.drawLine(QPointF(4, 0), QPointF(4, 12));
        p.drawLine(QPointF(4, 12), QPointF(16, 12));
        p.drawLine(QPointF(0, 4), QPointF(12, 4));
        p.drawLine(QPointF(12, 4), QPointF(12, 16));
    } else if (name == QLatin1String("cursor-ruler")) {
        p.drawLine(QPointF(6, 0), QPointF(6, 12));
        p.drawLine(QPointF(0, 6), QPointF(12, 6));
    } else {
        p.drawRect(box);
    }
    // The selection mode's sign in the lower right corner.
    const QPointF c(13, 13);
    if (name.endsWith(QLatin1String("-add")) || name.endsWith(QLatin1String("-intersect"))) {
        p.drawLine(c - QPointF(2, 0), c + QPointF(2, 0));
        if (name.endsWith(QLatin1String("-add")))
            p.drawLine(c - QPointF(0, 2), c + QPointF(0, 2));
        else
            p.drawLine(c - QPointF(2, 2), c + QPointF(2, 2));
    } else if (name.endsWith(QLatin1String("-subtract"))) {
        p.drawLine(c - QPointF(2, 0), c + QPointF(2, 0));
    }
}

} // namespace

ns::CursorPtr GVNamedToolCursor(const QString &name, QPoint hotSpot) {
    static QHash<QString, ns::CursorPtr> cache;
    const QString key = name + QString::asprintf("@%d,%d", hotSpot.x(), hotSpot.y());
    if (auto it = cache.constFind(key); it != cache.constEnd()) return *it;
    QPixmap image(18, 18);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        // A white halo under a black line keeps the sign readable on every image.
        p.setPen(QPen(Qt::white, 3));
        drawToolSign(p, name);
        p.setPen(QPen(Qt::black, 1));
        drawToolSign(p, name);
    }
    auto cursor = std::make_shared<const ns::Cursor>(image, hotSpot);
    cache.insert(key, cursor);
    return cursor;
}

ns::CursorPtr GVToolCursor::cursor() const {
    switch (kind) {
    case None:
        return nullptr;
    case Shape:
        return std::make_shared<const ns::Cursor>(QCursor(shape));
    case Image:
        return GVNamedToolCursor(image, hotSpot);
    case BrushOutline: {
        // The outline's size on screen in points.
        const double points = std::max(3.0, brushSize * scale / std::max(1.0, retinaScale));
        const int side = int(std::ceil(points)) + 2;
        QPixmap outline(side, side);
        outline.fill(Qt::transparent);
        QPainter p(&outline);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r(1, 1, points, points);
        for (const auto &[color, width] :
             {std::pair{QColor(Qt::white), 3.0}, std::pair{QColor(Qt::black), 1.0}}) {
            p.setPen(QPen(color, width));
            if (square)
                p.drawRect(r);
            else
                p.drawEllipse(r);
            if (crossOut) {
                p.drawLine(r.topLeft(), r.bottomRight());
                p.drawLine(r.topRight(), r.bottomLeft());
            }
        }
        p.end();
        return std::make_shared<const ns::Cursor>(outline, QPoint(side / 2, side / 2));
    }
    }
    return nullptr;
}

GVToolCursor GVCanvas::toolCursorForModifiers(quint64 flags) const {
    GVToolCursor c;
    const int tool = selectedToolTag();
    const bool command = flags & ns::Event::CommandKeyMask;
    const bool option = flags & ns::Event::OptionKeyMask;
    const bool shift = flags & ns::Event::ShiftKeyMask;
    auto document = this->document();
    auto current = document ? document->currentLayerOrMask() : nullptr;
    ns::UserDefaults &defaults = ns::UserDefaults::standardUserDefaults();
    auto image = [&](const QString &name, QPoint hot) {
        c.kind = GVToolCursor::Image;
        c.image = name;
        c.hotSpot = hot;
    };
    auto shape = [&](Qt::CursorShape s) {
        c.kind = GVToolCursor::Shape;
        c.shape = s;
    };
    auto outline = [&](double size, bool square) {
        c.kind = GVToolCursor::BrushOutline;
        c.brushSize = size;
        c.scale = scale_;
        c.retinaScale = retinaScale_;
        c.square = square;
        c.crossOut = current && current->isGroup();
    };
    const double brush = toolOperations().brushSize();
    switch (tool) {
    case 22:
        shape(QApplication::mouseButtons() != Qt::NoButton ? Qt::ClosedHandCursor : Qt::OpenHandCursor);
        break;
    case 11:
        image(option ? QStringLiteral("cursor-zoom-out") : QStringLiteral("cursor-zoom-in"), QPoint(6, 6));
        break;
    case 12:
        image(QStringLiteral("tol-paintbucket"), QPoint(3, 16));
        break;
    case 14:
        shape(command && current && current->isShape() ? Qt::SizeAllCursor : Qt::CrossCursor);
        break;
    case 15:
        if (command && !option)
            shape(Qt::SizeAllCursor);
        else
            outline(brush, defaults.boolForKey(QStringLiteral("squareEraser")));
        break;
    case 17:
        if (command && !option)
            shape(Qt::SizeAllCursor);
        else
            outline(defaults.doubleForKey(QStringLiteral("pixelBrushSize")), true);
        break;
    case 26:
        if (command && !option)
            shape(Qt::SizeAllCursor);
        else
            outline(brush, false);
        break;
    case 27:
    case 28:
    case 29:
    case 30:
    case 36:
    case 37:
    case 38:
    case 43:
    case 48:
        outline(brush, false);
        break;
    case 49:
    case 50:
        outline(defaults.doubleForKey(QStringLiteral("repairBrushSize")), false);
        break;
    case 32:
        shape(Qt::CrossCursor);
        break;
    case 1:
    case 2:
    case 4:
        shape(command ? Qt::SizeAllCursor : Qt::CrossCursor);
        break;
    case 31:
        if ((flags & ns::Event::DeviceIndependentFlagsMask) == ns::Event::CommandKeyMask)
            shape(Qt::SizeAllCursor);
        else
            image(QStringLiteral("cursor-bezier"), QPoint(6, 0));
        break;
    case 41:
        image(QStringLiteral("cursor-bezier"), QPoint(6, 0));
        break;
    case 16:
        shape(option && current && current->isBitmap() ? Qt::DragCopyCursor : Qt::SizeAllCursor);
        break;
    case 20:
    case 39:
        if (command)
            shape(Qt::SizeAllCursor);
        else
            image(QStringLiteral("cursor-text-add"), QPoint(4, 9));
        break;
    case 42:
        if (command)
            shape(Qt::SizeAllCursor);
        else
            image(QStringLiteral("cursor-path-text"), QPoint(4, 9));
        break;
    case 23:
    case 44:
        image(QStringLiteral("cursor-crop"), QPoint(6, 7));
        break;
    case 45:
        image(QStringLiteral("cursor-ruler"), QPoint(6, 6));
        break;
    case 10:
    case 13:
    case 19:
    case 21:
    case 24: {
        const int mode = selectionModeFromKeys(shift, option);
        const QString suffix = !hasSelection() || mode == 0 ? QString()
                               : mode == 1                  ? QStringLiteral("-add")
                               : mode == 2                  ? QStringLiteral("-subtract")
                                                            : QStringLiteral("-intersect");
        const bool plain = suffix.isEmpty();
        switch (tool) {
        case 10:
            if (defaults.boolForKey(QStringLiteral("selectionHasCornerRadius")))
                image(QStringLiteral("moselectcursor") + suffix, plain ? QPoint(8, 13) : QPoint(8, 14));
            else
                image(QStringLiteral("mselectcursor") + suffix, plain ? QPoint(6, 12) : QPoint(6, 11));
            break;
        case 13:
            image(QStringLiteral("cursor-lasso") + suffix, QPoint(6, 12));
            break;
        case 19:
            image(QStringLiteral("oselectcursor") + suffix, QPoint(9, 12));
            break;
        case 21:
            image(QStringLiteral("cursor-wand") + suffix, QPoint(7, 7));
            break;
        case 24:
            if (toolOperations().inPolySelection(this) && interaction().polySelectionCloses)
                image(QStringLiteral("cursor-polyselect-close"), QPoint(7, 14));
            else if (toolOperations().inPolySelection(this) && option)
                image(QStringLiteral("cursor-lasso"), QPoint(6, 13));
            else
                image(QStringLiteral("cursor-polyselect") + suffix, QPoint(7, 14));
            break;
        }
        if (current && current->isBitmap() && hasSelection() &&
            (window_ ? window_->selectionMode() : 0) == 0 && !option && !shift &&
            interaction().mouseIsInSelection)
            shape(Qt::SizeAllCursor);
        break;
    }
    default:
        break;
    }
    return c;
}
