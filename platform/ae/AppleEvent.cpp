/*
 * Carries events between processes over the session D-Bus. A sender's parameters are made ready by
 * marshallable and go out in one blocking call; the receiver's exported object turns them back
 * with normalizedValue, finds the caller's user id and hands the event to dispatch, which runs the
 * handler stored under its class and ID. The answer travels through an EventReply, at once or
 * later if the handler defers it. Handlers should be set before registerService, since an event
 * that arrives without one is reported as not handled. Notifications are separate: signals passed
 * to the observers of a name, with no reply.
 */
#include "ae/AppleEvent.h"

#include "ns/Error.h"
#include "ns/Log.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusReply>
#include <QDBusVariant>
#include <QHash>
#include <unistd.h>

namespace ae {

namespace {

const QString kObjectPath = QStringLiteral("/com/kestrelloom/Orvia");
// Must equal the D-Bus Interface string in EventObject's Q_CLASSINFO, which moc needs as a
// literal; sendEvent addresses the slots by this name.
const QString kInterface = QStringLiteral("com.kestrelloom.Orvia.Events");
const QString kNotificationPath = QStringLiteral("/com/kestrelloom/Orvia/Notifications");
const QString kNotificationInterface = QStringLiteral("com.kestrelloom.Orvia.Notifications");
const QString kErrorDomain = QStringLiteral("ae.EventManager");

void fail(ns::Error *error, int code, const QString &text) {
    if (error) *error = ns::Error(kErrorDomain, code, text);
}

// What goes inside a D-Bus variant: descriptors as their structure, lists and maps with their
// elements made ready the same way.
QVariant marshallable(const QVariant &value);

} // namespace

QDBusArgument &operator<<(QDBusArgument &argument, const Descriptor &descriptor) {
    argument.beginStructure();
    // The type goes first and the value follows as a variant, so a descriptor may hold a list, a
    // map or another descriptor. operator>> reads the fields in the same order, and the two must
    // change together.
    argument << descriptor.type << QDBusVariant(marshallable(descriptor.value));
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, Descriptor &descriptor) {
    QDBusVariant value;
    argument.beginStructure();
    argument >> descriptor.type >> value;
    argument.endStructure();
    descriptor.value = normalizedValue(value.variant());
    return argument;
}

namespace {

// Qt can write and read Descriptor as a D-Bus argument once it is registered. The static makes
// repeated calls cheap, so code that may be the first to touch one just calls this.
void registerTypes() {
    static const bool registered = [] {
        qDBusRegisterMetaType<Descriptor>();
        return true;
    }();
    (void)registered;
}

// Rebuilds lists and maps so that nested values are treated too; other valid values pass
// unchanged. The type test is exact: a QStringList is not a QVariantList and goes out as it is.
QVariant marshallable(const QVariant &value) {
    if (value.metaType() == QMetaType::fromType<QVariantList>()) {
        QVariantList list;
        for (const QVariant &item : value.toList())
            list.append(marshallable(item));
        return list;
    }
    if (value.metaType() == QMetaType::fromType<QVariantMap>()) {
        QVariantMap map;
        const QVariantMap source = value.toMap();
        for (auto it = source.begin(); it != source.end(); ++it)
            map.insert(it.key(), marshallable(it.value()));
        return map;
    }
    // D-Bus has no invalid value: a missing value travels as the null descriptor.
    if (!value.isValid()) return QVariant::fromValue(Descriptor{QStringLiteral("null"), QString()});
    return value;
}

QVariantMap marshallableMap(const QVariantMap &source) {
    return marshallable(source).toMap();
}

} // namespace

// The value is a null QString, which is still a valid QVariant. An invalid one would be turned
// into another null descriptor by marshallable while being written, and so on without end.
QVariant nullDescriptor() {
    return QVariant::fromValue(Descriptor{QStringLiteral("null"), QString()});
}
QVariant dateDescriptor(const QDateTime &date) {
    return QVariant::fromValue(Descriptor{QStringLiteral("ldt "), date.toString(Qt::ISODateWithMs)});
}
QVariant fileURLDescriptor(const QUrl &url) {
    return QVariant::fromValue(Descriptor{QStringLiteral("furl"), url.toString()});
}
QVariant recordDescriptor(const QVariantList &userFields) {
    return QVariant::fromValue(
        Descriptor{QStringLiteral("reco"), QVariantMap{{QStringLiteral("usrf"), userFields}}});
}

bool isDescriptor(const QVariant &value, Descriptor *descriptor) {
    if (value.metaType() != QMetaType::fromType<Descriptor>()) return false;
    if (descriptor) *descriptor = value.value<Descriptor>();
    return true;
}

// Undoes the wrapping of the bus: variants are opened, and QDBusArgument values, the form in which
// Qt leaves nested structures and arrays, are read into descriptors, lists and maps. It recurses,
// so nested items are treated the same way; values already plain come back unchanged.
QVariant normalizedValue(const QVariant &value) {
    if (value.metaType() == QMetaType::fromType<QDBusVariant>())
        return normalizedValue(value.value<QDBusVariant>().variant());
    if (value.metaType() == QMetaType::fromType<QDBusArgument>()) {
        registerTypes();
        const QDBusArgument argument = value.value<QDBusArgument>();
        switch (argument.currentType()) {
        case QDBusArgument::StructureType: {
            Descriptor descriptor;
            argument >> descriptor;
            return QVariant::fromValue(descriptor);
        }
        case QDBusArgument::ArrayType: {
            QVariantList list;
            argument.beginArray();
            while (!argument.atEnd()) {
                QDBusVariant item;
                argument >> item;
                list.append(normalizedValue(item.variant()));
            }
            argument.endArray();
            return list;
        }
        case QDBusArgument::MapType: {
            QVariantMap map;
            argument.beginMap();
            while (!argument.atEnd()) {
                QString key;
                QDBusVariant item;
                argument.beginMapEntry();
                argument >> key >> item;
                argument.endMapEntry();
                map.insert(key, normalizedValue(item.variant()));
            }
            argument.endMap();
            return map;
        }
        default:
            return QVariant();
        }
    }
    // Qt has already unpacked the outer list or map here, as with a slot's parameters, but its
    // items may still be variants or unread arguments.
    if (value.metaType() == QMetaType::fromType<QVariantList>()) {
        QVariantList list;
        for (const QVariant &item : value.toList())
            list.append(normalizedValue(item));
        return list;
    }
    if (value.metaType() == QMetaType::fromType<QVariantMap>()) {
        QVariantMap map;
        const QVariantMap source = value.toMap();
        for (auto it = source.begin(); it != source.end(); ++it)
            map.insert(it.key(), normalizedValue(it.value()));
        return map;
    }
    return value;
}

void EventReply::setError(int number, const QString &text) {
    parameters.insert(ErrorNumberKeyword, number);
    parameters.insert(ErrorStringKeyword, text);
}

// The flag is set before the sender runs, so a second call, even from inside it, sends nothing.
// Without a sender, as for events that want no answer, the reply is just marked as sent.
void EventReply::send() {
    if (sent_) return;
    sent_ = true;
    if (sender_) sender_(parameters);
}

// The exported object: one method that takes an event.
class EventObject : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.kestrelloom.Orvia.Events")
public:
    explicit EventObject(EventManager *manager) : manager_(manager) {}

public slots:
    bool HandleEvent(const QString &eventClass, const QString &eventID, const QVariantMap &parameters) {
        const uint uid = calledFromDBus() ? callerUid() : getuid();
        return manager_->dispatch({eventClass, eventID, normalizedValue(parameters).toMap()}, uid);
    }

