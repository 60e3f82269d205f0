// The crash handler runs in a signal context: no allocation, no locks, no stdio. Strings it needs are
// prepared at installation into fixed buffers, numbers are formatted by hand, the file is written
// with open/write/close and the backtrace with backtrace_symbols_fd.
#include "shell/GVCrashReporter.h"

#include "foundation/KLFolders.h"
#include "foundation/KLSystemInformation.h"
#include "shell/GVShellInfo.h"

#include <QThread>
#include <atomic>
#include <csignal>
#include <cstring>
#include <ctime>
#include <exception>
#include <execinfo.h>
#include <fcntl.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// Both buffers are filled by GVInstallCrashHandler and only read afterwards, which lets
// writeReport use them without allocating or asking Qt for anything.
char folder[1024];
char header[512];
// Set by the first writeReport and never cleared. The atomic exchange lets just one caller
// through, even when two threads crash together.
std::atomic<bool> reporting{false};
pid_t mainThreadId = 0;

// Appends within a fixed buffer of `size` bytes and cuts what does not fit, keeping the result
// terminated. With size 8, "abcde" plus "xyz" becomes "abcdexy" and the terminator. The buffer
// must already hold a terminated string, since its end is found with strlen.
void append(char *buffer, size_t size, const char *text) {
    const size_t used = strlen(buffer);
    size_t i = 0;
    while (used + i + 1 < size && text[i]) {
        buffer[used + i] = text[i];
        ++i;
    }
    buffer[used + i] = 0;
}

// Collects the digits from the last to the first and then reverses them. `width` pads with zeros
// and does not count the sign: 7 at width 2 gives "07", -5 gives "-05". Zero still yields one
// digit because the loop tests at its end.
void appendNumber(char *buffer, size_t size, long long value, int width = 0) {
    char digits[24];
    int n = 0;
    const bool negative = value < 0;
    // Negating in unsigned arithmetic also works for the smallest long long, whose magnitude does
    // not fit the signed type.
    unsigned long long v =
        negative ? 0ull - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
    do {
        digits[n++] = char('0' + v % 10);
        v /= 10;
    } while (v && n < 22);
    while (n < width && n < 22)
        digits[n++] = '0';
    if (negative) digits[n++] = '-';
    char text[24];
    for (int i = 0; i < n; ++i)
        text[i] = digits[n - 1 - i];
    text[n] = 0;
    append(buffer, size, text);
}

// Civil date from days since 1970-01-01 (proleptic Gregorian), signal-safe.
void civil(long long days, long long &y, unsigned &m, unsigned &d) {
    // Shifts the origin to 1 March of year 0, so that a leap day falls at the end of a counted
    // year. Day 0 becomes 719468: era 4, day 135080 of the era, year 369 of it, day 306 of the
    // year and month index 10. That gives day 1, month 1 and year 1969, which the last step raises
    // to 1970.
    days += 719468;
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const unsigned doe = unsigned(days - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = (long long)yoe + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    if (m <= 2) ++y;
}

void appendDate(char *buffer, size_t size, bool forFileName) {
    struct timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    const long long seconds = now.tv_sec;
    long long y;
    unsigned m, d;
    civil(seconds / 86400, y, m, d);
    // Seconds since midnight UTC. A rest of 52530 gives 14, 35 and 30: "143530" in a file name,
    // "14:35:30 UTC" in the report.
    const long long rest = seconds % 86400;
    appendNumber(buffer, size, y, 4);
    append(buffer, size, "-");
    appendNumber(buffer, size, m, 2);
    append(buffer, size, "-");
    appendNumber(buffer, size, d, 2);
    append(buffer, size, forFileName ? "-" : " ");
    appendNumber(buffer, size, rest / 3600, 2);
    append(buffer, size, forFileName ? "" : ":");
    appendNumber(buffer, size, (rest / 60) % 60, 2);
    append(buffer, size, forFileName ? "" : ":");
    appendNumber(buffer, size, rest % 60, 2);
    if (!forFileName) append(buffer, size, " UTC");
}

const char *signalName(int signal) {
    switch (signal) {
    case SIGSEGV:
        return "SIGSEGV (segmentation fault)";
    case SIGBUS:
        return "SIGBUS (bus error)";
    case SIGILL:
        return "SIGILL (illegal instruction)";
    case SIGFPE:
        return "SIGFPE (arithmetic error)";
    case SIGABRT:
        return "SIGABRT (abort)";
    default:
        return "signal";
    }
}

void writeText(int fd, const char *text) {
    size_t left = strlen(text);
    while (left > 0) {
        const ssize_t written = write(fd, text, left);
        // A short write continues with the remaining bytes; an error or a write of nothing gives
        // up, so a full disk cannot keep the handler looping.
        if (written <= 0) return;
        text += written;
        left -= size_t(written);
    }
}

void writeReport(const char *cause) {
    if (reporting.exchange(true)) return; // one report per crash
    char path[1200] = {0};
    append(path, sizeof path, folder);
    append(path, sizeof path, "/Orvia_");
    appendDate(path, sizeof path, true);
    append(path, sizeof path, "-");
    appendNumber(path, sizeof path, getpid());
    append(path, sizeof path, ".crash");
    // O_EXCL refuses a name that already exists instead of overwriting it, and 0600 keeps the
    // report readable by its owner only. When the open fails there is no report, but the callers
    // still end the process.
    const int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) return;
    char line[256] = {0};
    append(line, sizeof line, "Date: ");
    appendDate(line, sizeof line, false);
    append(line, sizeof line, "\n");
    writeText(fd, line);
    writeText(fd, header);
    // append looks for the terminator, so clearing the first byte is enough to reuse the buffer.
    line[0] = 0;
    append(line, sizeof line, "Crash: ");
    append(line, sizeof line, cause);
    append(line, sizeof line, "\nThread: ");
    const pid_t thread = pid_t(syscall(SYS_gettid));
    append(line, sizeof line, thread == mainThreadId ? "main" : "background");
    append(line, sizeof line, " (");
    appendNumber(line, sizeof line, thread);
    append(line, sizeof line, ")\nBacktrace:\n");
    writeText(fd, line);
    void *frames[128];
    const int count = backtrace(frames, 128);
    backtrace_symbols_fd(frames, count, fd);
    close(fd);
}

