/*
 * Turns the command line's requests into events for the editor and reads back its answer. A sender
 * names the event, fills a parameter map and hands both to one helper, which first makes sure a
 * copy of the editor runs, then sends and words a failure as one message. Running a script is the
 * request that reads a reply; the diff and screenshot requests pass no reply map and learn only of
 * success or failure.
 */
#include "GVOrviaCLI.h"

#include "cli/mcp/GVMCPToolScripts.h"
#include "cli/mcp/GVMCPTools.h"

#include "ae/AppleEvent.h"
#include "ns/Error.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <limits>

namespace {

// Diff and screenshot answer at once; a script may run (and wait for the person's permission) as
// long as it needs.
constexpr int CommandTimeoutMs = 120000;
// 2147483647 ms is a little under 25 days, so in practice the person's answer decides when the
// wait ends.
constexpr int ScriptTimeoutMs = std::numeric_limits<int>::max();

QString serviceName() {
    return GVOrviaBundleID.isEmpty() ? ae::OrviaServiceName : GVOrviaBundleID;
}

bool send(const ae::AppleEvent &event, int timeoutMs, QVariantMap *reply, QString *error) {
    QString message;
    // The launch comes first because the event needs a receiver. Its message is passed on
    // unchanged, without the "Error: " put before a failed send.
    if (!GVEnsureApplicationRunning(&message)) {
        if (error) *error = message;
        return false;
    }
    ns::Error failure;
    if (ae::EventManager::sendEvent(event, serviceName(), &failure, timeoutMs, reply)) return true;
    if (error) {
        const QString reason = failure.localizedDescription();
        *error = QStringLiteral("Error: ") +
                 (reason.isEmpty() ? QStringLiteral("Orvia did not answer the event.") : reason);
    }
    return false;
}

// The text of a reply's result: a text as received, anything else by its description.
QString resultText(const QVariant &value) {
    if (!value.isValid() || value.isNull()) return {};
    if (value.typeId() == QMetaType::QString) return value.toString();
    // The test for an empty text matters for text lists: a list of one converts to its text, while
    // a list of two does not convert and goes on to the JSON form, as in ["a","b"].
    if (value.canConvert<QString>() && !value.toString().isEmpty()) return value.toString();
    const QJsonValue json = QJsonValue::fromVariant(value);
    if (json.isArray())
        return QString::fromUtf8(QJsonDocument(json.toArray()).toJson(QJsonDocument::Compact));
    if (json.isObject())
        return QString::fromUtf8(QJsonDocument(json.toObject()).toJson(QJsonDocument::Compact));
    return value.toString();
}

} // namespace

QString GVAbsolutePathArgument(const QString &path) {
    return GVAbsolutePath(path);
}

QString GVJavaScriptStringLiteral(const QString &text) {
    return GVJSLiteral(text);
}

bool GVRunJavaScriptInApplication(const QString &script, QString *output, QString *error) {
    QVariantMap reply;
    if (!send({QStringLiteral("sfri"),
               QStringLiteral("dojs"),
               {{ae::DirectObjectKeyword, script}, {QStringLiteral("rout"), true}}},
              ScriptTimeoutMs, &reply, error))
        return false;
    if (output) *output = resultText(reply.value(ae::DirectObjectKeyword));
    return true;
}

bool GVSendDiffPaths(const QString &firstPath, const QString &secondPath, QString *error) {
    return send({QStringLiteral("Orva"),
                 QStringLiteral("diff"),
                 {{QStringLiteral("Pth1"), ae::fileURLDescriptor(QUrl::fromLocalFile(firstPath))},
                  {QStringLiteral("Pth2"), ae::fileURLDescriptor(QUrl::fromLocalFile(secondPath))}}},
                CommandTimeoutMs, nullptr, error);
}

bool GVSendScreenshot(bool withLayers, const std::optional<QString> &appName, double delay, QString *error) {
    QVariantMap parameters{{QStringLiteral("wlyr"), withLayers}, {QStringLiteral("dlay"), delay}};
    // Left out entirely when no name was given, so the receiver can tell "no name" from an empty
    // one.
    if (appName) parameters.insert(QStringLiteral("appn"), *appName);
    return send({QStringLiteral("Scrn"), QStringLiteral("shot"), parameters}, CommandTimeoutMs, nullptr,
                error);
}
