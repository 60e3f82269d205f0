#pragma once

// The benchmarks of the program's session-bus entry: a private session bus and a copy of the bench
// itself ("--serve") as the answering program, then the registered benchmarks in this process.

#include "BenchMain.h"

#include "ae/AppleEvent.h"

#include <QApplication>
#include <QProcess>
#include <QThread>
#include <cstring>
#include <functional>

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
