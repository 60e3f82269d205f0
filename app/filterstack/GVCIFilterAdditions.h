#pragma once

#include "ci/CIFilter.h"
#include "ci/CIVector.h"

#include <QStringList>
#include <QTransform>
#include <QVariantMap>

// What the filter stack adds to image filters and vectors.

// The image inputs a newly added filter gets a default image for, in order: "inputDisplacementImage",
// "inputMaskImage", "inputTexture", "inputGradientImage", "inputShadingImage".
QStringList attributeKeysForDefaultTextureImages();
// The name of the image resource that is the default for an input of the filter.
QString defaultInputImageResourceForAttributeKey(const ci::CIFilter &filter, const QString &key);
// The default image for an input of the filter, read from the program's image resources; none when
// the resource is missing (the caller leaves the input unset).
ci::CIImagePtr defaultInputImageForAttributeKey(const ci::CIFilter &filter, const QString &key);
// Whether the filter's distances scale with a scaled drawing or a resized layer: true unless the
// filter says otherwise.
bool shouldScaleWithCanvas(const ci::CIFilter &filter);
// A transform with the six values m11 1, m12 2, m21 3, m22 4, tX 5, tY 6, and whether a transform
// still holds them (within 0.000001): scripts check that transforms cross the bridge intact.
QTransform testVokettTransform();
bool testVokettTransformIsGood(const QTransform *transform);

// The dictionary form of a vector: "X" and "Y", "Z" for three components, "Z" and "W" for four, each
// a single-precision number.
QVariantMap propertyListRepresentation(const ci::CIVector &vector);
// A vector from "X", "Y", "Z" and "W" (0 when absent): three components for a dictionary of three
// entries, four for four, otherwise two.
ci::CIVector vectorWithPropertyList(const QVariantMap &dictionary);
