/*
 * Runs a replaceable fill hook, shared by all documents, when the current layer is a bitmap layer.
 */
#include "document/GVDocument.h"
#include "layers/GVBitmapLayer.h"

#include <mutex>

namespace {

std::mutex fillHookMutex;

GVDocument::FillWindowHook &fillWindowHook() {
    static GVDocument::FillWindowHook hook;
    return hook;
}

} // namespace

void GVDocument::setFillWindowHook(FillWindowHook hook) {
    std::lock_guard lock(fillHookMutex);
    fillWindowHook() = std::move(hook);
}

void GVDocument::fillAction() {
    auto bitmap = std::dynamic_pointer_cast<GVBitmapLayer>(currentBitmapLayer());
    if (!bitmap) return;
    // The fill works on the committed pixels: a floating image is placed first.
    if (bitmap->floatImage()) bitmap->placeFloatImageAndDestroyCache(true);
    // Copied under the lock but called after it is released, so a hook may call setFillWindowHook
    // without deadlocking.
    FillWindowHook hook;
    {
        std::lock_guard lock(fillHookMutex);
        hook = fillWindowHook();
    }
    if (hook) hook(*this);
}
