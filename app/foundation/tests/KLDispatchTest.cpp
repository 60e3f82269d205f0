/*
 * Runs blocks through the dispatch helpers and lets the main event loop turn until they have
 * finished. The tests establish which blocks run inside the call and which wait, and how requests
 * with the same key collapse into one run. Many blocks write to local variables by reference, so a
 * test has to wait for them or cancel them before it returns. Time limits are set loosely where a
 * slow machine could otherwise upset the result.
 */
#include "foundation/KLDispatch.h"
#include "foundation/KLCoalesceHelper.h"

#include "FoundationTestSupport.h"

#include <QElapsedTimer>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>
#include <vector>

using foundation_test::spinFor;
using foundation_test::spinUntil;

TEST(KLDispatch, MainThreadAsyncRunsInlineOnlyOnTheMainThread) {
    // Whether a block runs inline depends on the calling thread, so the rest means nothing unless
    // this holds.
    ASSERT_TRUE(ns::isMainThread());
    bool ran = false;
    KLDispatchAsyncOnMainThread([&] { ran = true; });
    EXPECT_TRUE(ran) << "on the main thread the block has run when the call returns";

    bool afterZero = false, afterNegative = false, nextLoop = false;
    KLDispatchAsyncOnMainThreadAfter([&] { afterZero = true; }, 0);
    KLDispatchAsyncOnMainThreadAfter([&] { afterNegative = true; }, -1);
    KLDispatchOnMainThreadAfterNextLoop([&] { nextLoop = true; });
    // Even a delay of zero or below defers the block to the event loop, so none has run yet.
    EXPECT_FALSE(afterZero || afterNegative || nextLoop);
    EXPECT_TRUE(spinUntil([&] { return afterZero && afterNegative && nextLoop; }));

    // From a background thread the block is queued to the main thread.
    std::atomic<bool> onMain{false}, done{false};
    KLDispatchInBackground([&] {
        KLDispatchAsyncOnMainThread([&] {
            onMain = ns::isMainThread();
            done = true;
        });
    });
    EXPECT_TRUE(spinUntil([&] { return done.load(); }));
    // The block sets this flag before the one waited for, so it is final by now.
    EXPECT_TRUE(onMain.load());

    bool inlineRun = false;
    KLDispatchInBackgroundWithFlag(false, [&] { inlineRun = true; });
    // With the flag off, the block runs on the spot and has finished when the call returns.
    EXPECT_TRUE(inlineRun);
}

TEST(KLDispatch, AfterDelayWaitsAtLeastTheDelay) {
    QElapsedTimer t;
    t.start();
    qint64 at = -1;
    KLDispatchAsyncOnMainThreadAfter([&] { at = t.elapsed(); }, 0.05);
    EXPECT_TRUE(spinUntil([&] { return at >= 0; }));
    // The clock gives whole milliseconds, so one is allowed for rounding down.
    EXPECT_GE(at, 49);
}

TEST(KLDispatch, NextTurnCoalescingLastBlockForAKeyWins) {
    std::vector<QString> runs;
    KLCoalesceDispatchOnMainThreadAfterNextLoopWithKey([&] { runs.push_back("a1"); }, "a");
    KLCoalesceDispatchOnMainThreadAfterNextLoopWithKey([&] { runs.push_back("a2"); }, "a");
    KLCoalesceDispatchOnMainThreadAfterNextLoopWithKey([&] { runs.push_back("b"); }, "b");
    EXPECT_TRUE(runs.empty());
    EXPECT_TRUE(spinUntil([&] { return runs.size() == 2; }));
    // A further turn of the loop gives a wrongly kept "a1" the chance to show itself.
    spinFor(20);
    // The order in which different keys run is not part of the check.
    std::sort(runs.begin(), runs.end());
    EXPECT_EQ(runs, (std::vector<QString>{"a2", "b"}));
}

TEST(KLDispatch, BlockCoalescedDuringAFlushStillRuns) {
    int inner = 0;
    // The outer block files a new request while the waiting blocks are being run, which must not
    // be lost when that round ends.
    KLCoalesceDispatchOnMainThreadAfterNextLoopWithKey(
        [&] { KLCoalesceDispatchOnMainThreadAfterNextLoopWithKey([&] { ++inner; }, "inner"); }, "outer");
    // No further coalescing call comes: the inner block must run by itself.
    EXPECT_TRUE(spinUntil([&] { return inner == 1; }, 2000));
    spinFor(20);
    EXPECT_EQ(inner, 1);
}

TEST(KLDispatch, ObjectKeysFollowIdentity) {
    struct Thing {
        int x = 0;
    };
    Thing a, b;
    // The key's text comes from the object's address, so it is stable for one object and different
    // for two that exist together; a plain string serves as its own text.
    EXPECT_EQ(KLCoalesceKey(&a).text(), KLCoalesceKey(&a).text());
    EXPECT_NE(KLCoalesceKey(&a).text(), KLCoalesceKey(&b).text());
    QObject object;
    EXPECT_TRUE(KLCoalesceKey(&object).text().startsWith("<QObject: 0x"));
    EXPECT_EQ(KLCoalesceKey("fixed").text(), "fixed");
}

