#include "ns/Dispatch.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <future>

namespace ns {

namespace {

QObject *mainContext() {
    // QCoreApplication lives on the main thread; posting to it runs on that thread's event loop.
    return QCoreApplication::instance();
}

// A block handed to another thread. Qt's pools and blocking calls order the sender's writes before
// the block (and a blocking call the block's writes before the sender goes on) through their own
// locks, which a race detector cannot see into, Qt not being built for it. The same order is made
// here in our own atomic too, so that such a detector sees what the program does: without it every
// byte a block touches after the sender counts as a race (every pixel of an image the main thread drew
// and a background thread encodes, say), and each such address is remembered and searched again at
// every later one, until a few rows of an export took minutes.
class HandOver {
public:
    explicit HandOver(Block block) : block_(std::move(block)) { turn_.store(1, std::memory_order_release); }
    // On the receiving thread: everything the sender did before handing over is ordered before the
    // block, and everything the block did before the sender's `received()`. The block (and what it
    // holds) goes on this thread too, as it did when the pool or the main loop owned it.
    void run() {
        (void)turn_.load(std::memory_order_acquire);
        {
            const Block block = std::move(block_);
            block_ = nullptr;
            block();
        }
        turn_.store(2, std::memory_order_release);
    }
    void received() const { (void)turn_.load(std::memory_order_acquire); }

private:
    Block block_;
    std::atomic<int> turn_{0};
};

} // namespace

bool isMainThread() {
    auto *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

void dispatchAsyncMain(Block block) {
    QObject *ctx = mainContext();
    if (!ctx) return;
    QMetaObject::invokeMethod(ctx, std::move(block), Qt::QueuedConnection);
}

void dispatchSyncMain(Block block) {
    if (isMainThread() || !mainContext()) {
        block();
        return;
    }
    HandOver handOver(std::move(block));
    QMetaObject::invokeMethod(
        mainContext(), [&handOver] { handOver.run(); }, Qt::BlockingQueuedConnection);
    handOver.received();
}

void dispatchAsyncMainInline(Block block) {
    if (isMainThread()) {
        block();
        return;
    }
    dispatchAsyncMain(std::move(block));
}

void dispatchAfterMain(long long milliseconds, Block block) {
    if (milliseconds <= 0) {
        dispatchAsyncMain(std::move(block));
        return;
    }
    QObject *ctx = mainContext();
    if (!ctx) return;
    // A single-shot timer must be started on the thread whose loop runs it.
    dispatchAsyncMainInline([ms = milliseconds, ctx, block = std::move(block)]() mutable {
        QTimer::singleShot(std::chrono::milliseconds(ms), Qt::PreciseTimer, ctx, std::move(block));
    });
}

QThreadPool *backgroundPool() {
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool();
        p->setMaxThreadCount(std::max(2, QThread::idealThreadCount()));
        p->setExpiryTimeout(30000);
        return p;
    }();
    return pool;
}

void dispatchBackground(Block block) {
    // A plain pointer keeps the pool's function small enough to be stored inside it, so the pool
    // thread reads nothing of ours before the hand-over's acquire.
    auto *handOver = new HandOver(std::move(block));
    backgroundPool()->start([handOver] {
        std::unique_ptr<HandOver> owned(handOver);
        owned->run();
    });
}

void waitForBackgroundBlocks() {
    backgroundPool()->waitForDone();
}

namespace {

// Workers take indices from a shared counter. `helpers` threads of the pool are asked for (at most);
// the calling thread works too when `callerWorks` is set or when the pool had no thread to give.
//
// The caller wakes only the first two helpers, and every helper wakes up to two more before it takes
// an index, so that the wake-ups spread over the threads: a caller waking all of them one after the
// other on a busy machine loses its processor to the first threads it wakes and starts the last ones
// (and its own share of the work) milliseconds late, while the loop waits for the last index.
struct ApplyWorkers {
    QThreadPool *pool;
    size_t count;
    const std::function<void(size_t)> *body;
    bool onlyFreeThreads;
    std::atomic<size_t> next{0};
    std::atomic<size_t> done{0};
    // Helpers still to be asked for.
    std::atomic<size_t> toStart{0};
    std::mutex mutex;
    std::condition_variable finished;

