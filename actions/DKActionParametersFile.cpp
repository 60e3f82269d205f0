/*
 * Converts between a parameters map and a file on disk, choosing JSON or property list by the
 * file's name and not by its content. read loads either form into one variant and then unwraps a
 * nested "ActionParameters" dictionary; write stores the map as given, without that wrapper. On
 * failure both return false and put a text into *error, which is not checked for null.
 */
#include "DKActionParametersFile.h"

#include "ns/Error.h"
#include "ns/PropertyList.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace {

// "A.JSON" counts as JSON, "a.json.plist" does not.
bool isJSON(const QString &path) {
    return path.endsWith(QLatin1String(".json"), Qt::CaseInsensitive);
}

} // namespace

bool DKActionParametersFile::read(const QString &path, QVariantMap *parameters, QString *error) {
    QVariant value;
    if (isJSON(path)) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            *error = QStringLiteral("could not read %1: %2").arg(path, file.errorString());
            return false;
        }
        QJsonParseError parseError;
        const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
        // A file whose top level is an array parses without an error but is no object, so the
        // message then ends without a parser text.
        if (!document.isObject()) {
            *error = QStringLiteral("%1 holds no JSON object%2")
                         .arg(path, parseError.error == QJsonParseError::NoError
                                        ? QString()
                                        : QStringLiteral(": ") + parseError.errorString());
            return false;
        }
        value = document.object().toVariantMap();
    } else {
        ns::Error failure;
        value = ns::PropertyList::propertyListWithContentsOfFile(path, nullptr, &failure);
        // The test is on the type, so a list or text that loads well is refused too; failure
        // decides which of the two messages is given.
        if (value.metaType() != QMetaType::fromType<QVariantMap>()) {
            *error = failure.isNull()
                         ? QStringLiteral("%1 holds no dictionary").arg(path)
                         : QStringLiteral("could not read %1: %2").arg(path, failure.localizedDescription());
            return false;
        }
    }
    // Reached after a successful load only, so *parameters keeps its old content when read returns
    // false.
    const QVariantMap map = value.toMap();
    // The value is unwrapped only if it is itself a dictionary. When a text or number stands under
    // this key, the whole map is the result.
    const QVariant nested = map.value(QStringLiteral("ActionParameters"));
    *parameters = nested.metaType() == QMetaType::fromType<QVariantMap>() ? nested.toMap() : map;
    return true;
}

bool DKActionParametersFile::write(const QString &path, const QVariantMap &parameters, QString *error) {
    if (isJSON(path)) {
        // QSaveFile writes to a temporary file and replaces the target in commit, so a failure on
        // the way leaves the earlier file whole. The conditions must keep their order: open,
        // write, commit.
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) ||
            file.write(QJsonDocument(QJsonObject::fromVariantMap(parameters)).toJson()) < 0 ||
            !file.commit()) {
            *error = QStringLiteral("could not write %1: %2").arg(path, file.errorString());
            return false;
        }
        return true;
    }
    ns::Error failure;
    if (!ns::PropertyList::writePropertyList(parameters, path, ns::PropertyList::Format::XML, &failure)) {
        *error = QStringLiteral("could not write %1: %2").arg(path, failure.localizedDescription());
        return false;
    }
    return true;
}
