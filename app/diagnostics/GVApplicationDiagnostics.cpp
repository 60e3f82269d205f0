// The regression run leaves its files in the temporary folder for the developer to look at: the
// composite, the undo and redo results and, for a native document, the picture it is undone to. They
// are overwritten by later runs of the same names and never removed.

#include "diagnostics/GVApplicationDiagnostics.h"

#include "diagnostics/GVDiagnosticsServices.h"
#include "diagnostics/GVImageComparison.h"
#include "document/GVDocument.h"
#include "document/GVImageHelpers.h"
#include "filters/GVFilterFrame.h"
#include "foundation/GVLog.h"
#include "foundation/KLFoundation.h"
#include "ns/Log.h"
#include "ns/UndoManager.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QUrl>
#include <atomic>

namespace {

// The function-local static is built on first use. Because it is atomic, each run takes its own
// number even if runs overlap, which keeps their files in the shared temporary folder apart.
std::atomic<unsigned> &counter() {
    static std::atomic<unsigned> value{0};
    return value;
}

// The undo loop gives up after this many steps: a document that keeps offering undos is stuck.
constexpr int kMaximumUndos = 501;

// Asks the document for its data as PNG and writes that to the path. On false, *failure holds the
// reason; on true it is left untouched, so one string can serve several writes in a row.
bool writeDocumentAsPNG(GVDocument &document, const QString &path, QString *failure) {
    ns::Error error;
    const QByteArray data = document.dataOfType(QStringLiteral("public.png"), &error);
    if (data.isEmpty()) {
        *failure = error.localizedDescription().isEmpty() ? QStringLiteral("the document gave no PNG data")
                                                          : error.localizedDescription();
        return false;
    }
    // QSaveFile gathers the bytes in a side file and puts it at the path only on commit, so a
    // short or failed write does not leave half a PNG there. The chain stops at the first step
    // that fails, and errorString() then describes that step.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit()) {
        *failure = file.errorString();
        return false;
    }
    return true;
}

// The first rule that fits wins. For a document at /work/a.orvia, "ref/shadow.png" becomes
// /work/ref/shadow.png, while "/ref/shadow.png" comes back unchanged. The last resort returns the
// name itself, which then counts from the process's working directory.
QString resolvedReference(const GVDocument &document, const QString &name) {
    if (name.startsWith(QLatin1Char('/'))) return name;
    if (!document.filePath().isEmpty()) return QFileInfo(document.filePath()).dir().filePath(name);
    const QUrl folder = document.proposedSaveDirectoryURL();
    if (folder.isValid() && !folder.isEmpty()) return QDir(folder.toLocalFile()).filePath(name);
    return name;
}

// "shadow.png" → "shadow-<suffix>.png", next to it.
QString systemVariant(const QString &path) {
    // suffix() is only the text after the last dot, and the extra 1 in the chop takes the dot as
    // well: "a.b.png" loses four characters, leaving "a.b", and with the suffix MacOS26 becomes
    // "a.b-MacOS26.png". A name without an extension just has the dash and the suffix appended.
    const QFileInfo info(path);
    const QString extension = info.suffix();
    QString base = path;
    if (!extension.isEmpty()) base.chop(extension.size() + 1);
    QString variant = base + QLatin1Char('-') + GVApplicationDiagnostics::systemSuffix();
    if (!extension.isEmpty()) variant += QLatin1Char('.') + extension;
    return variant;
}

} // namespace

// A mismatch has no side effects at this level: unlike compareImageAtPath, it neither beeps nor
// opens windows.
bool GVApplicationDiagnostics::compare(const QString &pathA, const QString &to, int tolerance) {
    return GVImagesEqualAtPathsWithTolerance(pathA, to, tolerance, true);
}

QString GVApplicationDiagnostics::compareImageAtPath(const QString &pathA, const QString &toImageAtPath,
                                                     int withTolerance) {
    QString message;
    if (GVImagesEqualAtPathsWithTolerance(pathA, toImageAtPath, withTolerance, true, &message)) return {};
    GVDiagnosticsBeep();
    GVDiagnosticsOpenDocument(pathA);
    GVDiagnosticsOpenDocument(toImageAtPath);
    GVDiagnosticsOpenComparison(pathA, toImageAtPath);
    return QStringLiteral("Compare test fail: %1").arg(message);
}

QString GVApplicationDiagnostics::compareImageAtPath(const QString &pathA, const QString &toImageAtPath) {
    return compareImageAtPath(pathA, toImageAtPath, 0);
}

// Releases from 11 on are matched by the start of the text, so "26.0" and "26.1" share MacOS26.
// Anything else falls through to its second component: "10.15.7" gives "15". A major release
// without a row would be named by its minor number alone, so each new one needs a row here.
QString GVApplicationDiagnostics::systemSuffixForVersion(const QString &version) {
    static const std::pair<const char *, const char *> named[] = {
        {"11", "1016"}, {"12", "1017"},    {"13", "1018"},    {"14", "1019"},
        {"15", "1020"}, {"26", "MacOS26"}, {"27", "MacOS27"}, {"28", "MacOS28"},
    };
    for (const auto &[prefix, suffix] : named)
        if (version.startsWith(QLatin1String(prefix))) return QString::fromLatin1(suffix);
    QStringList parts = version.split(QLatin1Char('.'));
    // A text with one component gains its second here, so "10" answers "0". With two components
    // the added part is not read.
    if (parts.size() < 3) parts.append(QStringLiteral("0"));
    return parts.value(1);
}

