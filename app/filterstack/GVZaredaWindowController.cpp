// The class-wide memory of the last applied filter chain: the layer model reports chains through its
// hook, and the window's "Last Filter" command reads the stored form back through the layer model's
// reader, so the document window never links the filter stack.

#include "filterstack/GVZaredaWindowController.h"

#include "filterstack/GVZaredaFilter.h"
#include "layers/GVLayer.h"
#include "window/GVFilterCommands.h"

namespace {
std::optional<QVariantList> &lastChain() {
    static std::optional<QVariantList> chain;
    return chain;
}
} // namespace

std::optional<QVariantList> GVZaredaWindowController::lastAppliedFilterChain() {
    return lastChain();
}

void GVZaredaWindowController::setLastAppliedFilterChain(const QVariantList &chain) {
    if (chain.isEmpty()) return;
    GVFilterCommands::clearLastFilterSettings();
    lastChain() = chain;
}

void GVZaredaWindowController::setLastFilter(const std::shared_ptr<GVLayerFilterInterface> &filter) {
    if (!filter) return;
    // A copy, so that later changes of the filter do not reach the record.
    auto copy = filter->copy();
    setLastAppliedFilterChain(GVZaredaFilter::filterParameterListFromFilterChain({copy ? copy : filter}));
}

void GVZaredaWindowController::installLastAppliedFilterChainHooks() {
    GVLayer::setLastAppliedFilterChainHook([](const GVLayerFilterChain &chain) {
        setLastAppliedFilterChain(GVZaredaFilter::filterParameterListFromFilterChain(chain));
    });
    GVLayer::setLastAppliedFilterChainReader([] { return lastAppliedFilterChain(); });
}

void GVZaredaWindowController::resetForTesting() {
    lastChain().reset();
}
