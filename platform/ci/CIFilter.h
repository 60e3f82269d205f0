#pragma once

#include "ci/CIImage.h"
#include "ci/CIVector.h"

#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <memory>

namespace ci {

// Filter input and output keys.
inline const QString kCIInputImageKey = QStringLiteral("inputImage");
inline const QString kCIInputBackgroundImageKey = QStringLiteral("inputBackgroundImage");
inline const QString kCIInputMaskImageKey = QStringLiteral("inputMaskImage");
inline const QString kCIInputRadiusKey = QStringLiteral("inputRadius");
inline const QString kCIInputScaleKey = QStringLiteral("inputScale");
inline const QString kCIInputAspectRatioKey = QStringLiteral("inputAspectRatio");
inline const QString kCIInputTransformKey = QStringLiteral("inputTransform");
inline const QString kCIInputColorKey = QStringLiteral("inputColor");
inline const QString kCIInputCenterKey = QStringLiteral("inputCenter");
inline const QString kCIInputExtentKey = QStringLiteral("inputExtent");
inline const QString kCIInputWidthKey = QStringLiteral("inputWidth");
inline const QString kCIInputSharpnessKey = QStringLiteral("inputSharpness");
inline const QString kCIInputSaturationKey = QStringLiteral("inputSaturation");
inline const QString kCIInputBrightnessKey = QStringLiteral("inputBrightness");
inline const QString kCIInputContrastKey = QStringLiteral("inputContrast");
inline const QString kCIOutputImageKey = QStringLiteral("outputImage");

// Attribute dictionary keys and values.
inline const QString kCIAttributeFilterName = QStringLiteral("CIAttributeFilterName");
inline const QString kCIAttributeFilterDisplayName = QStringLiteral("CIAttributeFilterDisplayName");
inline const QString kCIAttributeFilterCategories = QStringLiteral("CIAttributeFilterCategories");
inline const QString kCIAttributeDescription = QStringLiteral("CIAttributeDescription");
inline const QString kCIAttributeClass = QStringLiteral("CIAttributeClass");
inline const QString kCIAttributeType = QStringLiteral("CIAttributeType");
inline const QString kCIAttributeDefault = QStringLiteral("CIAttributeDefault");
inline const QString kCIAttributeMin = QStringLiteral("CIAttributeMin");
inline const QString kCIAttributeMax = QStringLiteral("CIAttributeMax");
inline const QString kCIAttributeSliderMin = QStringLiteral("CIAttributeSliderMin");
inline const QString kCIAttributeSliderMax = QStringLiteral("CIAttributeSliderMax");
inline const QString kCIAttributeIdentity = QStringLiteral("CIAttributeIdentity");
inline const QString kCIAttributeDisplayName = QStringLiteral("CIAttributeDisplayName");
inline const QString kCIAttributeName = QStringLiteral("CIAttributeName");

inline const QString kCIAttributeTypeScalar = QStringLiteral("CIAttributeTypeScalar");
inline const QString kCIAttributeTypeDistance = QStringLiteral("CIAttributeTypeDistance");
inline const QString kCIAttributeTypeAngle = QStringLiteral("CIAttributeTypeAngle");
inline const QString kCIAttributeTypeBoolean = QStringLiteral("CIAttributeTypeBoolean");
inline const QString kCIAttributeTypeInteger = QStringLiteral("CIAttributeTypeInteger");
inline const QString kCIAttributeTypeCount = QStringLiteral("CIAttributeTypeCount");
inline const QString kCIAttributeTypePosition = QStringLiteral("CIAttributeTypePosition");
inline const QString kCIAttributeTypePosition3 = QStringLiteral("CIAttributeTypePosition3");
inline const QString kCIAttributeTypeOffset = QStringLiteral("CIAttributeTypeOffset");
inline const QString kCIAttributeTypeRectangle = QStringLiteral("CIAttributeTypeRectangle");
inline const QString kCIAttributeTypeTransform = QStringLiteral("CIAttributeTypeTransform");
inline const QString kCIAttributeTypeColor = QStringLiteral("CIAttributeTypeColor");
inline const QString kCIAttributeTypeOpaqueColor = QStringLiteral("CIAttributeTypeOpaqueColor");
inline const QString kCIAttributeTypeImage = QStringLiteral("CIAttributeTypeImage");

inline const QString kCICategoryBlur = QStringLiteral("CICategoryBlur");
inline const QString kCICategoryColorAdjustment = QStringLiteral("CICategoryColorAdjustment");
inline const QString kCICategoryColorEffect = QStringLiteral("CICategoryColorEffect");
inline const QString kCICategoryCompositeOperation = QStringLiteral("CICategoryCompositeOperation");
inline const QString kCICategoryGenerator = QStringLiteral("CICategoryGenerator");
inline const QString kCICategoryGradient = QStringLiteral("CICategoryGradient");
inline const QString kCICategorySharpen = QStringLiteral("CICategorySharpen");
inline const QString kCICategoryGeometryAdjustment = QStringLiteral("CICategoryGeometryAdjustment");
inline const QString kCICategoryReduction = QStringLiteral("CICategoryReduction");
inline const QString kCICategoryStylize = QStringLiteral("CICategoryStylize");
inline const QString kCICategoryTileEffect = QStringLiteral("CICategoryTileEffect");
inline const QString kCICategoryVideo = QStringLiteral("CICategoryVideo");
inline const QString kCICategoryStillImage = QStringLiteral("CICategoryStillImage");
inline const QString kCICategoryInterlaced = QStringLiteral("CICategoryInterlaced");
inline const QString kCICategoryNonSquarePixels = QStringLiteral("CICategoryNonSquarePixels");
inline const QString kCICategoryHighDynamicRange = QStringLiteral("CICategoryHighDynamicRange");
inline const QString kCICategoryBuiltIn = QStringLiteral("CICategoryBuiltIn");

class CIFilter;
using CIFilterPtr = std::shared_ptr<CIFilter>;

// A filter by name: an attribute dictionary describing it and its inputs, input values set and
// read by key, and an output image computed from the current inputs. Filters are found only in
// the registry's own table: a name never creates anything that was not registered under it.
class CIFilter {
public:
    using Factory = std::function<CIFilterPtr()>;

