#pragma once

#include <QString>

// Finding and starting the editor from another program (the command-line tool, the workflow actions):
// its program file and a start in the background that leaves the caller's standard streams alone.
namespace ae {

inline const QString OrviaProgramName = QStringLiteral("orvia");

// The program to start: the one of that name beside the running program (in its folder, symbolic
// links resolved), else the one on the search path; empty when there is none.
QString applicationProgramPath(const QString &programName = OrviaProgramName);

// Starts the program detached, with none of our standard streams (what it prints must not mix with
// ours, nor keep our pipes open after we end), and answers at once; false when it could not be
// started. `pid` receives its process identifier.
bool launchApplicationInBackground(const QString &program, qint64 *pid = nullptr);

// Makes sure a copy owning the service name runs: the running one, else the program started in the
// background and waited for until it owns the name (at most `timeoutMs`). `program` receives the
// program's path when one was looked for.
enum class LaunchOutcome { Running, NoProgram, NotStarted, EndedEarly, TimedOut };
LaunchOutcome ensureApplicationRunning(const QString &serviceName, int timeoutMs, QString *program = nullptr);

} // namespace ae
