/*
 * Keeps one process-wide map from type identifier to layer maker, guarded by a mutex. Registering
 * again replaces the earlier maker, and a lookup returns a copy that the caller runs outside the
 * lock.
 */
#include "layers/GVLayerFactories.h"

#include <QHashFunctions>
#include <mutex>
#include <unordered_map>

namespace {

struct Table {
    std::mutex mutex;
    std::unordered_map<QString, GVLayerFactory> factories;
};

Table &table() {
    static Table instance;
    return instance;
}

} // namespace

void GVRegisterLayerFactory(const QString &uti, GVLayerFactory factory) {
    Table &t = table();
    std::lock_guard lock(t.mutex);
    if (factory)
        t.factories[uti] = std::move(factory);
    else
        t.factories.erase(uti);
}

GVLayerFactory GVLayerFactoryForType(const QString &uti) {
    Table &t = table();
    std::lock_guard lock(t.mutex);
    const auto found = t.factories.find(uti);
    return found == t.factories.end() ? GVLayerFactory() : found->second;
}
