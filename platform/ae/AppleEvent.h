#pragma once

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <functional>

namespace ns {
class Error;
}

// Events between processes over the D-Bus session bus. The first process of Orvia owns the service
// name "com.kestrelloom.Orvia" and exports one object whose method takes an event: its class and
// identifier as four-character codes and its parameters keyed by four-character keywords ("----" the
// direct object). Handlers are registered by (class, identifier). Only callers running as our own
// Unix user are served (asked of the bus daemon). Distributed notifications travel as a D-Bus signal
// carrying the notification's name and user information. Main thread.
namespace ae {

inline const QString OrviaServiceName = QStringLiteral("com.kestrelloom.Orvia");
inline const QString DirectObjectKeyword = QStringLiteral("----");

// A four-character code from its text ("GURL") and back.
quint32 fourCharCode(const QString &text);
QString fourCharCodeString(quint32 code);

struct AppleEvent {
    QString eventClass;
    QString eventID;
    QVariantMap parameters;
    QVariant directObject() const { return parameters.value(DirectObjectKeyword); }
};

class EventManager : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(const AppleEvent &event)>;
    // Whether a caller with this Unix user id may send events; the default accepts our own user only.
    using CallerCheck = std::function<bool(uint uid)>;

    static EventManager &sharedManager();

    void setEventHandler(const QString &eventClass, const QString &eventID, Handler handler);
    void removeEventHandler(const QString &eventClass, const QString &eventID);
    void setCallerCheck(CallerCheck check);

    // Takes the service name on the session bus and exports the event object. False (with the
    // reason) when there is no session bus or another process owns the name.
    bool registerService(const QString &serviceName = OrviaServiceName, ns::Error *error = nullptr);
    void unregisterService();
    bool isRegistered() const { return !registeredName_.isEmpty(); }

    // Sends an event to the process owning `serviceName` and waits for its answer (at most
    // `timeoutMs`). False when nobody owns the name, the call failed or the receiver refused it.
    static bool sendEvent(const AppleEvent &event, const QString &serviceName = OrviaServiceName,
                          ns::Error *error = nullptr, int timeoutMs = 5000);
    // Whether a process owns the name now.
    static bool serviceIsRunning(const QString &serviceName = OrviaServiceName);

    // Distributed notifications: posting emits the signal; every process of ours that observes the
    // name receives it.
    static bool postDistributedNotification(const QString &name, const QVariantMap &userInfo = {});
    void addDistributedObserver(const QString &name,
                                std::function<void(const QVariantMap &userInfo)> observer);

    // Called for an incoming event (by the exported object); answers whether a handler took it.
    bool dispatch(const AppleEvent &event, uint callerUid);

private slots:
    void notificationReceived(const QString &name, const QVariantMap &userInfo);

private:
    EventManager();
    QHash<QString, Handler> handlers_;
    CallerCheck callerCheck_;
    QString registeredName_;
    QObject *exported_ = nullptr;
    QHash<QString, QList<std::function<void(const QVariantMap &)>>> observers_;
    bool listening_ = false;
};

} // namespace ae
