#include "GVOrviaCLI.h"

#include "ae/AppleEvent.h"
#include "ae/ApplicationFinder.h"
#include "ns/Error.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>
#include <cerrno>
#include <csignal>

namespace {

const QString LocateMessage = QStringLiteral("Error: could not locate Orvia.app to run JavaScript.");
const QString LaunchMessage = QStringLiteral("Error: could not launch Orvia.app to run JavaScript");
constexpr int LaunchTimeoutMs = 30000;
constexpr int PollIntervalMs = 50;

QString serviceName() {
    return GVOrviaBundleID.isEmpty() ? ae::OrviaServiceName : GVOrviaBundleID;
}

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

QString GVApplicationProgramPath() {
    return ae::applicationProgramPath();
}

bool GVApplicationIsRunning() {
    return ae::EventManager::serviceIsRunning(serviceName());
}

bool GVEnsureApplicationRunning(QString *errorMessage) {
    if (GVApplicationIsRunning()) return true;
    const QString program = GVApplicationProgramPath();
    if (program.isEmpty()) {
        if (errorMessage) *errorMessage = LocateMessage;
        return false;
    }
    qint64 pid = 0;
    if (!ae::launchApplicationInBackground(program, &pid)) {
        if (errorMessage)
            *errorMessage = LaunchMessage + QStringLiteral(": %1 could not be started.").arg(program);
        return false;
    }
    // Ready once it owns its service name; a copy that ends before that failed to start.
    const QDeadlineTimer deadline(LaunchTimeoutMs);
    while (!deadline.hasExpired()) {
        if (GVApplicationIsRunning()) return true;
        if (processIsGone(pid)) {
            if (GVApplicationIsRunning()) return true;
            if (errorMessage)
                *errorMessage = LaunchMessage + QStringLiteral(": it ended before it was ready.");
            return false;
        }
        QThread::msleep(PollIntervalMs);
    }
    if (GVApplicationIsRunning()) return true;
    if (errorMessage) *errorMessage = LaunchMessage;
    return false;
}

void GVActivateApplication() {
    ae::EventManager::sendEvent({QStringLiteral("misc"), QStringLiteral("actv"), {}}, serviceName());
}
