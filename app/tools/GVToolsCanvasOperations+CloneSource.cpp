// The canvas's clone-tool operations: they answer from, and write to, the shared clone source.

#include "tools/GVCloneSource.h"
#include "tools/GVToolsCanvasOperations.h"

bool GVToolsCanvasOperations::cloneSourceHasSourceLayer() const {
    return GVCloneSource::sharedCloneSource().sourceLayer() != nullptr;
}

void GVToolsCanvasOperations::setupCloneSourceLocationWithEvent(GVCanvas *canvas, const GVEventPtr &event,
                                                                const std::shared_ptr<GVLayer> &layer) {
    GVCloneSource::sharedCloneSource().setupSourceLocationWithEvent(canvas, event, layer);
}
