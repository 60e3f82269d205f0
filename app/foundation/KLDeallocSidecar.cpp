/*
 * Ties blocks to an object's lifetime through one list of sidecars among its associated values;
 * destroying the list runs them.
 */
#include "foundation/KLDeallocSidecar.h"

#include "foundation/KLAssociatedValues.h"

#include <mutex>
#include <vector>

namespace {
using Sidecars = std::vector<std::unique_ptr<KLDeallocSidecar>>;
// Only its address matters, as the key.
const char sidecarsKey = 0;
std::mutex sidecarsMutex;
} // namespace

KLDeallocSidecar::~KLDeallocSidecar() {
    if (block_) block_();
}

void KLDeallocSidecar::addDeallocSidecar(ns::Block block, QObject *toObject) {
    addDeallocSidecar(std::move(block), KLAssociatedValuesOf(toObject));
}

void KLDeallocSidecar::addDeallocSidecar(ns::Block block, KLAssociatedValues &toObject) {
    // Held across look-up and creation, so two threads cannot each attach a list and lose one.
    std::lock_guard lock(sidecarsMutex);
    auto sidecars = toObject.associatedValueForKey<std::shared_ptr<Sidecars>>(&sidecarsKey);
    if (!sidecars) {
        sidecars = std::make_shared<Sidecars>();
        toObject.associateValue(sidecars, &sidecarsKey);
    }
    sidecars->push_back(std::make_unique<KLDeallocSidecar>(std::move(block)));
}
