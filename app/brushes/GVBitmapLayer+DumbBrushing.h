#pragma once

#include <memory>

class GVBitmapLayer;
class GVCanvas;
class GVEvent;

// The direct circle brush of a bitmap layer (beginDumbBrushingWithEvent:): black circles of half the
// smudge brush's size along the drag, filled straight into the layer's drawable buffer, committed
// once at the release as one undo step. Nothing is painted at the click. Main thread.
void GVBitmapLayerBeginDumbBrushingWithEvent(GVBitmapLayer &layer, GVCanvas *canvas,
                                             const std::shared_ptr<GVEvent> &event);
