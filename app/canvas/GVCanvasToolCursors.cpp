// The tool cursors and the canvas's choice of them for the selected tool, modifiers and state.

#include "canvas/GVCanvasToolCursors.h"

#include "canvas/GVCanvas.h"
#include "canvas/GVCanvasInteraction.h"
#include "canvas/GVCanvasToolOperations.h"
#include "canvas/GVCanvasWindowInterface.h"
#include "canvas/GVCursorBubble.h"
#include "document/GVDocument.h"
#include "foundation/GVLog.h"
#include "foundation/GVNamedResources.h"
#include "foundation/NSCursorAdditions.h"
#include "layers/GVLayer.h"
#include "ns/UserDefaults.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

// Turns the selected tool's tag, the modifier keys and the canvas state into a cursor in two
// stages. toolCursorForModifiers only fills in a GVToolCursor description; cursor() later hands
// that to baseCursor, which looks up, picks or paints the cursor, and then wraps it with the
// bubble text if there is any. Image cursors are shared through the cache in GVNamedToolCursor,
// while platform shapes and brush outlines are built anew on each call.
ns::CursorPtr GVNamedToolCursor(const QString &name, QPoint hotSpot) {
    // Entries stay until the program ends, and there is no lock, so calls belong on the GUI
    // thread, which QPixmap needs as well.
    static QHash<QString, ns::CursorPtr> cache;
    // The hot spot is part of the key because one image can serve several tools: "cursor-lasso" is
    // asked for with (6, 12) by tool 13 and with (6, 13) by tool 24, giving the keys
    // "cursor-lasso@6,12" and "cursor-lasso@6,13".
    const QString key = name + QString::asprintf("@%d,%d", hotSpot.x(), hotSpot.y());
    if (auto it = cache.constFind(key); it != cache.constEnd()) return *it;
    QPixmap image = GVImageNamed(name);
    if (image.isNull()) {
        // A name the resources lack shows the arrow rather than nothing.
        GVLog(QStringLiteral("No cursor image named %1").arg(name));
        // The fallback is not cached, so each further request for a missing name looks it up and
        // logs again.
        return std::make_shared<const ns::Cursor>(QCursor(Qt::ArrowCursor));
    }
    auto cursor = std::make_shared<const ns::Cursor>(image, hotSpot);
    cache.insert(key, cursor);
    return cursor;
}

namespace {

ns::CursorPtr baseCursor(const GVToolCursor &c);

} // namespace

ns::CursorPtr GVToolCursor::cursor() const {
    ns::CursorPtr base = baseCursor(*this);
    // A description of kind None has no base, so the answer is null even when it carries bubble
    // text. The preference is read on each call that has text, so a change shows with the next
    // cursor made.
    if (!base || bubbleText.isEmpty() ||
        ns::UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("hideCursorTooltips")))
        return base;
    return GVCursorWithBubbleText(base, bubbleText, retinaScale);
}

namespace {

ns::CursorPtr baseCursor(const GVToolCursor &c) {
    const auto kind = c.kind;
    const auto &image = c.image;
    const auto &hotSpot = c.hotSpot;
    const auto shape = c.shape;
    const double brushSize = c.brushSize, scale = c.scale, retinaScale = c.retinaScale;
    const bool square = c.square, crossOut = c.crossOut;
    switch (kind) {
    case GVToolCursor::None:
        return nullptr;
    case GVToolCursor::Shape:
        return std::make_shared<const ns::Cursor>(QCursor(shape));
    case GVToolCursor::Image:
        return GVNamedToolCursor(image, hotSpot);
    case GVToolCursor::Named:
        if (image == QLatin1String("zoom-in")) return gv_zoomInCursor();
        if (image == QLatin1String("zoom-out")) return gv_zoomOutCursor();
        if (image == QLatin1String("direct-selection")) return gv_directSelectionCursor();
        if (image == QLatin1String("convert-anchor")) return gv_convertAnchorPointCursor();
        // "move" has no test of its own: it and any unrecognised name end here.
        return gv_moveCursor();
    case GVToolCursor::BrushOutline: {
        // The outline's size on screen in points.
        const double points = std::max(3.0, brushSize * scale / std::max(1.0, retinaScale));
        // One pixel of margin on each side leaves room for the stroke. Brush size 20 at scale 2
        // and backing scale 2 gives 20 points, a side of 22 and a hot spot of (11, 11), the centre
        // of the rectangle that runs from 1 to 21.
        const int side = int(std::ceil(points)) + 2;
        QPixmap outline(side, side);
        outline.fill(Qt::transparent);
        QPainter p(&outline);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r(1, 1, points, points);
        // The wide white pass comes first and the thin black one lands on top, leaving a white
        // edge on both sides of the black line so that it shows on dark and light pixels. In the
        // reverse order white would cover the black.
        for (const auto &[color, width] :
             {std::pair{QColor(Qt::white), 3.0}, std::pair{QColor(Qt::black), 1.0}}) {
            p.setPen(QPen(color, width));
            if (square)
                p.drawRect(r);
            else
                p.drawEllipse(r);
            // Drawn inside the loop so that the cross gets the same white edge as the outline.
            if (crossOut) {
                p.drawLine(r.topLeft(), r.bottomRight());
                p.drawLine(r.topRight(), r.bottomLeft());
            }
        }
        // The painter is still in scope at the return, so it must let go of the pixmap before the
        // cursor takes it.
        p.end();
        return std::make_shared<const ns::Cursor>(outline, QPoint(side / 2, side / 2));
    }
    }
    // Each enumerator returns inside the switch; only a value outside the enum gets here.
    return nullptr;
}

} // namespace

