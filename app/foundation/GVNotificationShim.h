#pragma once

#include "ns/NotificationCenter.h"

#include <QObject>
#include <QPointer>
#include <functional>

// Forwards a notification to an action of a target that it does not keep alive.
class GVNotificationShim {
public:
    using Action = std::function<void(QObject *target, const ns::Notification &notification)>;

    GVNotificationShim() = default;
    GVNotificationShim(QObject *target, Action action) : target_(target), action_(std::move(action)) {}

    QObject *target() const { return target_; }
    void setTarget(QObject *target) { target_ = target; }
    const Action &action() const { return action_; }
    void setAction(Action action) { action_ = std::move(action); }

    // Sends the action to the target with the notification; nothing when the target is gone.
    void notificationHit(const ns::Notification &notification) const;

private:
    QPointer<QObject> target_;
    Action action_;
};
