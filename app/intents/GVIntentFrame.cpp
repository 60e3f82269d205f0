/*
 * Supplies the shared steps of an intent run: gathering and opening files, saving a document, and
 * reporting failures as lines. A failure with one file becomes a line and does not stop the loop.
 * The lines go through one process-wide writer, or to standard output when none is set.
 */
#include "intents/GVIntentFrame.h"

#include "document/GVActionContext.h"
#include "document/GVDocument.h"
#include "document/GVDocumentController.h"
#include "intents/GVIntentFiles.h"
#include "ns/Error.h"
#include "ns/UndoManager.h"
#include "shell/GVApplication.h"

#include <QFileInfo>
#include <cstdio>

namespace {

// Returned by reference, so the setter replaces the same object that the line output reads.
std::function<void(const QString &)> &lineWriter() {
    static std::function<void(const QString &)> writer;
    return writer;
}

// Pops the context it pushed, whatever the operation did.
struct PushedContext {
    PushedContext() { GVActionContext::push()->setAutosaveNonNativeImagesOnOpen(true); }
    ~PushedContext() { GVActionContext::pop(); }
    PushedContext(const PushedContext &) = delete;
    PushedContext &operator=(const PushedContext &) = delete;
};

} // namespace

void GVIntentWriteLine(const QString &line) {
    if (lineWriter()) return lineWriter()(line);
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    // Standard output is buffered when piped, so the flush lets a reader see each line at once.
    std::fflush(stdout);
}

void GVIntentSetLineWriter(std::function<void(const QString &)> writer) {
    lineWriter() = std::move(writer);
}

void GVIntentOpenEachFile(const QStringList &images, const std::function<void(GVDocument &)> &operation) {
    // The whole list is gathered before the first file opens, so files that an operation writes
    // into a named folder are not picked up in this run.
    for (const QString &path : GVIntentFiles::gatherFilesAndFolders(images)) {
        // Must precede the opening, since its autosave setting applies on open. Being declared
        // first, it is popped last, also on the continue path.
        PushedContext context;
        ns::Error error;
        const auto document = GVDocumentController::gvshared().klOpenDocAtURL(path, &error);
        if (!document) {
            GVIntentWriteLine(QStringLiteral("Error opening document: ") + error.localizedDescription());
            continue;
        }
        if (auto *application = GVApplication::sharedApplication()) application->showDocument(document);
        operation(*document);
    }
}

void GVIntentSaveDocument(GVDocument &document) {
    // The intent's changes end their undo step before the save: left to the event loop, the step
    // would close after the save and mark the saved document as edited again.
    if (ns::UndoManager *undo = document.undoManager();
        undo && undo->groupsByEvent() && undo->groupingLevel() == 1)
        undo->endUndoGrouping();
    ns::Error error;
    bool cancelled = false;
    // A cancelled save is the user's choice and writes no line.
    if (!document.saveDocumentCommand(&error, &cancelled) && !cancelled)
        GVIntentWriteLine(QStringLiteral("Error saving document: ") + error.localizedDescription());
}

QString GVIntentConjunctionList(const QStringList &paths) {
    QStringList names;
    for (const QString &path : paths)
        names << QFileInfo(path).fileName();
    // No paths give an empty text and one gives its bare name; two give "a and b", without a
    // comma.
    if (names.size() <= 1) return names.value(0);
    const QString last = names.takeLast();
    return names.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
}
