/*
 * Takes back one undo step per document and saves.
 */
#include "intents/GVUndoIntent.h"

#include "document/GVDocument.h"
#include "ns/UndoManager.h"

GVIntentResult GVUndoIntent::perform() {
    GVIntentOpenEachFile(inputImages, [](GVDocument &document) {
        ns::UndoManager *undo = document.undoManager();
        // This must come before the save, or documents with nothing to undo would be rewritten.
        if (!undo || !undo->canUndo()) return;
        undo->undo();
        GVIntentSaveDocument(document);
    });
    return GVIntentResult::success(inputImages);
}
