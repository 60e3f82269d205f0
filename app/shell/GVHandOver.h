#pragma once

#include <QStringList>

namespace ns {
class UserDefaults;
}
class GVAppDelegate;

// One running copy of Orvia. The first process owns the bus name; a later start hands its files
// ('aevt'/'odoc', absolute paths), its "x-orvia:" and "x-orvia-action:" URLs ('GURL'/'GURL', one event
// each) or, with neither, a reopen ('aevt'/'rapp') to the running copy and exits. Without a session bus
// every process runs on its own. The open event answers a sender that waits for the reply (a program)
// with the files that did not open as its error; for one that does not wait (a later start, a person)
// the running copy shows them in an alert.

struct GVCommandLine {
    QStringList files; // absolute paths
    QStringList urls;
    // The desktop entry's actions ("--menu-action <action name>"): items of the dock menu, handed to
    // the running copy as 'aevt'/'OMnu' with the action name as direct object.
    QStringList menuActions;
    // The scripts of "-skrivent", "-skriventa" and "-javacript" (script text, or the path of a script
    // file), in order; the running copy runs them as the do JavaScript event.
    QStringList scripts;
};
// The files, URLs and menu actions of a command line (without the program name). The value after
// "-skrivent", "-skriventa", "-javacript", "-plugin" and "--menu-action" is never a file; other options
// are skipped.
GVCommandLine GVParseCommandLine(const QStringList &arguments);

// Hands the command line to the running copy; true when one took it (the caller then exits with
// `exitStatus`). The scripts' printed output goes to standard output; a script the copy refused to
// run or could not run prints "Error: …" there and makes the status 1.
bool GVHandOverToRunningCopy(const GVCommandLine &commandLine, int *exitStatus = nullptr);

// Installs the handlers of the three events, for the first process.
void GVInstallEventHandlers(GVAppDelegate &delegate, ns::UserDefaults &defaults);
// The first process treats its own command line as a hand-over, after launch.
void GVHandleCommandLine(GVAppDelegate &delegate, ns::UserDefaults &defaults,
                         const GVCommandLine &commandLine);
