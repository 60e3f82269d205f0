/*
 * Checks the scale once, then sends each file to the editor with the same two options.
 */
#include "DKAImageScaler.h"

#include "DKGrabber.h"

#include "ns/Log.h"

const QString DKAImageScaler::ScriptSource = editAndSaveScript(
    QStringLiteral("inputFile, scaleOptions"), QStringLiteral("autom scale options scaleOptions"));

QStringList DKAImageScaler::runWithInput(const QStringList &input, DKActionError *error) {
    // Starts the editor in the background when no copy runs, and waits for it.
    DKGrabber::app();
    // A fraction is cut off.
    const qint64 scale = qint64(parameters().value(QStringLiteral("scale")).toDouble());
    const qint64 tag = parameters().value(QStringLiteral("scaleTag")).toLongLong();
    // Because the fraction is already gone, 0.9 counts as 0 and is refused, while 50.9 passes as
    // 50. A missing or non-numeric parameter also reads as 0.
    if (scale <= 0) {
        DKGrabber::beep();
        ns::log(QStringLiteral("Invalid scale amount: %1").arg(double(scale), 0, 'f', 6));
        if (error)
            error->scriptErrorMessage =
                QStringLiteral("Invalid scale argument: %1").arg(double(scale), 0, 'f', 6);
        return input;
    }
    // The amount goes out as a floating-point number again, although it is whole by now.
    const QVariantMap options{{QStringLiteral("scaleTag"), tag},
                              {QStringLiteral("scaleAmount"), double(scale)}};
    callHandlerForEachPath(ScriptSource, input, [&](const QString &path) {
        return QVariantList{path, options};
    });
    return input;
}
