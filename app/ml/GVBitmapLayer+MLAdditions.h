#pragma once

#include "cg/Image.h"

#include <QRectF>
#include <QString>

class GVBitmapLayer;
class GVLayerCanvasServices;
namespace ns {
class Event;
}

// The bitmap layer's repair operations: a brush (tool 49) whose stroke marks a blemish that the
// patch-match fill then replaces with texture from the rest of the layer, and the same fill over the
// canvas's selection. Both change the layer as one undo step "Repair"; with Option held at the end of
// a stroke the fill goes into a new layer "Repair of <name>" just above instead. The model-based fill
// (tool 50 and the selection command) needs an image model that this system cannot run: it says so and
// changes nothing. Main thread.
namespace GVBitmapLayerMLAdditions {
// Registers the entries of tools 49 and 50 on GVBitmapLayer.
void install();

void beginRepairBrushingWithEvent(GVBitmapLayer &layer, const ns::Event &event,
                                  GVLayerCanvasServices &services);
void beginGenerativeFillBrushingWithEvent(GVBitmapLayer &layer, const ns::Event &event,
                                          GVLayerCanvasServices &services);

// Fills the hole that `mask` marks (alpha of 128 and above, or the light half of an opaque mask) in
// `image` (the layer's pixels, the layer's size) and writes the changed pixels into the layer, or
// into a new layer above it when `makingNewLayer`. `blendMode` (a CG blend mode, 0 normal) lays the
// fill over the old pixels. Failures are logged and shown in the alert "Repair Error"; a fill that
// changes no pixel records nothing. Answers whether the layer or the document changed.
bool patchMatchUsingSelf(GVBitmapLayer &layer, const cg::ImageRef &image, const cg::ImageRef &mask,
                         const QRectF &brushBounds, bool makingNewLayer, int blendMode);
// The same over the canvas's selection (nothing without one).
bool repairSelection(GVBitmapLayer &layer);
// Tells that the model-based fill cannot run here; changes nothing.
void generativeFillSelection(GVBitmapLayer &layer);

// The undo action name of a repair.
QString repairActionName();
} // namespace GVBitmapLayerMLAdditions
