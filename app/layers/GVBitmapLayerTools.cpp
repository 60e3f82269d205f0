// Shared pieces of the bitmap layer's tools.

#include "layers/GVBitmapLayerTools.h"

#include "layers/GVLayerCanvasServices.h"
#include "ns/UserDefaults.h"

namespace {

// Services without a canvas: notices go nowhere, every other answer is the interface's default.
class NoCanvasServices : public GVLayerCanvasServices {
public:
    void showNotificationWithString(const QString &, int) override {}
};

} // namespace

namespace GVBitmapLayerTools {

GVLayerCanvasServices &servicesOrNone(GVLayerCanvasServices *services) {
    static NoCanvasServices none;
    return services ? *services : none;
}

qint64 integerPreference(const QString &key, qint64 fallback) {
    const ns::UserDefaults &defaults = ns::UserDefaults::standardUserDefaults();
    return defaults.objectForKey(key).isValid() ? defaults.integerForKey(key) : fallback;
}

bool boolPreference(const QString &key, bool fallback) {
    const ns::UserDefaults &defaults = ns::UserDefaults::standardUserDefaults();
    return defaults.objectForKey(key).isValid() ? defaults.boolForKey(key) : fallback;
}

ci::CIColor ciColor(const QColor &color) {
    const QColor rgb = color.toRgb();
    return ci::CIColor(rgb.redF(), rgb.greenF(), rgb.blueF(), rgb.alphaF());
}

} // namespace GVBitmapLayerTools
