#include "canvas/GVCanvasFrameMove.h"

GVCanvasFrameMoveFunction &GVCanvasFrameMoveHook() {
    static GVCanvasFrameMoveFunction hook;
    return hook;
}
