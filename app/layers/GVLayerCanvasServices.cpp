// The few defaults of the layers' service interfaces that need code: the bell, the shared Core Image
// context, and the filter window's remembered chain.

#include "layers/GVLayerCanvasServices.h"

#include "foundation/GVCoreImageHelpers.h"
#include "layers/GVBitmapLayer.h"

#include <QApplication>
#include <mutex>

void GVLayerCanvasServices::beep() {
    QApplication::beep();
}

ci::CIContextPtr GVBitmapLayerDocument::metalContext() const {
    return GVSharedCIContext();
}

namespace {

std::mutex hookMutex;
GVLayer::LastAppliedFilterChainHook &lastAppliedHook() {
    static GVLayer::LastAppliedFilterChainHook hook;
    return hook;
}

} // namespace

void GVLayer::setLastAppliedFilterChainHook(LastAppliedFilterChainHook hook) {
    std::lock_guard lock(hookMutex);
    lastAppliedHook() = std::move(hook);
}

void GVLayer::setLastAppliedFilterChain(const GVLayerFilterChain &chain) {
    LastAppliedFilterChainHook hook;
    {
        std::lock_guard lock(hookMutex);
        hook = lastAppliedHook();
    }
    if (hook) hook(chain);
}
