/*
 * Routes image lookups and stores to an installed hook, or to a process-wide QCache when there is
 * none. One mutex guards both, and is released before a hook function runs, so a slow hook blocks
 * nobody and may call back in.
 */
#include "filters/GVFilterImageCache.h"

#include <QCache>
#include <algorithm>
#include <mutex>

namespace {

struct Entry {
    ci::CIImagePtr image;
};

struct State {
    std::mutex mutex;
    GVFilterImageCache::Hook hook;
    // QCache counts cost in ints: kilobytes, so that the limit fits.
    QCache<QString, Entry> fallback{qsizetype(GVFilterImageCache::kFallbackTotalCostLimit >> 10)};
};

State &state() {
    static State s;
    return s;
}

} // namespace

void GVFilterImageCache::install(Hook hook) {
    State &s = state();
    std::lock_guard lock(s.mutex);
    // A hook with only one function is dropped whole; otherwise stores and lookups would go to
    // different caches.
    s.hook = (hook.objectForKey && hook.setObject) ? std::move(hook) : Hook{};
}

ci::CIImagePtr GVFilterImageCache::objectForKey(const QString &key) {
    State &s = state();
    std::unique_lock lock(s.mutex);
    if (s.hook.objectForKey) {
        const auto get = s.hook.objectForKey;
        lock.unlock();
        return get(key);
    }
    // Even a lookup needs the lock, because QCache reorders its entries by recent use.
    const Entry *entry = s.fallback.object(key);
    return entry ? entry->image : nullptr;
}

// The fallback counts whole kilobytes, at least 1: 5000 bytes cost 4, and 500 bytes cost 1.
void GVFilterImageCache::setObject(const ci::CIImagePtr &image, const QString &key, size_t cost) {
    if (!image) return;
    State &s = state();
    std::unique_lock lock(s.mutex);
    if (s.hook.setObject) {
        const auto set = s.hook.setObject;
        lock.unlock();
        set(image, key, cost);
        return;
    }
    // An image above the whole limit is not kept (QCache refuses it and deletes the entry).
    s.fallback.insert(key, new Entry{image}, qsizetype(std::max<size_t>(1, cost >> 10)));
}

void GVFilterImageCache::removeAllObjects() {
    State &s = state();
    std::lock_guard lock(s.mutex);
    s.fallback.clear();
}
