#pragma once

#include "layers/GVLayer.h"

#include <mutex>

// A placeholder layer with a given opaque rectangle: a fixed reference when layers are distributed.
class GVMockLayer : public GVLayer {
public:
    QString className() const override { return QStringLiteral("GVMockLayer"); }

    QRectF opaqueBounds() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return opaqueBounds_;
    }
    void setOpaqueBounds(const QRectF &bounds) {
        std::lock_guard<std::mutex> lock(mutex_);
        opaqueBounds_ = bounds;
    }
    QRectF opaqueFrame() override { return opaqueBounds(); }

private:
    mutable std::mutex mutex_;
    QRectF opaqueBounds_;
};
