/*
 * Holds two replaceable callbacks, a provider that reports the drawing state and a store that
 * keeps a snapshot, behind one mutex. Callers copy a callback under the lock and run the copy
 * after releasing it, on their own thread. The document queries and setFilterChainSnapshot go
 * through current(), so each call runs the provider afresh and two queries in a row may see
 * different states.
 */
#include "filters/GVFilterDrawingContext.h"

#include "foundation/GVColorSpace.h"

#include <mutex>

namespace {

std::mutex &providerMutex() {
    static std::mutex m;
    return m;
}
GVFilterDrawingContextService::Provider &provider() {
    static GVFilterDrawingContextService::Provider p;
    return p;
}

GVFilterDrawingContextService::SnapshotStore &snapshotStore() {
    static GVFilterDrawingContextService::SnapshotStore s;
    return s;
}

} // namespace

void GVFilterDrawingContextService::installSnapshotStore(SnapshotStore store) {
    std::lock_guard lock(providerMutex());
    snapshotStore() = std::move(store);
}

bool GVFilterDrawingContextService::setFilterChainSnapshot(const ci::CIImagePtr &image) {
    SnapshotStore store;
    {
        // This scope must end before current() below, which locks the same non-recursive mutex;
        // holding it would deadlock.
        std::lock_guard lock(providerMutex());
        store = snapshotStore();
    }
    if (!store || !current().hasDrawingContext) return false;
    store(image);
    return true;
}

void GVFilterDrawingContextService::install(Provider newProvider) {
    std::lock_guard lock(providerMutex());
    provider() = std::move(newProvider);
}

GVFilterDrawingContextState GVFilterDrawingContextService::current() {
    Provider p;
    {
        std::lock_guard lock(providerMutex());
        p = provider();
    }
    return p ? p() : GVFilterDrawingContextState{};
}

cg::ColorSpaceRef GVFilterDrawingContextService::documentColorSpace() {
    const GVFilterDrawingContextState state = current();
    // A document may come without a colour space, so the pointer is tested as well as the flag.
    return state.hasDocument && state.documentColorSpace ? state.documentColorSpace
                                                         : GVCreateDefaultColorSpace();
}

cg::ColorSpaceRef GVFilterDrawingContextService::documentWorkingColorSpace() {
    const GVFilterDrawingContextState state = current();
    return state.hasDocument && state.documentWorkingColorSpace ? state.documentWorkingColorSpace
                                                                : cg::ColorSpace::genericRGBLinear();
}

ci::CIFormat GVFilterDrawingContextService::documentFormat() {
    const GVFilterDrawingContextState state = current();
    return state.hasDocument ? state.documentFormat : ci::CIFormat::RGBA8;
}
