/*
 * Mirrors the canvas of each opened document through its base group, names the undo step and
 * saves. The direction is read once per document and picks both the flip and the step's name.
 */
#include "intents/GVFlipImage.h"

#include "document/GVDocument.h"
#include "layers/GVGroupLayer.h"

const GVAppEnum<FlipDirectionAppEnum, 2> &GVFlipImage::flipDirections() {
    static const GVAppEnum<FlipDirectionAppEnum, 2> table{
        "Flip Direction",
        {{{FlipDirectionAppEnum::vertical, "vertical", "Vertical"},
          {FlipDirectionAppEnum::horizontal, "horizontal", "Horizontal"}}}};
    return table;
}

GVIntentResult GVFlipImage::perform() {
    GVIntentOpenEachFile(inputImages, [&](GVDocument &document) {
        // Whatever is not vertical counts as horizontal.
        const bool vertical = inputFlipDirection == FlipDirectionAppEnum::vertical;
        // A document without a base group is not flipped, yet it still gets the action name and is
        // saved.
        if (const auto base = document.baseGroup()) {
            if (vertical)
                base->flipCanvasVertical();
            else
                base->flipCanvasHorizontal();
        }
        // After the flip, which names the step after the layers otherwise.
        document.setUndoActionName(vertical ? QStringLiteral("Vertical Flip")
                                            : QStringLiteral("Horizontal Flip"));
        GVIntentSaveDocument(document);
    });
    return GVIntentResult::success(inputImages);
}