QString GVApplicationDiagnostics::systemSuffix() {
    static const QString suffix = [] {
        // The packed number keeps two decimal digits each for the minor and patch parts: 101507
        // splits into 10, 15 and 7, which gives the suffix "15". The result is kept for the life
        // of the process.
        const int packed = KLSystemVersionNumber();
        return systemSuffixForVersion(
            QStringLiteral("%1.%2.%3").arg(packed / 10000).arg(packed / 100 % 100).arg(packed % 100));
    }();
    return suffix;
}

unsigned GVApplicationDiagnostics::runCounter() {
    return counter().load();
}

// Numbering starts at 0 again, so later runs can overwrite files that earlier runs of the same
// process wrote.
void GVApplicationDiagnostics::resetRunCounterForTesting() {
    counter() = 0;
}

QString GVApplicationDiagnostics::runDocument(const std::shared_ptr<GVDocument> &document,
                                              const QString &toFileName, int tolerance, bool checkUndo,
                                              bool matchProfiles) {
    if (!document) return QStringLiteral("No document to run");
    QString reference = resolvedReference(*document, toFileName);
    if (const QString variant = systemVariant(reference); QFileInfo::exists(variant)) reference = variant;

    // The number is taken before anything is written, so a run that fails early still uses it up.
    // The composite carries n but the undo and redo files n + 1: the first run writes a name
    // ending in _composite_0.png, then zell-undo-1.png and zell-redo-1.png.
    const unsigned n = counter().fetch_add(1);
    const QString renderer = GVCIRenderer();
    const QString composite =
        GVDiagnosticsTemporaryPath(QStringLiteral("%1_script_%2_composite_%3.png")
                                       .arg(QFileInfo(toFileName).completeBaseName(), renderer)
                                       .arg(n));
    QString failure;
    if (!writeDocumentAsPNG(*document, composite, &failure)) {
        GVLog(QStringLiteral("Could not write the composite to %1: %2").arg(composite, failure));
        return QStringLiteral("Could not write the composite to %1: %2").arg(composite, failure);
    }

    QString message;
    if (!GVImagesEqualAtPathsWithTolerance(reference, composite, tolerance, matchProfiles, &message)) {
        GVDiagnosticsBeep();
        GVDiagnosticsOpenDocument(composite);
        GVDiagnosticsOpenDocument(reference);
        if (!document->filePath().isEmpty()) GVDiagnosticsOpenDocument(document->filePath());
        return QStringLiteral("Compare failure: %1 %2").arg(message, renderer);
    }
    // Everything below changes the document through its undo manager. When all checks pass, the
    // redo loop has brought it forward again, but a failure in the undo check returns with the
    // document still undone.
    if (!checkUndo) return {};

    // The undo check compares with the document's file, so an untitled document cannot be checked.
    const QString documentFile = document->filePath();
    if (documentFile.isEmpty()) return QStringLiteral("Undo test fail: the document has no file to undo to");

    // Without an undo manager both loops are skipped and the picture is compared as it stands.
    ns::UndoManager *undo = document->undoManager();
    int undos = 0;
    while (undo && undo->canUndo()) {
        undo->undo();
        // The count is tested after the undo, so 500 steps pass and the 501st fails even if
        // nothing is left to undo. Without the limit, an undo that keeps registering new undos
        // would never let the loop end.
        if (++undos == kMaximumUndos)
            return QStringLiteral("Undo failure - we are caught in infinate undos?");
    }

    QString undoReference = documentFile;
    if (documentFile.endsWith(QLatin1String("orvia"))) {
        undoReference = GVDiagnosticsTemporaryPath(
            QStringLiteral("orviatopng-%1.png").arg(QFileInfo(documentFile).fileName()));
        const cg::ImageRef picture = document->newCGImage();
        if (!picture || !GVWriteCGImageToFileWithUTI(picture, undoReference, QStringLiteral("public.png")))
            GVLog(QStringLiteral("Could not write the undone picture to %1").arg(undoReference));
    }

    const QString undoResult = GVDiagnosticsTemporaryPath(QStringLiteral("zell-undo-%1.png").arg(n + 1));
    if (!writeDocumentAsPNG(*document, undoResult, &failure)) {
        ns::log(QStringLiteral("Could not write undo to %1").arg(undoResult));
        return QStringLiteral("Could not write undo to %1").arg(undoResult);
    }
    if (!GVImagesEqualAtPathsWithTolerance(undoReference, undoResult, tolerance, matchProfiles, &message)) {
        GVDiagnosticsBeep();
        GVDiagnosticsOpenDocument(undoResult);
        GVDiagnosticsOpenDocument(undoReference);
        GVDiagnosticsOpenDocument(reference);
        GVDiagnosticsOpenComparison(undoResult, undoReference);
        return QStringLiteral("Undo test fail: %1").arg(message);
    }

    while (undo && undo->canRedo())
        undo->redo();
    // Once redone, the document must again match the image the first comparison used, under the
    // same tolerance and profile rule, so this check goes back to reference and not to
    // undoReference.
    const QString redoResult = GVDiagnosticsTemporaryPath(QStringLiteral("zell-redo-%1.png").arg(n + 1));
    // A failed write leaves no file, which the comparison then reports as invalid data.
    writeDocumentAsPNG(*document, redoResult, &failure);
    if (!GVImagesEqualAtPathsWithTolerance(reference, redoResult, tolerance, matchProfiles, &message)) {
        GVDiagnosticsBeep();
        GVDiagnosticsOpenComparison(redoResult, reference);
        return QStringLiteral("Redo test fail: %1").arg(message);
    }
    return {};
}
