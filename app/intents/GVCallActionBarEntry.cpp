/*
 * Runs the titled entry on each opened document, saving those where it was found, and passes the
 * outcome out of the callback through one captured variable.
 */
#include "intents/GVCallActionBarEntry.h"

#include "document/GVDocument.h"
#include "document/GVDocumentScripting.h"
#include "foundation/GVLog.h"

GVIntentResult GVCallActionBarEntry::perform() {
    std::optional<QString> foundTitle;
    GVIntentOpenEachFile(inputImages, [&](GVDocument &document) {
        const QString found = GVDocumentScripting::callActionBarWithCommandName(document, inputActionTitle);
        // Only a null string means not found.
        foundTitle = found.isNull() ? std::nullopt : std::optional<QString>(found);
        if (!foundTitle) return;
        GVIntentSaveDocument(document);
        GVLog(QStringLiteral("Found Command Bar entry ") + *foundTitle);
    });
    // Files saved before a miss stay saved when the run fails here.
    if (!foundTitle)
        return GVIntentResult::failure(
            QStringLiteral("Could not find the Command Bar entry %1.").arg(inputActionTitle));
    return GVIntentResult::success(inputImages);
}
