// The layer commands as the layers list reaches them: the list is their host (its document, its rows,
// the palette's canvas), the context menu offers them on the clicked row, and the palette's add and
// delete buttons send them.

#include "window/GVLayersListController.h"

#include "canvas/GVCanvasAccessory.h"
#include "document/GVDocument.h"
#include "foundation/KLLocalizedString.h"
#include "layers/GVGroupLayer.h"
#include "ns/Menu.h"
#include "ns/Pasteboard.h"
#include "window/GVBlendModeMenus.h"
#include "window/GVLayerCommands.h"
#include "window/GVToolPaletteController.h"

#include <QAbstractSlider>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPushButton>

namespace {

class ListCommandsHost : public GVLayerCommandsHost {
public:
    explicit ListCommandsHost(GVLayersListController *list) : list_(list) {}
    std::shared_ptr<GVDocument> commandDocument() const override { return list_->currentDocument(); }
    GVLayersListController *commandLayersList() const override { return list_; }
    bool endCurrentAccessoryWidgetForAction(const QString &) override {
        if (auto *palette = list_->paletteController())
            if (GVPaletteCanvas *canvas = palette->currentCanvas())
                if (GVCanvasAccessory *accessory = canvas->accessory();
                    accessory && accessory->needsToFinish())
                    canvas->clearAccessory();
        return true;
    }
    void beginEditingNameForLayer(const std::shared_ptr<GVLayer> &layer) override {
        list_->selectLayer(layer);
        list_->beingEditingOfSelectedLayerName();
    }
    double canvasScale() const override {
        auto *palette = list_->paletteController();
        GVPaletteCanvas *canvas = palette ? palette->currentCanvas() : nullptr;
        return canvas ? canvas->scale() : 1;
    }
    bool isInFullScreen() const override {
        auto *palette = list_->paletteController();
        return palette && palette->inspectingWindowController() &&
               palette->inspectingWindowController()->isInFullScreen();
    }

private:
    GVLayersListController *list_;
};

struct Command {
    const char *title;
    const char *action;
};

// The context menu's items, in order; an empty title is a separator.
const Command kTableMenu[] = {
    {"New Layer", "addNewLayer:"},
    {"New Group Layer", "addNewGroupLayer:"},
    {"New Shape Layer", "addNewShapeLayer:"},
    {"Duplicate Layer", "duplicateLayer:"},
    {"Delete Layer", "removeSelectedLayers:"},
    {"", ""},
    {"Add Layer Mask", "toggleLayerMaskAction:"},
    {"Disable Layer Mask", "toggleLayerMaskEnabledAction:"},
    {"Eject Layer Mask", "ejectLayerMaskAction:"},
    {"", ""},
    {"Lock Layer", "toggleLockLayer:"},
    {"Hide Layer", "toggleLayerVisibility:"},
    {"Ungroup", "ungroupSelectedLayers:"},
    {"Rasterize Shape Layer", "rasterizeShapeLayer:"},
};

} // namespace

GVLayerCommands *GVLayersListController::layerCommands() {
    if (!commands_) {
        commandsHost_ = std::make_unique<ListCommandsHost>(this);
        commands_ = new GVLayerCommands(commandsHost_.get());
    }
    return commands_;
}

bool GVLayersListController::performLayerCommand(const QString &action) {
    GVLayerCommands *c = layerCommands();
    auto doc = currentDocument();
    if (action == QLatin1String("addNewLayer:"))
        c->addNewLayer();
    else if (action == QLatin1String("addNewGroupLayer:"))
        c->addNewGroupLayer();
    else if (action == QLatin1String("addNewShapeLayer:"))
        c->addNewShapeLayer();
    else if (action == QLatin1String("duplicateLayer:")) {
        if (doc) doc->duplicateLayer();
    } else if (action == QLatin1String("removeSelectedLayers:"))
        c->removeSelectedLayers();
    else if (action == QLatin1String("toggleLayerMaskAction:"))
        c->toggleLayerMaskAction();
    else if (action == QLatin1String("toggleLayerMaskEnabledAction:"))
        c->toggleLayerMaskEnabledAction();
    else if (action == QLatin1String("ejectLayerMaskAction:"))
        c->ejectLayerMaskAction();
    else if (action == QLatin1String("toggleLockLayer:"))
        c->toggleLockLayer();
    else if (action == QLatin1String("toggleLayerVisibility:"))
        c->toggleLayerVisibility();
    else if (action == QLatin1String("ungroupSelectedLayers:"))
        c->ungroupSelectedLayers();
    else if (action == QLatin1String("rasterizeShapeLayer:"))
        c->rasterizeShapeLayer();
    else
        return false;
    return true;
}

