#include "intents/GVCallGenericFilter.h"

#include "document/GVDocument.h"
#include "layers/GVLayer.h"

GVIntentResult GVCallGenericFilter::perform() {
    if (!inputFilter) return GVIntentResult::success(inputImages);
    GVIntentOpenEachFile(inputImages, [&](GVDocument &document) {
        // A document without layers has nothing to take the filter: left unchanged and unsaved.
        const auto layer = document.currentLayer();
        if (!layer) return;
        layer->appendFilterWithName(*inputFilter, {});
        GVIntentSaveDocument(document);
    });
    return GVIntentResult::success(inputImages);
}
