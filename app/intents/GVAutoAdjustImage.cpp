/*
 * Runs the enhancement and the save in the per-file callback, then hands the input paths on.
 */
#include "intents/GVAutoAdjustImage.h"

#include "document/GVDocument.h"

GVIntentResult GVAutoAdjustImage::perform() {
    GVIntentOpenEachFile(inputImages, [](GVDocument &document) {
        document.autoEnhanceLayerAction();
        GVIntentSaveDocument(document);
    });
    return GVIntentResult::success(inputImages);
}
