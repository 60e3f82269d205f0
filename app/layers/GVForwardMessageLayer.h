#pragma once

#include "layers/GVLayer.h"

#include <memory>
#include <mutex>
#include <type_traits>
#include <vector>

// Passes one layer message on to several layers at once (the document's selected layers): each
// layer of the list receives it in list order, and the caller gets the last layer's answer. Over an
// empty list nothing is sent and the answer is the value-initialised result.
class GVForwardMessageLayer {
public:
    std::vector<std::shared_ptr<GVLayer>> layers() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return layers_;
    }
    void setLayers(std::vector<std::shared_ptr<GVLayer>> layers) {
        std::lock_guard<std::mutex> lock(mutex_);
        layers_ = std::move(layers);
    }

    // forward([](GVLayer &layer) { layer.deleteAction(); });
    template <class F> auto forward(F &&message) const -> std::invoke_result_t<F &, GVLayer &> {
        using Result = std::invoke_result_t<F &, GVLayer &>;
        const auto targets = layers();
        if constexpr (std::is_void_v<Result>) {
            for (const auto &layer : targets)
                if (layer) message(*layer);
        } else {
            Result result{};
            for (const auto &layer : targets)
                if (layer) result = message(*layer);
            return result;
        }
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<GVLayer>> layers_;
};
