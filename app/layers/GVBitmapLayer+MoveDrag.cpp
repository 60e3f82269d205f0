#include "layers/GVBitmapLayer.h"

void GVBitmapLayer::beginMovingImageWithMouse(const ns::Event &, GVLayerCanvasServices &, int *moveCount) {
    if (moveCount) *moveCount = 0;
}
