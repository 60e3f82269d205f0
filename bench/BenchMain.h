#pragma once

// The main function the benchmarks that need a Qt application share.

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <functional>
#include <memory>
#include <vector>

// What shared fixtures end once the benchmarks have run, while the application still exists.
inline std::vector<std::function<void()>> &benchEndings() {
    static std::vector<std::function<void()>> endings;
    return endings;
}

// One fixture of type T shared by the benchmarks of a run, made on first use and ended before the
// application is: fixtures that hold windows or widgets must not outlive it (a function-local static
// would be destroyed at exit, after the application).
template <class T> T &benchSharedFixture() {
    static std::unique_ptr<T> fixture;
    if (!fixture) {
        fixture = std::make_unique<T>();
        benchEndings().push_back([] { fixture.reset(); });
    }
    return *fixture;
}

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
    for (const auto &end : benchEndings())
        end();
    benchEndings().clear();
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
