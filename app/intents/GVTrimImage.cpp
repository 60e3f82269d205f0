/*
 * Trims each document by the chosen method and saves it.
 */
#include "intents/GVTrimImage.h"

#include "document/GVDocument.h"

const GVAppEnum<GVTrimTypeAppEnum, 2> &GVTrimImage::trimTypes() {
    static const GVAppEnum<GVTrimTypeAppEnum, 2> table{
        "Trim Type",
        {{{GVTrimTypeAppEnum::transparentPixels, "transparentPixels", "Transparent Pixels"},
          {GVTrimTypeAppEnum::edgeColor, "edgeColor", "Edge Color"}}}};
    return table;
}

GVIntentResult GVTrimImage::perform() {
    GVIntentOpenEachFile(inputImages, [&](GVDocument &document) {
        // Leaving here skips the save as well, so the file is not rewritten; the paths are still
        // returned as a success.
        if (!inputTrimType) return;
        // Any type other than transparent pixels takes the edge colour branch, so a new case needs
        // its own test here.
        if (*inputTrimType == GVTrimTypeAppEnum::transparentPixels)
            document.trimToTransparentEdges();
        else
            document.trimToEdges();
        GVIntentSaveDocument(document);
    });
    return GVIntentResult::success(inputImages);
}
