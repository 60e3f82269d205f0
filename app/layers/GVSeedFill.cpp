// The installed maker of seed fills: set once at start-up by the tools folder, read on the main thread.

#include "layers/GVSeedFill.h"

#include <mutex>

namespace {
std::mutex makerMutex;
GVSeedFill::Maker &installedMaker() {
    static GVSeedFill::Maker maker;
    return maker;
}
} // namespace

void GVSeedFill::setMaker(Maker maker) {
    std::lock_guard lock(makerMutex);
    installedMaker() = std::move(maker);
}

std::unique_ptr<GVSeedFill> GVSeedFill::make() {
    Maker maker;
    {
        std::lock_guard lock(makerMutex);
        maker = installedMaker();
    }
    return maker ? maker() : nullptr;
}