    // The event with its reply: the reply event's parameters. The answer may come later (a handler
    // that waits for the user), so the bus is never blocked by it.
    QVariantMap HandleEventWithReply(const QString &eventClass, const QString &eventID,
                                     const QVariantMap &parameters) {
        return dispatchWithReply({eventClass, eventID, normalizedValue(parameters).toMap()});
    }

    // The same event with its parameters as text in the form gdbus reads its a{sv} argument in, for
    // clients that send only basic types (dbus-send cannot build a dictionary of variants). Text that
    // cannot be read replies error -50 with the reason, and no handler runs.
    QVariantMap HandleEventWithParameterText(const QString &eventClass, const QString &eventID,
                                             const QString &parameterText) {
        QString reason;
        const std::optional<QVariantMap> parameters = eventParametersFromText(parameterText, &reason);
        if (!parameters) {
            EventReply refusal(replySender());
            refusal.setError(-50, QStringLiteral("The parameters could not be read: %1").arg(reason));
            return {};
        }
        return dispatchWithReply({eventClass, eventID, *parameters});
    }

private:
    // Sends a reply to the call being answered (later, when it is deferred); none outside a call.
    EventReply::Sender replySender() {
        if (!calledFromDBus()) return {};
        // Must be set before the slot returns: Qt then drops the slot's return value, which is why
        // the callers return an empty map, and the lambda sends the real answer.
        setDelayedReply(true);
        const QDBusMessage call = message();
        QDBusConnection bus = connection();
        return [call, bus](const QVariantMap &answer) mutable {
            bus.send(call.createReply(QVariant::fromValue(marshallableMap(answer))));
        };
    }

