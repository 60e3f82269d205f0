/*
 * Converts lengths between pixels and physical units and formats them for display. Pixel and
 * centimetre conversions go by way of inches, since resolutions count pixels per inch; only
 * GVUnitToPixel takes a factor per unit of the value itself. The functions keep no state, and the
 * two formatting functions rely on GVPixelsToUnit for their numbers.
 */
#include "foundation/GVUnits.h"

#include "foundation/GVLogAt.h"

#include <cmath>

namespace {
constexpr double kCentimetersPerInch = 2.54;
}

double GVConvertUnitToUnit(unsigned long fromUnit, unsigned long toUnit, double value, double resolution) {
    // Tags are unsigned, so one comparison catches everything above 2, including the rulers'
    // millimetres. It precedes the equality test, so an unknown source is logged even when both
    // tags agree.
    if (fromUnit > GVUnitCentimeters) {
        GV_LOG_HERE(QStringLiteral("Unknown conversion from tag: %1").arg(fromUnit));
        return value;
    }
    if (toUnit > GVUnitCentimeters || toUnit == fromUnit) return value;
    switch (fromUnit) {
    // The target is now a known unit other than the source, so one test separates the two
    // remaining cases. At resolution 300, 300 pixels become 1 inch or 2.54 centimetres.
    case GVUnitPixels:
        return toUnit == GVUnitInches ? value / resolution : value * kCentimetersPerInch / resolution;
    case GVUnitInches:
        return toUnit == GVUnitPixels ? value * resolution : value * kCentimetersPerInch;
    default:
        return toUnit == GVUnitPixels ? value * resolution / kCentimetersPerInch
                                      : value / kCentimetersPerInch;
    }
}

int64_t GVUnitToPixel(unsigned long unit, double value, double pixelsPerUnit) {
    // Any tag other than inches and centimetres counts as pixels, so the factor is ignored. Ties
    // go to the even neighbour: 2.5 gives 2, 3.5 gives 4.
    const double pixels = unit == GVUnitInches || unit == GVUnitCentimeters ? value * pixelsPerUnit : value;
    // nearbyint rounds ties to even in the default rounding mode.
    return static_cast<int64_t>(std::nearbyint(pixels));
}

double GVPixelsToUnit(long pixels, unsigned long unit, double resolution) {
    switch (unit) {
    case GVUnitPixels:
        return double(pixels);
    case GVUnitInches:
        return double(pixels) / resolution;
    case GVUnitCentimeters:
        return double(pixels) / resolution * kCentimetersPerInch;
    case GVUnitMillimeters:
        return double(pixels) / resolution * kCentimetersPerInch * 10;
    default:
        return 0;
    }
}

QString GVFormatedStringForPixelsToUnit(long pixels, unsigned long unit, double resolution) {
    if (unit == GVUnitPixels) return QString::asprintf("%ld", pixels);
    // Millimetres are formatted here too: 300 pixels at resolution 300 give "25.40".
    return QString::asprintf("%.2f", GVPixelsToUnit(pixels, unit, resolution));
}

QString GVFormatedStringForPixelsToUnit2(long pixels, unsigned long unit, double resolution) {
    switch (unit) {
    case GVUnitPixels:
        return QString::asprintf("%ld px", pixels);
    case GVUnitInches:
        return QString::asprintf("%.2f\"", GVPixelsToUnit(pixels, unit, resolution));
    case GVUnitCentimeters:
        return QString::asprintf("%.2f cm", GVPixelsToUnit(pixels, unit, resolution));
    default:
        return QString::asprintf("%.2f", 0.0);
    }
}