    virtual ~CIFilter();

    // A new filter of the registered name with its defaults set; nullptr for an unknown name.
    static CIFilterPtr filterWithName(const QString &name);
    // The same with the given input values set after the defaults.
    static CIFilterPtr filterWithName(const QString &name, const QVariantMap &parameters);
    // Adds a filter to the table (replacing an earlier registration of the name).
    static void registerFilterName(const QString &name, Factory factory);
    // The registered names in a category (all when the category is empty), sorted.
    static QStringList filterNamesInCategory(const QString &category);
    static QStringList filterNamesInCategories(const QStringList &categories);
    // The localised display name of a registered filter, or an empty text.
    static QString localizedNameForFilterName(const QString &name);

    QString name() const { return attributes_.value(kCIAttributeFilterName).toString(); }
    const QVariantMap &attributes() const { return attributes_; }
    // The input keys in their declared order ("inputImage" first when present).
    const QStringList &inputKeys() const { return inputKeys_; }
    QStringList outputKeys() const { return {kCIOutputImageKey}; }

    // Sets every input that has a default to it.
    virtual void setDefaults();
    // Sets an input value; an image is given as QVariant::fromValue(CIImagePtr). Keys that are not
    // inputs are ignored.
    virtual void setValue(const QVariant &value, const QString &key);
    // The input value, or the output image for "outputImage".
    virtual QVariant valueForKey(const QString &key) const;
    // The image the current inputs produce; nullptr when a required input is missing.
    virtual CIImagePtr outputImage() const = 0;

    // Typed readers of the current inputs (for subclasses and kernels).
    CIImagePtr imageValue(const QString &key) const;
    double doubleValue(const QString &key, double fallback = 0) const;
    CIVector vectorValue(const QString &key) const;
    CIColor colorValue(const QString &key) const;
    QTransform transformValue(const QString &key) const;

protected:
    // `attributes` holds the filter's name, display name and categories, and one dictionary per
    // input key (listed in `inputKeys`).
    CIFilter(QVariantMap attributes, QStringList inputKeys);

    QVariantMap values_;

private:
    QVariantMap attributes_;
    QStringList inputKeys_;
};

// Builds an input attribute dictionary.
QVariantMap CIFilterInputAttributes(const QString &className, const QString &type,
                                    const QVariant &defaultValue = {}, const QVariant &minimum = {},
                                    const QVariant &maximum = {}, const QVariant &sliderMinimum = {},
                                    const QVariant &sliderMaximum = {}, const QVariant &identity = {},
                                    const QString &displayName = {});

} // namespace ci
