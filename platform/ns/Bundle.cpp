/*
 * Finds the resource folder afresh on each call, trying an environment override, then a folder
 * relative to the executable, then a path compiled in.
 */
#include "ns/Bundle.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#ifndef ORVIA_SOURCE_RESOURCES
#define ORVIA_SOURCE_RESOURCES ""
#endif

namespace ns {

QString mainBundleResourcePath() {
    const QString fromEnvironment = qEnvironmentVariable("ORVIA_RESOURCES");
    if (!fromEnvironment.isEmpty()) return fromEnvironment;
    // applicationDirPath() needs the application object; without one, the executable's link is
    // resolved and its file name cut off.
    const QString programFolder =
        QCoreApplication::instance()
            ? QCoreApplication::applicationDirPath()
            : QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(u'/', 0, -2);
    const QString installed = programFolder + QStringLiteral("/../share/orvia");
    if (QFileInfo(installed + QStringLiteral("/Gradients.plist")).exists()) return QDir::cleanPath(installed);
    return QStringLiteral(ORVIA_SOURCE_RESOURCES);
}

} // namespace ns
