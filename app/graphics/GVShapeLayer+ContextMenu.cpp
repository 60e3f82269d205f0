// The shape layer's items in the canvas's context menu: "Edit %@" over a text graphic and the "Select
// Shape" submenu listing every graphic front to back, whose item under the pointer is outlined on the
// canvas. The items name their graphic by its address and the layer finds it again in its own list, so
// a graphic removed while the menu is open is simply not found.

#include "graphics/GVShapeLayer.h"

#include "foundation/KLLocalizedString.h"
#include "layers/GVLayerCanvasServices.h"
#include "ns/Event.h"
#include "ns/Menu.h"
#include "ns/Responder.h"

#include <QPointer>

namespace {

const QString kEditTextAction = QStringLiteral("beginEditingRepresentedTextObjectAction:");
const QString kSelectShapeAction = QStringLiteral("selectShapeFromContextMenuAction:");

// The target of the layer's items and the delegate of its submenu; owned by the menu it serves.
class ShapeMenuTarget : public QObject, public ns::Responder, public ns::MenuDelegate {
public:
    ShapeMenuTarget(const std::shared_ptr<GVShapeLayer> &layer, GVLayerCanvasServices &canvas, QObject *owner)
        : QObject(owner), layer_(layer), canvas_(&canvas), canvasObject_(dynamic_cast<QObject *>(&canvas)),
          watched_(!canvasObject_.isNull()) {}

    bool respondsToAction(const QString &action) const override {
        return action == kEditTextAction || action == kSelectShapeAction;
    }
    bool performAction(const QString &action, QObject *sender) override {
        auto layer = layer_.lock();
        auto *item = qobject_cast<ns::MenuItem *>(sender);
        if (!layer || !item) return false;
        const GVGraphicPtr graphic = layer->graphicFromContextMenuItem(item->representedObject());
        if (!graphic) return false;
        if (action == kEditTextAction)
            layer->beginEditingRepresentedTextObjectAction(graphic);
        else
            layer->selectShapeFromContextMenuAction(graphic);
        return true;
    }
    void menuWillHighlightItem(ns::Menu *, ns::MenuItem *item) override {
        auto layer = layer_.lock();
        GVLayerCanvasServices *canvas = liveCanvas();
        if (!layer || !canvas) return;
        const GVGraphicPtr graphic =
            item ? layer->graphicFromContextMenuItem(item->representedObject()) : nullptr;
        if (graphic) {
            canvas->setHighlightGraphic(graphic, layer);
            canvas->setSurfaceNeedsDisplayInCanvasRect(graphic->drawingBounds());
        } else {
            canvas->setHighlightGraphic(nullptr, nullptr);
        }
    }

private:
    // The canvas, while it is still there (a canvas that is a QObject is watched).
    GVLayerCanvasServices *liveCanvas() const {
        return watched_ && canvasObject_.isNull() ? nullptr : canvas_;
    }

    std::weak_ptr<GVShapeLayer> layer_;
    GVLayerCanvasServices *canvas_;
    QPointer<QObject> canvasObject_;
    bool watched_;
};

} // namespace

QVariant GVShapeLayer::contextMenuTokenForGraphic(const GVGraphic &graphic) {
    return QVariant::fromValue(quintptr(&graphic));
}

GVGraphicPtr GVShapeLayer::graphicFromContextMenuItem(const QVariant &token) const {
    if (!token.canConvert<quintptr>()) return nullptr;
    const quintptr address = token.value<quintptr>();
    for (const GVGraphicPtr &graphic : graphics_)
        if (quintptr(graphic.get()) == address) return graphic;
    return nullptr;
}

void GVShapeLayer::addToCanvasMenu(ns::Menu *menu, QPointF canvasPoint, GVLayerCanvasServices &canvas) {
    if (!menu) return;
    while (ns::MenuItem *old = menu->itemWithAction(kEditTextAction))
        menu->removeItem(old);
    const QString selectTitle = KLLocalizedString("Select Shape");
    while (ns::MenuItem *old = menu->itemWithTitle(selectTitle))
        menu->removeItem(old);
    auto self = std::dynamic_pointer_cast<GVShapeLayer>(shared_from_this());
    if (!self) return;
    auto *target = new ShapeMenuTarget(self, canvas, menu);

    if (const GVGraphicPtr hit = graphicUnderPoint(canvasPoint, true); hit && hit->isTextArea()) {
        ns::MenuItem *edit = menu->insertItemWithTitle(
            KLLocalizedString("Edit %1").arg(hit->displayNameForContextMenu()), kEditTextAction, {}, 0);
        edit->setTarget(target);
        edit->setRepresentedObject(contextMenuTokenForGraphic(*hit));
    }

    ns::MenuItem *select = menu->addItemWithTitle(selectTitle);
    auto *shapes = new ns::Menu(selectTitle, menu);
    shapes->setDelegate(target);
    for (const GVGraphicPtr &graphic : graphics_) {
        ns::MenuItem *item =
            shapes->addItemWithTitle(graphic->displayNameForContextMenu(), kSelectShapeAction);
        item->setTarget(target);
        item->setRepresentedObject(contextMenuTokenForGraphic(*graphic));
    }
    select->setSubmenu(shapes);
}

void GVShapeLayer::beginEditingRepresentedTextObjectAction(const GVGraphicPtr &graphic) {
    if (!graphic) return;
    clearSelection();
    selectGraphic(graphic);
    startEditingGraphic(graphic, ns::Event());
}

void GVShapeLayer::selectShapeFromContextMenuAction(const GVGraphicPtr &graphic) {
    if (!graphic) return;
    clearSelection();
    selectGraphic(graphic);
}
