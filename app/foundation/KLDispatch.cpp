/*
 * Passes blocks to the main-thread and background queues, and merges repeated requests in two
 * tables indexed by key text. The next-turn table keeps the newest block of each key until one
 * scheduled flush runs them all. The timed table keeps a KLCoalesceHelper for each waiting key and
 * hands it the newest block and the delay. Neither table has a lock, so both depend on staying on
 * the main thread.
 */
#include "foundation/KLDispatch.h"

#include "foundation/KLCoalesceHelper.h"

#include <QHash>
#include <cmath>
#include <vector>

QString KLCoalesceKey::describeAddress(const char *className, const void *address) {
    return QStringLiteral("<%1: 0x%2>").arg(QString::fromLatin1(className)).arg(quintptr(address), 0, 16);
}

void KJSDispatchSyncOnMainThread(ns::Block block) {
    ns::dispatchSyncMain(std::move(block));
}

void KLDispatchAsyncOnMainThread(ns::Block block) {
    ns::dispatchAsyncMainInline(std::move(block));
}

void KLDispatchInBackground(ns::Block block) {
    ns::dispatchBackground(std::move(block));
}

void KLDispatchInBackgroundWithFlag(bool inBackground, ns::Block block) {
    if (inBackground)
        KLDispatchInBackground(std::move(block));
    else
        block();
}

void KLDispatchAsyncOnMainThreadAfter(ns::Block block, double seconds) {
    // The negated test also catches NaN, which must not reach the integer conversion below. A
    // delay of 0.0012 seconds becomes 2 ms.
    if (!(seconds > 0)) {
        ns::dispatchAsyncMain(std::move(block));
        return;
    }
    // Rounded up, so that the block never runs before the delay has passed.
    ns::dispatchAfterMain(std::max(1LL, static_cast<long long>(std::ceil(seconds * 1000.0))),
                          std::move(block));
}

void KLDispatchOnMainThreadAfterNextLoop(ns::Block block) {
    ns::dispatchAsyncMain(std::move(block));
}

namespace {

// Both coalescing tables are used on the main thread only.
struct NextTurnTable {
    QHash<QString, ns::Block> blocks;
    bool flushScheduled = false;
};

NextTurnTable &nextTurnTable() {
    static NextTurnTable table;
    return table;
}

void flushNextTurnTable() {
    NextTurnTable &table = nextTurnTable();
    // The table is emptied before any block runs, so a block that coalesces again does not change
    // the hash being walked. QHash has no fixed order, so blocks of different keys must not rely
    // on one.
    const QHash<QString, ns::Block> blocks = std::exchange(table.blocks, {});
    // Cleared before the blocks run: a block coalesced by one of them schedules a flush of its own
    // instead of waiting for some later, unrelated request.
    table.flushScheduled = false;
    for (const ns::Block &block : blocks)
        block();
}

QHash<QString, std::shared_ptr<KLCoalesceHelper>> &timedTable() {
    static QHash<QString, std::shared_ptr<KLCoalesceHelper>> table;
    return table;
}

} // namespace

void KLCoalesceDispatchOnMainThreadAfterNextLoopWithKey(ns::Block block, const KLCoalesceKey &key) {
    Q_ASSERT(ns::isMainThread());
    NextTurnTable &table = nextTurnTable();
    table.blocks.insert(key.text(), std::move(block));
    // Only the first request since the last flush schedules one; three requests with two keys lead
    // to one flush and two blocks.
    if (!table.flushScheduled) {
        table.flushScheduled = true;
        KLDispatchOnMainThreadAfterNextLoop(flushNextTurnTable);
    }
}

void KLCoalesceDispatchOnMainThreadAfterNextLoopWithObject(ns::Block block, const KLCoalesceKey &object) {
    KLCoalesceDispatchOnMainThreadAfterNextLoopWithKey(std::move(block), object);
}

void KLCoalesceInWithSlack(ns::Block block, const KLCoalesceKey &key, bool slack, double seconds) {
    Q_ASSERT(ns::isMainThread());
    auto &table = timedTable();
    std::shared_ptr<KLCoalesceHelper> helper = table.value(key.text());
    if (!helper) helper = std::make_shared<KLCoalesceHelper>();
    // With 0.5 seconds and a timeSet 0.6 seconds ago, a call without slack takes this immediate
    // path; with slack it goes on to wait.
    if (!slack && KLCoalesceHelper::now() - helper->timeSet() > seconds) {
        helper->setCoalesceHandler(std::move(block));
        helper->executeHandler();
        return;
    }
    helper->callHandler(std::move(block), seconds);
    helper->setHandlerID(key.text());
    table.insert(key.text(), helper);
}

void KLCoalesceIn(ns::Block block, const KLCoalesceKey &key, double seconds) {
    KLCoalesceInWithSlack(std::move(block), key, true, seconds);
}

void KLCoalesceShort(ns::Block block, const KLCoalesceKey &key) {
    KLCoalesceInWithSlack(std::move(block), key, true, 0.1);
}

void KLCancelCoalesce(const KLCoalesceKey &key) {
    // Taking the entry out makes the next request start with a new helper, while the local pointer
    // keeps this one alive during cancel().
    const std::shared_ptr<KLCoalesceHelper> helper = timedTable().take(key.text());
    if (helper) helper->cancel();
}
