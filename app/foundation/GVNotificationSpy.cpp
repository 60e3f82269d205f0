/*
 * Logs the default centre's notifications through a single observer, whose token also serves as
 * the on/off state.
 */
#include "foundation/GVNotificationSpy.h"

#include "ns/Log.h"
#include "ns/NotificationCenter.h"

namespace {
ns::ObserverToken spyToken;
}

void GVNotificationSpy::startSpying() {
    if (spyToken) return;
    spyToken = ns::NotificationCenter::defaultCenter().addObserverForName(
        {}, nullptr,
        [](const ns::Notification &notification) { ns::log("default: " + notification.name()); });
}

void GVNotificationSpy::stopSpying() {
    if (!spyToken) return;
    ns::NotificationCenter::defaultCenter().removeObserver(spyToken);
    // Resetting the token makes isSpying answer false and lets startSpying register again.
    spyToken = {};
}

bool GVNotificationSpy::isSpying() {
    return bool(spyToken);
}
