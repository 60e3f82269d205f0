#pragma once

#include <QRectF>
#include <QSizeF>
#include <functional>
#include <vector>

// A screen as the new-image sizes see it: its frame in points, its backing scale (device pixels per
// point) and whether it is the main screen.
struct GVScreenInfo {
    QRectF frame;
    double backingScale = 1;
    bool isMain = false;
};

// The screens in the system's order (QGuiApplication::screens(); the primary one is main). Tests
// replace them; an empty function restores the real screens.
std::vector<GVScreenInfo> GVScreens();
void GVSetScreensForTesting(std::function<std::vector<GVScreenInfo>()> screens);

// The size in pixels proposed for a new image: the preference "lastNewDocumentSize" when it holds a
// size ("{w, h}"), each side at least 1, but 1600 × 1200 when a side is above 10000; otherwise half the
// main screen's frame in backing pixels, each side rounded up (800 × 600 without screens).
QSizeF GVBestSizeForNewDocument();
