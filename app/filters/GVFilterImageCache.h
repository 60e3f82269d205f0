#pragma once

#include "ci/CIImage.h"

#include <QString>
#include <cstddef>
#include <functional>

// The application-wide image cache the generator filters keep their images in, by text key. The
// cache lives with the application object, above the filters: the shell installs its cache at
// launch (GVFilterImageCache::install) and the filters ask through here. Without an installed cache
// (the filters' own tests, command-line tools) a process-wide cache of this folder serves: it holds
// images up to a total cost in bytes and drops the least recently used beyond it. Either cache may
// drop any entry at any time. Thread-safe.
class GVFilterImageCache {
public:
    struct Hook {
        std::function<ci::CIImagePtr(const QString &key)> objectForKey;
        // `cost` is the image's size in bytes.
        std::function<void(const ci::CIImagePtr &image, const QString &key, size_t cost)> setObject;
    };

    // Installs the application's cache (a hook with an empty function removes it).
    static void install(Hook hook);
    // The image stored under the key, or null.
    static ci::CIImagePtr objectForKey(const QString &key);
    static void setObject(const ci::CIImagePtr &image, const QString &key, size_t cost);
    // Empties the fallback cache.
    static void removeAllObjects();

    // The fallback cache's cost limit in bytes.
    static constexpr size_t kFallbackTotalCostLimit = size_t(512) << 20;
};
