#pragma once

#include "ci/CIFilter.h"

#include <QString>
#include <cstddef>
#include <functional>

namespace ci {

// Value observation of a filter's inputs, per key: the block runs synchronously on the thread that
// set the value (after it is stored, with the filter and the key), never for the value present when
// it is added. setValue and setDefaults deliver; the token removes the block (also during a
// delivery). A copy of a filter starts without observers; a filter's observers go with it.
using ValueObserver = std::function<void(CIFilter &filter, const QString &key)>;
quint64 addValueObserverForKey(CIFilter &filter, const QString &key, ValueObserver block);
void removeValueObserver(quint64 token);
size_t valueObserverCount(const CIFilter &filter);
// Runs the observers of the key (for filters that keep an input outside setValue).
void didChangeValueForKey(CIFilter &filter, const QString &key);
void forgetValueObservers(const CIFilter &filter);

} // namespace ci
