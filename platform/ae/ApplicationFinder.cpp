#include "ae/ApplicationFinder.h"

#include "ae/AppleEvent.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <cerrno>
#include <csignal>

namespace ae {

namespace {

constexpr int PollIntervalMs = 50;

// Whether the process has ended: it is gone, or a zombie nobody has reaped yet.
bool processIsGone(qint64 pid) {
    if (pid <= 0) return false;
    if (::kill(pid_t(pid), 0) != 0) return errno == ESRCH;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return false;
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    return close >= 0 && close + 2 < line.size() && (line[close + 2] == 'Z' || line[close + 2] == 'X');
}

} // namespace

QString applicationProgramPath(const QString &programName) {
    // The program's own folder, with symbolic links resolved (a link in /usr/local/bin leads to the
    // real build or install folder).
    if (QCoreApplication::instance()) {
        const QFileInfo beside(QCoreApplication::applicationDirPath() + QLatin1Char('/') + programName);
        if (beside.isFile() && beside.isExecutable()) return beside.absoluteFilePath();
    }
    return QStandardPaths::findExecutable(programName);
}

bool launchApplicationInBackground(const QString &program, qint64 *pid) {
    QProcess process;
    process.setProgram(program);
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    return process.startDetached(pid);
}

LaunchOutcome ensureApplicationRunning(const QString &serviceName, int timeoutMs, QString *programPath) {
    if (EventManager::serviceIsRunning(serviceName)) return LaunchOutcome::Running;
    const QString program = applicationProgramPath();
    if (programPath) *programPath = program;
    if (program.isEmpty()) return LaunchOutcome::NoProgram;
    qint64 pid = 0;
    if (!launchApplicationInBackground(program, &pid)) return LaunchOutcome::NotStarted;
    // Ready once it owns its service name; a copy that ends before that failed to start.
    const QDeadlineTimer deadline(timeoutMs);
    while (!deadline.hasExpired()) {
        if (EventManager::serviceIsRunning(serviceName)) return LaunchOutcome::Running;
        if (processIsGone(pid))
            return EventManager::serviceIsRunning(serviceName) ? LaunchOutcome::Running
                                                               : LaunchOutcome::EndedEarly;
        QThread::msleep(PollIntervalMs);
    }
    return EventManager::serviceIsRunning(serviceName) ? LaunchOutcome::Running : LaunchOutcome::TimedOut;
}

} // namespace ae