TEST(KLDispatch, TimedCoalescingRunsTheLastBlockOnceAfterTheBurst) {
    // Ten calls 50 ms apart with a 0.1 s delay: one run, about 0.1 s after the tenth call.
    QElapsedTimer clock;
    clock.start();
    int runs = 0, ranBlock = -1;
    qint64 lastCall = 0, ranAt = -1, longestGap = 0;
    for (int i = 0; i < 10; ++i) {
        if (i > 0) spinFor(50);
        const qint64 now = clock.elapsed();
        // A pause of 100 ms or more lets the delay run out between two calls, and a second run
        // would then be correct. The longest gap is kept so that such a run can be skipped below.
        if (i > 0) longestGap = std::max(longestGap, now - lastCall);
        lastCall = now;
        KLCoalesceIn(
            [&, i] {
                ++runs;
                ranBlock = i;
                ranAt = clock.elapsed();
            },
            "burst", 0.1);
    }
    EXPECT_TRUE(spinUntil([&] { return runs > 0; }, 5000));
    // Waits well past the delay so that a surplus second run would be counted.
    spinFor(250);
    if (longestGap >= 100) GTEST_SKIP() << "the machine stalled for " << longestGap << " ms between calls";
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(ranBlock, 9);
    EXPECT_GE(ranAt - lastCall, 95);
    EXPECT_LE(ranAt - lastCall, 1000);
}

TEST(KLDispatch, TimedCoalescingSharesEntriesByKeyTextAndCancels) {
    int runs = 0;
    KLCoalesceIn([&] { runs += 1; }, QStringLiteral("same"), 0.05);
    KLCoalesceIn([&] { runs += 10; }, "same", 0.05);
    EXPECT_TRUE(spinUntil([&] { return runs > 0; }));
    spinFor(100);
    // The amounts tell the blocks apart: 10 means only the second ran, 11 would mean both. A
    // QString and a literal with equal text thus share one entry.
    EXPECT_EQ(runs, 10);

    int cancelled = 0;
    KLCoalesceIn([&] { ++cancelled; }, "cancel-me", 0.05);
    KLCancelCoalesce("cancel-me");
    // Cancelling a key that has no entry must simply do nothing.
    KLCancelCoalesce("never-used");
    spinFor(120);
    EXPECT_EQ(cancelled, 0);
    // A cancelled key can be used again, and its new block runs.
    KLCoalesceIn([&] { ++cancelled; }, "cancel-me", 0.05);
    EXPECT_TRUE(spinUntil([&] { return cancelled == 1; }));
}

TEST(KLDispatch, BlockThatReRequestsItsOwnKeyIsNotLost) {
    int runs = 0;
    std::function<void()> block = [&] {
        // The first and second runs request the same key from inside the block and the third does
        // not, so the count stops at 3.
        if (++runs < 3) KLCoalesceIn(block, "again", 0.01);
    };
    KLCoalesceIn(block, "again", 0.01);
    EXPECT_TRUE(spinUntil([&] { return runs == 3; }, 3000));
}

TEST(KLDispatch, WithoutSlackTheLatencyIsBounded) {
    // Calls every 20 ms with 0.1 s: the block runs on a call made more than 0.1 s after the burst
    // began, long before the calls stop.
    QElapsedTimer clock;
    clock.start();
    int runs = 0;
    qint64 firstRunAt = -1;
    while (clock.elapsed() < 400) {
        // With slack off, a new call does not push the run further back, so a steady stream of
        // calls cannot hold it up for ever.
        KLCoalesceInWithSlack(
            [&] {
                if (runs++ == 0) firstRunAt = clock.elapsed();
            },
            "noslack", false, 0.1);
        spinFor(20);
    }
    // A request may still be pending and its block refers to locals of this test, so it is
    // withdrawn before they go.
    KLCancelCoalesce("noslack");
    EXPECT_GE(runs, 1);
    EXPECT_GE(firstRunAt, 100);
    EXPECT_LT(firstRunAt, 400);

    // The helper itself: the stored block runs once per request; cancel withdraws it.
    auto helper = std::make_shared<KLCoalesceHelper>();
    int helperRuns = 0;
    helper->callHandler([&] { ++helperRuns; }, 0.01);
    helper->cancel();
    spinFor(50);
    EXPECT_EQ(helperRuns, 0);
    // The same helper accepts a new request after a cancel.
    helper->callHandler([&] { ++helperRuns; }, 0.01);
    EXPECT_TRUE(spinUntil([&] { return helperRuns == 1; }));
}
