// Sends one event with a reply to the running copy and prints the reply as JSON, each value tagged
// with its D-Bus kind ({"s": text}, {"b": …}, {"i": …}, {"x": …}, {"d": …}, {"list": […]}, or
// {"desc": type, "value": …} for a descriptor), so that tests see exactly what came back. Arguments:
// event class, event identifier, the parameters as a JSON object (texts, booleans, numbers; a number
// written as {"i": n} or {"x": n} is sent as that integer kind, {"desc": type, "value": …} as a
// descriptor; the tagged form of a reply reads back as the same value). Exit status 0 when the event was
// answered without an error number, 1 with one, 2 when the call failed.
#include "ae/AppleEvent.h"
#include "ns/Error.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>

namespace {

QVariant fromJSON(const QJsonValue &value) {
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        if (object.contains("i")) return qint32(object.value("i").toInteger());
        if (object.contains("x")) return qint64(object.value("x").toInteger());
        // The tagged form this helper prints reads back as the same value.
        if (object.size() == 1 && object.contains("s")) return object.value("s").toString();
        if (object.size() == 1 && object.contains("b")) return object.value("b").toBool();
        if (object.size() == 1 && object.contains("d")) return object.value("d").toDouble();
        if (object.size() == 1 && object.contains("list")) return fromJSON(object.value("list"));
        if (object.contains("desc"))
            return QVariant::fromValue(
                ae::Descriptor{object.value("desc").toString(), fromJSON(object.value("value"))});
        QVariantMap map;
        for (auto it = object.begin(); it != object.end(); ++it)
            map.insert(it.key(), fromJSON(it.value()));
        return map;
    }
    if (value.isArray()) {
        QVariantList list;
        for (const QJsonValue &item : value.toArray())
            list.append(fromJSON(item));
        return list;
    }
    return value.toVariant();
}

QJsonValue tagged(const QVariant &value) {
    ae::Descriptor descriptor;
    if (ae::isDescriptor(value, &descriptor))
        return QJsonObject{{"desc", descriptor.type}, {"value", tagged(descriptor.value)}};
    switch (value.metaType().id()) {
    case QMetaType::QString:
        return QJsonObject{{"s", value.toString()}};
    case QMetaType::Bool:
        return QJsonObject{{"b", value.toBool()}};
    case QMetaType::Int:
        return QJsonObject{{"i", value.toInt()}};
    case QMetaType::LongLong:
        return QJsonObject{{"x", value.toLongLong()}};
    case QMetaType::Double:
        return QJsonObject{{"d", value.toDouble()}};
    case QMetaType::QVariantList: {
        QJsonArray list;
        for (const QVariant &item : value.toList())
            list.append(tagged(item));
        return QJsonObject{{"list", list}};
    }
    case QMetaType::QVariantMap: {
        QJsonObject map;
        const QVariantMap source = value.toMap();
        for (auto it = source.begin(); it != source.end(); ++it)
            map.insert(it.key(), tagged(it.value()));
        return map;
    }
    default:
        return QJsonObject{{"other", QString::fromLatin1(value.metaType().name())}};
    }
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() < 4) return 2;
    const QJsonObject parameters = QJsonDocument::fromJson(arguments[3].toUtf8()).object();
    ae::AppleEvent event{arguments[1], arguments[2], fromJSON(parameters).toMap()};
    QVariantMap reply;
    ns::Error error;
    const bool answered = ae::EventManager::sendEvent(event, ae::OrviaServiceName, &error, 60000, &reply);
    std::fputs(QJsonDocument(tagged(reply).toObject()).toJson(QJsonDocument::Compact).constData(), stdout);
    std::fputs("\n", stdout);
    if (answered) return 0;
    return reply.contains(ae::ErrorNumberKeyword) ? 1 : 2;
}
