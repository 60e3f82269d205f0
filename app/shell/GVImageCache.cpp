/*
 * Keeps images by key in a size-limited QCache behind one mutex, and can offer itself to the
 * filters as their cache through two callbacks.
 */
#include "shell/GVImageCache.h"

#include "filters/GVFilterImageCache.h"

#include <algorithm>

// Costs are kilobytes, at least 1: the default of 1 GiB becomes 1048576, and a limit of 500 bytes
// becomes 1.
GVImageCache::GVImageCache(size_t totalCostLimit)
    : cache_(qsizetype(std::max<size_t>(1, totalCostLimit >> 10))) {}

ci::CIImagePtr GVImageCache::objectForKey(const QString &key) const {
    std::lock_guard lock(mutex_);
    // A lookup also marks the entry as recently used, so even reading changes the cache and needs
    // the lock.
    const Entry *entry = cache_.object(key);
    return entry ? entry->image : nullptr;
}

void GVImageCache::setObject(const ci::CIImagePtr &image, const QString &key, size_t cost) {
    if (!image) return;
    std::lock_guard lock(mutex_);
    // An image above the whole limit is not kept (QCache refuses it and deletes the entry).
    cache_.insert(key, new Entry{image}, qsizetype(std::max<size_t>(1, cost >> 10)));
}

void GVImageCache::removeAllObjects() {
    std::lock_guard lock(mutex_);
    cache_.clear();
}

void GVImageCache::installAsFilterImageCache() {
    GVFilterImageCache::install({[this](const QString &key) { return objectForKey(key); },
                                 [this](const ci::CIImagePtr &image, const QString &key, size_t cost) {
                                     setObject(image, key, cost);
                                 }});
}

void GVImageCache::uninstallFilterImageCache() {
    GVFilterImageCache::install({});
}
