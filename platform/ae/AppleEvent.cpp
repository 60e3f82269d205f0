#include "ae/AppleEvent.h"

#include "ns/Error.h"
#include "ns/Log.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <unistd.h>

namespace ae {

namespace {

const QString kObjectPath = QStringLiteral("/com/kestrelloom/Orvia");
const QString kInterface = QStringLiteral("com.kestrelloom.Orvia.Events");
const QString kNotificationPath = QStringLiteral("/com/kestrelloom/Orvia/Notifications");
const QString kNotificationInterface = QStringLiteral("com.kestrelloom.Orvia.Notifications");
const QString kErrorDomain = QStringLiteral("ae.EventManager");

void fail(ns::Error *error, int code, const QString &text) {
    if (error) *error = ns::Error(kErrorDomain, code, text);
}

} // namespace

// The exported object: one method that takes an event.
class EventObject : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.kestrelloom.Orvia.Events")
public:
    explicit EventObject(EventManager *manager) : manager_(manager) {}

public slots:
    bool HandleEvent(const QString &eventClass, const QString &eventID, const QVariantMap &parameters) {
        uint uid = uint(-1);
        if (calledFromDBus()) {
            const QDBusReply<uint> reply = connection().interface()->serviceUid(message().service());
            if (reply.isValid()) uid = reply.value();
        } else {
            uid = getuid();
        }
        return manager_->dispatch({eventClass, eventID, parameters}, uid);
    }

private:
    EventManager *manager_;
};

quint32 fourCharCode(const QString &text) {
    const QByteArray bytes = text.toLatin1().leftJustified(4, ' ', true);
    return (quint32(quint8(bytes[0])) << 24) | (quint32(quint8(bytes[1])) << 16) |
           (quint32(quint8(bytes[2])) << 8) | quint32(quint8(bytes[3]));
}

QString fourCharCodeString(quint32 code) {
    const char bytes[4] = {char(code >> 24), char(code >> 16), char(code >> 8), char(code)};
    return QString::fromLatin1(bytes, 4);
}

EventManager::EventManager() {
    callerCheck_ = [](uint uid) { return uid == getuid(); };
}

EventManager &EventManager::sharedManager() {
    static EventManager *manager = new EventManager();
    return *manager;
}

void EventManager::setEventHandler(const QString &eventClass, const QString &eventID, Handler handler) {
    handlers_[eventClass + "/" + eventID] = std::move(handler);
}

void EventManager::removeEventHandler(const QString &eventClass, const QString &eventID) {
    handlers_.remove(eventClass + "/" + eventID);
}

void EventManager::setCallerCheck(CallerCheck check) {
    callerCheck_ = check ? std::move(check) : CallerCheck([](uint uid) { return uid == getuid(); });
}

bool EventManager::registerService(const QString &serviceName, ns::Error *error) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        fail(error, 1, QStringLiteral("There is no session bus"));
        return false;
    }
    if (!exported_) {
        exported_ = new EventObject(this);
        if (!bus.registerObject(kObjectPath, exported_, QDBusConnection::ExportAllSlots)) {
            fail(error, 2, QStringLiteral("Could not export the event object"));
            delete exported_;
            exported_ = nullptr;
            return false;
        }
    }
    const auto reply =
        bus.interface()->registerService(serviceName, QDBusConnectionInterface::DontQueueService,
                                         QDBusConnectionInterface::DontAllowReplacement);
    if (!reply.isValid() || reply.value() != QDBusConnectionInterface::ServiceRegistered) {
        fail(error, 3, QStringLiteral("Another process owns %1").arg(serviceName));
        return false;
    }
    registeredName_ = serviceName;
    return true;
}

void EventManager::unregisterService() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!registeredName_.isEmpty()) bus.unregisterService(registeredName_);
    registeredName_.clear();
    if (exported_) {
        bus.unregisterObject(kObjectPath);
        delete exported_;
        exported_ = nullptr;
    }
}

bool EventManager::serviceIsRunning(const QString &serviceName) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return false;
    const QDBusReply<bool> reply = bus.interface()->isServiceRegistered(serviceName);
    return reply.isValid() && reply.value();
}

bool EventManager::sendEvent(const AppleEvent &event, const QString &serviceName, ns::Error *error,
                             int timeoutMs) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        fail(error, 1, QStringLiteral("There is no session bus"));
        return false;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(serviceName, kObjectPath, kInterface, "HandleEvent");
    call << event.eventClass << event.eventID << event.parameters;
    const QDBusMessage reply = bus.call(call, QDBus::Block, timeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        fail(error, 4, reply.errorMessage().isEmpty() ? QStringLiteral("No answer") : reply.errorMessage());
        return false;
    }
    if (!reply.arguments().first().toBool()) {
        fail(error, 5, QStringLiteral("The receiver did not handle the event"));
        return false;
    }
    return true;
}

bool EventManager::dispatch(const AppleEvent &event, uint callerUid) {
    if (!callerCheck_(callerUid)) {
        ns::log(QStringLiteral("Refused an event %1/%2 from user %3")
                    .arg(event.eventClass, event.eventID)
                    .arg(callerUid));
        return false;
    }
    const auto handler = handlers_.value(event.eventClass + "/" + event.eventID);
    if (!handler) return false;
    handler(event);
    return true;
}

bool EventManager::postDistributedNotification(const QString &name, const QVariantMap &userInfo) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return false;
    QDBusMessage signal =
        QDBusMessage::createSignal(kNotificationPath, kNotificationInterface, "Notification");
    signal << name << userInfo;
    return bus.send(signal);
}

void EventManager::addDistributedObserver(const QString &name,
                                          std::function<void(const QVariantMap &)> observer) {
    observers_[name].append(std::move(observer));
    if (listening_) return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    listening_ = bus.connect(QString(), kNotificationPath, kNotificationInterface, "Notification", this,
                             SLOT(notificationReceived(QString, QVariantMap)));
}

void EventManager::notificationReceived(const QString &name, const QVariantMap &userInfo) {
    for (const auto &observer : observers_.value(name))
        observer(userInfo);
}

} // namespace ae

#include "AppleEvent.moc"
