/*
 * Delays a block and lets a newer request replace it, so that a burst of calls runs just the last
 * block. Each request carries a generation number, and its timer acts only if that number is still
 * current.
 */
#include "foundation/KLCoalesceHelper.h"

#include "foundation/KLDispatch.h"

#include <QTimer>
#include <chrono>
#include <cmath>

struct KLCoalesceHelper::Pending {
    KLCoalesceHelper *owner;
    unsigned long long generation = 0;
};

KLCoalesceHelper::KLCoalesceHelper() : timeSet_(now()), pending_(std::make_shared<Pending>(Pending{this})) {}

KLCoalesceHelper::~KLCoalesceHelper() = default;

double KLCoalesceHelper::now() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

void KLCoalesceHelper::executeHandler() {
    // The table may hold the last reference: keep the helper alive until the block has run.
    const std::shared_ptr<KLCoalesceHelper> self = weak_from_this().lock();
    // A copy is run because the block may itself store a new handler here.
    const ns::Block handler = coalesceHandler_;
    if (!handlerID_.isEmpty())
        KLCancelCoalesce(handlerID_);
    else
        cancel();
    if (handler) handler();
}

void KLCoalesceHelper::callHandler(ns::Block handler, double inTimeInterval) {
    if (coalesceHandler_) cancel();
    coalesceHandler_ = std::move(handler);
    const unsigned long long generation = ++pending_->generation;
    // Rounds up so the delay is not cut short: 0.0101 s becomes 11 ms, and negative intervals
    // become 0.
    const auto milliseconds =
        std::chrono::milliseconds(static_cast<long long>(std::ceil(std::max(0.0, inTimeInterval) * 1000.0)));
    QTimer::singleShot(milliseconds, Qt::PreciseTimer, [weak = std::weak_ptr<Pending>(pending_), generation] {
        const std::shared_ptr<Pending> pending = weak.lock();
        if (pending && pending->generation == generation) pending->owner->executeHandler();
    });
}

void KLCoalesceHelper::cancel() {
    // Timers already started still fire, but find a newer generation and do nothing.
    ++pending_->generation;
}
