#pragma once

#include "ns/Dispatch.h"

#include <QObject>
#include <QString>
#include <memory>
#include <type_traits>
#include <typeinfo>

// The common ways of moving work between the main thread and the background, and of merging bursts
// of requests (interface refreshes, previews, palette updates) into one run. Every function takes a
// block and keeps a copy of it until it has run or has been dropped. Blocks must not be empty.

// The text that identifies a coalescing request. A fixed text, or an object: an object's key text
// carries its class and its address, so two requests from the same object coalesce and requests
// from different objects do not.
class KLCoalesceKey {
public:
    KLCoalesceKey(QString text) : text_(std::move(text)) {}
    KLCoalesceKey(const char *text) : text_(QString::fromUtf8(text)) {}
    template <class T> KLCoalesceKey(const T *object) : text_(describe(object)) {}
    template <class T> KLCoalesceKey(const std::shared_ptr<T> &object) : KLCoalesceKey(object.get()) {}

    const QString &text() const { return text_; }

private:
    static QString describeAddress(const char *className, const void *address);
    template <class T> static QString describe(const T *object) {
        if constexpr (std::is_base_of_v<QObject, T>) {
            if (object) return describeAddress(object->metaObject()->className(), object);
        }
        return describeAddress(typeid(T).name(), object);
    }

    QString text_;
};

// On the main thread: runs the block at once. Elsewhere: runs it on the main thread and returns
// after it ran. The caller must not hold anything the main thread is waiting for.
void KJSDispatchSyncOnMainThread(ns::Block block);

// On the main thread: runs the block at once, before returning. Elsewhere: queues it on the main
// thread.
void KLDispatchAsyncOnMainThread(ns::Block block);

// Queues the block on the shared background pool.
void KLDispatchInBackground(ns::Block block);

// inBackground true: as KLDispatchInBackground; false: runs the block at once on this thread.
void KLDispatchInBackgroundWithFlag(bool inBackground, ns::Block block);

// Runs the block on the main thread `seconds` from now; 0 or less: at the main thread's next turn.
// Never inline, also when called on the main thread.
void KLDispatchAsyncOnMainThreadAfter(ns::Block block, double seconds);

// Runs the block on the main thread at its next turn, after the work of the current event.
void KLDispatchOnMainThreadAfterNextLoop(ns::Block block);

// Next-turn coalescing: the block is stored under the key, replacing an earlier block for an equal
// key (which is dropped unrun), and every stored block runs once at the main thread's next turn.
// A block coalesced while that turn's blocks run is run at the turn after. Main thread only.
void KLCoalesceDispatchOnMainThreadAfterNextLoopWithKey(ns::Block block, const KLCoalesceKey &key);
void KLCoalesceDispatchOnMainThreadAfterNextLoopWithObject(ns::Block block, const KLCoalesceKey &object);

// Timed coalescing. Each call for a key restarts the wait; the newest block runs once, `seconds`
// after the last call of a burst. Without slack, once more than `seconds` have passed since the
// first call of a burst, the next call runs its block at once, which bounds the latency of a
// continuous stream of calls. Main thread only; the blocks run on the main thread.
void KLCoalesceInWithSlack(ns::Block block, const KLCoalesceKey &key, bool slack, double seconds);
// KLCoalesceInWithSlack with slack.
void KLCoalesceIn(ns::Block block, const KLCoalesceKey &key, double seconds);
// KLCoalesceIn with 0.1 seconds.
void KLCoalesceShort(ns::Block block, const KLCoalesceKey &key);
// Withdraws the pending timed block of the key; an unknown key does nothing.
void KLCancelCoalesce(const KLCoalesceKey &key);
