/*
 * Finds or starts the editor and has it open or close files through one-line scripts. Its contacts
 * with the system (program path, service check, launch, sleep, beep) go through one shared
 * Environment, whose empty entries fall back to the real calls. The lookup polls for the editor's
 * service name and blocks the calling thread meanwhile. A printf-style logger for C callers stands
 * beside it.
 */
#include "DKGrabber.h"

#include "DKAppleScript.h"

#include "ae/AppleEvent.h"
#include "ae/ApplicationFinder.h"
#include "ns/Log.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QThread>
#include <cstdarg>
#include <cstdio>

namespace {

// Ten tries with a 1000 ms pause after each failed one: a lookup gives up after about ten seconds.
constexpr int kLookupTries = 10;
constexpr int kLookupPauseMs = 1000;

DKGrabber::Environment &environment() {
    static DKGrabber::Environment installed;
    return installed;
}

QString programPath() {
    const auto &e = environment();
    // Each entry is tested by itself, so an Environment that sets only isRunning still launches
    // and sleeps for real.
    return e.programPath ? e.programPath() : ae::applicationProgramPath();
}
bool isRunning(const QString &name) {
    const auto &e = environment();
    return e.isRunning ? e.isRunning(name) : ae::EventManager::serviceIsRunning(name);
}
void launch(const QString &program) {
    const auto &e = environment();
    if (e.launch)
        e.launch(program);
    else
        ae::launchApplicationInBackground(program);
}
void pause(int milliseconds) {
    const auto &e = environment();
    if (e.sleep)
        e.sleep(milliseconds);
    else
        QThread::msleep(milliseconds);
}
} // namespace

void DKGrabber::beep() {
    const auto &e = environment();
    // QApplication::beep belongs to a widgets application; with a plain QCoreApplication, or none,
    // the cast gives null and nothing sounds.
    if (e.beep)
        e.beep();
    else if (qobject_cast<QApplication *>(QCoreApplication::instance()))
        QApplication::beep();
}

namespace {

// Runs a one-line script; its errors and result are dropped, as the callers go on with the next file.
void runScript(const QString &source) {
    DKAppleScript script(source);
    DKScriptError error;
    script.executeAndReturnError(&error);
}

QString oneLineScript(const char *command, const QString &path) {
    // The path is escaped so that a quote in it cannot end the literal: a"b is written a\"b.
    // Replacing both markers in one pass keeps a "%1" in a file name intact.
    return QStringLiteral("tell application \"Orvia\" to %1 (POSIX file \"%2\")")
        .arg(QLatin1String(command), DKAppleScript::stringLiteralBody(path));
}

} // namespace

std::optional<QString> DKGrabber::app() {
    const QString program = programPath();
    // Checked before the service, so without a program path the answer is empty even if a copy is
    // running.
    if (program.isEmpty()) {
        ns::log(QStringLiteral("Could not find Orvia"));
        return std::nullopt;
    }
    // The running copy owns the service name; a new one is started in the background and the lookup
    // below waits for it.
    if (!isRunning(ae::OrviaServiceName)) launch(program);
    // For a copy already running the first try succeeds, without a pause.
    return applicationOnPort(ae::OrviaServiceName);
}

std::optional<QString> DKGrabber::applicationOnPort(const QString &name) {
    for (int attempt = 0; attempt < kLookupTries; ++attempt) {
        if (isRunning(name)) return name;
        pause(kLookupPauseMs);
    }
    beep();
    ns::log(QStringLiteral("Could not find a Vokett connection to %1").arg(name));
    return std::nullopt;
}

QString DKGrabber::openScript(const QString &path) {
    return oneLineScript("open", path);
}
QString DKGrabber::closeScript(const QString &path) {
    return oneLineScript("close", path);
}
QString DKGrabber::sandOpenScript(const QString &path) {
    return oneLineScript("sandopen", path);
}

std::optional<QString> DKGrabber::openPathAE(const QString &path) {
    runScript(openScript(path));
    app();
    return std::nullopt;
}

void DKGrabber::closePathAE(const QString &path) {
    runScript(closeScript(path));
    app();
}

void DKGrabber::sandPumpPath(const QString &path) {
    // Unlike open and close, no lookup follows, so its pauses cannot occur here.
    runScript(sandOpenScript(path));
}

DKGrabber::Environment DKGrabber::setEnvironment(Environment replacement) {
    Environment previous = std::move(environment());
    environment() = std::move(replacement);
    return previous;
}

extern "C" void KLALog(const char *format, ...) {
    va_list arguments;
    va_start(arguments, format);
    va_list copy;
    va_copy(copy, arguments);
    // Formatting consumes the argument list, so the measuring pass works on a copy and the
    // original stays fresh for the second pass.
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    QByteArray bytes(length > 0 ? length : 0, '\0');
    // The size includes the terminating zero, for which QByteArray keeps a byte past its end:
    // "n=%d" with 42 measures 4 and writes 5 bytes. A negative length, a format error, leaves the
    // message empty.
    if (length > 0) std::vsnprintf(bytes.data(), size_t(length) + 1, format, arguments);
    va_end(arguments);
    const QString message = QString::fromUtf8(bytes);
    ns::log(QStringLiteral("LOG: %1").arg(message));
    const QString line = QStringLiteral("%1: %2\n").arg(QDateTime::currentDateTime().toString(), message);
    QFile file(QDir(QDir::tempPath()).filePath(QStringLiteral("autodebug.txt")));
    // Appended to the end; a file that does not exist yet is made. Write errors are ignored.
    if (file.open(QIODevice::WriteOnly | QIODevice::Append)) file.write(line.toUtf8());
}
