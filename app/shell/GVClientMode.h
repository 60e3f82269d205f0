#pragma once

#include <QString>
#include <QStringList>

// The program's command-line client mode. Started from a terminal with a client option, `orvia`
// does not become the editor: it hands the work to the command-line tool orviacli (beside the
// program, else on PATH), which finds the running copy on the session bus or starts one, runs the
// script or opens the comparison, prints the output and exits. The options: "-js" and "-javascript"
// (a script file), "-jsa" (the same after bringing Orvia to the front), "-jsio" (the script on
// standard input), "-diff" (two image files) and "-h" / "--help" (this usage). The first option found
// anywhere in the arguments decides.

struct GVClientModeRequest {
    enum class Kind { None, Help, HandToTool } kind = Kind::None;
    // The tool's arguments for HandToTool: the option and every argument after it.
    QStringList toolArguments;
};
// What the arguments (the program's path first) ask of the client mode.
GVClientModeRequest GVClientModeForArguments(const QStringList &arguments);
// The usage text, lines ended by line feeds, for the program name.
QString GVClientModeUsageText(const QString &programName);

// Runs the client mode when the arguments hold a client option: prints the usage and exits 0, or
// replaces this process by orviacli (an error line and exit status 1 when the tool cannot be
// found). Returns only when there is no client option. Called first thing in main, before the
// application object exists.
void GVCheckArguments(int argc, char **argv);
