/*
 * Replaces text through each document's base group, then names the undo step and saves, even when
 * nothing matched.
 */
#include "intents/GVReplaceText.h"

#include "document/GVDocument.h"
#include "layers/GVGroupLayer.h"

GVIntentResult GVReplaceText::perform() {
    if (inputSearchText.isEmpty())
        return GVIntentResult::failure(QStringLiteral("The Search Text is missing."));
    // Without a replacement the text becomes empty, so matches are deleted: "Cat cat" without
    // "Cat" leaves " cat".
    const QString replacement = inputReplaceText.value_or(QString());
    GVIntentOpenEachFile(inputImages, [&](GVDocument &document) {
        if (const auto base = document.baseGroup())
            base->replaceOccurrencesOfString(inputSearchText, replacement);
        document.setUndoActionName(QStringLiteral("Replace text"));
        GVIntentSaveDocument(document);
    });
    return GVIntentResult::success(inputImages);
}
