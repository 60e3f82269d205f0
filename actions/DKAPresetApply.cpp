/*
 * Makes one scripted call per input path, with the preset's name as the first argument and the
 * path as the second, the order in which ScriptSource names its parameters.
 */
#include "DKAPresetApply.h"

const QString DKAPresetApply::ScriptSource = editAndSaveScript(
    QStringLiteral("presetName, inputFile"), QStringLiteral("call filter preset with name presetName"));

QStringList DKAPresetApply::runWithInput(const QStringList &input, DKActionError *) {
    // This tests for the key alone, so a name that is present but empty is still sent.
    if (!parameters().contains(QStringLiteral("presetName"))) return input;
    const QString name = parameters().value(QStringLiteral("presetName")).toString();
    callHandlerForEachPath(ScriptSource, input, [&](const QString &path) {
        return QVariantList{name, path};
    });
    return input;
}
