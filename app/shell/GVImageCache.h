#pragma once

#include "ci/CIImage.h"

#include <QCache>
#include <QString>
#include <cstddef>
#include <mutex>

// The application-wide image cache (GVApplication::imageCache): images by text key, each with a cost
// in bytes; the least recently used go once the total passes the limit, and any entry may go at any
// time. Usable from any thread. The generator filters keep their images here once the application has
// installed it as their cache (GVImageCache::installAsFilterImageCache).
class GVImageCache {
public:
    explicit GVImageCache(size_t totalCostLimit = size_t(1) << 30);

    ci::CIImagePtr objectForKey(const QString &key) const;
    void setObject(const ci::CIImagePtr &image, const QString &key, size_t cost);
    void removeAllObjects();

    // Makes this cache the one the filters keep their images in; the cache must outlive the filters'
    // use of it (the application's does), and `uninstall` hands them back their own.
    void installAsFilterImageCache();
    static void uninstallFilterImageCache();

private:
    struct Entry {
        ci::CIImagePtr image;
    };
    mutable std::mutex mutex_;
    // QCache counts cost in ints: kilobytes, so that the limit fits.
    mutable QCache<QString, Entry> cache_;
};
