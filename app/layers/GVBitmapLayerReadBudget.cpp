/*
 * Keeps one number per thread; each scope saves the enclosing value and restores it, so scopes
 * must nest.
 */
#include "layers/GVBitmapLayerReadBudget.h"

namespace {

thread_local double left = 0;

} // namespace

GVBitmapLayerReadBudget::GVBitmapLayerReadBudget(double bytes) : previous_(left) {
    left = bytes;
}

GVBitmapLayerReadBudget::~GVBitmapLayerReadBudget() {
    left = previous_;
}

double GVBitmapLayerReadBudget::remaining() {
    return left;
}
