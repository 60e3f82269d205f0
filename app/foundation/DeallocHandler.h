#pragma once

#include "ns/Dispatch.h"

#include <QString>

// Runs its block when it is destroyed (see addDeallocBlock).
class DeallocHandler {
public:
    DeallocHandler(ns::Block theBlock, QString desc)
        : theBlock_(std::move(theBlock)), desc_(std::move(desc)) {}
    ~DeallocHandler();
    DeallocHandler(const DeallocHandler &) = delete;
    DeallocHandler &operator=(const DeallocHandler &) = delete;

    const ns::Block &theBlock() const { return theBlock_; }
    const QString &desc() const { return desc_; }
    // The handler's address, a blank and desc.
    QString description() const;

private:
    ns::Block theBlock_;
    QString desc_;
};
