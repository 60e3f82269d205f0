// The arrow-cursor areas of the canvas's cursor regions: the parts of the window that lie over the
// canvas but are not the canvas (scrollers, palettes shown over it, the window's top strip in the
// newer layout, floating palettes and panels). They come first in the list, so they win over every
// tool cursor and no press in them reaches a tool.

#include "canvas/GVCanvas.h"

#include "canvas/GVCanvasInteraction.h"
#include "canvas/GVCanvasWindowInterface.h"
#include "foundation/KLSystemInformation.h"
#include "ns/ColorPanel.h"
#include "ns/FontPanel.h"
#include "ns/UserDefaults.h"

#include <QCursor>
#include <QScrollBar>

namespace {

ns::CursorPtr arrowCursor() {
    static const ns::CursorPtr arrow = std::make_shared<const ns::Cursor>(QCursor(Qt::ArrowCursor));
    return arrow;
}

} // namespace

// A global rectangle in the canvas's view points (y up).
static QRectF viewRectFromGlobal(const GVCanvas &canvas, const QRect &global) {
    const QPoint topLeft = canvas.mapFromGlobal(global.topLeft());
    return canvas.viewRectFromWidgetRect(QRectF(topLeft, QSizeF(global.size())));
}

void GVCanvas::addScrollerAndPaletteCursorRegions() {
    const QRectF visible = visibleRect();
    auto addArrow = [&](const QRectF &viewRect) {
        const QRectF clipped = viewRect.intersected(visible);
        if (clipped.width() > 0 && clipped.height() > 0) addViewCursorRect(clipped, arrowCursor(), {});
    };
    // The scrollers, while the pointer is over one of them.
    if (scrollView_) {
        const QPoint pointer = QCursor::pos();
        for (QScrollBar *scroller : {scrollView_->verticalScrollBar(), scrollView_->horizontalScrollBar()}) {
            if (!scroller || !scroller->isVisible()) continue;
            const QRect global(scroller->mapToGlobal(QPoint(0, 0)), scroller->size());
            if (global.contains(pointer)) addArrow(viewRectFromGlobal(*this, global));
        }
    }
    ns::UserDefaults &defaults = ns::UserDefaults::standardUserDefaults();
    const bool floatInspectors = defaults.boolForKey(QStringLiteral("floatInspectors"));
    if (window_ && !floatInspectors) {
        if (defaults.boolForKey(QStringLiteral("smallFloatingToolsPalette")))
            if (const QRect frame = window_->toolButtonsContainerGlobalFrame(); !frame.isEmpty())
                addArrow(viewRectFromGlobal(*this, frame));
        if (defaults.boolForKey(QStringLiteral("canvasSplitViewOverscroll")) ||
            defaults.boolForKey(QStringLiteral("palettesUseLiquidGlass")))
            if (const QRect frame = window_->paletteBackgroundGlobalFrame(); !frame.isEmpty())
                addArrow(viewRectFromGlobal(*this, frame));
    }
    // The newer layout's toolbar strip along the top edge of the visible canvas.
    if (GVIsTahoeLayout())
        addArrow(QRectF(visible.x(), visible.y() + visible.height() - 52, visible.width(), 52));
}

void GVCanvas::addFloatingWindowCursorRegions() {
    std::vector<QRect> frames;
    if (window_) frames = window_->floatingPaletteWindowGlobalFrames();
    auto addPanel = [&](QWidget *panel) {
        if (panel && panel->isVisible() && panel->windowOpacity() > 0.1)
            frames.push_back(panel->frameGeometry());
    };
    if (ns::FontPanel::sharedFontPanelExists()) addPanel(ns::FontPanel::sharedFontPanel()->window());
    if (ns::ColorPanel::sharedColorPanelExists()) addPanel(ns::ColorPanel::sharedColorPanel()->window());
    const QRect ourFrame = window()->frameGeometry();
    for (const QRect &frame : frames) {
        if (frame.isEmpty() || !frame.intersects(ourFrame)) continue;
        addCursorRect(viewRectFromGlobal(*this, frame).adjusted(-3, -3, 3, 3), arrowCursor());
    }
}
