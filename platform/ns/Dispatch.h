#pragma once

#include <QThreadPool>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace ns {

// The dispatch primitives the system's helpers build on. The main thread is Qt's GUI thread; its
// queue is the Qt event loop.

using Block = std::function<void()>;

// True on the thread that runs the application's event loop.
bool isMainThread();

// Queues the block on the main thread's event loop; it runs at a later turn, never inline.
void dispatchAsyncMain(Block block);

// Runs the block on the main thread: inline when already there, otherwise waits until the main
// thread ran it.
void dispatchSyncMain(Block block);

// On the main thread: runs the block at once. Elsewhere: queues it on the main thread.
void dispatchAsyncMainInline(Block block);

// Runs the block on the main thread after `milliseconds` (0 or less: at the next turn).
void dispatchAfterMain(long long milliseconds, Block block);

// The shared background pool of all cores.
QThreadPool *backgroundPool();

// Submits the block to the shared background pool.
void dispatchBackground(Block block);
// Waits until every block given to dispatchBackground so far has finished, so that nothing runs on
// after the objects it uses are gone (fuzzing and tests, between inputs).
void waitForBackgroundBlocks();

// Runs body(i) for i in [0, count) on all cores and returns when every call has finished. The calling
// thread takes part in the work.
void dispatchApply(size_t count, const std::function<void(size_t)> &body);

// As dispatchApply, for bodies that paint with QPainter: they run on the pool Qt's raster engine
// counts as its own (QThreadPool::globalInstance()), so that each body fills its spans on its own
// thread instead of handing every large batch of spans to other threads and waiting for them, which
// only adds wake-ups while the bodies already run at once. The calling thread takes part when it
// belongs to that pool or when the pool has no thread free; otherwise it waits. Pixels are the same
// either way: the spans of a fill are independent.
void dispatchApplyForPainting(size_t count, const std::function<void(size_t)> &body);

// A serial queue: blocks run one at a time, in order, on a pool thread. `isCurrent()` tells whether
// the calling code runs on this queue.
class SerialQueue {
public:
    explicit SerialQueue(QString label = {});
    ~SerialQueue();
    SerialQueue(const SerialQueue &) = delete;
    SerialQueue &operator=(const SerialQueue &) = delete;

    const QString &label() const { return label_; }

    void async(Block block);
    // Runs the block on the queue and waits for it; inline when already on this queue.
    void sync(const Block &block);
    // As sync, but an idle queue runs the block on the calling thread, as the queue (isCurrent() holds
    // and no other block of the queue runs meanwhile), for blocks that need no thread of their own:
    // the caller waits either way, and a pool thread's wake-up is long on a busy machine.
    void syncHereWhenIdle(const Block &block);
    bool isCurrent() const;
    // Waits until every block queued so far has run.
    void waitUntilEmpty();

    struct State;

private:
    QString label_;
    std::shared_ptr<State> state_;
};

} // namespace ns
