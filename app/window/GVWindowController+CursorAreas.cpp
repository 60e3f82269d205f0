// What the canvas asks of the window for its arrow-cursor areas: where the palette's tool buttons
// and its background lie over the canvas, and the floating palette's windows.

#include "window/GVWindowController.h"

#include "window/GVInspectorWindow.h"
#include "window/GVToolPaletteController.h"
#include "window/GVToolsWindow.h"

namespace {

QRect globalFrameOfShown(const QWidget *view) {
    if (!view || !view->isVisible()) return {};
    return QRect(view->mapToGlobal(QPoint(0, 0)), view->size());
}

} // namespace

QRect GVWindowController::toolButtonsContainerGlobalFrame() const {
    return windowPaletteControllerIfExists_
               ? globalFrameOfShown(windowPaletteControllerIfExists_->toolButtonsContainerView())
               : QRect();
}

QRect GVWindowController::paletteBackgroundGlobalFrame() const {
    return windowPaletteControllerIfExists_
               ? globalFrameOfShown(windowPaletteControllerIfExists_->backgroundContainerView())
               : QRect();
}

std::vector<QRect> GVWindowController::floatingPaletteWindowGlobalFrames() const {
    std::vector<QRect> frames;
    GVToolPaletteController *floating = GVToolPaletteController::floatControllerIfExists();
    if (!floating) return frames;
    for (const QWidget *window : {static_cast<const QWidget *>(floating->inspectorWindow()),
                                  static_cast<const QWidget *>(floating->toolsWindow())})
        if (window && window->isVisible() && window->windowOpacity() > 0.1)
            frames.push_back(window->frameGeometry());
    return frames;
}
