/*
 * Keeps one process-wide set of replaceable callbacks and routes the free functions' requests
 * through it. Each wrapper looks the set up again on every call, so a replaced callback takes
 * effect from the next call, and an empty one turns its action into a no-op. The default callbacks
 * pass their work on and return nothing, so a failed open shows up in the log and not at the
 * caller.
 */
#include "diagnostics/GVDiagnosticsServices.h"

#include "dialogs/GVImageDiffWindowController.h"
#include "document/GVDocument.h"
#include "document/GVDocumentController.h"
#include "ns/Dispatch.h"
#include "ns/Log.h"

#include <QApplication>
#include <QDir>
#include <QUrl>

GVDiagnosticsServices &GVDiagnosticsServices::shared() {
    static GVDiagnosticsServices services{
        .beep = [] { ns::dispatchAsyncMainInline([] { QApplication::beep(); }); },
        .openDocument =
            [](const QString &path) {
                // Requested, not waited for: the open runs at a later turn of the main loop.
                ns::dispatchAsyncMain([path] {
                    ns::Error error;
                    std::shared_ptr<GVDocument> document;
                    if (!GVDocumentController::gvshared().openDocumentWithContentsOfURL(path, &document,
                                                                                        &error))
                        ns::log(
                            QStringLiteral("Could not open %1: %2").arg(path, error.localizedDescription()));
                });
            },
        .openComparison =
            [](const QString &pathA, const QString &pathB) {
                // Both paths are captured by value because the block runs after the caller's
                // strings may be gone.
                ns::dispatchAsyncMain([pathA, pathB] {
                    GVImageDiffWindowController::imageDiffWithURLA(QUrl::fromLocalFile(pathA),
                                                                   QUrl::fromLocalFile(pathB));
                });
            },
        .temporaryFolder = QDir::tempPath(),
    };
    return services;
}

void GVDiagnosticsBeep() {
    if (auto &beep = GVDiagnosticsServices::shared().beep) beep();
}

void GVDiagnosticsOpenDocument(const QString &path) {
    if (auto &open = GVDiagnosticsServices::shared().openDocument) open(path);
}

void GVDiagnosticsOpenComparison(const QString &pathA, const QString &pathB) {
    if (auto &open = GVDiagnosticsServices::shared().openComparison) open(pathA, pathB);
}

QString GVDiagnosticsTemporaryPath(const QString &name) {
    // Joins the two without creating a file; an absolute name comes back unchanged, outside the
    // folder.
    return QDir(GVDiagnosticsServices::shared().temporaryFolder).filePath(name);
}
