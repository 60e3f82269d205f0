/*
 * Forwards the static calls to the one installed model, with a fallback for each function it
 * leaves empty, and keeps the per-layer images under a lock.
 */
#include "document/GVSuperRes.h"

#include "foundation/GVLog.h"

namespace {

// Built on the first call, so a model installed during static initialisation finds it ready.
GVSuperRes::Model &installed() {
    static GVSuperRes::Model model;
    return model;
}

} // namespace

void GVSuperRes::setUserInfoImage(const QString &layerId, const ci::CIImagePtr &image) {
    std::lock_guard guard(mutex_);
    userInfo_.insert(layerId, image);
}

// An identifier never stored gives a default-constructed pointer and adds no entry.
ci::CIImagePtr GVSuperRes::userInfoImage(const QString &layerId) const {
    std::lock_guard guard(mutex_);
    return userInfo_.value(layerId);
}

void GVSuperRes::installModel(Model model) {
    installed() = std::move(model);
}

std::shared_ptr<GVSuperRes> GVSuperRes::create() {
    return installed().make ? installed().make() : nullptr;
}

// Only `make` is required: a model without `isAvailable` counts as available.
bool GVSuperRes::superResIsAvaialble() {
    return installed().make && (!installed().isAvailable || installed().isAvailable());
}

bool GVSuperRes::hasSuperResModel() {
    return installed().make && (!installed().hasModel || installed().hasModel());
}

void GVSuperRes::downloadSuperResolutionModelForDocument(GVDocument &document) {
    if (installed().download)
        installed().download(document);
    else
        GVLog(QStringLiteral("Super resolution is not available: no model can be downloaded."));
}

// Zero also means that no counter is installed.
qint64 GVSuperRes::totalScaleStepsInDocument(GVDocument &document) {
    return installed().totalScaleSteps ? installed().totalScaleSteps(document) : 0;
}
