// Lining the selected graphics up: their left, right, top or bottom edges on the most extreme one,
// their centres on the first selected graphic's, and their width or height made the first's. Each
// command needs two selected graphics, asks a locked layer first, moves every graphic inside its own
// change transaction and is one named undo step. Canvas coordinates are y up: the top edge is the
// largest y. Make Natural Size returns each selected graphic to its natural size.

#include "foundation/KLLocalizedString.h"
#include "graphics/GVShapeLayer.h"
#include "layers/GVDocumentInterface.h"

#include <cmath>
#include <functional>

namespace {

void nameStep(GVShapeLayer &layer, const char *name) {
    if (auto document = layer.document()) document->setUndoActionName(KLLocalizedString(name));
}

// The edge of a box a command lines up, and whether a larger value is more extreme.
struct Edge {
    std::function<double(const QRectF &)> value;
    bool largest;
    bool horizontal;
};

void alignEdges(GVShapeLayer &layer, const Edge &edge, const char *name) {
    if (layer.checkIfLockedAndStopIfUnlockDeclined()) return;
    const std::vector<GVGraphicPtr> graphics = layer.selectedGraphics();
    if (graphics.size() < 2) return;
    // The earliest of the most extreme graphics is the reference.
    double reference = edge.value(graphics.front()->bounds());
    for (const GVGraphicPtr &g : graphics) {
        const double v = edge.value(g->bounds());
        if (edge.largest ? v > reference : v < reference) reference = v;
    }
    for (const GVGraphicPtr &g : graphics) {
        const double delta = reference - edge.value(g->bounds());
        g->beginChangeTransaction();
        g->moveBy(edge.horizontal ? QPointF(delta, 0) : QPointF(0, delta));
        g->commitChangeTransaction();
    }
    nameStep(layer, name);
    layer.didChange();
}

void alignCentres(GVShapeLayer &layer, bool horizontal, const char *name) {
    if (layer.checkIfLockedAndStopIfUnlockDeclined()) return;
    const std::vector<GVGraphicPtr> graphics = layer.selectedGraphics();
    if (graphics.size() < 2) return;
    const QPointF reference = graphics.front()->bounds().center();
    for (size_t i = 1; i < graphics.size(); ++i) {
        const QPointF centre = graphics[i]->bounds().center();
        const double delta = horizontal ? reference.x() - centre.x() : reference.y() - centre.y();
        if (std::abs(delta) <= 1e-6) continue;
        graphics[i]->beginChangeTransaction();
        graphics[i]->moveBy(horizontal ? QPointF(delta, 0) : QPointF(0, delta), true);
        graphics[i]->commitChangeTransaction();
    }
    nameStep(layer, name);
    layer.didChange();
}

void makeSameSize(GVShapeLayer &layer, bool width, const char *name) {
    if (layer.checkIfLockedAndStopIfUnlockDeclined()) return;
    const std::vector<GVGraphicPtr> graphics = layer.selectedGraphics();
    if (graphics.size() < 2) return;
    const QRectF reference = graphics.front()->bounds();
    for (size_t i = 1; i < graphics.size(); ++i) {
        QRectF bounds = graphics[i]->bounds();
        if (std::abs((width ? bounds.width() : bounds.height()) -
                     (width ? reference.width() : reference.height())) <= 1e-6)
            continue;
        if (width)
            bounds.setWidth(reference.width());
        else
            bounds.setHeight(reference.height());
        graphics[i]->beginChangeTransaction();
        graphics[i]->setBounds(bounds);
        graphics[i]->commitChangeTransaction();
    }
    nameStep(layer, name);
    layer.didChange();
}

} // namespace

void GVShapeLayer::alignLeftEdges() {
    alignEdges(*this, {[](const QRectF &r) { return r.left(); }, false, true}, "Align Left Edges");
}

void GVShapeLayer::alignRightEdges() {
    alignEdges(*this, {[](const QRectF &r) { return r.right(); }, true, true}, "Align Right Edges");
}

void GVShapeLayer::alignTopEdges() {
    alignEdges(*this, {[](const QRectF &r) { return r.bottom(); }, true, false}, "Align Top Edges");
}

void GVShapeLayer::alignBottomEdges() {
    alignEdges(*this, {[](const QRectF &r) { return r.top(); }, false, false}, "Align Bottom Edges");
}

void GVShapeLayer::alignHorizontalCenters() {
    alignCentres(*this, true, "Align Horizontal Centers");
}

void GVShapeLayer::alignVerticalCenters() {
    alignCentres(*this, false, "Align Vertical Centers");
}

void GVShapeLayer::makeSameWidth() {
    makeSameSize(*this, true, "Make Same Width");
}

void GVShapeLayer::makeSameHeight() {
    makeSameSize(*this, false, "Make Same Height");
}

void GVShapeLayer::makeNaturalSize() {
    if (checkIfLockedAndStopIfUnlockDeclined()) return;
    const std::vector<GVGraphicPtr> selected = selectedGraphics();
    if (selected.empty()) return;
    for (const GVGraphicPtr &graphic : selected)
        graphic->makeNaturalSize();
    nameStep(*this, "Make Natural Size");
}
