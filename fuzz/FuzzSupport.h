#pragma once

// What every fuzz target shares: a quiet application on the offscreen platform with a private home,
// memory limits low enough that a crafted header is refused long before libFuzzer's own limits, and
// helpers that write an input to a file and open it as a document.

#include <QByteArray>
#include <QString>
#include <memory>

class GVDocument;

namespace orviafuzz {

// Sets up the process once (idempotent): call from LLVMFuzzerInitialize.
void initialize(int *argc, char ***argv);
// A file path in the process's private temporary folder.
QString temporaryPath(const QString &name);
// Writes the bytes to the path, replacing what was there.
bool writeFile(const QString &path, const QByteArray &bytes);
// Opens the file as a native document and closes it again; runs posted events so that nothing
// accumulates between inputs.
void openNativeFile(const QString &path);
// A small layered document saved by the application's own writer: a group, bitmap layers with a
// mask, blend modes and opacities. Answers the file's bytes (empty on failure).
QByteArray makeNativeFile(const QString &path);
// Drops queued events and deferred deletions.
void drainEvents();

} // namespace orviafuzz
