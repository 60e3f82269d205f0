/*
 * Finds, starts and activates the editor for the command line tool by way of the ae layer. Every
 * request addresses the editor by one service name, so the running check, the launch and the
 * activation concern the same application. Launch outcomes are turned into the messages the tool
 * prints.
 */
#include "GVOrviaCLI.h"

#include "ae/AppleEvent.h"
#include "ae/ApplicationFinder.h"
#include "ns/Error.h"

namespace {

const QString LocateMessage = QStringLiteral("Error: could not locate Orvia.app to run JavaScript.");
// Has no full stop, because the outcomes below append their reason to it; a timeout shows it bare.
const QString LaunchMessage = QStringLiteral("Error: could not launch Orvia.app to run JavaScript");
constexpr int LaunchTimeoutMs = 30000;

QString serviceName() {
    return GVOrviaBundleID.isEmpty() ? ae::OrviaServiceName : GVOrviaBundleID;
}

} // namespace

QString GVApplicationProgramPath() {
    return ae::applicationProgramPath();
}

bool GVApplicationIsRunning() {
    return ae::EventManager::serviceIsRunning(serviceName());
}

// Blocks for up to LaunchTimeoutMs, 30 seconds, while the editor starts. errorMessage may be null
// and is written only when the result is false.
bool GVEnsureApplicationRunning(QString *errorMessage) {
    QString program;
    QString message;
    switch (ae::ensureApplicationRunning(serviceName(), LaunchTimeoutMs, &program)) {
    case ae::LaunchOutcome::Running:
        return true;
    case ae::LaunchOutcome::NoProgram:
        message = LocateMessage;
        break;
    case ae::LaunchOutcome::NotStarted:
        message = LaunchMessage + QStringLiteral(": %1 could not be started.").arg(program);
        break;
    case ae::LaunchOutcome::EndedEarly:
        message = LaunchMessage + QStringLiteral(": it ended before it was ready.");
        break;
    case ae::LaunchOutcome::TimedOut:
        message = LaunchMessage;
        break;
    }
    if (errorMessage) *errorMessage = message;
    return false;
}

void GVActivateApplication() {
    ae::EventManager::sendEvent({QStringLiteral("misc"), QStringLiteral("actv"), {}}, serviceName());
}
