#pragma once

#include "ns/Dispatch.h"

class KLAssociatedValues;
class QObject;

// Runs its block when it is destroyed. addDeallocSidecar attaches one to an object, so that the
// block runs when the object is destroyed.
class KLDeallocSidecar {
public:
    explicit KLDeallocSidecar(ns::Block block) : block_(std::move(block)) {}
    ~KLDeallocSidecar();
    KLDeallocSidecar(const KLDeallocSidecar &) = delete;
    KLDeallocSidecar &operator=(const KLDeallocSidecar &) = delete;

    const ns::Block &block() const { return block_; }

    static void addDeallocSidecar(ns::Block block, QObject *toObject);
    static void addDeallocSidecar(ns::Block block, KLAssociatedValues &toObject);

private:
    ns::Block block_;
};
