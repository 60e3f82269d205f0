#pragma once

#include "ns/Cursor.h"

#include <QPoint>
#include <QString>

// The cursor the selected tool shows over the canvas, as the canvas decides it: a named image with
// its hot spot, a platform shape, or a brush outline of a size (canvas pixels) at the zoom and the
// backing scale, square or round, crossed out on a group.
struct GVToolCursor {
    // Named: one of the editor's own cursors ("move", "zoom-in", "zoom-out", "direct-selection",
    // "convert-anchor").
    enum Kind { None, Image, Shape, BrushOutline, Named };
    Kind kind = None;
    QString image;
    QPoint hotSpot;
    Qt::CursorShape shape = Qt::ArrowCursor;
    double brushSize = 0;
    double scale = 1;
    double retinaScale = 1;
    bool square = false;
    bool crossOut = false;
    // Text of a bubble the cursor carries (shown unless "hideCursorTooltips" is on).
    QString bubbleText;

    // The cursor itself: images are the program's named cursor images (a tool's sign with the "+",
    // "−" or "×" of the selection mode), outlines are drawn at the size.
    ns::CursorPtr cursor() const;
};

// The named cursor image of the program's resources with its hot spot; cached.
ns::CursorPtr GVNamedToolCursor(const QString &name, QPoint hotSpot);
