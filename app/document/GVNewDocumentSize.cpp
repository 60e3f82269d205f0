/*
 * Proposes the pixel size of a new image, first from the remembered preference and, when that
 * cannot be read as a size, from the screens. The screens come through a replaceable source held
 * in a function-local static, so a list set beforehand stands in for the real displays.
 */
#include "document/GVNewDocumentSize.h"

#include "foundation/GVSizeStrings.h"
#include "ns/UserDefaults.h"

#include <QGuiApplication>
#include <QScreen>
#include <algorithm>
#include <cmath>

namespace {

std::function<std::vector<GVScreenInfo>()> &screensOverride() {
    static std::function<std::vector<GVScreenInfo>()> screens;
    return screens;
}

} // namespace

std::vector<GVScreenInfo> GVScreens() {
    if (screensOverride()) return screensOverride()();
    std::vector<GVScreenInfo> screens;
    QScreen *primary = QGuiApplication::primaryScreen();
    for (QScreen *screen : QGuiApplication::screens())
        screens.push_back({QRectF(screen->geometry()), screen->devicePixelRatio(), screen == primary});
    return screens;
}

void GVSetScreensForTesting(std::function<std::vector<GVScreenInfo>()> screens) {
    screensOverride() = std::move(screens);
}

QSizeF GVBestSizeForNewDocument() {
    QSizeF size;
    if (GVReadSizeString(
            ns::UserDefaults::standardUserDefaults().stringForKey(QStringLiteral("lastNewDocumentSize")),
            &size)) {
        // One side above the limit discards both: {12000, 500} gives 1600 × 1200, while {0, 500}
        // only has its width raised and gives 1 × 500.
        if (size.width() > 10000 || size.height() > 10000) return QSizeF(1600, 1200);
        return QSizeF(std::max(1.0, size.width()), std::max(1.0, size.height()));
    }
    const std::vector<GVScreenInfo> screens = GVScreens();
    if (screens.empty()) return QSizeF(800, 600);
    auto main = std::find_if(screens.begin(), screens.end(), [](const GVScreenInfo &s) { return s.isMain; });
    const GVScreenInfo &screen = main != screens.end() ? *main : screens.front();
    // For a 1366 × 768 frame at scale 1.25 this is 853.75 × 480, returned as 854 × 480.
    const QSizeF pixels = screen.frame.size() * screen.backingScale * 0.5;
    return QSizeF(std::ceil(pixels.width()), std::ceil(pixels.height()));
}