GVToolCursor GVCanvas::toolCursorForModifiers(quint64 flags) const {
    GVToolCursor c;
    const int tool = selectedToolTag();
    const bool command = flags & ns::Event::CommandKeyMask;
    const bool option = flags & ns::Event::OptionKeyMask;
    const bool shift = flags & ns::Event::ShiftKeyMask;
    auto document = this->document();
    // Null without a document, so the cases below test it before each use.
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
    // Unlike the two helpers above, this starts from a fresh description, because the selection
    // tools call it after an image and hot spot were already filled in. Fields such as the bubble
    // text must therefore be set after it.
    auto named = [&](const QString &name) {
        c = GVToolCursor();
        c.kind = GVToolCursor::Named;
        c.image = name;
    };
    const QString move = QStringLiteral("move");
    auto outline = [&](double size, bool square) {
        c.kind = GVToolCursor::BrushOutline;
        c.brushSize = size;
        // Zoom and backing scale are copied, so a description made before a zoom keeps the old
        // outline size.
        c.scale = scale_;
        c.retinaScale = retinaScale_;
        c.square = square;
        c.crossOut = current && current->isGroup();
    };
    const double brush = toolOperations().brushSize();
    switch (tool) {
    case 22:
        // Reads the application's button state, not an event, and any button closes the hand; the
        // cursor has to be asked for again after a press or release to change.
        shape(QApplication::mouseButtons() != Qt::NoButton ? Qt::ClosedHandCursor : Qt::OpenHandCursor);
        break;
    case 11:
        named(option ? QStringLiteral("zoom-out") : QStringLiteral("zoom-in"));
        break;
    case 12:
        image(QStringLiteral("tol-paintbucket"), QPoint(3, 16));
        break;
    case 14:
        if (command && current && current->isShape())
            named(move);
        else
            shape(Qt::CrossCursor);
        break;
    case 15:
        // Command with Option held keeps the brush outline; only Command without Option shows the
        // move cursor.
        if (command && !option)
            named(move);
        else
            outline(brush, defaults.boolForKey(QStringLiteral("squareEraser")));
        break;
    // Takes its size from its own preference instead of the shared brush, and is square regardless
    // of the eraser's setting. An unset size reads as 0 and is drawn at the 3 point minimum.
    case 17:
        if (command && !option)
            named(move);
        else
            outline(defaults.doubleForKey(QStringLiteral("pixelBrushSize")), true);
        break;
    case 26:
        if (command && !option)
            named(move);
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
        if (command)
            named(move);
        else
            shape(Qt::CrossCursor);
        break;
    case 31:
        // Compares the whole modifier mask, not one bit, so Command must be held alone: Command
        // with Shift matches neither test and shows the plain bezier cursor.
        if ((flags & ns::Event::DeviceIndependentFlagsMask) == ns::Event::CommandKeyMask)
            named(move);
        else if ((flags & ns::Event::DeviceIndependentFlagsMask) == ns::Event::ShiftKeyMask && document &&
                 document->currentShapeLayer() && document->currentShapeLayer()->selectedGraphicIsBezier())
            image(QStringLiteral("cursor-bezier-add"), QPoint(6, 0));
        else
            image(QStringLiteral("cursor-bezier"), QPoint(6, 0));
        break;
    case 34:
        named(QStringLiteral("direct-selection"));
        break;
    case 35:
        named(QStringLiteral("convert-anchor"));
        break;
    case 41:
        image(QStringLiteral("cursor-bezier"), QPoint(6, 0));
        break;
    case 16:
        if (option && current && current->isBitmap())
            shape(Qt::DragCopyCursor);
        else
            named(move);
        break;
    case 20:
    case 39:
        // The move cursor also appears without Command while a text area is being edited on the
        // current shape layer.
        if (command || (document && document->currentShapeLayer() &&
                        document->currentShapeLayer()->editingGraphicIsTextAreaWithEditor()))
            named(move);
        else
            image(QStringLiteral("cursor-text-add"), QPoint(4, 9));
        break;
    case 42:
        if (command)
            named(move);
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
        // Without a selection there is nothing to combine with, so the sign is dropped whatever
        // the mode. With one, mode 1 turns "cursor-lasso" into "cursor-lasso-add", and any mode
        // other than 0, 1 or 2 counts as intersect.
        const QString suffix = !hasSelection() || mode == 0 ? QString()
                               : mode == 1                  ? QStringLiteral("-add")
                               : mode == 2                  ? QStringLiteral("-subtract")
                                                            : QStringLiteral("-intersect");
        // Tool 10's signed images have a different hot spot from its plain ones.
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
            // Closing the polygon wins over Option. Option shows the lasso only while a polygon is
            // being drawn; before that it affects just the sign, through the selection mode.
            if (toolOperations().inPolySelection(this) && interaction().polySelectionCloses)
                image(QStringLiteral("cursor-polyselect-close"), QPoint(7, 14));
            else if (toolOperations().inPolySelection(this) && option)
                image(QStringLiteral("cursor-lasso"), QPoint(6, 13));
            else
                image(QStringLiteral("cursor-polyselect") + suffix, QPoint(7, 14));
            break;
        }
        // Overrides the cursor chosen above only when a press would start a new selection: no
        // Shift or Option, and palette mode 0, which is also assumed without a window.
        if (current && current->isBitmap() && hasSelection() &&
            (window_ ? window_->selectionMode() : 0) == 0 && !option && !shift &&
            interaction().mouseIsInSelection) {
            // Over the selection a Command-click lifts the pixels out and moves them.
            named(move);
            c.retinaScale = retinaScale_;
            c.bubbleText = QStringLiteral("Ctrl-Click to cut & move selection");
        }
        break;
    }
    // A tag without a case leaves the kind at None, for which cursor() answers null.
    default:
        break;
    }
    return c;
}
