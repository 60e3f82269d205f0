/*
 * Keeps the one installed set of PSD functions; installing again replaces the whole set.
 */
#include "document/GVPSDEntry.h"

namespace {
GVPSDEntry &entry() {
    static GVPSDEntry installed;
    return installed;
}
} // namespace

void GVInstallPSDEntry(GVPSDEntry installed) {
    entry() = std::move(installed);
}

const GVPSDEntry &GVInstalledPSDEntry() {
    return entry();
}
