#pragma once

#include "foundation/GVTheme.h"
#include "foundation/KLGlobalColors.h"

#include <QColor>
#include <QString>
#include <functional>

class KLColorView;

// Colour views that follow the current theme. Each handler is called once at once and again whenever
// the theme or the appearance changes. Main thread.

// Sets the view's appearance handler, observes "GVUIThemeDidChangeNotification" (replacing an earlier
// observation) and calls the handler once.
void setDidChangeThemeHandler(KLColorView *view, std::function<void(KLColorView *)> handler);
// The view's background follows the theme's window background colours.
void registerBackgroundColorThemeChanges(KLColorView *view);
// The view's background follows the theme colours named `key` and `key` + "Dark". A name that is no
// theme colour is reported in the log window, and the view is left as it was.
void registerThemeChangeForKey(KLColorView *view, const QString &key);

// The fixed interface colours (those made once are kept for the run); the outline and handle colours
// of the canvas, GVStrokeColor and GVHandlesColor, live in foundation/KLGlobalColors.h.
QColor GVGuideHighlightColor();
QColor GVToolsWindowBackgroundColor();
// The window colour above is asked of the theme on every call; nothing is cached to clear, so the
// reset only keeps the call other code makes after a theme change.
void GVToolsWindowBackgroundColorReset();
// The desktop's window background colour (made once).
QColor GVToolsBackgroundColor();
// The desktop's label (window text) colour.
QColor GVCanvasLabelColor();
QColor GVToolsBackgroundLightColor();
QColor GVToolsSepHighlightTopSepColor();
QColor GVToolPaletteButtonSelectedBackgroundColor();
QColor GVPrimaryDarkColor();
QColor GVStandardUnselectedGrayColor();
constexpr double GVBottomWindowBarHeight = 32;
