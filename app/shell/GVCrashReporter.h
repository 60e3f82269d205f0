#pragma once

#include <QString>

// Crash reports. After installation a fatal signal (SEGV, BUS, ILL, FPE, ABRT) or std::terminate
// writes one report "Orvia_<date>-<pid>.crash" into the crash-report folder (KLCrashReportFolder):
// date, version, build, the signal or exception, the thread and a backtrace. The handler uses only
// async-signal-safe calls; everything it needs is prepared at installation. Then the process ends
// as the signal would have ended it.

// `folder` empty: KLCrashReportFolder(). Call once, early in main, on the main thread.
void GVInstallCrashHandler(const QString &folder = {});
