#pragma once

#include <QImage>
#include <QSize>
#include <QString>

// The named template images of the document window and its tool palette: monochrome SVG drawings
// compiled in as ":/window/<name>.svg", rendered at the size (points) times the scale. An unknown
// name gives an empty transparent image of that size.
QImage GVWindowImageNamed(const QString &name, QSize size, double scale);
// An image file (PNG or SVG) rendered at the size times the scale; null when it cannot be read.
QImage GVWindowImageFromFile(const QString &path, QSize size, double scale);
