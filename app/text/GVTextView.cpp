// The canvas's text editor: the text view with the keys of a drawing program (keypad Enter and Escape
// end the edit), colours and fonts from the panels reaching the selected characters, and the caret
// rectangle the input method asks for, placed where the canvas shows it.

#include "text/GVTextView.h"

#include "canvas/GVCanvas.h"
#include "graphics/GVShapeLayer.h"
#include "layers/GVGroupLayer.h"
#include "layers/GVLayerCanvasServices.h"
#include "text/GVTextArea.h"

#include <QKeyEvent>

GVTextView::GVTextView(const std::shared_ptr<GVTextArea> &area, QWidget *parent)
    : ns::TextView(parent), area_(area) {}

GVTextView::~GVTextView() = default;

void GVTextView::setSelectedRange(ns::Range range, ns::SelectionAffinity affinity, bool stillSelecting) {
    ns::TextView::setSelectedRange(range, affinity, stillSelecting);
}

void GVTextView::keyPressEvent(QKeyEvent *event) {
    keypadEnter_ = event->key() == Qt::Key_Enter && (event->modifiers() & Qt::KeypadModifier);
    ns::TextView::keyPressEvent(event);
    keypadEnter_ = false;
}

void GVTextView::insertNewline() {
    if (keypadEnter_) {
        cancelOperation();
        return;
    }
    ns::TextView::insertNewline();
}

void GVTextView::cancelOperation() {
    auto area = textArea();
    if (!area) return;
    GVShapeLayer *shapeLayer = dynamic_cast<GVShapeLayer *>(area->layer());
    std::shared_ptr<GVLayer> keep = shapeLayer ? shapeLayer->shared_from_this() : nullptr;
    area->endEditingInView(canvas_);
    // A text layer left without graphics (its empty text was removed) goes too.
    if (shapeLayer && shapeLayer->graphics().empty()) {
        if (auto parent = shapeLayer->parentGroup()) parent->removeLayer(keep);
    }
}

void GVTextView::changeColor(const QColor &color) {
    if (ignoreChangeColor_ || GVForTheLoveOfAllThatIsHolyDontTakeOnColorChangesRightNow) return;
    ns::TextView::changeColor(color);
}

void GVTextView::changeFont(const std::function<ns::Font(const ns::Font &)> &convert) {
    auto area = textArea();
    const QVariantMap info = area ? area->fontWillChange() : QVariantMap();
    ns::TextView::changeFont(convert);
    if (area) area->fontDidChange(info);
}

QRectF GVTextView::caretRectForInputMethod() {
    auto area = textArea();
    if (!area || !canvas_) return ns::TextView::caretRectForInputMethod();
    const QRectF caret = caretRect();
    // The caret's corners on the canvas (turned with the box, or standing on the circle or path the
    // text follows), then in this widget.
    std::vector<QPointF> onCanvas;
    if (const auto bar = area->laysTextAlongACurve() ? area->insertionPointPath() : std::nullopt) {
        for (const cg::PathElement &e : bar->elements())
            if (e.type == cg::PathElementType::MoveTo || e.type == cg::PathElementType::LineTo)
                onCanvas.push_back(e.points[0]);
    } else {
        for (const QPointF &p : {caret.topLeft(), caret.bottomLeft()})
            onCanvas.push_back(area->convertEditorPointToCanvas(p));
    }
    QPolygonF corners;
    for (const QPointF &p : onCanvas) {
        const QPointF view = canvas_->canvasViewPointForCanvasPoint(p);
        if (auto *c = dynamic_cast<GVCanvas *>(canvas_))
            corners << mapFrom(c, c->widgetPointFromViewPoint(view).toPoint());
        else
            corners << view;
    }
    QRectF r = corners.boundingRect();
    r.setWidth(std::max(1.0, r.width()));
    return r;
}
