/*
 * Answers what build is running and where its resources lie, and copies shipped files into the
 * user's folders. Two install policies apply: one replaces earlier copies as long as a stored
 * checksum proves them unchanged, the other installs a file once and then leaves it alone.
 */
#include "shell/GVShellInfo.h"

#include "foundation/GVLog.h"
#include "foundation/KLFolders.h"
#include "ns/Bundle.h"
#include "ns/UserDefaults.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifndef ORVIA_BUILD_NUMBER
#define ORVIA_BUILD_NUMBER 8000
#endif
#ifndef ORVIA_BUILD_REVISION
#define ORVIA_BUILD_REVISION ""
#endif

qint64 GVBuildNumber() {
    return ORVIA_BUILD_NUMBER;
}

QString GVBuildRevision() {
    // Only the length is tested: 40 characters pass through unchanged, and any other length, the
    // default empty string included, gives an empty result.
    const QString revision = QStringLiteral(ORVIA_BUILD_REVISION);
    return revision.size() == 40 ? revision : QString();
}

QString GVResourcesFolder() {
    return ns::mainBundleResourcePath();
}

namespace {

QByteArray checksum(const QString &path) {
    QFile file(path);
    // An unreadable file yields an empty checksum, which never equals a non-empty stored one, so
    // the caller keeps that file.
    if (!file.open(QIODevice::ReadOnly)) return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return hash.result().toHex();
}

} // namespace

void GVInstallShippedFiles(const QString &source, const QString &destination, const QString &suffix,
                           ns::UserDefaults &defaults) {
    if (destination.isEmpty() || !QFileInfo(source).isDir()) return;
    // Each suffix has its own record: ".abc" is kept under "installedChecksums.abc".
    const QString key = QStringLiteral("installedChecksums") + suffix;
    QVariantMap sums = defaults.dictionaryForKey(key);
    for (const QFileInfo &entry : QDir(source).entryInfoList(QDir::Files)) {
        if (!entry.fileName().endsWith(suffix)) continue;
        const QString target = QDir(destination).filePath(entry.fileName());
        if (QFileInfo::exists(target)) {
            const QByteArray stored = sums.value(entry.fileName()).toByteArray();
            // A file with no recorded checksum counts as the user's own and is kept too.
            if (stored.isEmpty() || checksum(target) != stored) {
                GVLog(QStringLiteral("Keeping %1: it was changed since it was installed").arg(target));
                continue;
            }
            // QFile::copy refuses to overwrite, so the old copy has to go first.
            if (!QFile::remove(target)) {
                GVLog(QStringLiteral("Could not remove old action script: %1").arg(target));
                continue;
            }
        }
        if (!QFile::copy(entry.filePath(), target)) {
            GVLog(QStringLiteral("Could not copy %1").arg(entry.fileName()));
            continue;
        }
        sums[entry.fileName()] = checksum(target);
    }
    defaults.setObject(sums, key);
}

bool GVInstallPresetOnce(const QString &name, const QString &what) {
    const QString target = QDir(KLApplicationSupportFolder()).filePath(name);
    if (QFileInfo::exists(target)) return false;
    const QString source = QDir(GVResourcesFolder()).filePath(name);
    if (!QFileInfo::exists(source)) {
        GVLog(QStringLiteral("Can't find the internal %1 path!").arg(what));
        return false;
    }
    if (!QFile::copy(source, target)) {
        GVLog(QStringLiteral("Could not install the %1: %2").arg(what, target));
        return false;
    }
    // QFile::copy carries the source's permissions over, so a read-only resource would otherwise
    // leave the user a copy that can't be written.
    QFile::setPermissions(target, QFile::permissions(target) | QFileDevice::WriteOwner);
    return true;
}
