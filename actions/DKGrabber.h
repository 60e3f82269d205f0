#pragma once

#include <QString>
#include <functional>
#include <optional>

// Hands files to the editor from a workflow action: finds the editor's program, starts it in the
// background when no copy runs, waits for the running copy's connection, and runs the one-line
// scripts that open, close or hand over a file. Class methods only; no state between calls. Every
// call is synchronous and runs on the caller's thread.
class DKGrabber {
public:
    DKGrabber() = delete;

    // The running copy's connection (its service name on the session bus), or none. Finds the
    // program, starts it when no copy runs (in the background, not brought to the front, its start
    // not awaited), then waits for the connection.
    static std::optional<QString> app();
    // The connection registered under the name: asked for up to ten times, one second apart; after
    // the tenth failed try one beep and a log line, and none.
    static std::optional<QString> applicationOnPort(const QString &name);
    // Runs "open" for the file, then `app`. Answers none: the copy vends no object whose answer
    // there would be.
    static std::optional<QString> openPathAE(const QString &path);
    // Runs "close" for the file, then `app`.
    static void closePathAE(const QString &path);
    // Runs "sandopen" for the file.
    static void sandPumpPath(const QString &path);

    // One beep (the host's sound), as the actions give on a refused run.
    static void beep();

    // The one-line scripts, with the path put into a string literal.
    static QString openScript(const QString &path);
    static QString closeScript(const QString &path);
    static QString sandOpenScript(const QString &path);

    // What the finder asks of the system; tests replace it. Empty members keep the real behaviour.
    struct Environment {
        std::function<QString()> programPath;
        std::function<bool(const QString &serviceName)> isRunning;
        std::function<bool(const QString &program)> launch;
        std::function<void(int milliseconds)> sleep;
        std::function<void()> beep;
    };
    // Installs an environment; answers the previous one.
    static Environment setEnvironment(Environment environment);
};

// Appends a line to "autodebug.txt" in the temporary folder ("<date>: <message>") and logs "LOG: "
// with the message. Exported for the actions' hosts; the actions themselves do not call it.
extern "C" void KLALog(const char *format, ...) __attribute__((format(printf, 1, 2)));
