#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <functional>

namespace foundation_test {

// Runs the event loop until `done` answers true or the time is up; answers `done()`.
inline bool spinUntil(const std::function<bool()> &done, int timeoutMs = 10000) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 10);
    return done();
}

// Runs the event loop for about `ms` milliseconds.
inline void spinFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace foundation_test

namespace foundation_test {

// For the child of a death test, which ends without the test main's clean-up: removes the private
// home the test main made for this process.
inline void removePrivateHomeBeforeDying() {
    const QString home = qEnvironmentVariable("HOME");
    if (home.contains("/test-home/")) QDir(home).removeRecursively();
}

} // namespace foundation_test
