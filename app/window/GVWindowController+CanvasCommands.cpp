#include "window/GVWindowController.h"

#include "layers/GVGroupLayer.h"
#include "ns/ColorPanel.h"
#include "ns/NotificationCenter.h"
#include "window/GVLayerCommands.h"
#include "window/GVLayersListController.h"
#include "window/GVToolPaletteController.h"

#include <algorithm>

// The shared colour panel serves as the picker: it opens on the colour, and every colour chosen goes
// to the command that opened it until another picker opens.
void GVWindowController::showColorPickerForView(QWidget *, int, const QColor &color,
                                                std::function<void(const QColor &)> changed) {
    ns::ColorPanel *panel = ns::ColorPanel::sharedColorPanel();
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
    return commands->addNewLayerAtIndex(size_t(std::max(index, 0)), group, image);
}
