#pragma once

#include "ns/Cursor.h"

#include <QPoint>
#include <QString>

// The cursor the selected tool shows over the canvas, as the canvas decides it: a named image with
// its hot spot, a platform shape, or a brush outline of a size (canvas pixels) at the zoom and the
// backing scale, square or round, crossed out on a group.
struct GVToolCursor {
    enum Kind { None, Image, Shape, BrushOutline };
    Kind kind = None;
    QString image;
    QPoint hotSpot;
    Qt::CursorShape shape = Qt::ArrowCursor;
    double brushSize = 0;
    double scale = 1;
    double retinaScale = 1;
    bool square = false;
    bool crossOut = false;

    // The cursor itself: images are drawn for Orvia (thin outlines with the tool's sign and the
    // "+", "−" or "×" of the selection mode), outlines are drawn at the size.
    ns::CursorPtr cursor() const;
};

// The named cursor image (a drawing of the tool at 16 × 16 points) with its hot spot; cached.
ns::CursorPtr GVNamedToolCursor(const QString &name, QPoint hotSpot);
