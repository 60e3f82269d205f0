/*
 * Holds one process-wide provider function and answers palette lookups through it, giving null
 * when no provider is installed or the document is null.
 */
#include "graphics/GVShapePaletteInterface.h"

namespace {

GVShapePaletteInterface::Provider &provider() {
    static GVShapePaletteInterface::Provider installed;
    return installed;
}

} // namespace

GVShapePaletteInterface *GVShapePaletteInterface::forDocument(const GVDocumentInterface *document) {
    const Provider &p = provider();
    return p && document ? p(document) : nullptr;
}

void GVShapePaletteInterface::installProvider(Provider provider_) {
    provider() = std::move(provider_);
}
