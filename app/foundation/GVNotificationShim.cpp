/*
 * Calls the action only while the weakly held target lives and an action is set.
 */
#include "foundation/GVNotificationShim.h"

void GVNotificationShim::notificationHit(const ns::Notification &notification) const {
    if (QObject *target = target_.data(); target && action_) action_(target, notification);
}
