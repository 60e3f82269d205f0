// A group has no pixels of its own: whole-layer transforms travel down to every child (and the
// children's masks where the child would not move them itself), so the document's base group can be
// cropped, scaled, turned and flipped as one. Flips and deletion stop at a locked group with its
// alert. The hit tests search the children top first.

#include "layers/GVGroupLayer.h"

#include "layers/GVDocumentInterface.h"

namespace {

// A copy of the list: a child's transform must not see the list change under it.
std::vector<std::shared_ptr<GVLayer>> childrenOf(const GVGroupLayer &group) {
    return group.layers();
}

} // namespace

void GVGroupLayer::cropToRect(const QRectF &canvasRect) {
    GVLayer::cropToRect(canvasRect);
    for (const auto &child : childrenOf(*this))
        child->cropToRect(canvasRect);
}

void GVGroupLayer::scaleXBy(double x, double y, QSizeF target, int algorithm) {
    GVLayer::scaleXBy(x, y, target, algorithm);
    // Algorithm 5 is swapped for 2 on masks only: called with 5, a child scales with 5 and its
    // mask with 2, while a call with 3 gives 3 to both.
    const int maskAlgorithm = algorithm == 5 ? 2 : algorithm;
    for (const auto &child : childrenOf(*this)) {
        child->scaleXBy(x, y, target, algorithm);
        // A nested group's own mask is scaled here by its parent, because the group's own loop
        // reaches only the masks of its children.
        if (const auto &mask = child->mask()) mask->scaleXBy(x, y, target, maskAlgorithm);
    }
}

void GVGroupLayer::rotate(double angle, QPointF point, const QVariantMap &options) {
    for (const auto &child : childrenOf(*this))
        child->rotate(angle, point, options);
    // Here the group turns its own mask itself, unlike in scaleXBy and canvasRotate, where the
    // parent does it. A mask call added to the loop above would turn a nested group's mask twice.
    if (const auto &own = mask()) own->rotate(angle, point, options);
}

void GVGroupLayer::canvasRotate(int direction) {
    for (const auto &child : childrenOf(*this)) {
        child->canvasRotate(direction);
        if (const auto &mask = child->mask()) mask->canvasRotate(direction);
    }
}

void GVGroupLayer::rotateRight() {
    for (const auto &child : childrenOf(*this))
        child->rotateRight();
}

void GVGroupLayer::rotateLeft() {
    for (const auto &child : childrenOf(*this))
        child->rotateLeft();
}

void GVGroupLayer::flipVertical() {
    // The lock is checked before the loop, so a locked group leaves its whole subtree unflipped. A
    // locked group further down stops only its own part: its siblings are still flipped.
    if (alertIfLocked()) return;
    for (const auto &child : childrenOf(*this))
        child->flipVertical();
}

void GVGroupLayer::flipHorizontal() {
    if (alertIfLocked()) return;
    for (const auto &child : childrenOf(*this))
        child->flipHorizontal();
}

void GVGroupLayer::flipCanvasVertical() {
    if (alertIfLocked()) return;
    for (const auto &child : childrenOf(*this))
        child->flipCanvasVertical();
}

void GVGroupLayer::flipCanvasHorizontal() {
    if (alertIfLocked()) return;
    for (const auto &child : childrenOf(*this))
        child->flipCanvasHorizontal();
}

void GVGroupLayer::deleteAction() {
    if (alertIfLocked()) return;
    // Should a child take itself out of the list here, the copied list keeps the loop valid and
    // the child alive until the loop ends.
    for (const auto &child : childrenOf(*this))
        child->deleteAction();
}

void GVGroupLayer::trim() {
    for (const auto &child : childrenOf(*this))
        child->trim();
}

bool GVGroupLayer::drawSCTMRect(const QRectF &rect, GVCanvasSurfaceInterface &surface) {
    bool drew = GVLayer::drawSCTMRect(rect, surface);
    // Bottom child first, so later children draw over earlier ones. The result only collects
    // whether anything drew; a child that drew does not end the loop.
    for (const auto &child : childrenOf(*this))
        if (child->visible() && child->drawSCTMRect(rect, surface)) drew = true;
    return drew;
}

void GVGroupLayer::drawOutsideCanvas(cg::Context &context, const QRectF &rect) {
    for (const auto &child : childrenOf(*this))
        if (child->visible()) child->drawOutsideCanvas(context, rect);
}

bool GVGroupLayer::hitTestCanvasPoint(QPointF canvasPoint) {
    return firstVisibleLayerUnderCanvasPoint(canvasPoint) != nullptr;
}

std::shared_ptr<GVLayer> GVGroupLayer::firstVisibleLayerUnderCanvasPoint(QPointF canvasPoint) {
    const auto children = childrenOf(*this);
    // With the children A, G, B the search asks B, then the contents of G, then A. A group is
    // never the answer itself, and a miss inside it lets the search go on to the siblings below.
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        const auto &child = *it;
        if (!child->visible()) continue;
        if (auto group = child->asGroup()) {
            if (auto found = group->firstVisibleLayerUnderCanvasPoint(canvasPoint)) return found;
        } else if (child->hitTestCanvasPoint(canvasPoint)) {
            return child;
        }
    }
    return nullptr;
}

std::shared_ptr<GVLayer> GVGroupLayer::firstVisibleAndUnlockedLayerUnderCanvasPoint(QPointF canvasPoint) {
    // Without a document there are no bounds to test, and the search goes ahead.
    if (document() && !document()->canvasBounds().contains(canvasPoint)) return nullptr;
    const auto children = childrenOf(*this);
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        const auto &child = *it;
        // A locked layer does not block the point: the search passes through to what lies below. A
        // locked group takes all its contents out of the search.
        if (!child->visible() || child->locked()) continue;
        if (auto group = child->asGroup()) {
            if (auto found = group->firstVisibleAndUnlockedLayerUnderCanvasPoint(canvasPoint)) return found;
        } else if (child->hitTestCanvasPoint(canvasPoint)) {
            // The point is tested against the child, not the mask; the mask is handed back in its
            // place only while it is the selected part.
            return child->mask() && child->maskIsSelected() ? child->mask() : child;
        }
    }
    return nullptr;
}
