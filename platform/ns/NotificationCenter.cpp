/*
 * Keeps a mutex-guarded list of registrations and delivers each posted notification on the posting
 * thread to those that match it. The entries are shared, so a post can copy the matching ones,
 * release the mutex and still keep them alive while their handlers run. Removal erases an entry
 * from the list and also sets its flag, and the flag is what stops a delivery already under way
 * from calling it. ScopedObserver ties one token to a lifetime and goes through the same removal.
 */
#include "ns/NotificationCenter.h"

#include <atomic>

namespace ns {

struct NotificationCenter::Entry {
    quint64 id = 0;
    const void *owner = nullptr;
    QString name;
    const void *object = nullptr;
    NotificationCenter::Handler block;
    // Atomic because delivery reads it without the mutex while a removal may be setting it on
    // another thread.
    std::atomic<bool> removed{false};

    bool matches(const Notification &n) const {
        return (name.isEmpty() || name == n.name()) && (!object || object == n.object());
    }
};

NotificationCenter::NotificationCenter() = default;

NotificationCenter::~NotificationCenter() {
    std::lock_guard lock(mutex_);
    for (auto &entry : entries_)
        entry->removed = true;
}

NotificationCenter &NotificationCenter::defaultCenter() {
    // Never destroyed, so that observers removing themselves at exit find it alive.
    static auto *center = new NotificationCenter;
    return *center;
}

ObserverToken NotificationCenter::addObserverForName(const QString &name, const void *object, Handler block) {
    return addObserver(nullptr, name, object, std::move(block));
}

ObserverToken NotificationCenter::addObserver(const void *observer, const QString &name, const void *object,
                                              Handler block) {
    if (!block) return {};
    auto entry = std::make_shared<Entry>();
    entry->owner = observer;
    entry->name = name;
    entry->object = object;
    entry->block = std::move(block);
    std::lock_guard lock(mutex_);
    // Ids start at 1, so 0 stays free for the empty token that a missing handler gets. Taking the
    // id under the lock keeps ids in list order.
    entry->id = nextId_++;
    entries_.push_back(entry);
    return ObserverToken{entry->id};
}

void NotificationCenter::removeObserver(ObserverToken token) {
    if (!token) return;
    std::lock_guard lock(mutex_);
    std::erase_if(entries_, [&](const std::shared_ptr<Entry> &entry) {
        if (entry->id != token.id) return false;
        entry->removed = true;
        return true;
    });
}

void NotificationCenter::removeObserver(const void *observer) {
    removeObserver(observer, QString(), nullptr);
}

void NotificationCenter::removeObserver(const void *observer, const QString &name, const void *object) {
    // A null owner marks the registrations made by addObserverForName, so without this check a
    // null argument would match and drop them.
    if (!observer) return;
    std::lock_guard lock(mutex_);
    std::erase_if(entries_, [&](const std::shared_ptr<Entry> &entry) {
        if (entry->owner != observer || (!name.isEmpty() && entry->name != name) ||
            (object && entry->object != object))
            return false;
        entry->removed = true;
        return true;
    });
}

void NotificationCenter::postNotification(const Notification &notification) {
    // Deliver to a snapshot taken under the lock; the blocks run without it, so that they may post,
    // add and remove freely.
    std::vector<std::shared_ptr<Entry>> targets;
    {
        std::lock_guard lock(mutex_);
        for (const auto &entry : entries_)
            if (entry->matches(notification)) targets.push_back(entry);
    }
    for (const auto &entry : targets)
        if (!entry->removed) entry->block(notification);
}

void NotificationCenter::postNotificationName(const QString &name, const void *object,
                                              const QVariantMap &userInfo) {
    postNotification(Notification(name, object, userInfo));
}

size_t NotificationCenter::observerCount() const {
    std::lock_guard lock(mutex_);
    return entries_.size();
}

ScopedObserver &ScopedObserver::operator=(ScopedObserver &&other) noexcept {
    if (this != &other) {
        // The registration held so far is removed before the new one is taken over. The exchanges
        // then leave the other object empty, so its destructor removes nothing.
        reset();
        center_ = std::exchange(other.center_, nullptr);
        token_ = std::exchange(other.token_, {});
    }
    return *this;
}

void ScopedObserver::reset() {
    if (center_ && token_) center_->removeObserver(token_);
    center_ = nullptr;
    token_ = {};
}

} // namespace ns
