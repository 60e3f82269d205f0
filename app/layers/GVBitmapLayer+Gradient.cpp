#include "layers/GVBitmapLayer.h"

void GVBitmapLayer::makeGradientWithEvent(const ns::Event &, GVLayerCanvasServices &) {}
