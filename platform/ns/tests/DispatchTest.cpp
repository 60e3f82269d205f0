#include "ns/Dispatch.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>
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
