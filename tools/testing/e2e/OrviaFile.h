#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

// What an .orvia file holds, read straight from its database (not through the program's own reader):
// the layers in their order, the image size and the stored composite.
struct OrviaFile {
    bool isValid = false;
    QString error;
    // "name (type)" of each layer, bottom first.
    QStringList layers;
    QSize imageSize;
    QImage composite;

    static OrviaFile read(const QString &path);
};
