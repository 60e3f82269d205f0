#pragma once

#include <QString>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace ns {

// A notification: a name, the object it concerns (an identity only; the centre never dereferences
// it) and a dictionary of details.
class Notification {
public:
    Notification() = default;
    Notification(QString name, const void *object = nullptr, QVariantMap userInfo = {})
        : name_(std::move(name)), object_(object), userInfo_(std::move(userInfo)) {}

    const QString &name() const { return name_; }
    const void *object() const { return object_; }
    const QVariantMap &userInfo() const { return userInfo_; }

    // The object as a T*. Only for observers that know what kind of object the poster of this name
    // sends (for example the undo manager of its own notifications).
    template <class T> T *objectAs() const { return static_cast<T *>(const_cast<void *>(object_)); }

private:
    QString name_;
    const void *object_ = nullptr;
    QVariantMap userInfo_;
};

// The handle of one registration; false when empty.
struct ObserverToken {
    quint64 id = 0;
    explicit operator bool() const { return id != 0; }
    bool operator==(const ObserverToken &) const = default;
};

// Delivers notifications to the observers registered for their name and object. Delivery is
// synchronous on the posting thread, in the order observers were added. Observers may add and remove
// observers (themselves included) while a notification is delivered: an observer removed before its
// turn is not called; one added during delivery first hears the next notification. Registration,
// removal and posting are safe from any thread; removal does not wait for a delivery running on
// another thread.
//
// Objects are identities: any pointer (a model object's `shared_ptr::get()`, a QObject, `this`).
class NotificationCenter {
public:
    using Handler = std::function<void(const Notification &)>;

    NotificationCenter();
    ~NotificationCenter();
    NotificationCenter(const NotificationCenter &) = delete;
    NotificationCenter &operator=(const NotificationCenter &) = delete;

    // The application's centre.
    static NotificationCenter &defaultCenter();

    // Calls `block` for every notification named `name` (empty: every name) whose object is `object`
    // (null: any object). Returns the token that removes the registration.
    ObserverToken addObserverForName(const QString &name, const void *object, Handler block);

    // The same, with `observer` as the owner of the registration, so that removeObserver(observer)
    // drops every registration it owns.
    ObserverToken addObserver(const void *observer, const QString &name, const void *object, Handler block);

    void removeObserver(ObserverToken token);
    // Removes every registration owned by `observer`.
    void removeObserver(const void *observer);
    // Removes the registrations owned by `observer` for `name` (empty: any) and `object` (null: any).
    void removeObserver(const void *observer, const QString &name, const void *object);

    void postNotification(const Notification &notification);
    void postNotificationName(const QString &name, const void *object = nullptr,
                              const QVariantMap &userInfo = {});

    // The number of registrations (for tests and diagnostics).
    size_t observerCount() const;

    struct Entry;

private:
    mutable std::mutex mutex_;
    std::vector<std::shared_ptr<Entry>> entries_;
    quint64 nextId_ = 1;
};

// Removes its registration when destroyed. The centre must outlive it.
class ScopedObserver {
public:
    ScopedObserver() = default;
    ScopedObserver(NotificationCenter &center, ObserverToken token) : center_(&center), token_(token) {}
    ScopedObserver(ScopedObserver &&other) noexcept { *this = std::move(other); }
    ScopedObserver &operator=(ScopedObserver &&other) noexcept;
    ~ScopedObserver() { reset(); }

    void reset();
    ObserverToken token() const { return token_; }

private:
    NotificationCenter *center_ = nullptr;
    ObserverToken token_;
};

} // namespace ns
