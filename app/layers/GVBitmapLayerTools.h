#pragma once

#include "ci/CIColor.h"

#include <QColor>
#include <QString>

class GVLayerCanvasServices;

// Small shared pieces of the bitmap layer's tools (flood fill, instant alpha, the tool entry).
namespace GVBitmapLayerTools {

// The canvas's services, or a set that answers as without a window (no events, no overlay).
GVLayerCanvasServices &servicesOrNone(GVLayerCanvasServices *services);
// A preference, or the fallback when it is not set at all (tests run without the registered defaults).
qint64 integerPreference(const QString &key, qint64 fallback);
bool boolPreference(const QString &key, bool fallback);
// The colour as an image colour (sRGB components).
ci::CIColor ciColor(const QColor &color);

} // namespace GVBitmapLayerTools
