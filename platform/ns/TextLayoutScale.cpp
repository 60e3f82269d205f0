#include "ns/TextLayoutScale.h"

#include <QFont>
#include <QFontInfo>

namespace ns {

double qtPointSizeForPixels(double pixels) {
    // Qt's default resolution, read back through a font of 720 points (whole pixels at any whole dpi).
    static const double dpi = [] {
        QFont probe;
        probe.setPointSizeF(720);
        const int px = QFontInfo(probe).pixelSize();
        return px > 0 ? px / 10.0 : 96.0;
    }();
    return pixels * 72.0 / dpi;
}

} // namespace ns
