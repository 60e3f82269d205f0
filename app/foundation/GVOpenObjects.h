#pragma once

#include <QObject>
#include <QString>
#include <memory>

// Objects without another owner (sheets, panels, window controllers, folder watchers) stay alive in
// an open-object list until they take themselves out. Two lists exist, one reached through the GV
// functions and one through the KL functions; an object may be in a list more than once. Main thread.

void GVAddOpenObject(std::shared_ptr<void> object);
void KLAddOpenObject(std::shared_ptr<void> object);
// A QObject without a parent: the list owns it and deletes it (later) when its last entry is
// removed, unless it was deleted before.
void GVAddOpenObject(QObject *object);
void KLAddOpenObject(QObject *object);
// Removes the first entry that is this very object; nothing when it is absent.
void GVRemoveOpenObject(const void *object);
void KLRemoveOpenObject(const void *object);
template <class T> void GVRemoveOpenObject(const std::shared_ptr<T> &object) {
    GVRemoveOpenObject(object.get());
}
template <class T> void KLRemoveOpenObject(const std::shared_ptr<T> &object) {
    KLRemoveOpenObject(object.get());
}
// The number of entries of the object in a list (for tests and diagnostics).
int GVOpenObjectCount(const void *object);
int KLOpenObjectCount(const void *object);

// Keeps the object alive until the main thread has finished its current event; returns it.
void KLRetainUntilNextTurn(std::shared_ptr<void> object);
template <class T> std::shared_ptr<T> GVRetAuto(std::shared_ptr<T> object) {
    KLRetainUntilNextTurn(object);
    return object;
}
template <class T> std::shared_ptr<T> KLRetAuto(std::shared_ptr<T> object) {
    return GVRetAuto(std::move(object));
}

// The registry of interface elements that menu commands trigger: the element under the key, held
// weakly (a destroyed element drops out). Registering replaces an earlier element.
void GVRegisterUIElementWithKey(QObject *element, const QString &key);
// Clicks the element under the key when it exists and is a button; otherwise nothing.
void GVInvokeUIElementWithKey(const QString &key);

// Shows a desktop notification with the title and (when given) the body, at once. Asynchronous; the
// outcome is ignored (nothing happens without a notification service).
void GVSendUserNotification(const QString &title, const QString &body = {});
