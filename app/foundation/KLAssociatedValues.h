#pragma once

#include "ns/Dispatch.h"
#include "ns/NotificationCenter.h"

#include <QString>
#include <any>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

class DeallocHandler;
class QObject;

// Values attached to an object under keys (opaque addresses compared by identity), end-of-life
// blocks and notification registrations that go with it. A class keeps one as its last member, or a
// QObject gets one through KLAssociatedValuesOf; when it is destroyed, after the owner's own teardown
// has started, it removes its notification registrations and runs the end-of-life blocks (in no
// promised order; a block must not use the owner). Thread-safe.
class KLAssociatedValues {
public:
    KLAssociatedValues() = default;
    ~KLAssociatedValues();
    KLAssociatedValues(const KLAssociatedValues &) = delete;
    KLAssociatedValues &operator=(const KLAssociatedValues &) = delete;

    // Attaches the value under the key, owning it (an empty value detaches).
    void associateValue(std::any value, const void *withKey);
    // Attaches a pointer without owning it; the caller guarantees it outlives the association.
    void weaklyAssociateValue(const void *value, const void *withKey);
    // The value under the key (a weak association answers its `const void *`), or an empty value.
    std::any associatedValueForKey(const void *key) const;
    template <class T> T associatedValueForKey(const void *key, T fallback = {}) const {
        const std::any value = associatedValueForKey(key);
        const T *typed = std::any_cast<T>(&value);
        return typed ? *typed : fallback;
    }
    void removeAssociatedObjects();
    void removeAssociatedObjectWithKey(const void *key);

    // Runs the block when this store is destroyed.
    void addDeallocBlock(ns::Block block, QString description = {});

    // Where a block observer runs: on the posting thread, or on the main thread (inline when the
    // notification is posted there).
    enum class Queue { Posting, Main };
    // Registers the block with the default notification centre and keeps the token here.
    ns::ObserverToken klAddNotificationObserverForName(const QString &name, const void *object, Queue queue,
                                                       std::function<void(const ns::Notification &)> block);
    // Unregisters every kept token.
    void klRemoveNotificationBlockObservers();

private:
    mutable std::mutex mutex_;
    std::map<const void *, std::any> values_;
    std::vector<std::unique_ptr<DeallocHandler>> deallocHandlers_;
    std::vector<ns::ObserverToken> observerTokens_;
};

// The store attached to a QObject (made on first use, destroyed with the object's children). Call on
// the object's thread.
KLAssociatedValues &KLAssociatedValuesOf(QObject *object);

// Runs the block when the QObject is destroyed.
void addDeallocBlock(QObject *object, ns::Block block);