void onSignal(int signal) {
    writeReport(signalName(signal));
    ::signal(signal, SIG_DFL);
    // The default action is in place again, so this ends the process with the original signal, and
    // the parent sees that signal as the cause.
    raise(signal);
}

void onTerminate() {
    // Not a signal context: the exception's text may be read, and is copied into a fixed buffer.
    static char cause[256];
    cause[0] = 0;
    append(cause, sizeof cause, "uncaught exception");
    if (auto exception = std::current_exception()) {
        // Rethrowing is how the stored exception's type becomes known. One that does not derive
        // from std::exception leaves the plain text "uncaught exception".
        try {
            std::rethrow_exception(exception);
        } catch (const std::exception &caught) {
            append(cause, sizeof cause, ": ");
            append(cause, sizeof cause, caught.what());
        } catch (...) {
        }
    }
    writeReport(cause);
    ::signal(SIGABRT, SIG_DFL);
    // SIGABRT was just set back to its default, so this abort ends the process without passing
    // through onSignal.
    abort();
}

} // namespace

// Fills the buffers and the thread id first and registers the handlers last, because a crash may
// use them from that moment on.
void GVInstallCrashHandler(const QString &target) {
    const QByteArray folderBytes = (target.isEmpty() ? KLCrashReportFolder() : target).toLocal8Bit();
    folder[0] = 0;
    append(folder, sizeof folder, folderBytes.constData());
    header[0] = 0;
    append(header, sizeof header, "Version: ");
    append(header, sizeof header, KLAppVersion().toUtf8().constData());
    append(header, sizeof header, "\nBuild: ");
    appendNumber(header, sizeof header, GVBuildNumber());
    const QByteArray revision = GVBuildRevision().toLatin1();
    if (!revision.isEmpty()) {
        append(header, sizeof header, " (");
        append(header, sizeof header, revision.constData());
        append(header, sizeof header, ")");
    }
    append(header, sizeof header, "\n");
    // writeReport compares the crashing thread with this id, so "main" in a report means the
    // thread that made this call.
    mainThreadId = pid_t(syscall(SYS_gettid));
    // The first backtrace() loads the unwinder; do it now, not inside the handler.
    void *frames[4];
    backtrace(frames, 4);
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // SA_RESETHAND makes a repeat of the same signal inside the handler fatal instead of
    // recursive. SA_NODEFER leaves the signal unblocked, so the raise in onSignal acts at once.
    action.sa_flags = SA_RESETHAND | SA_NODEFER;
    for (int signal : {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT})
        sigaction(signal, &action, nullptr);
    std::set_terminate(onTerminate);
}
