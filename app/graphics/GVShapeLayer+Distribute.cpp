// The shape layer's Distribute commands: the selected graphics spread evenly along one axis through the
// distribution functions of the shape processors, each command one undo step. They need three selected
// graphics and ask a locked layer first.

#include "graphics/GVShapeLayer.h"

#include "foundation/KLLocalizedString.h"
#include "graphics/GVShapeDistributeProcessor.h"
#include "layers/GVDocumentInterface.h"

void GVShapeLayer::distributeSelectedGraphics(int axis, int anchor) {
    if (checkIfLockedAndStopIfUnlockDeclined()) return;
    const std::vector<GVGraphicPtr> selected = selectedGraphics();
    if (selected.size() < 3) return;
    if (anchor < 0)
        GVDistributeBetween(selected, this, axis);
    else
        GVDistributeAnchored(selected, this, axis, anchor);
    // The edge distributions name no step and announce no change of their own, as the menu has it.
    const char *name = nullptr;
    if (anchor < 0) name = axis == 0 ? "Horizontal Distribute Bounds" : "Vertical Distribute";
    if (anchor == 1) name = axis == 0 ? "Horizontal Distribute Center" : "Vertical Distribute Center";
    if (!name) return;
    if (auto doc = document()) doc->setUndoActionName(KLLocalizedString(name));
    didChange();
}