    QVariantMap dispatchWithReply(const AppleEvent &event) {
        uint uid = getuid();
        if (calledFromDBus()) uid = callerUid();
        // Shared, so that a handler that defers can keep the reply and send it after this method
        // has returned.
        auto reply = std::make_shared<EventReply>(replySender());
        // dispatch returns false for a refused caller as well as for an event without a handler,
        // so the sender sees -1708 in both cases.
        if (!manager_->dispatch(event, uid, reply)) {
            // Refused or unknown: an error reply, sent now.
            reply->parameters.clear();
            reply->setError(-1708, QStringLiteral("The event was not handled."));
            reply->send();
            return {};
        }
        if (!reply->isDeferred()) reply->send();
        return {};
    }

    // The user id of the calling connection, asked of the bus once per connection: a unique name is
    // never given to another connection while the bus runs, and a connection keeps its user. Asking
    // for every event cost a second round trip through the bus. uint(-1) when the bus cannot tell
    // (never remembered).
    uint callerUid() {
        const QString sender = message().service();
        if (const auto known = callerUids_.constFind(sender); known != callerUids_.constEnd()) return *known;
        const QDBusReply<uint> reply = connection().interface()->serviceUid(sender);
        if (!reply.isValid()) return uint(-1);
        // Only unique names (":1.42") are remembered; a well-known name may change hands.
        if (!sender.startsWith(u':')) return reply.value();
        // Bounds the table, as names of closed connections are not removed. Clearing costs nothing
        // but a new question to the bus for the callers that return.
        if (callerUids_.size() >= 1024) callerUids_.clear();
        callerUids_.insert(sender, reply.value());
        return reply.value();
    }

    EventManager *manager_;
    QHash<QString, uint> callerUids_;
};

// Cuts the text or pads it with spaces to four Latin-1 characters, the first in the highest byte:
// "abc" gives 0x61626320. The casts to quint8 keep a character above 0x7f from spreading its sign
// over the higher bytes.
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
    registerTypes();
    callerCheck_ = [](uint uid) { return uid == getuid(); };
}

EventManager &EventManager::sharedManager() {
    static EventManager *manager = new EventManager();
    return *manager;
}

// Wraps the handler to fit the replying form. It cannot fill the reply, so a sender that asked for
// one gets an empty map, which sendEvent counts as success. An empty handler removes the entry.
void EventManager::setEventHandler(const QString &eventClass, const QString &eventID, Handler handler) {
    if (!handler) return removeEventHandler(eventClass, eventID);
    handlers_[eventClass + "/" + eventID] =
        [handler = std::move(handler)](const AppleEvent &event, const EventReplyPtr &) { handler(event); };
}

