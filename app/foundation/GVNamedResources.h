#pragma once

#include <QPixmap>
#include <QString>
#include <QUrl>

// The images and sounds the program ships, by name: images are the resources ":/images/<name>.png",
// sounds ":/sounds/<name>.wav". A missing image is a null pixmap.
QPixmap GVImageNamed(const QString &name);
QUrl GVSoundURLNamed(const QString &name);
