/*
 * Reads the two trim options once and has the editor trim and save each file with them.
 */
#include "DKAImageTrimmer.h"

#include "DKAppleScript.h"

#include "ns/Log.h"

const QString DKAImageTrimmer::ScriptSource = editAndSaveScript(
    QStringLiteral("inputFile, trimOptions"), QStringLiteral("autom trim options trimOptions"));

QStringList DKAImageTrimmer::runWithInput(const QStringList &input, DKActionError *) {
    // A missing key reads as 0, so without "trimOptIndex" the trim goes by the layers.
    const QVariantMap options{
        {QStringLiteral("trimOptIndex"), qint32(parameters().value(QStringLiteral("trimOptIndex")).toInt())},
        {QStringLiteral("tolerance"), qint32(parameters().value(QStringLiteral("tolerance")).toInt())}};
    callHandlerForEachPath(
        ScriptSource, input,
        [&](const QString &path) {
            return QVariantList{path, options};
        },
        [](const DKScriptError &error) {
            ns::log(QStringLiteral("Trim Orvia Automator error: %1").arg(error.message));
        });
    return input;
}
