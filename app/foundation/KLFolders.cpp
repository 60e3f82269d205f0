/*
 * Builds the application's folder paths from the XDG variables, the home folder and the temporary
 * folder. Paths that pass through ensure are created on each call, while
 * KLUserApplicationSupportFolder just names its folder.
 */
#include "foundation/KLFolders.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <unistd.h>

namespace {

// The path is returned even when it could not be made. Permissions are set again on each call, so
// an existing private folder is narrowed to 0700 too.
QString ensure(const QString &path, bool privateToUser = false) {
    QDir().mkpath(path);
    if (privateToUser)
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return path;
}

QString xdg(const char *variable, const QString &fallbackUnderHome) {
    // A relative value is ignored like an unset one.
    const QString value = qEnvironmentVariable(variable);
    if (!value.isEmpty() && QDir::isAbsolutePath(value)) return value;
    return QDir::homePath() + fallbackUnderHome;
}

} // namespace

QString KLUserApplicationSupportFolder() {
    return xdg("XDG_DATA_HOME", "/.local/share");
}

QString KLApplicationSupportFolder() {
    return ensure(KLUserApplicationSupportFolder() + "/Orvia");
}

QString KLPreferencesFolder() {
    return ensure(xdg("XDG_CONFIG_HOME", "/.config") + "/Orvia");
}

QString KLTemporaryFolder() {
    return ensure(QDir::tempPath() + QStringLiteral("/Orvia-%1").arg(getuid()), /*privateToUser=*/true);
}

QString KLApplicationSupportSubfolder(const QString &name) {
    return ensure(KLApplicationSupportFolder() + "/" + name);
}

QString KLCrashReportFolder() {
    return ensure(xdg("XDG_STATE_HOME", "/.local/state") + "/Orvia/CrashReports", /*privateToUser=*/true);
}
