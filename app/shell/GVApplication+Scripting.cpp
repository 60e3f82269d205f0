// The command-line tool link: installing and removing "orvia" in the tool folder.
#include "foundation/GVLog.h"
#include "shell/GVApplication.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <unistd.h>

namespace {

const QString InstallDomain = QStringLiteral("com.kestrelloom.Orvia.installOrviaTool");
const QString UninstallDomain = QStringLiteral("com.kestrelloom.Orvia.uninstallOrviaTool");
constexpr int UserCancelledError = 3072;
// pkexec's status when the user dismissed the password prompt (or was not authorised).
constexpr int PkexecDismissed = 126;

QString &toolFolderOverride() {
    static QString folder;
    return folder;
}
QString &toolPathOverride() {
    static QString path;
    return path;
}
GVApplication::PrivilegedRunner &privilegedRunner() {
    static GVApplication::PrivilegedRunner runner;
    return runner;
}

QString toolFolder() {
    return toolFolderOverride().isEmpty() ? QStringLiteral("/usr/local/bin") : toolFolderOverride();
}

QString commandLineToolPath() {
    if (!toolPathOverride().isEmpty()) return toolPathOverride();
    return QCoreApplication::applicationDirPath() + QStringLiteral("/orviacli");
}

ns::Error GVOrviaToolInstallError(int code, const QString &description) {
    return ns::Error(InstallDomain, code, description);
}
ns::Error GVOrviaToolUninstallError(int code, const QString &description) {
    return ns::Error(UninstallDomain, code, description);
}
ns::Error userCancelledError(const QString &output) {
    return ns::Error(QStringLiteral("NSCocoaErrorDomain"), UserCancelledError,
                     QStringLiteral("The operation was cancelled."), {{QStringLiteral("output"), output}});
}

bool folderIsWritable(const QString &folder) {
    const QFileInfo info(folder);
    return info.exists() && info.isDir() && access(QFile::encodeName(folder).constData(), W_OK) == 0;
}

// Whether something sits at the path itself (a dangling link counts).
bool itemExists(const QString &path) {
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

int runPrivileged(const QStringList &arguments, QString *errorOutput) {
    if (const auto &runner = privilegedRunner()) return runner(arguments, errorOutput);
    QProcess process;
    process.start(QStringLiteral("pkexec"), arguments);
    if (!process.waitForStarted(10000)) {
        *errorOutput = QStringLiteral("pkexec could not be started: %1").arg(process.errorString());
        return -1;
    }
    process.waitForFinished(-1);
    *errorOutput = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// The fixed scripts of the privileged steps: the paths arrive as positional arguments, so no shell
// text is ever built from them.
const QString InstallScript = QStringLiteral(
    "if [ -e \"$1\" ] && [ ! -L \"$1\" ] && [ -d \"$1\" ]; then echo \"$1 is a directory.\" >&2; exit 1; fi; "
    "/bin/mkdir -p \"$2\" && /bin/rm -f \"$1\" && /bin/ln -s \"$3\" \"$1\"");
const QString UninstallScript = QStringLiteral(
    "if [ ! -e \"$1\" ] && [ ! -L \"$1\" ]; then exit 0; fi; "
    "if [ ! -L \"$1\" ]; then echo \"$1 is not a symbolic link.\" >&2; exit 1; fi; /bin/rm -f \"$1\"");

void complete(const GVApplication::ToolCompletion &completion, bool success, const ns::Error &error = {}) {
    if (completion) completion(success, error);
}

} // namespace

QString GVShellQuotedString(const QString &text) {
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

QString GVAppleScriptQuotedString(const QString &text) {
    QString quoted = text;
    quoted.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    quoted.replace(QLatin1Char('"'), QStringLiteral("\\\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString GVApplication::orviaToolURL() {
    return toolFolder() + QStringLiteral("/orvia");
}

bool GVApplication::orviaToolIsInstalled() {
    const QFileInfo info(orviaToolURL());
    return info.exists() && info.isExecutable();
}

void GVApplication::setOrviaToolFolder(const QString &folder) {
    toolFolderOverride() = folder;
}

void GVApplication::setOrviaCommandLineToolPath(const QString &path) {
    toolPathOverride() = path;
}

void GVApplication::setPrivilegedRunner(PrivilegedRunner runner) {
    privilegedRunner() = std::move(runner);
}

void GVApplication::installOrviaToolWithCompletionHandler(const ToolCompletion &completion) {
    const QString tool = commandLineToolPath();
    if (!QFileInfo(tool).isFile()) {
        const ns::Error error =
            GVOrviaToolInstallError(1, QStringLiteral("Could not install the Orvia command line tool: "
                                                      "orviacli was not found in the application bundle."));
        GVLogUp(error.localizedDescription());
        return complete(completion, false, error);
    }
    const QString link = orviaToolURL();
    const QFileInfo linkInfo(link);
    if (linkInfo.isDir() && !linkInfo.isSymLink()) {
        const ns::Error error = GVOrviaToolInstallError(
            2, QStringLiteral("Could not install the Orvia command line tool: %1 is a directory.").arg(link));
        GVLogUp(error.localizedDescription());
        return complete(completion, false, error);
    }
    const QString folder = toolFolder();
    if (folderIsWritable(folder)) {
        if (itemExists(link) && !QFile::remove(link)) {
            GVLog(QStringLiteral("Could not remove the existing Orvia command line tool at %1: %2")
                      .arg(link, "removal failed"));
            return complete(
                completion, false,
                GVOrviaToolInstallError(
                    3, QStringLiteral("Could not remove the existing Orvia command line tool at %1.")
                           .arg(link)));
        }
        if (!QFile::link(tool, link)) {
            GVLog(QStringLiteral("Could not install the Orvia command line tool at %1: %2")
                      .arg(link, "the link could not be made"));
            return complete(
                completion, false,
                GVOrviaToolInstallError(
                    4, QStringLiteral("Could not install the Orvia command line tool at %1.").arg(link)));
        }
        return complete(completion, true);
    }
    QString output;
    const int status = runPrivileged({QStringLiteral("/bin/sh"), QStringLiteral("-c"), InstallScript,
                                      QStringLiteral("sh"), link, folder, tool},
                                     &output);
    if (status == 0) {
        GVLogUp(QStringLiteral("Welcome to the Orvia console!"));
        GVLogUp(QStringLiteral("Orvia’s shell tool is now installed at %1").arg(link));
        return complete(completion, true);
    }
    if (status == PkexecDismissed) return complete(completion, false, userCancelledError(output));
    const ns::Error error = GVOrviaToolInstallError(
        5, QStringLiteral("Could not install the Orvia command line tool at %1: %2")
               .arg(link, output.isEmpty() ? QStringLiteral("status %1").arg(status) : output));
    GVLogUp(error.localizedDescription());
    complete(completion, false, error);
}

void GVApplication::uninstallOrviaToolWithCompletionHandler(const ToolCompletion &completion) {
    const QString link = orviaToolURL();
    const QFileInfo linkInfo(link);
    if (!itemExists(link)) return complete(completion, true);
    if (!linkInfo.isSymLink()) {
        const ns::Error error = GVOrviaToolUninstallError(
            1, QStringLiteral("Could not uninstall the Orvia command line tool: %1 is not a symbolic link.")
                   .arg(link));
        GVLogUp(error.localizedDescription());
        return complete(completion, false, error);
    }
    if (folderIsWritable(toolFolder())) {
        if (!QFile::remove(link)) {
            GVLog(QStringLiteral("Could not uninstall the Orvia command line tool at %1: %2")
                      .arg(link, "removal failed"));
            return complete(
                completion, false,
                GVOrviaToolUninstallError(
                    2, QStringLiteral("Could not uninstall the Orvia command line tool at %1.").arg(link)));
        }
        return complete(completion, true);
    }
    QString output;
    const int status = runPrivileged(
        {QStringLiteral("/bin/sh"), QStringLiteral("-c"), UninstallScript, QStringLiteral("sh"), link},
        &output);
    if (status == 0) return complete(completion, true);
    if (status == PkexecDismissed) return complete(completion, false, userCancelledError(output));
    const ns::Error error = GVOrviaToolUninstallError(
        3, QStringLiteral("Could not uninstall the Orvia command line tool at %1: %2")
               .arg(link, output.isEmpty() ? QStringLiteral("status %1").arg(status) : output));
    GVLogUp(error.localizedDescription());
    complete(completion, false, error);
}
