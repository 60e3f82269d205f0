// The accessory hand-over: installing, replacing and removing the on-canvas operation.

#include "canvas/GVCanvas.h"

#include "canvas/GVCanvasAccessory.h"
#include "canvas/GVCanvasInteraction.h"

std::shared_ptr<GVCanvasAccessory> GVCanvas::currentAccessory() const {
    return interaction().accessory;
}
