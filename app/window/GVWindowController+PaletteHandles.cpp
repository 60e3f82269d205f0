// What the palettes draw over the canvas and the cursor regions they add: the filter palette's
// handles of its filters' inputs. The palette decides whether they are shown (active, its HUD on,
// the chain shown); the window only passes the canvas's requests to it.

#include "window/GVPaletteViewController.h"
#include "window/GVToolPaletteController.h"
#include "window/GVWindowController.h"

bool GVWindowController::drawPaletteRect(const QRectF &rect, GVCanvasSurface &, GVCanvas *) {
    GVToolPaletteController *controller = paletteController();
    GVPaletteViewController *palette = controller ? controller->zaredaViewControllerIfExists() : nullptr;
    return palette && canvas() ? palette->drawRectInSurfaceForCanvas(rect, canvas()) : false;
}

void GVWindowController::resetCursorRectsInCanvas(GVCanvas *) {
    GVToolPaletteController *controller = paletteController();
    GVPaletteViewController *palette = controller ? controller->zaredaViewControllerIfExists() : nullptr;
    if (palette && canvas()) palette->resetCursorRectsInCanvas(canvas());
}
