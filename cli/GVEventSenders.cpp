#include "GVOrviaCLI.h"

#include "ae/AppleEvent.h"
#include "ns/Error.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <limits>
#include <pwd.h>

namespace {

// Diff and screenshot answer at once; a script may run (and wait for the person's permission) as
// long as it needs.
constexpr int CommandTimeoutMs = 120000;
constexpr int ScriptTimeoutMs = std::numeric_limits<int>::max();

QString serviceName() {
    return GVOrviaBundleID.isEmpty() ? ae::OrviaServiceName : GVOrviaBundleID;
}

bool send(const ae::AppleEvent &event, int timeoutMs, QVariantMap *reply, QString *error) {
    QString message;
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
    if (value.canConvert<QString>() && !value.toString().isEmpty()) return value.toString();
    const QJsonValue json = QJsonValue::fromVariant(value);
    if (json.isArray())
        return QString::fromUtf8(QJsonDocument(json.toArray()).toJson(QJsonDocument::Compact));
    if (json.isObject())
        return QString::fromUtf8(QJsonDocument(json.toObject()).toJson(QJsonDocument::Compact));
    return value.toString();
}

QString homeFolderOf(const QString &user) {
    if (user.isEmpty()) return QDir::homePath();
    const passwd *entry = ::getpwnam(user.toLocal8Bit().constData());
    return entry && entry->pw_dir ? QString::fromLocal8Bit(entry->pw_dir) : QString();
}

} // namespace

QString GVAbsolutePathArgument(const QString &path) {
    QString full = path;
    if (!path.startsWith(QLatin1Char('/')) && !path.startsWith(QLatin1Char('~'))) {
        const QString current = QDir::currentPath();
        full = current + QLatin1Char('/') + path;
    }
    if (full.startsWith(QLatin1Char('~'))) {
        // "~" or "~/…" is our home folder, "~name/…" that user's; an unknown user stays as written.
        const qsizetype slash = full.indexOf(QLatin1Char('/'));
        const QString user = full.mid(1, slash < 0 ? -1 : slash - 1);
        const QString home = homeFolderOf(user);
        if (!home.isEmpty()) full = home + (slash < 0 ? QString() : full.mid(slash));
    }
    const bool absolute = full.startsWith(QLatin1Char('/'));
    QStringList parts;
    for (const QString &part : full.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String(".")) continue;
        if (part == QLatin1String("..")) {
            if (!parts.isEmpty() && parts.last() != QLatin1String(".."))
                parts.removeLast();
            else if (!absolute)
                parts << part;
            continue;
        }
        parts << part;
    }
    const QString joined = parts.join(QLatin1Char('/'));
    return absolute ? QLatin1Char('/') + joined : joined;
}

QString GVJavaScriptStringLiteral(const QString &text) {
    QString literal;
    literal.reserve(text.size() + 2);
    literal += QLatin1Char('"');
    for (qsizetype index = 0; index < text.size(); ++index) {
        const QChar c = text[index];
        switch (c.unicode()) {
        case '"':
            literal += QLatin1String("\\\"");
            continue;
        case '\\':
            literal += QLatin1String("\\\\");
            continue;
        case '/':
            literal += QLatin1String("\\/");
            continue;
        case '\b':
            literal += QLatin1String("\\b");
            continue;
        case '\f':
            literal += QLatin1String("\\f");
            continue;
        case '\n':
            literal += QLatin1String("\\n");
            continue;
        case '\r':
            literal += QLatin1String("\\r");
            continue;
        case '\t':
            literal += QLatin1String("\\t");
            continue;
        default:
            break;
        }
        // Control characters, and a half of a surrogate pair standing alone (which has no UTF-8 form),
        // as escapes; every other character as it is.
        const bool pairedHigh =
            c.isHighSurrogate() && index + 1 < text.size() && text[index + 1].isLowSurrogate();
        if (c.unicode() < 0x20 || (c.isSurrogate() && !pairedHigh)) {
            literal += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            continue;
        }
        literal += c;
        if (pairedHigh) literal += text[++index];
    }
    literal += QLatin1Char('"');
    return literal;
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
    if (appName) parameters.insert(QStringLiteral("appn"), *appName);
    return send({QStringLiteral("Scrn"), QStringLiteral("shot"), parameters}, CommandTimeoutMs, nullptr,
                error);
}
