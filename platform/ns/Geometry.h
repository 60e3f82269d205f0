#pragma once

#include <QPointF>
#include <QRectF>
#include <QString>

namespace ns {

// The text form of a rectangle, "{{x, y}, {w, h}}", as preferences and property lists keep it:
// written and read in the C locale whatever the user's locale is. Whole numbers are written without
// decimals, others with up to seventeen significant digits (they read back exactly).
QString stringFromRect(const QRectF &rect);
// Lenient: the first four numbers of the text in order; missing or unreadable numbers read as 0 (the
// zero rectangle for text that holds none).
QRectF rectFromString(const QString &text);
// The text form of a point, "{x, y}", in the C locale, and its lenient reading (the first two
// numbers; missing ones read as 0). `ok` tells whether two numbers were found.
QString stringFromPoint(const QPointF &point);
QPointF pointFromString(const QString &text, bool *ok = nullptr);

} // namespace ns
