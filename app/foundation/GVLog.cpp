/*
 * Writes each message to the system log at once, then hands it to the main thread if a console
 * handler is installed. One mutex guards the shared handler, which is read again at delivery, so a
 * handler swapped in meanwhile receives the message.
 */
#include "foundation/GVLog.h"

#include "foundation/KLDispatch.h"
#include "ns/Log.h"

#include <mutex>

namespace {

std::mutex &handlerMutex() {
    static std::mutex mutex;
    return mutex;
}

GVLogConsoleHandler &consoleHandler() {
    static GVLogConsoleHandler handler;
    return handler;
}

void logToSystemAndConsole(const QString &message, bool showWindow) {
    ns::log(message);
    {
        std::lock_guard lock(handlerMutex());
        if (!consoleHandler()) return;
    }
    KLDispatchAsyncOnMainThread([message, showWindow] {
        GVLogConsoleHandler handler;
        {
            std::lock_guard lock(handlerMutex());
            // The handler is copied under the lock but called outside it, since a handler that
            // logs would otherwise deadlock on this non-recursive mutex.
            handler = consoleHandler();
        }
        if (handler) handler(message, showWindow);
    });
}

} // namespace

void GVLog(const QString &message) {
    logToSystemAndConsole(message, false);
}

void GVLogUp(const QString &message) {
    logToSystemAndConsole(message, true);
}

GVLogConsoleHandler GVSetLogConsoleHandler(GVLogConsoleHandler handler) {
    std::lock_guard lock(handlerMutex());
    return std::exchange(consoleHandler(), std::move(handler));
}
