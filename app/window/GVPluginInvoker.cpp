// Plug-in calls and the thread entries that let a running plug-in find its document and layer.

#include "window/GVPluginInvoker.h"

#include "shell/GVApplication.h"

namespace {
// Thread-local, so a call on another thread finds no entry here, and weak, so an entry keeps
// neither a document nor a layer alive.
thread_local std::weak_ptr<GVDocument> currentDocumentEntry;
thread_local std::weak_ptr<GVLayer> currentLayerEntry;
} // namespace

// A missing call gives null, just as a plug-in that returns no image does, so the caller handles
// both alike. An exception passes through.
ci::CIImagePtr GVPluginInvoker::invokeWithLayer(const std::shared_ptr<GVLayer> &layer) const {
    return layerCall ? layerCall(layer, userObject) : nullptr;
}

ci::CIImagePtr GVPluginInvoker::invokeWithImage(const ci::CIImagePtr &image) const {
    return imageCall ? imageCall(image, userObject) : nullptr;
}

std::shared_ptr<GVDocument> GVPluginInvoker::threadCurrentDocument() {
    return currentDocumentEntry.lock();
}
std::shared_ptr<GVLayer> GVPluginInvoker::threadCurrentLayer() {
    return currentLayerEntry.lock();
}

GVPluginInvoker::ThreadEntries::ThreadEntries(const std::shared_ptr<GVDocument> &document,
                                              const std::shared_ptr<GVLayer> &layer) {
    currentDocumentEntry = document;
    currentLayerEntry = layer;
    // The application holds its own entry for the document, so it is set and cleared together with
    // the two here.
    GVApplication::setThreadCurrentDocument(document);
}

GVPluginInvoker::ThreadEntries::~ThreadEntries() {
    currentDocumentEntry.reset();
    currentLayerEntry.reset();
    GVApplication::setThreadCurrentDocument(nullptr);
}
