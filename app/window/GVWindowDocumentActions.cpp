/*
 * Connects the document side's shared hooks to the canvas, the document window and its palette.
 * Installing only stores lambdas; the work happens when a hook is called. The scripting hooks
 * capture nothing and look up the canvas or window from the document they are given, so one
 * installation serves every open document. A document without the needed canvas or window is a
 * normal case, answered by doing nothing or by a fallback value.
 */
#include "window/GVWindowDocumentActions.h"

#include "canvas/GVCanvas.h"
#include "ci/CIFilter.h"
#include "document/GVDocument.h"
#include "document/GVDocumentActions.h"
#include "document/GVDocumentScriptingServices.h"
#include "foundation/KLNSMenuAdditions.h"
#include "graphics/GVShapeLayer.h"
#include "graphics/GVShapeLayerScripting.h"
#include "ns/Menu.h"
#include "window/GVNewViewWindowController.h"
#include "window/GVToolPaletteController.h"
#include "window/GVWindowController.h"
#include "window/GVWindowMenuCommands.h"

namespace {

// Null when the document has no canvas or one of another type, so each caller tests it. The
// pointer doesn't own the canvas and is used only within the call.
GVCanvas *canvasOf(GVDocument &document) {
    return dynamic_cast<GVCanvas *>(document.canvas().get());
}

GVWindowController *windowOf(GVDocument &document) {
    return dynamic_cast<GVWindowController *>(document.windowController().get());
}

// Looks exactly one step down the responder chain: another responder put between the window and
// its menu commands would make this null.
GVWindowMenuCommands *menuCommandsOf(GVDocument &document) {
    GVWindowController *window = windowOf(document);
    return window ? dynamic_cast<GVWindowMenuCommands *>(window->nextResponder()) : nullptr;
}

// What the document's scripting commands ask of the canvas and of the document window.
void installScriptingServices() {
    GVDocumentScriptingServices &s = GVDocumentScriptingServices::shared();
    s.copy = [](GVDocument &document) {
        if (GVCanvas *canvas = canvasOf(document))
            if (canvas->respondsToAction(QStringLiteral("copy:")))
                static_cast<ns::Responder *>(canvas)->performAction(QStringLiteral("copy:"), nullptr);
    };
    s.clearSelection = [](GVDocument &document) {
        if (GVCanvas *canvas = canvasOf(document)) canvas->clearSelection();
    };
    s.invertSelection = [](GVDocument &document) {
        if (GVCanvas *canvas = canvasOf(document)) canvas->invertSelection();
    };
    s.placeBezierPathOnMask = [](GVDocument &document, const cg::Path &path, std::optional<int> mode) {
        GVCanvas *canvas = canvasOf(document);
        if (!canvas) return;
        // Tests whether a mode was given, not its value, so an explicit 0 is used as it is. Only a
        // missing mode falls back to the canvas's own choice.
        if (mode)
            canvas->placeBezierPathOnMask(path, *mode, false);
        else
            canvas->placeBezierPathOnMaskInMode(path, canvas->selectionModeFromKeys(false, false));
    };
    s.trimBoundsWithTolerance = [](GVDocument &document, int tolerance) {
        GVCanvas *canvas = canvasOf(document);
        return canvas ? canvas->trimBoundsWithTolerance(tolerance) : QRectF();
    };
    s.callFilterWithName = [](GVDocument &document, const QString &name) {
        // The result tells whether the name is known, not whether the filter ran: without menu
        // commands a known name still gives true.
        if (!ci::CIFilter::filterWithName(name)) return false;
        if (GVWindowMenuCommands *commands = menuCommandsOf(document))
            commands->filterCommands().callFilterWithName(name);
        return true;
    };
    s.callFilterMenuItem = [](GVDocument &document, const QString &title) {
        ns::MenuItem *item = menuItemWithActionTitle(QStringLiteral("callFilter:"), title);
        if (!item) item = menuItemWithActionTitle(QStringLiteral("zaredaFilterSelected:"), title);
        // The last try appends an ellipsis, so a script's "Sharpen" also looks for "Sharpen…".
        if (!item)
            item = menuItemWithActionTitle(QStringLiteral("zaredaFilterSelected:"), title + QChar(0x2026));
        if (!item) return false;
        GVWindowController *window = windowOf(document);
        GVWindowMenuCommands *commands = menuCommandsOf(document);
        const QString action = item->actionName();
        // The window goes first and the menu commands get only what it declines. The item travels
        // as sender because the action name alone doesn't say which title was chosen.
        if (window && window->respondsToAction(action))
            window->performAction(action, item);
        else if (commands && commands->respondsToAction(action))
            commands->performAction(action, item);
        return true;
    };
    s.frontColor = [](GVDocument &document) {
        GVWindowController *window = windowOf(document);
        GVToolPaletteController *palette = window ? window->paletteController() : nullptr;
        // A floating palette takes precedence over the window's own, so its colour is the answer
        // while it exists. Black stands in when there is no window or palette.
        return palette ? palette->frontColor().toQColor() : QColor(Qt::black);
    };
    s.selectLayer = [](GVDocument &document, const std::shared_ptr<GVLayer> &layer) {
        GVWindowController *window = windowOf(document);
        if (GVToolPaletteController *palette = window ? window->paletteController() : nullptr)
            palette->selectLayer(layer);
    };
    s.showLayerFiltersForLayer = [](GVDocument &document, const std::shared_ptr<GVLayer> &layer) {
        GVWindowController *window = windowOf(document);
        if (GVToolPaletteController *palette = window ? window->paletteController() : nullptr)
            palette->showLayerFiltersForLayer(layer);
    };
}

} // namespace

// Run this before any of the hooks is needed; a repeated call simply assigns them again.
void GVInstallWindowDocumentActions() {
    GVDocumentActionHooks::shared().openNewView = [](GVDocument &document) {
        GVNewViewWindowController::openNewCanvasViewForDocument(document.sharedDocument());
    };
    installScriptingServices();
    // The canvas's Convert Selection to Shape adds each path as a bezier graphic of the shape layer.
    GVCanvas::addBezierPathHook() = [](const std::shared_ptr<GVLayer> &layer, const cg::Path &path) {
        // A null layer or one that isn't a shape layer fails the cast, and the path is dropped.
        if (auto shape = std::dynamic_pointer_cast<GVShapeLayer>(layer))
            GVShapeLayerScripting::addBezierPath(*shape, path);
    };
}
