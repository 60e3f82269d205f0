// The canvas's key road and the actions it forwards to layers.

#include "canvas/GVCanvas.h"

#include "canvas/GVCanvasInteraction.h"

void GVCanvas::deleteForward(const GVEventPtr &) {}
