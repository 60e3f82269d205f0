/*
 * Gathers animation blocks into groups that each run on one timer. addAnimationBlock finds or
 * makes a group by a key built from run-at code, event time and duration. A new group goes either
 * into the running map, where its timer is scheduled, or into a held-back map until run moves it
 * over. Finished groups remove themselves from the running map.
 */
#include "foundation/KLAnimationContext.h"

#include "foundation/KLEventAdditions.h"

#include <cmath>

KLAnimationContext &KLAnimationContext::sharedContext() {
    // The context is never deleted, so timer callbacks that captured it stay valid until the
    // process ends.
    static KLAnimationContext *shared = new KLAnimationContext;
    return *shared;
}

void KLAnimationContext::addAnimationBlock(KLProgressBlock block, double duration, int runAt) {
    if (!block) return;
    sharedContext().animationsForDuration(duration, runAt)->animations.push_back(std::move(block));
}

void KLAnimationContext::queue() {
    sharedContext().queueingMouseUpAnimations = true;
}

void KLAnimationContext::run(int runAt) {
    KLAnimationContext &context = sharedContext();
    Groups *held = nullptr;
    if (runAt == 0) {
        context.queueingMouseUpAnimations = false;
        held = &context.queuedMouseUpAnimations;
        context.queuedMouseUpContextKey.clear();
    } else if (runAt == 1) {
        context.queueingEndEventAnimations = false;
        held = &context.queuedEndEventAnimations;
        context.queuedEndEventContextKey.clear();
    } else {
        return;
    }
    // The held map is emptied before any group starts, and its queueing flag is already off, so
    // new requests of this code go straight to the running map.
    const Groups groups = std::exchange(*held, {});
    for (const auto &[key, group] : groups) {
        // The group must be in this map because the scheduled start looks it up there by key.
        context.animations[key] = group;
        context.startTimerWithKey(key, group->duration);
    }
}

QString KLAnimationContext::currentContextKeyForDuration(double duration, int runAt) {
    // Code 1 at timestamp 12.5 with duration 0.25 gives "1-1250000-0.25". Requests during one
    // event thus compute the same key.
    const qint64 stamp = qint64(std::trunc(KLEventAdditions::currentEventTimestamp() * 100000));
    const QString computed =
        QString::asprintf("%d-%lld-%.2f", runAt, static_cast<long long>(stamp), duration);
    QString *stored = nullptr;
    if (runAt == 0 && queueingMouseUpAnimations) stored = &queuedMouseUpContextKey;
    if (runAt == 1 && queueingEndEventAnimations) stored = &queuedEndEventContextKey;
    if (!stored) return computed;
    // The first held-back request fixes the key. Later ones reuse it although the event timestamp
    // has moved on, until run clears it.
    if (stored->isEmpty()) *stored = computed;
    return *stored;
}

std::shared_ptr<KLAnimationContextGroup> KLAnimationContext::animationsForDuration(double duration,
                                                                                   int runAt) {
    const QString key = currentContextKeyForDuration(duration, runAt);
    Groups *groups = nullptr;
    bool heldBack = false;
    if (runAt == 0) {
        heldBack = queueingMouseUpAnimations;
        groups = heldBack ? &queuedMouseUpAnimations : &animations;
    } else if (runAt == 1) {
        heldBack = queueingEndEventAnimations;
        groups = heldBack ? &queuedEndEventAnimations : &animations;
    }
    // Codes other than 0 and 1 leave the map pointer null, so the caller gets a fresh group that
    // nothing else refers to.
    if (groups) {
        if (const auto it = groups->find(key); it != groups->end()) return it->second;
    }
    auto group = std::make_shared<KLAnimationContextGroup>();
    group->duration = duration;
    group->key = key;
    if (groups) {
        (*groups)[key] = group;
        if (!heldBack) startTimerWithKey(key, duration);
    }
    return group;
}

void KLAnimationContext::startTimerWithKey(const QString &key, double duration) {
    // Starting later lets further requests from the same event join the group before its first
    // frame.
    ns::AnimationClock::schedule(0, 0, [this, key, duration] {
        const auto it = animations.find(key);
        if (it == animations.end()) return;
        const std::shared_ptr<KLAnimationContextGroup> group = it->second;
        group->running = true;
        KLLinearTimerWithBlock(
            [this, group](float progress, bool finished) {
                // By index: a block may add another to the group while it runs.
                for (size_t i = 0; i < group->animations.size(); ++i) {
                    // The block is copied because an addition during the call can reallocate the
                    // vector and invalidate a reference into it.
                    const KLProgressBlock block = group->animations[i];
                    block(progress, finished);
                }
                if (finished) {
                    // Another group may have been stored under this key meanwhile, so the entry is
                    // erased only if it still holds this one. The captured pointer keeps the group
                    // alive until then.
                    const auto found = animations.find(group->key);
                    if (found != animations.end() && found->second == group) animations.erase(found);
                }
            },
            60, duration);
    });
}
