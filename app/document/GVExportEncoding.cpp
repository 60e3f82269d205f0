/*
 * Holds one process-wide encoder factory behind a mutex; both are made on first use, so
 * registration works even during static initialisation, and callers get a copy to run unlocked.
 */
#include "document/GVExportEncoding.h"

#include <mutex>

namespace {

std::mutex &factoryMutex() {
    static std::mutex mutex;
    return mutex;
}

GVExportEncoderFactory &installedFactory() {
    static GVExportEncoderFactory factory;
    return factory;
}

} // namespace

void GVSetExportEncoderFactory(GVExportEncoderFactory factory) {
    std::lock_guard lock(factoryMutex());
    installedFactory() = std::move(factory);
}

GVExportEncoderFactory GVInstalledExportEncoderFactory() {
    std::lock_guard lock(factoryMutex());
    return installedFactory();
}
