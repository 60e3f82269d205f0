#pragma once

#include "layers/GVLayerFilterInterface.h"

#include <QVariantList>
#include <optional>

// The filter palette's window controller. The palette itself arrives with the filter subsystem; for
// now it holds the class-wide memory of the chain applied last (its "apply again"), in the stored
// form of a chain, which the Filter menu's "Last Filter" reads and re-applies. Main thread.
class GVZaredaWindowController {
public:
    // None until a chain was applied in this run.
    static std::optional<QVariantList> lastAppliedFilterChain();
    static void setLastAppliedFilterChain(const QVariantList &chain);
    // One filter recorded as a one-element chain.
    static void setLastFilter(const std::shared_ptr<GVLayerFilterInterface> &filter);
    // Installs the memory behind the layer model's hook and reader (start-up and tests).
    static void installLastAppliedFilterChainHooks();
    // Tests: forgets the memory.
    static void resetForTesting();
};
