// The selection made into shape graphics: its vector path's separate sub-paths, or its traced
// outline, as bezier graphics of a shape layer.

#include "canvas/GVCanvas.h"

#include "bezier/KLBezierPath.h"
#include "canvas/GVCanvasWindowInterface.h"
#include "document/GVDocument.h"
#include "layers/GVLayer.h"
#include "layers/GVSelectionMask.h"

// The hook is one function-local static shared by every canvas. Callers get a reference, so the
// same call installs it or runs it. While it is empty, both conversions below stop before they
// touch a layer.
std::function<void(const std::shared_ptr<GVLayer> &, const cg::Path &)> &GVCanvas::addBezierPathHook() {
    static std::function<void(const std::shared_ptr<GVLayer> &, const cg::Path &)> hook;
    return hook;
}

bool GVCanvas::convertBitmapSelectionToContouredShapeLayer() {
    const std::optional<cg::Path> path = bezierPathFromBitmapSelection();
    // Everything that can fail is tested before the layer is added, so a refused conversion leaves
    // no empty layer behind.
    if (!path || path->isEmpty() || !window_ || !addBezierPathHook()) return false;
    auto layer = window_->addNewShapeLayer();
    if (!layer) return false;
    addBezierPathHook()(layer, *path);
    return true;
}

void GVCanvas::convertSelectionToShape(QObject *) {
    auto document = this->document();
    if (!document || !addBezierPathHook()) return;
    const KLBezierPathRef vector = selectionMaskLayer_ ? selectionMaskLayer_->selectionPath() : nullptr;
    if (!vector) {
        convertBitmapSelectionToContouredShapeLayer();
        return;
    }
    std::shared_ptr<GVLayer> layer = document->currentLayer();
    // A current shape layer takes the new graphics; any other kind gets a new shape layer.
    if (!layer || !layer->isShape()) layer = window_ ? window_->addNewShapeLayer() : nullptr;
    if (!layer) return;
    // Each sub-path goes to the hook by itself, so a path of three separate loops makes three
    // calls on the same layer.
    for (const auto &part : vector->contiguousPaths())
        if (part) addBezierPathHook()(layer, part->nspath());
}
