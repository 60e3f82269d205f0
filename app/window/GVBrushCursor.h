#pragma once

#include "ns/Cursor.h"

#include <QPointF>
#include <QSizeF>
#include <QString>
#include <memory>

class KLDrawContext;

// A brush-outline cursor as GVToolPaletteController makes it: the platform cursor plus the exact
// figures it was made from, which the platform cursor rounds (its hot spot is whole points). The hot
// spot is in points from the image's top-left corner; the size in points. Main thread.
class GVBrushCursor : public ns::Cursor {
public:
    GVBrushCursor(const QPixmap &image, QPointF hotSpot, QSizeF pointSize, QString name)
        : ns::Cursor(image, hotSpot.toPoint()), exactHotSpot_(hotSpot), pointSize_(pointSize),
          name_(std::move(name)) {}

    QPointF exactHotSpot() const { return exactHotSpot_; }
    QSizeF pointSize() const { return pointSize_; }
    // "%f" of the ring's radius for a drawn outline, the image name for the fixed cursors.
    QString name() const { return name_; }

private:
    QPointF exactHotSpot_;
    QSizeF pointSize_;
    QString name_;
};

using GVBrushCursorPtr = std::shared_ptr<const GVBrushCursor>;

// The process-wide figures the brush cursors are measured against: the largest screen side (points)
// and the divider of the desktop's own cursor enlargement. The desktop does not enlarge a program's
// own cursor images, so the divider is 1; tests set both (a value of 0 for the side measures again).
void GVBrushCursorSetMeasurements(double largestScreenSide, double accessibilityDivider);
double GVBrushCursorLargestScreenSide();
double GVBrushCursorAccessibilityDivider();
