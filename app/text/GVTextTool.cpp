// The text tool on the canvas: a press makes a new text (a click gets a box that follows the typing,
// a drag a box of its own width), a press on a text area of the current shape layer edits it, a
// press inside the text being edited places the caret or, dragged, selects, and a press elsewhere
// ends the editing (a text layer left empty goes). A text made on a layer that holds no graphics gets
// a new shape layer above it. Installed into the canvas by GVTextRegister.

#include "text/GVTextTool.h"

#include "ns/UndoManager.h"

#include "canvas/GVCanvas.h"
#include "canvas/GVCanvasTextToolHooks.h"
#include "document/GVDocument.h"
#include "graphics/GVShapeLayer.h"
#include "layers/GVGroupLayer.h"
#include "text/GVTextArea.h"
#include "text/GVTextView.h"

#include <QPolygonF>

namespace {

constexpr quint64 kDragOrUp =
    ns::Event::maskForType(ns::Event::LeftMouseDragged) | ns::Event::maskForType(ns::Event::LeftMouseUp);

std::weak_ptr<GVTextArea> &editingText() {
    static std::weak_ptr<GVTextArea> text;
    return text;
}

bool boxContains(const GVTextArea &area, QPointF point) {
    const QRectF box = area.bounds();
    QPolygonF polygon(box);
    return area.rotationTransform().map(polygon).containsPoint(point, Qt::OddEvenFill);
}

// Ends the editing of the text, and removes its layer when the text went and left it empty.
void endEditing(GVTextArea &area, GVLayerCanvasServices &canvas) {
    auto *shape = dynamic_cast<GVShapeLayer *>(area.layer());
    std::shared_ptr<GVLayer> keep = shape ? shape->shared_from_this() : nullptr;
    area.endEditingInView(&canvas);
    if (shape && shape->graphics().empty())
        if (auto parent = shape->parentGroup()) parent->removeLayer(keep);
}

void create(GVCanvas &canvas, const std::shared_ptr<GVLayer> &layer, const ns::Event &event) {
    auto shape = std::dynamic_pointer_cast<GVShapeLayer>(layer);
    if (!shape) return;
    auto area = std::make_shared<GVTextArea>();
    area->setDocument(shape->document());
    area->setTextFillColor(cg::Color::fromQColor(canvas.paletteFillColor()));
    const QPointF start = canvas.canvasPointForEvent(event);
    area->setBounds(QRectF(start, QSizeF(0, 0)));
    shape->setCreatingGraphic(area);
    shape->addInGraphics(area);
    // The creation drag: the box follows the pointer inside one change transaction.
    area->beginChangeTransaction();
    int steps = 0;
    for (;;) {
        QPointF at;
        std::optional<ns::Event> next = canvas.nextTrackingEventMatchingMask(kDragOrUp, &at, 0);
        if (!next || next->type() == ns::Event::LeftMouseUp) break;
        ++steps;
        area->setBounds(QRectF(start, at).normalized());
    }
    area->didFinishCreationDrag(steps, &canvas);
    area->commitChangeTransaction();
    shape->selectGraphic(area);
    area->beginEditingWithEvent(event, &canvas);
    shape->setCreatingGraphic(nullptr);
    editingText() = area;
}

bool press(GVCanvas &canvas, const std::shared_ptr<GVLayer> &current, const ns::Event &event) {
    const QPointF point = canvas.canvasPointForEvent(event);
    if (auto area = editingText().lock(); area && area->hasEditor()) {
        if (!boxContains(*area, point)) {
            endEditing(*area, canvas);
            return true;
        }
        area->editorMouseDown(point, event.clickCount(), event.modifierFlags() & ns::Event::ShiftKeyMask);
        for (;;) {
            QPointF at;
            std::optional<ns::Event> next = canvas.nextTrackingEventMatchingMask(kDragOrUp, &at, 0);
            if (!next || next->type() == ns::Event::LeftMouseUp) break;
            area->editorMouseDragged(at);
        }
        return true;
    }
    if (auto *shape = dynamic_cast<GVShapeLayer *>(current.get())) {
        for (const GVGraphicPtr &graphic : shape->graphics()) {
            auto area = std::dynamic_pointer_cast<GVTextArea>(graphic);
            if (!area || !boxContains(*area, point)) continue;
            shape->selectGraphic(area);
            area->beginEditingWithEvent(event, &canvas);
            editingText() = area;
            return true;
        }
        create(canvas, current, event);
        return true;
    }
    // Any other layer: the text gets a shape layer of its own, above the current layer.
    auto document = canvas.document();
    if (!document || !document->baseGroup()) return false;
    std::shared_ptr<GVGroupLayer> group = document->baseGroup();
    size_t index = group->layers().size();
    if (current) {
        if (auto parent = current->parentGroup()) {
            group = parent;
            index = current->indexInGroup() + 1;
        }
    }
    auto layer = GVShapeLayer::layerWithSize(document->canvasSize(), document);
    {
        // The name is part of the new layer, not a step of its own: an Undo between the creation and
        // its redo would leave a layer without a name.
        ns::UndoManager *undo = document->undoManager();
        if (undo) undo->disableUndoRegistration();
        layer->setLayerName(QStringLiteral("Text"));
        if (undo) undo->enableUndoRegistration();
    }
    if (!group->addAndSelectLayer(layer, index)) return false;
    document->selectLayer(layer);
    create(canvas, layer, event);
    return true;
}

} // namespace

void GVInstallTextTool() {
    GVSetCanvasTextToolHooks({press, create});
}

std::shared_ptr<GVTextArea> GVTextToolEditingText() {
    auto area = editingText().lock();
    return area && area->hasEditor() ? area : nullptr;
}
