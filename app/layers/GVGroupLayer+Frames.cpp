/*
 * Computes the rectangles a group reports, mostly as unions over its children, and passes trims
 * and offsets down to the bitmap layers inside it. A rectangle of all zeros stands for "no
 * content": a nested group with nothing to show returns it and its parent leaves it out, while the
 * base group answers with the whole canvas instead. Nested groups are handled by recursion, and
 * child lists are copied before each walk.
 */
#include "foundation/GVAlertPanels.h"
#include "foundation/GVGeometry.h"
#include "foundation/KLLocalizedString.h"
#include "layers/GVBitmapLayer.h"
#include "layers/GVDocumentInterface.h"
#include "layers/GVGroupLayer.h"
#include "layers/GVImageAccumulator.h"

namespace {

// Stricter than QRectF's isEmpty: a rectangle without area but with a position or a length still
// counts as content.
bool isZeroRect(const QRectF &rect) {
    return rect.x() == 0 && rect.y() == 0 && rect.width() == 0 && rect.height() == 0;
}

QRectF childOpaqueFrame(GVLayer &layer) {
    if (auto *group = dynamic_cast<GVGroupLayer *>(&layer)) return group->opaqueFrame();
    if (auto *bitmap = dynamic_cast<GVBitmapLayer *>(&layer)) return bitmap->opaqueFrame();
    return QRectF();
}

// A child of another kind answers with the canvas, which leaves the caller's union unchanged.
QRectF childUnionWithCanvasFrame(GVLayer &layer, const QRectF &canvas) {
    if (auto *group = dynamic_cast<GVGroupLayer *>(&layer)) return group->unionWithCanvasFrame();
    if (auto *bitmap = dynamic_cast<GVBitmapLayer *>(&layer)) return bitmap->unionWithCanvasFrame();
    return canvas;
}

} // namespace

// A group's frame is the canvas, whatever its children cover.
QRectF GVGroupLayer::frame() const {
    return document() ? document()->canvasBounds() : QRectF();
}

QRectF GVGroupLayer::opaqueFrame() {
    QRectF result;
    bool found = false;
    const auto children = childrenSnapshot();
    for (const auto &child : children) {
        if (!child->visible()) continue;
        const QRectF rect = childOpaqueFrame(*child);
        if (isZeroRect(rect)) continue;
        // The first rectangle is taken as it is, so the default rectangle at the origin never
        // enters the union.
        result = found ? GVUnionRect(rect, result) : rect;
        found = true;
    }
    if (!found) return isBaseGroup_ ? frame() : QRectF();
    return result;
}

// Hidden children count here, unlike in opaqueFrame. The union starts from the canvas, so the
// result covers at least that.
QRectF GVGroupLayer::unionWithCanvasFrame() {
    const QRectF canvas = frame();
    QRectF result = canvas;
    const auto children = childrenSnapshot();
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        result = GVUnionRect(result, childUnionWithCanvasFrame(**it, canvas));
    return result;
}

QRectF GVGroupLayer::trimableFrameWithTolerance(int tolerance) {
    const QRectF canvas = frame();
    // With shown filters the group's filtered rendering decides; the tolerance is not used then.
    if (showStyleChain() && !styleChain().empty()) {
        const DocumentFacts facts = documentFacts(document());
        auto accumulator = GVImageAccumulator::initWithExtent(facts.canvasBounds, facts.format,
                                                              facts.colorSpace, facts.contextOptions);
        if (!accumulator) return QRectF();
        // The group is drawn with its filters onto the empty base image, and the accumulator then
        // finds the trimmed extent from the pixels.
        accumulator->fastCopyImage(CIImageByBlendingOntoImage(facts.emptyBaseImage, 1.0, false, nullptr),
                                   accumulator->extent());
        return accumulator->trimExtent();
    }
    QRectF result;
    bool found = false;
    const auto children = childrenSnapshot();
    for (const auto &child : children) {
        if (!child->visible()) continue;
        // Each kind answers its own: a bitmap layer the bounds of its pixels that differ from what
        // surrounds it on the canvas (a photo on white trims to the photo), a shape layer its graphics,
        // a group its children.
        auto *bitmap = dynamic_cast<GVBitmapLayer *>(child.get());
        const QRectF rect = bitmap ? bitmap->canvasTrimableFrameWithTolerance(tolerance)
                                   : child->trimableFrameWithTolerance(tolerance);
        // A rectangle is left out only when both its width and height are zero.
        if (rect.width() != 0 || rect.height() != 0) {
            result = found ? GVUnionRect(rect, result) : rect;
            found = true;
        }
        // Nothing can be trimmed once the children cover the canvas.
        if (found && result == canvas) return result;
    }
    // The canvas as an answer means there is nothing to trim, which suits an empty document. An
    // empty nested group must not claim that area, or its parent could no longer trim.
    if (!found) return isBaseGroup_ ? canvas : QRectF();
    return result;
}

void GVGroupLayer::trimOutFrame(const QRectF &canvasRect) {
    const auto children = childrenSnapshot();
    for (const auto &child : children) {
        if (auto *group = dynamic_cast<GVGroupLayer *>(child.get()))
            group->trimOutFrame(canvasRect);
        else if (auto *bitmap = dynamic_cast<GVBitmapLayer *>(child.get()))
            bitmap->trimOutFrame(canvasRect);
    }
}

// Adds the offset to each bitmap layer's draw delta: a delta of (3, 4) with an offset of (2, 0)
// becomes (5, 4). A nested group's linked mask is moved by its parent's walk, so the mask of the
// group this is first called on stays put.
void GVGroupLayer::offsetLayersByPoint(QPointF offset) {
    if (offset.isNull()) return;
    const auto children = childrenSnapshot();
    for (const auto &child : children) {
        if (auto *bitmap = dynamic_cast<GVBitmapLayer *>(child.get()))
            bitmap->setDrawDelta(bitmap->drawDelta() + offset);
        else if (auto *group = dynamic_cast<GVGroupLayer *>(child.get()))
            group->offsetLayersByPoint(offset);
        // A linked mask moves with its layer.
        if (child->maskIsLinked())
            if (auto *mask = dynamic_cast<GVBitmapLayer *>(child->mask().get()))
                mask->setDrawDelta(mask->drawDelta() + offset);
    }
}

// True means the user has been told and the caller must stop, as nudgeByDirection does.
bool GVGroupLayer::alertIfLocked() {
    if (!locked()) return false;
    GVRunAlertPanel(KLLocalizedString("Group Locked"),
                    KLLocalizedString("Sorry, but I can't adjust this layer since it's locked."),
                    KLLocalizedString("OK"));
    return true;
}
