#pragma once

#include "ns/Cursor.h"

#include <QPainterPath>
#include <QPoint>
#include <QRectF>
#include <QString>
#include <QVariantMap>
#include <QWidget>
#include <memory>

class KLDrawContext;

// Cursor bubbles: a small rounded bubble with a value (a position, an angle, a radius) that follows
// the mouse while something is dragged, shown in a floating panel above the pointer or drawn into the
// cursor image. Main thread.

// The rectangle inset by 4 points left and right and 8 top and bottom, as a rounded rectangle of
// radius 8 (y-up drawing coordinates).
QPainterPath GVBubblePathWithRect(const QRectF &rect);

// A drawing of the bubble with the text: (text width + 30, text height + 24) points, rounded up, at
// the scale. Options: "leftAlign" true sets the text left-aligned 10 points from the left edge.
std::shared_ptr<KLDrawContext> GVImageBubbleText(const QString &text, const QVariantMap &options,
                                                 double scale);

// A new cursor whose image is the cursor's with the bubble above it, at the scale; at a scale above 1
// an odd pixel width or height grows by one.
ns::CursorPtr GVCursorWithBubbleText(const ns::CursorPtr &cursor, const QString &text, double scale);

// The bubble panel with the text, its lower-left corner 10 points above the screen point (Qt's global
// coordinates). Nothing while an automated test runs or while "hideCursorTooltips" is on.
void GVBubleWindowWithTextAtScreenLocation(const QString &text, const QVariantMap &options, double scale,
                                           double screenX, double screenY);
// The same at the current pointer position.
void GVBubleWindowWithTextOverCursor(const QString &text, const QVariantMap &options, double scale);
// The text of a canvas position in pixels in the unit (0 pixels, 1 inches, 2 centimetres; others as
// pixels without a suffix) at the resolution in pixels per inch: "x<suffix>, y<suffix>".
QString GVCanvasLocationBubbleText(int unit, double x, double y, double resolution);
// Shows that text over the pointer.
void GVBubleWindowWithCanvasLocationOverCursor(int unit, double x, double y, double scale, double resolution);
// Hides and releases the panel.
void GVHideBubbleWindow();
// The panel while it exists (for tests), else nullptr.
QWidget *GVBubbleWindow();
