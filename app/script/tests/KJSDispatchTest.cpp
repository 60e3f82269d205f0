// Moving work between threads: the dispatch helpers, the run-loop thread and the runtime's hold.

#include "KJSTestSupport.h"

#include "ns/BlockObject.h"
#include "ns/Dispatch.h"
#include "script/KJSRunLoopThread.h"

#include <QCoreApplication>
#include <QThread>
#include <atomic>
#include <chrono>
#include <thread>

namespace {
// Runs the main thread's event loop until the condition holds. The bound only ends a hang (the
// sanitizer builds run many times slower); it measures nothing.
template <class F> bool spinUntil(F condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(4);
    while (!condition() && std::chrono::steady_clock::now() < deadline) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        std::this_thread::yield();
    }
    return condition();
}
} // namespace

TEST_F(KJSTest, DispatchRefusesValuesThatAreNotFunctions) {
    runtime->evaluateScript(QStringLiteral("DispatchQueue.asyncOnMain(5); DispatchQueue.syncOnMain('x')"));
    ASSERT_GE(logged.size(), 2);
    EXPECT_TRUE(
        logged[logged.size() - 2].startsWith(QStringLiteral("asyncOnMain passed a non function object: ")));
    EXPECT_TRUE(logged.last().startsWith(QStringLiteral("syncOnMain passed a non function object: ")));
}

TEST_F(KJSTest, SyncOnMainOnTheMainThreadRunsBeforeItReturns) {
    EXPECT_EQ(
        text(QStringLiteral("var ran = false; DispatchQueue.syncOnMain(function () { ran = true; }); ran")),
        QStringLiteral("true"));
}

TEST_F(KJSTest, AsyncOnMainRunsAtALaterTurn) {
    EXPECT_EQ(text(QStringLiteral(
                  "var later = false; DispatchQueue.asyncOnMain(function () { later = true; }); later")),
              QStringLiteral("false"));
    runtime->garbageCollect();
    EXPECT_TRUE(spinUntil([&] { return text(QStringLiteral("later")) == QStringLiteral("true"); }));
}

// Many rounds: the script goes on only once the runtime lent to the background thread has come back
// (woken earlier, the script's end waited for ever for the runtime).
TEST_F(KJSTest, SyncOnBackgroundReturnsAfterItsFunctionRan) {
    for (int round = 0; round < 200; ++round)
        ASSERT_EQ(text(QStringLiteral(
                      "var where = 0; DispatchQueue.syncOnBackground(function () { where = 1; }); where")),
                  QStringLiteral("1"))
            << round;
}

TEST_F(KJSTest, ForEachVisitsEveryElementWithItsIndex) {
    runtime->setObjectForKeyedSubscript(
        ns::Id::fromValue(QVariantList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}),
        QStringLiteral("three"));
    EXPECT_EQ(text(QStringLiteral("var seen = []; three.forEach(function (e, i, all) { seen.push(String(e) + "
                                  "i + all.count()); }); seen.join(',')")),
              QStringLiteral("a03,b13,c23"));
}

TEST_F(KJSTest, InstallRunloopReturnsAfterTheThreadEnded) {
    runtime->installRunloop();
    auto thread = runtime->runloopThread();
    ASSERT_TRUE(thread);
    EXPECT_TRUE(thread->isFinished());
    EXPECT_FALSE(thread->isRunning());
    EXPECT_FALSE(thread->didReceiveInput(QStringLiteral("1")));
    EXPECT_TRUE(logged.contains(QStringLiteral("runScriptRemotely: the run-loop thread is not running")));
    EXPECT_EQ(text(QStringLiteral("kljs.runloopThread().isFinished()")), QStringLiteral("true"));
}

TEST_F(KJSTest, ARunLoopThreadEvaluatesForAWaitingCaller) {
    auto thread = KJSRunLoopThread::create(runtime);
    thread->start();
    KJSValuePtr result = thread->didReceiveInput(QStringLiteral("6 * 7"));
    ASSERT_TRUE(result);
    runtime->dispatchOnQueue([&] { EXPECT_EQ(result->toDouble(), 42); });
    thread->join();
    EXPECT_TRUE(thread->isFinished());
}

// A background script's hop to the main thread runs there while the background thread waits.
TEST_F(KJSTest, SyncOnMainFromABackgroundScriptRunsOnTheMainThread) {
    std::atomic<int> onMain{0};
    std::atomic<int> elsewhere{0};
    runtime->setObjectForKeyedSubscript(
        ns::Id::fromObject(ns::BlockObject::make(
            "v@?", [&](void *, void **) { (ns::isMainThread() ? onMain : elsewhere)++; })),
        QStringLiteral("note"));
    constexpr int rounds = 1000;
    std::atomic<bool> done{false};
    std::thread background([&] {
        for (int i = 0; i < rounds; ++i)
            runtime->evaluateScript(QStringLiteral("DispatchQueue.syncOnMain(function () { note(); })"));
        done = true;
    });
    EXPECT_TRUE(spinUntil([&] { return done.load(); }));
    background.join();
    EXPECT_EQ(onMain, rounds);
    EXPECT_EQ(elsewhere, 0);
    EXPECT_TRUE(reports.isEmpty()) << reports.first().reason().toStdString();
}

// Two threads evaluating in one runtime take turns.
TEST_F(KJSTest, TwoThreadsEvaluateInOneRuntime) {
    runtime->evaluateScript(QStringLiteral("var total = 0;"));
    auto work = [&] {
        for (int i = 0; i < 200; ++i)
            runtime->evaluateScript(QStringLiteral("for (var k = 0; k < 10; ++k) total += 1;"));
    };
    std::thread a(work), b(work);
    a.join();
    b.join();
    EXPECT_EQ(number("total"), 4000);
}
