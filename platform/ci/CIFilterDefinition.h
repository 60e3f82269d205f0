#pragma once

// What the files of built-in filters share to declare a filter: a filter class that builds its
// output through a function of its inputs, the registration of its attribute dictionary, and the
// input dictionaries that every such file writes alike.

#include "ci/CIFilter.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>

namespace ci::builtin {

// A filter input: its key and its attribute dictionary.
using Input = QPair<QString, QVariantMap>;

// Makes a filter's output image from the filter's inputs.
using Builder = std::function<CIImagePtr(const CIFilter &)>;

// `text` translated in the context of the filters' names and attributes.
QString tr(const char *text);

// Registers the filter `name`: its attribute dictionary holds the name, the display name, the
// categories (with kCICategoryStillImage and kCICategoryBuiltIn added) and each input's
// attributes, and its input keys are the inputs' keys in their order.
void define(const QString &name, const QString &displayName, const QStringList &categories,
            const QList<Input> &inputs, Builder builder);

// An input of class CIImage.
Input imageInput(const QString &key = kCIInputImageKey, const QString &display = QStringLiteral("Image"));

// An input of class NSNumber: default, minimum, maximum, slider range and identity value.
Input numberInput(const QString &key, const QString &type, double def, QVariant min, QVariant max,
                  double smin, double smax, QVariant identity, const QString &display);

// An input of class CIVector with the default `def`.
Input vectorInput(const QString &key, const QString &type, const CIVector &def, const QString &display);

} // namespace ci::builtin
