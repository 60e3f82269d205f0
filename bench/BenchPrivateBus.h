#pragma once

// The benchmarks of the program's session-bus entry: a private session bus and a copy of the bench
// itself ("--serve") as the answering program, then the registered benchmarks in this process.

#include "BenchMain.h"

#include "ae/AppleEvent.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <cstring>
#include <functional>

// The answering copy's process id while the benchmarks run (0 before it started).
inline qint64 &benchServerProcessId() {
    static qint64 pid = 0;
    return pid;
}

// The processor time the answering copy has used so far, all its threads, in microseconds: the sum of
// each thread's run time in /proc (nanoseconds; the threads of the copy live as long as it does).
// -1 when unknown.
inline double benchServerProcessorMicroseconds() {
    if (benchServerProcessId() == 0) return -1;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(benchServerProcessId()));
    double nanoseconds = 0;
    bool found = false;
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile schedstat(tasks.filePath(task + QStringLiteral("/schedstat")));
        if (!schedstat.open(QIODevice::ReadOnly)) continue;
        nanoseconds += schedstat.readAll().split(' ').value(0).toDouble();
        found = true;
    }
    return found ? nanoseconds / 1000 : -1;
}

// Reports the answering copy's processor time per iteration of the benchmark as the counter
// "server_cpu_us"; made before the loop, reported when it goes out of scope after it.
class BenchServerProcessorCounter {
public:
    explicit BenchServerProcessorCounter(benchmark::State &state)
        : state_(state), start_(benchServerProcessorMicroseconds()) {}
    ~BenchServerProcessorCounter() {
        const double end = benchServerProcessorMicroseconds();
        if (start_ < 0 || end < 0) return;
        state_.counters["server_cpu_us"] =
            benchmark::Counter(end - start_, benchmark::Counter::kAvgIterations);
    }

private:
    benchmark::State &state_;
    double start_;
};

// With "--serve" runs `serve` (the answering copy); otherwise starts the bus and the copy, waits for
// the copy's service (after `before`), runs the benchmarks and stops both. Qt's offscreen platform.
inline int benchRunWithPrivateBus(int argc, char **argv, const std::function<int(int, char **)> &serve,
                                  const std::function<void()> &before = {}) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc > 1 && std::strcmp(argv[1], "--serve") == 0) return serve(argc, argv);

    QProcess bus;
    bus.start(QStringLiteral("dbus-daemon"), {"--session", "--nofork", "--print-address=1"});
    if (!bus.waitForStarted(5000) || !bus.waitForReadyRead(5000)) return 2;
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus.readLine().trimmed());
    QProcess server;
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // What the copy prints (every console line is echoed) is not read here: into a pipe nobody empties
    // it would stop the copy once the pipe is full.
    server.setStandardOutputFile(QProcess::nullDevice());
    server.start(QString::fromLocal8Bit(argv[0]), {QStringLiteral("--serve")});
    benchServerProcessId() = server.processId();
    const int status = benchRunWithPrivateHome<QApplication>(
        argc, argv,
        [&] {
            if (before) before();
            for (int i = 0; i < 200 && !ae::EventManager::serviceIsRunning(); ++i)
                QThread::msleep(50);
        },
        [&] {
            server.kill();
            server.waitForFinished(3000);
        });
    bus.terminate();
    bus.waitForFinished(3000);
    return status;
}
