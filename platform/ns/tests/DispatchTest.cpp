#include "ns/Dispatch.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QThreadPool>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {
void spinUntil(const std::function<bool()> &done, int timeoutMs = 5000) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}
} // namespace

TEST(Dispatch, MainThreadInlineAndQueued) {
    ASSERT_TRUE(ns::isMainThread());
    bool ran = false;
    ns::dispatchAsyncMainInline([&] { ran = true; });
    EXPECT_TRUE(ran);
    bool queued = false;
    ns::dispatchAsyncMain([&] { queued = true; });
    EXPECT_FALSE(queued);
    spinUntil([&] { return queued; });
    EXPECT_TRUE(queued);
}

TEST(Dispatch, BackgroundHopsBackToMain) {
    std::atomic<bool> wasMain{true};
    bool back = false;
    ns::dispatchBackground([&] {
        wasMain = ns::isMainThread();
        ns::dispatchSyncMain([&] { back = ns::isMainThread(); });
    });
    spinUntil([&] { return back; });
    EXPECT_FALSE(wasMain.load());
    EXPECT_TRUE(back);
}

TEST(Dispatch, AfterDelayRunsLater) {
    QElapsedTimer t;
    t.start();
    qint64 at = -1;
    ns::dispatchAfterMain(50, [&] { at = t.elapsed(); });
    spinUntil([&] { return at >= 0; });
    EXPECT_GE(at, 45);
}

TEST(Dispatch, ApplyVisitsEveryIndexOnce) {
    std::vector<std::atomic<int>> hits(1000);
    ns::dispatchApply(hits.size(), [&](size_t i) { hits[i]++; });
    for (auto &h : hits)
        EXPECT_EQ(h.load(), 1);
    // Nested from a pool thread still completes.
    std::atomic<int> total{0};
    ns::dispatchApply(8, [&](size_t) { ns::dispatchApply(50, [&](size_t) { total++; }); });
    EXPECT_EQ(total.load(), 400);
}

// The painting loop runs its bodies on the pool Qt's raster engine counts as its own; a caller from
// outside waits while the pool has threads, a nested call from inside takes part; every index runs
// once either way, and with the pool's threads all taken the caller does the work itself.
TEST(Dispatch, PaintingApplyRunsOnQtsPoolAndVisitsEveryIndexOnce) {
    QThreadPool *pool = QThreadPool::globalInstance();
    std::vector<std::atomic<int>> hits(500);
    std::atomic<int> outside{0};
    ns::dispatchApplyForPainting(hits.size(), [&](size_t i) {
        hits[i]++;
        if (!pool->contains(QThread::currentThread())) outside++;
    });
    for (auto &h : hits)
        EXPECT_EQ(h.load(), 1);
    EXPECT_EQ(outside.load(), 0);

    std::atomic<int> total{0};
    ns::dispatchApplyForPainting(6,
                                 [&](size_t) { ns::dispatchApplyForPainting(40, [&](size_t) { total++; }); });
    EXPECT_EQ(total.load(), 240);

    // Every thread of the pool busy until the loop has run: the caller runs it.
    const int threads = pool->maxThreadCount();
    std::atomic<bool> release{false};
    std::atomic<int> holding{0};
    for (int i = 0; i < threads; ++i)
        pool->start([&] {
            holding++;
            while (!release.load())
                QThread::msleep(1);
            holding--;
        });
    spinUntil([&] { return holding.load() == threads; });
    EXPECT_EQ(holding.load(), threads);
    std::atomic<int> ranHere{0};
    ns::dispatchApplyForPainting(20, [&](size_t) {
        if (!pool->contains(QThread::currentThread())) ranHere++;
    });
    release = true;
    pool->waitForDone();
    EXPECT_EQ(ranHere.load(), 20);
}

TEST(Dispatch, SerialQueueRunsInOrderAndKnowsItself) {
    ns::SerialQueue q("test");
    std::vector<int> order;
    std::atomic<bool> inside{false};
    for (int i = 0; i < 100; ++i)
        q.async([&, i] { order.push_back(i); });
    q.sync([&] { inside = q.isCurrent(); });
    q.waitUntilEmpty();
    EXPECT_TRUE(inside.load());
    EXPECT_FALSE(q.isCurrent());
    ASSERT_EQ(order.size(), 100u);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(order[i], i);
    // sync from inside the queue runs inline instead of deadlocking.
    int nested = 0;
    q.sync([&] { q.sync([&] { nested = 1; }); });
    EXPECT_EQ(nested, 1);
}

