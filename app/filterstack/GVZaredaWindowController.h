#pragma once

#include "layers/GVLayerFilterInterface.h"

#include <QVariantList>
#include <optional>

// The filter palette's window controller. The palette lives in the document window's palette
// stack, so no floating filter window is ever shown and the window questions answer accordingly. It
// holds the class-wide memory of the chain applied last (its "apply again"), in the stored form of a
// chain, which the Filter menu's "Last Filter" reads and re-applies. Main thread.
class GVZaredaWindowController {
public:
    // No floating filter window exists.
    static GVZaredaWindowController *sharedZaredaWindowController() { return nullptr; }
    static bool sharedZaredaWindowControllerExists() { return false; }
    static bool windowIsVisible() { return false; }
    static void hideZaredaWindowIfVisible() {}

    // None until a chain was applied in this run.
    static std::optional<QVariantList> lastAppliedFilterChain();
    // Resets the Filter menu's "Last Filter" item first (a plug-in recorded there gives way), then
    // keeps a copy of the chain.
    static void setLastAppliedFilterChain(const QVariantList &chain);
    // One filter recorded as a one-element chain.
    static void setLastFilter(const std::shared_ptr<GVLayerFilterInterface> &filter);
    // Installs the memory behind the layer model's hook and reader (start-up and tests).
    static void installLastAppliedFilterChainHooks();
    // Tests: forgets the memory.
    static void resetForTesting();
};
