/*
 * Hands each message to the installed sink or writes it to standard error, holding one mutex
 * across both the choice and the output.
 */
#include "ns/Log.h"

#include <cstdio>
#include <mutex>

namespace ns {

namespace {
std::mutex &logMutex() {
    static std::mutex m;
    return m;
}
LogSink &currentSink() {
    static LogSink sink;
    return sink;
}
} // namespace

void log(const QString &message) {
    std::lock_guard lock(logMutex());
    // The sink runs with the mutex held, so it must not log itself.
    if (currentSink()) {
        currentSink()(message);
        return;
    }
    const QByteArray line = message.toUtf8();
    std::fprintf(stderr, "%s\n", line.constData());
    std::fflush(stderr);
}

LogSink setLogSink(LogSink sink) {
    std::lock_guard lock(logMutex());
    LogSink previous = std::move(currentSink());
    currentSink() = std::move(sink);
    return previous;
}

} // namespace ns
