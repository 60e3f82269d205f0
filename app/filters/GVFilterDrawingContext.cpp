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

} // namespace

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
