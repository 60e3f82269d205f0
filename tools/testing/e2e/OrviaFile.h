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

    // Adds a shape layer on top of the file's layers, as another session of the program would have
    // saved it: its row (the layer's property list as `data`) and a copy of the attribute rows of the
    // topmost layer (visibility, opacity, blend mode). Answers an error, empty on success.
    static QString addShapeLayer(const QString &path, const QString &name, const QByteArray &data);
    // The `data` of the first layer row with the name; empty when there is none.
    static QByteArray layerData(const QString &path, const QString &name);
    // The value of the named attribute row of the first layer with the name; empty when there is none.
    static QByteArray layerAttribute(const QString &path, const QString &layerName, const QString &attribute);
};
