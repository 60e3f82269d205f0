/*
 * Keeps the two open-object lists, a registry of interface elements and a D-Bus notification call.
 * The static helpers work on whichever list they are given, and the GV and KL functions pick the
 * list. Entries are shared pointers compared by raw address, and neither the lists nor the
 * registry has a lock.
 */
#include "foundation/GVOpenObjects.h"

#include "ns/Dispatch.h"

#include <QAbstractButton>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QHash>
#include <QPointer>
#include <QStringList>
#include <algorithm>
#include <vector>

namespace {

using OpenObjects = std::vector<std::shared_ptr<void>>;

OpenObjects &gvList() {
    static OpenObjects list;
    return list;
}

OpenObjects &klList() {
    static OpenObjects list;
    return list;
}

// A repeated add copies the existing shared pointer instead of wrapping the object again. A second
// wrapper would have its own count and would delete the object while other entries still held it.
// Added twice and removed once, the object stays alive.
void add(OpenObjects &list, QObject *object) {
    if (!object) return;
    const auto existing = std::find_if(
        list.begin(), list.end(), [&](const std::shared_ptr<void> &entry) { return entry.get() == object; });
    if (existing != list.end()) {
        list.push_back(*existing);
        return;
    }
    // Deleted later, on its own thread, and only when nobody deleted it before.
    list.push_back(std::shared_ptr<QObject>(object, [guard = QPointer<QObject>(object)](QObject *) {
        // The deleter ignores its pointer argument, which may already dangle, and goes by the
        // guard.
        if (guard) guard->deleteLater();
    }));
}

// Releasing the last reference can run a destructor that calls back into this list, so the entry
// is moved out and erased first.
void remove(OpenObjects &list, const void *object) {
    const auto found = std::find_if(
        list.begin(), list.end(), [&](const std::shared_ptr<void> &entry) { return entry.get() == object; });
    if (found == list.end()) return;
    const std::shared_ptr<void> removed = std::move(*found); // released after the list is consistent
    list.erase(found);
}

int count(const OpenObjects &list, const void *object) {
    return int(std::count_if(list.begin(), list.end(),
                             [&](const std::shared_ptr<void> &entry) { return entry.get() == object; }));
}

QHash<QString, QPointer<QObject>> &uiElements() {
    static QHash<QString, QPointer<QObject>> registry;
    return registry;
}

} // namespace

void GVAddOpenObject(std::shared_ptr<void> object) {
    if (object) gvList().push_back(std::move(object));
}
void KLAddOpenObject(std::shared_ptr<void> object) {
    if (object) klList().push_back(std::move(object));
}
void GVAddOpenObject(QObject *object) {
    add(gvList(), object);
}
void KLAddOpenObject(QObject *object) {
    add(klList(), object);
}
void GVRemoveOpenObject(const void *object) {
    remove(gvList(), object);
}
void KLRemoveOpenObject(const void *object) {
    remove(klList(), object);
}
int GVOpenObjectCount(const void *object) {
    return count(gvList(), object);
}
int KLOpenObjectCount(const void *object) {
    return count(klList(), object);
}

void KLRetainUntilNextTurn(std::shared_ptr<void> object) {
    ns::dispatchAsyncMain([object = std::move(object)] {});
}

void GVRegisterUIElementWithKey(QObject *element, const QString &key) {
    uiElements().insert(key, element);
}

void GVInvokeUIElementWithKey(const QString &key) {
    // A missing key gives a null QPointer, and qobject_cast turns null or a non-button into null,
    // so one test covers these cases. click() does nothing on a disabled button.
    const QPointer<QObject> element = uiElements().value(key);
    if (auto *button = qobject_cast<QAbstractButton *>(element.data())) button->click();
}

void GVSendUserNotification(const QString &title, const QString &body) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return;
    QDBusMessage notify =
        QDBusMessage::createMethodCall("org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                                       "org.freedesktop.Notifications", "Notify");
    // The order and D-Bus types must match Notify: 0u is unsigned and replaces no earlier
    // notification, and -1 leaves the expiry to the server.
    notify << QStringLiteral("Orvia") << 0u << QString() << title << body << QStringList()
           << QVariantMap{{"desktop-entry", QStringLiteral("com.kestrelloom.Orvia")}} << -1;
    bus.asyncCall(notify);
}
