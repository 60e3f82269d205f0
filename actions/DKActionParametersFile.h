#pragma once

#include <QString>
#include <QVariantMap>

// The parameters file of orvia-action: the action's parameters dictionary as a workflow keeps it
// under "ActionParameters" (or the whole workflow entry holding that key), as a property list (XML or
// binary), or as a JSON object when the file's name ends in ".json".
namespace DKActionParametersFile {

// False with the reason when the file cannot be read or holds no dictionary.
bool read(const QString &path, QVariantMap *parameters, QString *error);
// Writes the parameters in the file's form (JSON for ".json", else an XML property list).
bool write(const QString &path, const QVariantMap &parameters, QString *error);

} // namespace DKActionParametersFile
