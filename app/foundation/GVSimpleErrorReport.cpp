/*
 * Keeps one reporter for the whole process behind a mutex and passes error texts to it, or to the
 * log when none is set.
 */
#include "foundation/GVSimpleErrorReport.h"

#include "foundation/GVLog.h"

#include <mutex>

namespace {

std::mutex &reporterMutex() {
    static std::mutex mutex;
    return mutex;
}

GVSimpleErrorReporter &installedReporter() {
    static GVSimpleErrorReporter reporter;
    return reporter;
}

} // namespace

void GVSetSimpleErrorReporter(GVSimpleErrorReporter reporter) {
    std::lock_guard<std::mutex> lock(reporterMutex());
    installedReporter() = std::move(reporter);
}

void GVReportSimpleError(const QString &text) {
    GVSimpleErrorReporter reporter;
    {
        // Only the copy is made under the lock, so the reporter can itself report or install
        // another without deadlock.
        std::lock_guard<std::mutex> lock(reporterMutex());
        reporter = installedReporter();
    }
    if (reporter)
        reporter(text);
    else
        GVLog(text);
}