ns::Menu *GVLayersListController::layerTableMenu() {
    if (!tableMenu_) {
        tableMenu_ = new ns::Menu(QString(), outline_);
        tableMenu_->setObjectName(QStringLiteral("layerTableMenu"));
        // The list validates and performs its items itself, on the rows it shows. Each item is aimed
        // at the list, which answers none of the actions, so that the item does not also send its
        // action down the window's responder chain: the window's own layer commands ran every item a
        // second time (a mask added and taken away again, two new layers).
        tableMenu_->setAutoenablesItems(false);
        for (const Command &command : kTableMenu) {
            if (!*command.title) {
                tableMenu_->addItem(ns::MenuItem::separatorItem());
                continue;
            }
            auto *item =
                new ns::MenuItem(KLLocalizedString(command.title), QString::fromLatin1(command.action));
            item->setTarget(this);
            const QString action = QString::fromLatin1(command.action);
            connect(item, &QAction::triggered, this, [this, action] { performLayerCommand(action); });
            tableMenu_->addItem(item);
        }
    }
    // Every item is validated (enabled and titled) before the menu shows.
    for (ns::MenuItem *item : tableMenu_->items())
        if (!item->isSeparatorItem()) item->setEnabled(layerCommands()->validateMenuItem(item));
    return tableMenu_;
}

namespace {

// Layers dragged onto the add button are copied above themselves; onto the delete button they are
// deleted (a mask alone), with the same lock check and undo name as the delete command.
class LayerButtonDropFilter : public QObject {
public:
    LayerButtonDropFilter(GVLayersListController *list, QPushButton *add, QPushButton *remove)
        : QObject(list), list_(list), add_(add), remove_(remove) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        const bool isAdd = watched == add_, isRemove = watched == remove_;
        if (!list_ || (!isAdd && !isRemove)) return false;
        const QString mime =
            ns::Pasteboard::mimeTypeForType(QStringLiteral("com.kestrelloom.orvia.sessionid"));
        if (event->type() == QEvent::DragEnter) {
            auto *drag = static_cast<QDragEnterEvent *>(event);
            if (!drag->mimeData()->hasFormat(mime)) return false;
            drag->setDropAction(isAdd ? Qt::CopyAction : Qt::MoveAction);
            drag->accept();
            return true;
        }
        if (event->type() == QEvent::Drop) {
            auto *drop = static_cast<QDropEvent *>(event);
            const QString sessionId = QString::fromUtf8(drop->mimeData()->data(mime));
            auto doc = list_->currentDocument();
            bool taken = false;
            if (doc && !sessionId.isEmpty()) {
                if (isAdd) {
                    taken = GVLayersAreaAttributes::dropOnAddLayerButton(*doc, sessionId);
                } else if (auto layer =
                               doc->baseGroup() ? doc->baseGroup()->layerForSessionId(sessionId) : nullptr) {
                    list_->layerCommands()->removeDroppedLayer(layer);
                    taken = true;
                }
            }
            if (taken) drop->acceptProposedAction();
            return true;
        }
        return false;
    }

private:
    QPointer<GVLayersListController> list_;
    QPointer<QPushButton> add_, remove_;
};

} // namespace

void GVLayersListConnectLayerButtons(GVLayersListController *list, QPushButton *add, QPushButton *remove) {
    if (!list) return;
    auto *filter = new LayerButtonDropFilter(list, add, remove);
    for (QPushButton *button : {add, remove})
        if (button) {
            button->setAcceptDrops(true);
            button->installEventFilter(filter);
        }
    QPointer<GVLayersListController> guard(list);
    if (add)
        QObject::connect(add, &QPushButton::clicked, list, [guard] {
            if (guard) guard->layerCommands()->addNewLayer(GVLayerCommands::Sender::Button);
        });
    if (remove)
        QObject::connect(remove, &QPushButton::clicked, list, [guard] {
            if (guard) guard->layerCommands()->removeSelectedLayers();
        });
}

void GVLayersListConnectOpacitySlider(GVLayersListController *list, QAbstractSlider *slider) {
    if (!list || !slider) return;
    QPointer<GVLayersListController> guard(list);
    // A drag of the knob is one undo step: every value it passes through is recorded in one group,
    // opened when the knob is taken and closed when it is let go. The group is kept with the
    // document it was opened on, so a document closed meanwhile is never touched.
    auto openGroup = std::make_shared<std::weak_ptr<GVDocument>>();
    QObject::connect(slider, &QAbstractSlider::sliderPressed, list, [guard, openGroup] {
        auto doc = guard ? guard->currentDocument() : nullptr;
        if (!doc || !doc->undoManager() || !openGroup->expired()) return;
        doc->undoManager()->beginUndoGrouping();
        *openGroup = doc;
    });
    QObject::connect(slider, &QAbstractSlider::sliderReleased, list, [openGroup] {
        auto doc = openGroup->lock();
        openGroup->reset();
        if (doc && doc->undoManager() && doc->undoManager()->groupingLevel() > 0)
            doc->undoManager()->endUndoGrouping();
    });
    QObject::connect(slider, &QAbstractSlider::valueChanged, list, [guard, slider](int value) {
        auto doc = guard ? guard->currentDocument() : nullptr;
        if (!doc) return;
        const double range = std::max(1, slider->maximum() - slider->minimum());
        // The slider's steps are whole percents already: taken as they are (a float floor of 0.29 × 100
        // would give 28).
        GVLayersAreaAttributes::opacityChangeAction(*doc, (value - slider->minimum()) / range,
                                                    GVLayersAreaAttributes::OpacitySender::Other);
    });
}
