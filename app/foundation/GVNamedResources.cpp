/*
 * Builds resource locations from bare names: a ":/" path for pixmaps, a qrc URL for sounds.
 */
#include "foundation/GVNamedResources.h"

QPixmap GVImageNamed(const QString &name) {
    return QPixmap(QStringLiteral(":/images/") + name + QStringLiteral(".png"));
}

QUrl GVSoundURLNamed(const QString &name) {
    return QUrl(QStringLiteral("qrc:/sounds/") + name + QStringLiteral(".wav"));
}