    // Asks the pool for up to two more helpers while indices are left; false when the pool (asked only
    // for free threads) had none.
    static bool startMore(const std::shared_ptr<ApplyWorkers> &shared) {
        for (int i = 0; i < 2; ++i) {
            size_t left = shared->toStart.load();
            do {
                if (left == 0 || shared->next.load() >= shared->count) return true;
            } while (!shared->toStart.compare_exchange_weak(left, left - 1));
            // A helper that starts after all indices were taken does nothing and never touches `body`.
            auto helper = [shared] { work(shared, true); };
            if (!shared->onlyFreeThreads) {
                shared->pool->start(helper);
            } else if (!shared->pool->tryStart(helper)) {
                shared->toStart.store(0);
                return i > 0;
            }
        }
        return true;
    }

    // `wake`: first ask for more helpers (the caller has asked already).
    static void work(const std::shared_ptr<ApplyWorkers> &shared, bool wake) {
        if (wake) startMore(shared);
        size_t finishedHere = 0;
        for (size_t i; (i = shared->next.fetch_add(1)) < shared->count;) {
            (*shared->body)(i);
            ++finishedHere;
        }
        if (finishedHere && shared->done.fetch_add(finishedHere) + finishedHere == shared->count) {
            std::lock_guard lock(shared->mutex);
            shared->finished.notify_all();
        }
    }
};

void applyOnPool(QThreadPool *pool, size_t count, const std::function<void(size_t)> &body, size_t helpers,
                 bool callerWorks, bool onlyFreeThreads) {
    auto shared = std::make_shared<ApplyWorkers>();
    shared->pool = pool;
    shared->count = count;
    shared->body = &body;
    shared->onlyFreeThreads = onlyFreeThreads;
    shared->toStart.store(helpers);
    // The workers' first take of an index acquires this store, so everything the caller wrote before
    // the loop (the buffers the bodies fill among it) is ordered before every body through our own
    // atomic. The pool's hand-over orders it too, but through Qt's locks, which a race detector does
    // not see into: without this edge each pixel a body writes counts as a race with the caller's (or
    // an earlier loop's) last write, and every such address is remembered and searched.
    shared->next.store(0, std::memory_order_release);
    const bool started = helpers > 0 && ApplyWorkers::startMore(shared);
    if (callerWorks || !started) ApplyWorkers::work(shared, false);
    std::unique_lock lock(shared->mutex);
    shared->finished.wait(lock, [&] { return shared->done.load() == count; });
}

} // namespace

void dispatchApply(size_t count, const std::function<void(size_t)> &body) {
    if (count == 0) return;
    if (count == 1) {
        body(0);
        return;
    }
    // The caller works too, so a pool that is busy (or a nested call from a pool thread) still makes
    // progress.
    const size_t helpers =
        std::min<size_t>(count - 1, size_t(std::max(1, backgroundPool()->maxThreadCount())));
    applyOnPool(backgroundPool(), count, body, helpers, true, false);
}

void dispatchApplyForPainting(size_t count, const std::function<void(size_t)> &body) {
    if (count == 0) return;
    QThreadPool *pool = QThreadPool::globalInstance();
    const bool inPool = pool->contains(QThread::currentThread());
    if (count == 1 && inPool) {
        body(0);
        return;
    }
    // Qt's raster engine spreads the spans of a large fill over this pool unless the painting thread
    // is one of its own; painting already spread over the pool then fills on the thread that paints.
    // A caller from outside the pool waits rather than paint (its fills would queue behind the bodies
    // and hold the last body up), unless the pool has no thread free, when it does all the work.
    const size_t helpers =
        std::min<size_t>(inPool ? count - 1 : count, size_t(std::max(1, pool->maxThreadCount())));
    applyOnPool(pool, count, body, helpers, inPool, true);
}

void dispatchSyncForPainting(const Block &block) {
    QThreadPool *pool = QThreadPool::globalInstance();
    if (pool->contains(QThread::currentThread())) {
        block();
        return;
    }
    applyOnPool(
        pool, 1, [&block](size_t) { block(); }, 1, false, true);
}

namespace {
// Serial queues drain on a pool of their own, so that blocks waiting on a queue never starve it of
// threads taken by parallel loops of the background pool.
QThreadPool *serialQueuePool() {
    static QThreadPool *pool = [] {
        auto *p = new QThreadPool();
        p->setMaxThreadCount(256);
        p->setExpiryTimeout(10000);
        return p;
    }();
    return pool;
}
} // namespace

struct SerialQueue::State {
    std::mutex mutex;
    std::condition_variable idle;
    std::deque<Block> pending;
    bool running = false;
};

namespace {
thread_local const SerialQueue::State *currentQueue = nullptr;

void drainQueue(const std::shared_ptr<SerialQueue::State> &state) {
    const SerialQueue::State *previous = currentQueue;
    currentQueue = state.get();
    for (;;) {
        Block block;
        {
            std::lock_guard lock(state->mutex);
            if (state->pending.empty()) {
                state->running = false;
                state->idle.notify_all();
                break;
            }
            block = std::move(state->pending.front());
            state->pending.pop_front();
        }
        block();
    }
    currentQueue = previous;
}

// Runs a block on the calling thread for a queue the caller has just marked running, then hands the
// queue on, also when the block throws: to the blocks queued meanwhile, or back to idle.
void runHoldingQueue(const std::shared_ptr<SerialQueue::State> &state, const Block &block) {
    struct Release {
        const std::shared_ptr<SerialQueue::State> &state;
        const SerialQueue::State *previous = currentQueue;
        ~Release() {
            currentQueue = previous;
            bool drain = false;
            {
                std::lock_guard lock(state->mutex);
                if (state->pending.empty()) {
                    state->running = false;
                    state->idle.notify_all();
                } else {
                    drain = true;
                }
            }
            if (drain) serialQueuePool()->start([state = state] { drainQueue(state); });
        }
    } release{state};
    currentQueue = state.get();
    block();
}
} // namespace

SerialQueue::SerialQueue(QString label) : label_(std::move(label)), state_(std::make_shared<State>()) {}

SerialQueue::~SerialQueue() = default;

void SerialQueue::async(Block block) {
    bool start = false;
    {
        std::lock_guard lock(state_->mutex);
        state_->pending.push_back(std::move(block));
        if (!state_->running) {
            state_->running = true;
            start = true;
        }
    }
    if (start) serialQueuePool()->start([state = state_] { drainQueue(state); });
}

void SerialQueue::sync(const Block &block) {
    if (isCurrent()) {
        block();
        return;
    }
    // An idle queue runs the block on the calling thread, holding the queue as its drain would:
    // handing it to a pool thread only to wait for it costs two wake-ups, on a loaded machine
    // milliseconds. Blocks queued meanwhile wait behind it and are drained once it returns.
    bool inlineRun = false;
    {
        std::lock_guard lock(state_->mutex);
        if (!state_->running) {
            state_->running = true;
            inlineRun = true;
        }
    }
    if (inlineRun) {
        runHoldingQueue(state_, block);
        return;
    }
    std::promise<void> ran;
    auto future = ran.get_future();
    async([&] {
        block();
        ran.set_value();
    });
    future.wait();
}

void SerialQueue::syncOnCallingThread(const Block &block) {
    if (isCurrent()) {
        block();
        return;
    }
    {
        std::unique_lock lock(state_->mutex);
        state_->idle.wait(lock, [&] { return !state_->running && state_->pending.empty(); });
        state_->running = true;
    }
    runHoldingQueue(state_, block);
}

bool SerialQueue::isCurrent() const {
    return currentQueue == state_.get();
}

void SerialQueue::waitUntilEmpty() {
    if (isCurrent()) return;
    std::unique_lock lock(state_->mutex);
    state_->idle.wait(lock, [&] { return !state_->running && state_->pending.empty(); });
}

} // namespace ns