// An idle queue's sync runs on the calling thread and holds the queue meanwhile: blocks queued from
// inside it run after it, in order, on the queue's own thread; a block that throws releases the queue.
TEST(Dispatch, SyncOnAnIdleQueueRunsOnTheCallerAndHoldsTheQueue) {
    ns::SerialQueue q("idle");
    std::vector<int> order;
    std::thread::id ranOn;
    q.sync([&] {
        ranOn = std::this_thread::get_id();
        EXPECT_TRUE(q.isCurrent());
        for (int i = 1; i <= 3; ++i)
            q.async([&, i] { order.push_back(i); });
        order.push_back(0);
    });
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    EXPECT_FALSE(q.isCurrent());
    q.waitUntilEmpty();
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_THROW(q.sync([] { throw std::runtime_error("drawing failed"); }), std::runtime_error);
    EXPECT_FALSE(q.isCurrent());
    bool after = false;
    q.sync([&] { after = true; });
    EXPECT_TRUE(after);
    // A busy queue still runs the block after those before it.
    std::atomic<bool> release{false};
    std::atomic<int> step{0};
    q.async([&] {
        while (!release.load())
            std::this_thread::yield();
        step = 1;
    });
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        release = true;
    });
    int seen = -1;
    q.sync([&] { seen = step.load(); });
    releaser.join();
    EXPECT_EQ(seen, 1);
}

TEST(Dispatch, SyncForPaintingRunsOnThePoolTheRasterEngineCountsAsItsOwn) {
    QThreadPool *pool = QThreadPool::globalInstance();
    bool inPool = false;
    ns::dispatchSyncForPainting([&] { inPool = pool->contains(QThread::currentThread()); });
    EXPECT_TRUE(inPool);
}

// A synchronous block run on the caller's thread still takes its turn: after the blocks queued
// before it, alone on the queue, before the blocks queued while it runs.
TEST(Dispatch, SerialQueueRunsASyncBlockOnTheCallingThreadInItsTurn) {
    ns::SerialQueue q("test");
    std::vector<int> order;
    std::atomic<bool> release{false};
    q.async([&] {
        while (!release.load())
            QThread::yieldCurrentThread();
        order.push_back(0);
    });
    q.async([&] { order.push_back(1); });
    QThread *caller = nullptr;
    bool inside = false, onCaller = false;
    std::thread other([&] {
        caller = QThread::currentThread();
        q.syncOnCallingThread([&] {
            inside = q.isCurrent();
            onCaller = QThread::currentThread() == caller;
            order.push_back(2);
            // Queued while the block holds the queue: runs after it.
            q.async([&] { order.push_back(3); });
            // Nested on the same queue: inline.
            q.syncOnCallingThread([&] { order.push_back(4); });
        });
    });
    release = true;
    other.join();
    q.waitUntilEmpty();
    EXPECT_TRUE(inside);
    EXPECT_TRUE(onCaller);
    EXPECT_FALSE(q.isCurrent());
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 4, 3}));
    // An idle queue runs the block at once, and a block that throws hands the queue back.
    int ran = 0;
    EXPECT_THROW(q.syncOnCallingThread([] { throw std::runtime_error("no"); }), std::runtime_error);
    q.syncOnCallingThread([&] { ++ran; });
    q.sync([&] { ++ran; });
    EXPECT_EQ(ran, 2);
}

// On an idle queue sync runs the block on the calling thread as the queue; blocks queued from
// another thread while it runs wait for it and then run in order, and the queue is idle again afterwards.
TEST(Dispatch, SyncOnAnIdleQueueHoldsBackBlocksQueuedFromAnotherThread) {
    ns::SerialQueue q("idle");
    std::thread::id ranOn;
    std::atomic<bool> inside{false}, queuedWhileRunning{false};
    std::vector<int> order;
    std::thread other;
    q.sync([&] {
        ranOn = std::this_thread::get_id();
        inside = q.isCurrent();
        order.push_back(0);
        other = std::thread([&] {
            for (int i = 1; i <= 3; ++i)
                q.async([&, i] { order.push_back(i); });
            queuedWhileRunning = true;
        });
        // Bounded wait for the other thread to have queued its blocks while this one still runs.
        for (int i = 0; i < 5000 && !queuedWhileRunning; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        order.push_back(-1);
    });
    other.join();
    q.waitUntilEmpty();
    EXPECT_EQ(ranOn, std::this_thread::get_id());
    EXPECT_TRUE(inside.load());
    EXPECT_FALSE(q.isCurrent());
    EXPECT_EQ(order, (std::vector<int>{0, -1, 1, 2, 3}));
    // A sync block while another thread's blocks keep the queue busy still runs after them.
    std::atomic<bool> release{false};
    q.async([&] {
        while (!release)
            std::this_thread::yield();
    });
    std::thread releaser([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        release = true;
    });
    bool ranAfter = false;
    q.sync([&] { ranAfter = release.load(); });
    releaser.join();
    EXPECT_TRUE(ranAfter);
}
