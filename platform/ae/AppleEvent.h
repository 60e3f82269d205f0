#pragma once

#include <QDateTime>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>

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

// Reply keywords: the result, and on failure the error number and text.
inline const QString ErrorNumberKeyword = QStringLiteral("errn");
inline const QString ErrorStringKeyword = QStringLiteral("errs");

// A descriptor without a D-Bus type of its own (null, date, file URL, record, object reference): it
// travels as the structure (s v) of its four-character type and its value. Texts, booleans, reals,
// 32- and 64-bit integers and lists travel as their natural D-Bus types instead.
struct Descriptor {
    QString type;
    QVariant value;
    bool operator==(const Descriptor &other) const { return type == other.type && value == other.value; }
};
// 'null'.
QVariant nullDescriptor();
// 'ldt ' with the ISO 8601 text of the date.
QVariant dateDescriptor(const QDateTime &date);
// 'furl' with the URL text.
QVariant fileURLDescriptor(const QUrl &url);
// 'reco' holding 'usrf': keys (text) and values alternating.
QVariant recordDescriptor(const QVariantList &userFields);
// The descriptor a value holds, if it holds one.
bool isDescriptor(const QVariant &value, Descriptor *descriptor = nullptr);
// A value as it came off the bus, with structures turned back into descriptors and nested variants,
// lists and maps into plain QVariants.
QVariant normalizedValue(const QVariant &value);

// Event parameters from their text form, the one gdbus reads an a{sv} argument in
// ("{'----': <'print(1)'>, 'rout': <true>}"; descriptors as "<('furl', <'file:///t.png'>)>"), as
// `normalizedValue` gives them. No text is no parameters; text that is not a dictionary of variants
// gives none, with the parser's account of where it stopped.
std::optional<QVariantMap> eventParametersFromText(const QString &text, QString *errorText = nullptr);

struct AppleEvent {
    QString eventClass;
    QString eventID;
    QVariantMap parameters;
    QVariant directObject() const { return parameters.value(DirectObjectKeyword); }
};

// The reply an event handler fills: the reply event's parameters. A handler that answers later
// (after a modal alert, say) calls `defer()` and then `send()` once; otherwise the reply goes back
// when the handler returns. Main thread.
class EventReply {
public:
    using Sender = std::function<void(const QVariantMap &parameters)>;
    explicit EventReply(Sender sender = {}) : sender_(std::move(sender)) {}
    ~EventReply() { send(); }

    QVariantMap parameters;
    void setResult(const QVariant &value) { parameters.insert(DirectObjectKeyword, value); }
    QVariant result() const { return parameters.value(DirectObjectKeyword); }
    void setError(int number, const QString &text);
    int errorNumber() const { return parameters.value(ErrorNumberKeyword).toInt(); }
    QString errorString() const { return parameters.value(ErrorStringKeyword).toString(); }

    void defer() { deferred_ = true; }
    bool isDeferred() const { return deferred_; }
    // Whether the sender waits for this reply (it asked for one). The reply of an event sent without
    // asking is dropped: nobody would read an error put into it.
    bool isAwaited() const { return bool(sender_); }
    // Sends the reply (once; later calls do nothing).
    void send();

private:
    Sender sender_;
    bool deferred_ = false;
    bool sent_ = false;
};
using EventReplyPtr = std::shared_ptr<EventReply>;

class EventManager : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(const AppleEvent &event)>;
    // A handler that answers: it fills the reply (and may defer it).
    using ReplyingHandler = std::function<void(const AppleEvent &event, const EventReplyPtr &reply)>;
    // Whether a caller with this Unix user id may send events; the default accepts our own user only.
    using CallerCheck = std::function<bool(uint uid)>;

    static EventManager &sharedManager();

    void setEventHandler(const QString &eventClass, const QString &eventID, Handler handler);
    void setEventHandler(const QString &eventClass, const QString &eventID, ReplyingHandler handler);
    void removeEventHandler(const QString &eventClass, const QString &eventID);
    void setCallerCheck(CallerCheck check);

    // Takes the service name on the session bus and exports the event object. False (with the
    // reason) when there is no session bus or another process owns the name.
    bool registerService(const QString &serviceName = OrviaServiceName, ns::Error *error = nullptr);
    void unregisterService();
    bool isRegistered() const { return !registeredName_.isEmpty(); }

    // Sends an event to the process owning `serviceName` and waits for its answer (at most
    // `timeoutMs`). False when nobody owns the name, the call failed or the receiver refused it.
    // With `reply`, the receiver's reply parameters are filled in (normalised: descriptors as
    // Descriptor values); a reply holding an error number fails with that number and text.
    static bool sendEvent(const AppleEvent &event, const QString &serviceName = OrviaServiceName,
                          ns::Error *error = nullptr, int timeoutMs = 5000, QVariantMap *reply = nullptr);
    // Whether a process owns the name now.
    static bool serviceIsRunning(const QString &serviceName = OrviaServiceName);

    // Distributed notifications: posting emits the signal; every process of ours that observes the
    // name receives it.
    static bool postDistributedNotification(const QString &name, const QVariantMap &userInfo = {});
    void addDistributedObserver(const QString &name,
                                std::function<void(const QVariantMap &userInfo)> observer);

    // Called for an incoming event (by the exported object); answers whether a handler took it.
    bool dispatch(const AppleEvent &event, uint callerUid);
    // The same for an event that wants a reply: false (and the reply untouched) when refused or
    // unhandled.
    bool dispatch(const AppleEvent &event, uint callerUid, const EventReplyPtr &reply);

private slots:
    void notificationReceived(const QString &name, const QVariantMap &userInfo);

private:
    EventManager();
    QHash<QString, ReplyingHandler> handlers_;
    CallerCheck callerCheck_;
    QString registeredName_;
    QObject *exported_ = nullptr;
    QHash<QString, QList<std::function<void(const QVariantMap &)>>> observers_;
    bool listening_ = false;
};

} // namespace ae

Q_DECLARE_METATYPE(ae::Descriptor)
