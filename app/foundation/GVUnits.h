#pragma once

#include <QString>
#include <cstdint>

// Lengths in pixels, inches and centimetres. Unit tags (also the item tags of unit pop-ups):
// 0 pixels, 1 inches, 2 centimetres. Resolutions are pixels per inch unless a function says
// otherwise; one inch is 2.54 centimetres. Texts are written in the C locale.

constexpr unsigned long GVUnitPixels = 0;
constexpr unsigned long GVUnitInches = 1;
constexpr unsigned long GVUnitCentimeters = 2;
// The rulers' millimetres (one inch is 25.4 mm).
constexpr unsigned long GVUnitMillimeters = 3;

// The value converted between units; an unknown target returns the value; an unknown source logs
// and returns the value.
double GVConvertUnitToUnit(unsigned long fromUnit, unsigned long toUnit, double value, double resolution);
// Whole pixels of a length: value × pixelsPerUnit for inches and centimetres (the resolution per unit
// of the value), the value itself for pixels; rounded to the nearest with ties to even.
int64_t GVUnitToPixel(unsigned long unit, double value, double pixelsPerUnit);
// Pixels in a unit: unchanged for pixels, ÷ resolution for inches, ÷ resolution × 2.54 for
// centimetres, ÷ resolution × 25.4 for millimetres, 0 for any other tag.
double GVPixelsToUnit(long pixels, unsigned long unit, double resolution);
// "300" for pixels, "1.00" for inches and "2.54" for centimetres; "0.00" for any other tag.
QString GVFormatedStringForPixelsToUnit(long pixels, unsigned long unit, double resolution);
// "300 px", "1.00\"" and "2.54 cm"; "0.00" for any other tag.
QString GVFormatedStringForPixelsToUnit2(long pixels, unsigned long unit, double resolution);

// Posted (any object) by the canvas rulers and the defaults before and after the measurement units
// of the rulers change.
inline const QString GVCanvasBorderRulerUnitsWillChangeNotification =
    QStringLiteral("GVCanvasBorderRulerUnitsWillChangeNotification");
inline const QString GVCanvasBorderRulerUnitsDidChangeNotification =
    QStringLiteral("GVCanvasBorderRulerUnitsDidChangeNotification");
