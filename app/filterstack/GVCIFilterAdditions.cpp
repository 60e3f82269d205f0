/*
 * Gives filter inputs their default images, tells whether a filter's distances scale, and turns
 * vectors into dictionaries and back. A default image goes from input key to resource name, to
 * file bytes, to the first decoded image, and a failure at one of these steps gives null. The two
 * vector functions share one rule: the number of dictionary entries is the number of components.
 */
#include "filterstack/GVCIFilterAdditions.h"

#include "cg/Image.h"
#include "filters/GVFilterFrame.h"
#include "io/ImageSource.h"

#include <QFile>
#include <cmath>

QStringList attributeKeysForDefaultTextureImages() {
    return {QStringLiteral("inputDisplacementImage"), QStringLiteral("inputMaskImage"),
            QStringLiteral("inputTexture"), QStringLiteral("inputGradientImage"),
            QStringLiteral("inputShadingImage")};
}

QString defaultInputImageResourceForAttributeKey(const ci::CIFilter &filter, const QString &key) {
    if (key == QLatin1String("inputDisplacementImage") || key == QLatin1String("inputMaskImage"))
        return QStringLiteral("Default_Mask.tif");
    if (key == QLatin1String("inputTexture")) return QStringLiteral("Default_Texture.tif");
    if (key == QLatin1String("inputGradientImage")) return QStringLiteral("Default_Colormap.tif");
    // The one key whose default depends on the filter as well.
    if (key == QLatin1String("inputShadingImage"))
        return filter.name() == QLatin1String("CIShadedMaterial") ? QStringLiteral("Default_Material.tif")
                                                                  : QStringLiteral("Default_Shading.tif");
    // A key outside the list above still gets a name, so the result is never empty.
    return QStringLiteral("Orvia_512x512.png");
}

ci::CIImagePtr defaultInputImageForAttributeKey(const ci::CIFilter &filter, const QString &key) {
    QFile file(QStringLiteral(":/images/") + defaultInputImageResourceForAttributeKey(filter, key));
    if (!file.open(QIODevice::ReadOnly)) return nullptr;
    const io::ImageSourceRef source = io::ImageSource::createWithData(file.readAll());
    if (!source || source->count() == 0) return nullptr;
    const cg::ImageRef image = source->createImageAtIndex(0);
    return image ? ci::CIImage::imageWithCGImage(image) : nullptr;
}

bool shouldScaleWithCanvas(const ci::CIFilter &filter) {
    // Only filters derived from GVImageFilter can opt out; another filter fails the cast and
    // counts as scaling.
    auto *own = dynamic_cast<const GVImageFilter *>(&filter);
    return own ? own->shouldScaleWithCanvas() : true;
}

QTransform testVokettTransform() {
    return QTransform(1, 2, 3, 4, 5, 6);
}

bool testVokettTransformIsGood(const QTransform *transform) {
    // A null transform is read as six zeros and fails at the first value, 0 against 1.
    const QTransform t = transform ? *transform : QTransform(0, 0, 0, 0, 0, 0);
    // The order matters: element i is compared with i + 1, so m11 has to be 1 and dy 6.
    const double values[] = {t.m11(), t.m12(), t.m21(), t.m22(), t.dx(), t.dy()};
    for (int i = 0; i < 6; ++i)
        if (std::fabs(values[i] - (i + 1)) > 0.000001) return false;
    return true;
}

QVariantMap propertyListRepresentation(const ci::CIVector &vector) {
    QVariantMap dictionary{{QStringLiteral("X"), float(vector.X())},
                           {QStringLiteral("Y"), float(vector.Y())}};
    // Two components add nothing here, so the dictionary has as many entries as the vector has
    // components, and vectorWithPropertyList depends on that.
    if (vector.count() == 3 || vector.count() == 4) dictionary.insert(QStringLiteral("Z"), float(vector.Z()));
    if (vector.count() == 4) dictionary.insert(QStringLiteral("W"), float(vector.W()));
    return dictionary;
}

ci::CIVector vectorWithPropertyList(const QVariantMap &dictionary) {
    // Values pass through single precision, so 0.1 comes back as the nearest float, about
    // 0.1000000015.
    auto component = [&](const char *key) { return double(dictionary.value(QLatin1String(key)).toFloat()); };
    const double x = component("X"), y = component("Y");
    // The count decides, not the keys: X and Y with one unrelated entry give three components with
    // Z 0.
    if (dictionary.size() == 3) return ci::CIVector::vectorWithX(x, y, component("Z"));
    if (dictionary.size() == 4) return ci::CIVector::vectorWithX(x, y, component("Z"), component("W"));
    return ci::CIVector::vectorWithX(x, y);
}
