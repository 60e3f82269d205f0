/*
 * Keeps values, end-of-life blocks and notification tokens for one owner, with one non-recursive
 * mutex guarding the three containers. Callbacks and destructors are mostly run outside that
 * mutex, so they can re-enter the store without deadlock. For a QObject the store sits in a hidden
 * child found by name, and destroying that child starts the teardown.
 */
#include "foundation/KLAssociatedValues.h"

#include "foundation/DeallocHandler.h"
#include "foundation/KLDispatch.h"

#include <QObject>

KLAssociatedValues::~KLAssociatedValues() {
    klRemoveNotificationBlockObservers();
    // Locals are destroyed in reverse order once the lock is gone: first the attached values, then
    // the handlers. An end-of-life block therefore finds the map already empty.
    std::vector<std::unique_ptr<DeallocHandler>> handlers;
    std::map<const void *, std::any> values;
    {
        std::lock_guard lock(mutex_);
        handlers.swap(deallocHandlers_);
        values.swap(values_);
    }
    // Destroying the handlers runs their blocks.
}

void KLAssociatedValues::associateValue(std::any value, const void *withKey) {
    // Declared before the lock so that the replaced value dies after the unlock; its destructor
    // may use this store.
    std::any previous;
    std::lock_guard lock(mutex_);
    auto &slot = values_[withKey];
    previous = std::exchange(slot, std::move(value));
    // An empty value must not leave an entry behind; removeAssociatedObjectWithKey relies on this
    // to delete.
    if (!slot.has_value()) values_.erase(withKey);
}

void KLAssociatedValues::weaklyAssociateValue(const void *value, const void *withKey) {
    std::lock_guard lock(mutex_);
    // The std::any holds exactly `const void *`, so a typed lookup must ask for that type; another
    // type yields the fallback.
    values_[withKey] = value;
}

std::any KLAssociatedValues::associatedValueForKey(const void *key) const {
    std::lock_guard lock(mutex_);
    const auto found = values_.find(key);
    return found == values_.end() ? std::any() : found->second;
}

void KLAssociatedValues::removeAssociatedObjects() {
    std::map<const void *, std::any> values;
    std::lock_guard lock(mutex_);
    values.swap(values_);
}

void KLAssociatedValues::removeAssociatedObjectWithKey(const void *key) {
    associateValue(std::any(), key);
}

void KLAssociatedValues::addDeallocBlock(ns::Block block, QString description) {
    auto handler = std::make_unique<DeallocHandler>(std::move(block), std::move(description));
    std::lock_guard lock(mutex_);
    deallocHandlers_.push_back(std::move(handler));
}

ns::ObserverToken
KLAssociatedValues::klAddNotificationObserverForName(const QString &name, const void *object, Queue queue,
                                                     std::function<void(const ns::Notification &)> block) {
    ns::NotificationCenter::Handler handler = std::move(block);
    if (queue == Queue::Main) {
        // The closures own copies of the block and the notification and do not capture this store,
        // so a queued call does not depend on its lifetime.
        handler = [block = std::move(handler)](const ns::Notification &notification) {
            KLDispatchAsyncOnMainThread([block, notification] { block(notification); });
        };
    }
    const ns::ObserverToken token =
        ns::NotificationCenter::defaultCenter().addObserverForName(name, object, std::move(handler));
    std::lock_guard lock(mutex_);
    observerTokens_.push_back(token);
    return token;
}

void KLAssociatedValues::klRemoveNotificationBlockObservers() {
    std::vector<ns::ObserverToken> tokens;
    {
        std::lock_guard lock(mutex_);
        // Swapping empties the list, so a second call, such as the one from the destructor, does
        // nothing.
        tokens.swap(observerTokens_);
    }
    for (const ns::ObserverToken &token : tokens)
        ns::NotificationCenter::defaultCenter().removeObserver(token);
}

namespace {
// A hidden child of the object: destroyed with the object's children, after its own destructors.
class KLAssociationHolder : public QObject {
public:
    KLAssociatedValues values;
};
} // namespace

KLAssociatedValues &KLAssociatedValuesOf(QObject *object) {
    static const char *const holderName = "KLAssociatedValues";
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    // The name only narrows the search; the cast confirms the type, and dynamic_cast works without
    // Q_OBJECT.
    for (QObject *child : object->children())
        if (child->objectName() == QLatin1String(holderName))
            if (auto *holder = dynamic_cast<KLAssociationHolder *>(child)) return holder->values;
    auto *holder = new KLAssociationHolder;
    holder->setObjectName(QLatin1String(holderName));
    holder->setParent(object);
    return holder->values;
}

void addDeallocBlock(QObject *object, ns::Block block) {
    KLAssociatedValuesOf(object).addDeallocBlock(std::move(block));
}
