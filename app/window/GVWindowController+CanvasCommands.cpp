/*
 * Carries out window commands whose work lies elsewhere: choosing a colour, adding or rasterizing
 * layers, selecting a layer. Layer creation goes through the palette controller, its layers list
 * and that list's command object, and a gap in this chain yields a null layer. closeWindowChrome()
 * clears the controller pointer, so afterwards those calls return null and colour requests go to
 * the shared panel. Picked colours come back later through the caller's callback, with
 * colorPickerObserver_ holding the single subscription to that panel.
 */
#include "window/GVWindowController.h"

#include "color/GVColorPickerController.h"
#include "color/GVColorWell.h"
#include "document/GVDocument.h"
#include "layers/GVGroupLayer.h"
#include "ns/ColorPanel.h"
#include "ns/NotificationCenter.h"
#include "window/GVLayerCommands.h"
#include "window/GVLayersListController.h"
#include "window/GVToolPaletteController.h"

#include <QGuiApplication>
#include <algorithm>

// The picker of the window's tool palette opens on the view (neither well focused) and hands every
// colour to the command that opened it; the shared colour panel does when the preference
// "useSystemColorPicker" asks for it (inverted while only Ctrl is held).
void GVWindowController::showColorPickerForView(QWidget *view, int well, const QColor &color,
                                                std::function<void(const QColor &)> changed) {
    if (!GVColorWell::shouldUseSystemColorPicker(QGuiApplication::queryKeyboardModifiers()) &&
        windowPaletteControllerIfExists_) {
        // Drops the subscription of an earlier command, which would otherwise still receive
        // colours from a shared panel left open.
        colorPickerObserver_.reset();
        GVColorPickerController *picker = windowPaletteControllerIfExists_->showColorPickerForView(
            view, well, cg::Color::fromQColor(color));
        if (picker && changed)
            picker->setColorChangeAction([changed](GVColorPickerController *, const cg::Color &picked) {
                changed(picked.toQColor());
            });
        // A null picker falls through to the shared panel, so the request still gets a colour
        // chooser.
        if (picker) return;
    }
    ns::ColorPanel *panel = ns::ColorPanel::sharedColorPanel();
    // The old subscription goes before setColor() and the new one comes after it, so neither
    // command takes the starting colour for a user's choice.
    colorPickerObserver_.reset();
    panel->setColor(color);
    if (changed) {
        auto &center = ns::NotificationCenter::defaultCenter();
        colorPickerObserver_ = ns::ScopedObserver(
            center, center.addObserverForName(
                        ns::ColorPanelColorDidChangeNotification, panel,
                        [panel, changed](const ns::Notification &) { changed(panel->color()); }));
    }
    panel->orderFront();
}

// A new bitmap layer of the image, placed and named as the layers list's commands place new layers
// (one undo step); none without the list.
std::shared_ptr<GVLayer> GVWindowController::addNewLayerAtIndex(int index,
                                                                const std::shared_ptr<GVGroupLayer> &group,
                                                                const ci::CIImagePtr &image) {
    GVLayersListController *list =
        windowPaletteControllerIfExists_ ? windowPaletteControllerIfExists_->layersListController() : nullptr;
    GVLayerCommands *commands = list ? list->layerCommands() : nullptr;
    if (!commands || !image) return nullptr;
    // The clamp comes before the cast: an index of -1 becomes 0, whereas size_t(-1) would be the
    // largest possible index.
    return commands->addNewLayerAtIndex(size_t(std::max(index, 0)), group, image);
}

std::shared_ptr<GVLayer> GVWindowController::addNewLayer() {
    GVLayersListController *list =
        windowPaletteControllerIfExists_ ? windowPaletteControllerIfExists_->layersListController() : nullptr;
    GVLayerCommands *commands = list ? list->layerCommands() : nullptr;
    return commands ? commands->addNewLayer(GVLayerCommands::Sender::Menu) : nullptr;
}

std::shared_ptr<GVLayer> GVWindowController::addNewShapeLayer() {
    GVLayersListController *list =
        windowPaletteControllerIfExists_ ? windowPaletteControllerIfExists_->layersListController() : nullptr;
    GVLayerCommands *commands = list ? list->layerCommands() : nullptr;
    return commands ? commands->addNewShapeLayer() : nullptr;
}

std::shared_ptr<GVLayer> GVWindowController::rasterizeThisShapeLayer(const std::shared_ptr<GVLayer> &layer) {
    GVLayersListController *list =
        windowPaletteControllerIfExists_ ? windowPaletteControllerIfExists_->layersListController() : nullptr;
    GVLayerCommands *commands = list ? list->layerCommands() : nullptr;
    return commands ? commands->rasterizeThisShapeLayer(layer) : nullptr;
}

// Without a document or a layer the call does nothing, so a null layer does not clear the
// selection.
void GVWindowController::selectLayer(const std::shared_ptr<GVLayer> &layer) {
    if (auto doc = gvDocument(); doc && layer) doc->selectLayer(layer);
}
