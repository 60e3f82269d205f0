/*
 * Turns a mixed list of files and folders into one flat list of files. Each folder goes to a
 * recursive walk that appends its finds to one shared list, so the order is that of the walk. The
 * walk also carries a set of the folders now open above it, which stops link cycles.
 */
#include "intents/GVIntentFiles.h"

#include "intents/GVIntentFrame.h"
#include "ns/TypeIdentifier.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace {

void gatherInto(const QString &folder, QSet<QString> &walking, QStringList &result) {
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    if (canonical.isEmpty() || walking.contains(canonical)) return;
    // Holds only the folders on the current branch, so every exit below must remove its entry. A
    // folder reached by two separate routes is therefore listed twice.
    walking.insert(canonical);
    const QDir dir(folder);
    if (!dir.isReadable()) {
        walking.remove(canonical);
        return;
    }
    // QDir::System is what makes Qt list dangling links, which the error line below reports.
    const QFileInfoList entries = dir.entryInfoList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QFileInfo &entry : entries) {
        const QString listed = entry.absoluteFilePath();
        const QString resolved = entry.isSymLink() ? entry.canonicalFilePath() : listed;
        if (resolved.isEmpty()) {
            // A link whose target is gone: its flags cannot be read.
            GVIntentWriteLine(
                QStringLiteral("Error: The file “%1” couldn’t be opened because there is no such file.")
                    .arg(entry.fileName()));
            continue;
        }
        if (QFileInfo(resolved).isDir()) {
            gatherInto(resolved, walking, result);
            continue;
        }
        // The type comes from the entry as listed, but the resolved path is what gets appended.
        const QString type = ns::TypeIdentifier::typeOfFileAtPath(listed);
        if (type.isEmpty() || !ns::TypeIdentifier::isDeclared(type)) continue;
        if (ns::TypeIdentifier::conformsTo(type, QStringLiteral("public.image"))) result.append(resolved);
    }
    walking.remove(canonical);
}

} // namespace

QStringList GVIntentFiles::gatherFilesAndFolders(const QStringList &filesAndFolders) {
    QStringList result;
    for (const QString &path : filesAndFolders) {
        if (path.isEmpty()) continue;
        const QFileInfo info(path);
        if (!info.exists()) continue;
        if (info.isDir())
            result.append(gatherFilesInFolder(path));
        else
            result.append(path);
    }
    return result;
}

QStringList GVIntentFiles::gatherFilesInFolder(const QString &folder) {
    QStringList result;
    QSet<QString> walking;
    gatherInto(folder, walking, result);
    return result;
}
