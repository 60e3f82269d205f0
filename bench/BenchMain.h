#pragma once

// The main function the benchmarks that need a Qt application share.

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <functional>

// Runs the registered benchmarks inside an application of the given type, with a private home so
// that the run touches neither the user's preferences nor their temporary folder, on the offscreen
// platform unless one is chosen. `before` runs once the application exists, `after` once the
// benchmarks have run.
template <class Application>
int benchRunWithPrivateHome(int argc, char **argv, const std::function<void()> &before = {},
                            const std::function<void()> &after = {}) {
    QTemporaryDir home;
    for (const char *variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "TMPDIR"})
        qputenv(variable, QFile::encodeName(home.path()));
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    Application app(argc, argv);
    if (before) before();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    if (after) after();
    benchmark::Shutdown();
    return 0;
}

// Runs the registered benchmarks inside a plain QCoreApplication, for benchmarks that need neither a
// display nor a home of their own.
inline int benchRun(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
