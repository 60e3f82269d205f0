#pragma once

#include <QString>
#include <functional>

// What the developer diagnostics leave on screen when a check fails: a beep, files opened as
// documents and the image comparison window. The defaults use the shared document controller (the
// opens are requested and not waited for) and the comparison window; tests replace them to see what
// would have been opened. Main thread for the defaults; the functions may be called from any thread
// and hand the work to the main thread.
struct GVDiagnosticsServices {
    std::function<void()> beep;
    std::function<void(const QString &path)> openDocument;
    std::function<void(const QString &pathA, const QString &pathB)> openComparison;
    // The folder the diagnostics write their files to (the system's temporary folder).
    QString temporaryFolder;

    static GVDiagnosticsServices &shared();
};

// The shared services' three actions.
void GVDiagnosticsBeep();
void GVDiagnosticsOpenDocument(const QString &path);
void GVDiagnosticsOpenComparison(const QString &pathA, const QString &pathB);
// A file of that name in the diagnostics' temporary folder.
QString GVDiagnosticsTemporaryPath(const QString &name);