void EventManager::setEventHandler(const QString &eventClass, const QString &eventID,
                                   ReplyingHandler handler) {
    if (!handler) return removeEventHandler(eventClass, eventID);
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
    // The object is exported before the name is claimed, so a client that sees the name finds it.
    // It stays exported if the name is taken, and a later attempt skips this step.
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
    // The name goes first, then the object, the reverse of registerService. With nothing
    // registered neither branch runs, and afterwards registerService can start again.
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

// A null replyParameters chooses HandleEvent, whose bool says whether a handler ran; otherwise
// HandleEventWithReply returns the parameters. The call blocks this thread until the answer or
// timeoutMs.
bool EventManager::sendEvent(const AppleEvent &event, const QString &serviceName, ns::Error *error,
                             int timeoutMs, QVariantMap *replyParameters) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        fail(error, 1, QStringLiteral("There is no session bus"));
        return false;
    }
    registerTypes();
    QDBusMessage call = QDBusMessage::createMethodCall(
        serviceName, kObjectPath, kInterface, replyParameters ? "HandleEventWithReply" : "HandleEvent");
    call << event.eventClass << event.eventID << QVariant::fromValue(marshallableMap(event.parameters));
    const QDBusMessage reply = bus.call(call, QDBus::Block, timeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        fail(error, 4, reply.errorMessage().isEmpty() ? QStringLiteral("No answer") : reply.errorMessage());
        return false;
    }
    if (replyParameters) {
        *replyParameters = normalizedValue(reply.arguments().first()).toMap();
        // The receiver's error number becomes the code of error, -1708 for an event it did not
        // handle; the caller still gets the parameters in replyParameters.
        if (replyParameters->contains(ErrorNumberKeyword)) {
            fail(error, replyParameters->value(ErrorNumberKeyword).toInt(),
                 replyParameters->value(ErrorStringKeyword).toString());
            return false;
        }
        return true;
    }
    if (!reply.arguments().first().toBool()) {
        fail(error, 5, QStringLiteral("The receiver did not handle the event"));
        return false;
    }
    return true;
}

bool EventManager::dispatch(const AppleEvent &event, uint callerUid) {
    // The sender waits for no answer: the reply is dropped.
    return dispatch(event, callerUid, std::make_shared<EventReply>());
}

bool EventManager::dispatch(const AppleEvent &event, uint callerUid, const EventReplyPtr &reply) {
    if (!callerCheck_(callerUid)) {
        ns::log(QStringLiteral("Refused an event %1/%2 from user %3")
                    .arg(event.eventClass, event.eventID)
                    .arg(callerUid));
        return false;
    }
    // value() returns a copy, empty when there is no entry, so a handler may replace or remove
    // itself while it runs. The true below means that it ran; its own errors are in the reply.
    const auto handler = handlers_.value(event.eventClass + "/" + event.eventID);
    if (!handler) return false;
    handler(event, reply);
    return true;
}

// Success means that Qt took the signal for sending, not that anyone received it. userInfo is not
// passed through marshallable, so its values must be of types D-Bus can carry.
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
    // One bus connection serves the observers of all names. If connecting fails, listening_ stays
    // false and the next call tries again; the observer is kept either way.
    if (listening_) return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    listening_ = bus.connect(QString(), kNotificationPath, kNotificationInterface, "Notification", this,
                             SLOT(notificationReceived(QString, QVariantMap)));
}

void EventManager::notificationReceived(const QString &name, const QVariantMap &userInfo) {
    // The loop runs over a copy of the list, so an observer may add another during the call; the
    // new one hears the next notification.
    for (const auto &observer : observers_.value(name))
        observer(userInfo);
}

} // namespace ae

#include "AppleEvent.moc"
