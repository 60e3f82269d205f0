/*
 * Resolves the requested name to a stored preset once, then loads it into the current layer of
 * each opened document and saves. The lookup sits outside the loop because its answer does not
 * depend on the document.
 */
#include "intents/GVCallFilterPreset.h"

#include "document/GVDocument.h"
#include "document/GVDocumentScripting.h"
#include "filterstack/GVZaredaViewController.h"

QStringList GVCallFilterPreset::suggestedPresetNames() {
    return GVZaredaViewController::orderedLayerStylePresetNames();
}

GVIntentResult GVCallFilterPreset::perform() {
    if (!inputFilterPresetSCType) return GVIntentResult::success(inputImages);
    const QString name =
        GVZaredaViewController::correctPresetFromNameCaseInsensitiveName(*inputFilterPresetSCType);
    // Quotes the name as given, since the lookup has nothing to show.
    if (name.isEmpty())
        return GVIntentResult::failure(
            QStringLiteral("Could not find the filter preset %1.").arg(*inputFilterPresetSCType));
    GVIntentOpenEachFile(inputImages, [&](GVDocument &document) {
        // A document without layers has nothing to take the preset: left unchanged and unsaved.
        const auto layer = document.currentLayer();
        if (!layer) return;
        GVDocumentScripting::loadFilterPreset(document, layer, name);
        // Uses the looked-up name, not the spelling of the input.
        document.setUndoActionName(QStringLiteral("Apply Filter Preset ") + name);
        GVIntentSaveDocument(document);
    });
    return GVIntentResult::success(inputImages);
}
