#pragma once

#include <QString>

// The folders Orvia keeps its files in. Each is decided here and nowhere else; each is created when
// missing. On this platform:
//   application support  $XDG_DATA_HOME/Orvia    (plug-ins, presets, look-up tables, models, traces)
//   preferences          $XDG_CONFIG_HOME/Orvia  (the user defaults file)
//   temporary            $TMPDIR/Orvia-<uid>     (private to the user, mode 0700: undo packages, scratch)
//   crash reports        $XDG_STATE_HOME/Orvia/CrashReports

QString KLApplicationSupportFolder();
// The folder that holds the support folders of every application ($XDG_DATA_HOME), in which
// KLAppicationSupportFolder makes its named folders.
QString KLUserApplicationSupportFolder();
QString KLPreferencesFolder();
QString KLTemporaryFolder();
// Crash reports: $XDG_STATE_HOME/Orvia/CrashReports (private to the user).
QString KLCrashReportFolder();

// A sub-folder of the application-support folder (e.g. "Plug-Ins"), created when missing.
QString KLApplicationSupportSubfolder(const QString &name);
