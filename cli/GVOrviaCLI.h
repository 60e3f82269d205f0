#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>
#include <optional>

// orviacli: drives the running Orvia from a terminal. It reads its command line once, picks one
// operation and ends; every message, errors included, is one line on standard output, and the exit
// status is 0 (success or the usage text) or 1 (any failure). It talks to the editor only through the
// events of platform/ae, addressed to the service name of the running copy.

// The service name of the running copy; main sets it before anything else runs.
extern QString GVOrviaBundleID;

// What one command line asks for.
struct GVCLICommand {
    enum class Operation {
        Help,          // print the usage text, status 0
        Fail,          // print `message`, status 1
        RunScriptFile, // -js / -javascript / -jsa (activate set for -jsa)
        RunScriptStdin,
        Automation, // -mcp
        Diff,
        Screenshot,
        OpenImage,
    };
    Operation operation = Operation::Help;
    QString option;  // the option word as typed
    QString message; // Fail: the whole message line (without its line feed)
    QString path;    // script file, first image, image to open (as typed)
    QString secondPath;
    bool activate = false;
    double delay = 0;
    bool delayGiven = false;
    std::optional<QString> appName;
};

// The operation the arguments (the program's own path first) choose: the first option or image path
// decides, the words after it are that operation's own arguments; an unknown option is skipped.
GVCLICommand GVParseCLIArguments(const QStringList &arguments);
// Whether the whole word reads as a double in the C locale (sign, decimal or hexadecimal form,
// infinity, not-a-number); leading white space and trailing characters refuse it.
std::optional<double> GVParseCLINumber(const QString &word);
// The usage text, fifteen lines each ended by a line feed; `programName` goes on the second.
QString GVCLIHelpText(const QString &programName);

// Runs the command and answers the exit status (`argc`/`argv` go to the automation server).
int GVRunCLICommand(const GVCLICommand &command, int argc, char **argv);

// The absolute, standardized form of a command-line path: a relative path is taken against the
// current folder, a leading "~" is the home folder; "." and repeated separators are dropped, ".."
// goes up (never above "/"), no trailing separator. The file need not exist.
QString GVAbsolutePathArgument(const QString &path);
// A JavaScript string literal (a JSON string) that evaluates to `text`.
QString GVJavaScriptStringLiteral(const QString &text);

// The program to start when no copy runs: `orvia` beside this program, else the one on the search
// path; empty when there is none.
QString GVApplicationProgramPath();
// Whether a copy of the editor runs now.
bool GVApplicationIsRunning();
// Makes sure a copy of the editor runs: the running one, else a new one started and waited for (at
// most 30 s). False with the message line when none can be found or started.
bool GVEnsureApplicationRunning(QString *errorMessage);
// Brings the running copy to the front (nothing when it does not answer).
void GVActivateApplication();

// Runs the script in the editor (started when none runs) and answers what it printed, then its
// value. False with the message line when no copy can be reached or the event failed; a reply
// without a result is an empty output.
bool GVRunJavaScriptInApplication(const QString &script, QString *output, QString *error);
// The comparison window for two files, and the layered screenshot. False with the message line.
bool GVSendDiffPaths(const QString &firstPath, const QString &secondPath, QString *error);
bool GVSendScreenshot(bool withLayers, const std::optional<QString> &appName, double delay, QString *error);
