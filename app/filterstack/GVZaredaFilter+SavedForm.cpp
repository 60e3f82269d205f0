// The stored form of a filter chain: a list of entry dictionaries ("class", "name", "params",
// "enabled") whose "params" hold the image filter's name and one encoded value per input. Used by the
// native file, the pasteboard, presets and the last applied chain.
//
// Reading also takes the form earlier builds wrote: the image filter named by the entry's "name"
// (no "CIAttributeFilterName" in "params"), vectors as "[x y]" text, and "blendFilterName" and
// "preserveTransparency" beside "params". Writing always writes the current form.

#include "filterstack/GVZaredaFilter.h"

#include "cg/Image.h"
#include "ci/CIColor.h"
#include "ci/CIVector.h"
#include "encoder/KLImageEncoder.h"
#include "filters/GVBlendMode.h"
#include "filters/GVFilterFrame.h"
#include "filterstack/GVBlendableZaredaFilter.h"
#include "filterstack/GVCIFilterAdditions.h"
#include "foundation/GVAlertPanels.h"
#include "foundation/GVLog.h"
#include "foundation/KLLocalizedString.h"
#include "foundation/KLNSArrayAdditions.h"
#include "io/ImageSource.h"
#include "shell/GVApplication.h"

#include <QLocale>
#include <QSet>
#include <QTransform>
#include <cmath>

namespace {

// These strings are part of the stored format. Changing one makes chains that are already saved
// unreadable, even though writing and reading here would still agree.
const QString classKey = QStringLiteral("class");
const QString nameKey = QStringLiteral("name");
const QString paramsKey = QStringLiteral("params");
const QString enabledKey = QStringLiteral("enabled");
const QString blendFilterNameKey = QStringLiteral("blendFilterName");
const QString shouldOverlayKey = QStringLiteral("shouldOverlay");
const QString preserveTransparencyKey = QStringLiteral("preserveTransparency");
const QString kvoPrefix = QStringLiteral("NSKVONotifying_");

// Cocoa's key-value observing puts this prefix before the class name of an observed object. It is
// removed on writing and again on reading, so "NSKVONotifying_CIGaussianBlur" finds the same
// filter as "CIGaussianBlur".
QString withoutKVOPrefix(QString name) {
    if (name.startsWith(kvoPrefix)) name.remove(0, kvoPrefix.size());
    return name;
}

// A parameter dictionary for a log line: images and data by their size only.
QString describeParameters(const QVariantMap &parameters) {
    QStringList parts;
    for (auto it = parameters.begin(); it != parameters.end(); ++it) {
        const QVariant &v = it.value();
        QString text;
        // Maps are described recursively, and bytes are replaced by their count to keep image data
        // out of the log. A result looks like "{inputImage = <2048 bytes>; inputRadius = 5}".
        if (v.typeId() == QMetaType::QByteArray)
            text = QStringLiteral("<%1 bytes>").arg(v.toByteArray().size());
        else if (v.typeId() == QMetaType::QVariantMap)
            text = QStringLiteral("{%1}").arg(describeParameters(v.toMap()));
        else
            text = v.toString();
        parts << QStringLiteral("%1 = %2").arg(it.key(), text);
    }
    return QStringLiteral("{%1}").arg(parts.join(QStringLiteral("; ")));
}

void showMissingLayerStyleAlert(const QString &name) {
    // Automated tests get no panel, which would need someone to answer it. The callers also write
    // a log line, so the failure still leaves a trace there.
    if (GVApplication::isRunningAutomatedTest()) return;
    GVRunAlertPanel(KLLocalizedString("Missing Layer Style"),
                    KLLocalizedString("This image contains a layer style “%@” that is not available. It's "
                                      "possible it is around in a newer version of Orvia")
                        .replace(QStringLiteral("%@"), name),
                    KLLocalizedString("OK"));
}

// "r g b a" (or three numbers), in the C locale.
std::optional<ci::CIColor> colorFromText(const QString &text) {
    const QStringList parts = text.simplified()
                                  .remove(QLatin1Char('['))
                                  .remove(QLatin1Char(']'))
                                  .split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // Any other number of parts rejects the text. Three numbers leave the preset alpha of 1, so
    // "[1 0.5 0]" is read as 1, 0.5, 0, 1.
    if (parts.size() != 3 && parts.size() != 4) return std::nullopt;
    double v[4] = {0, 0, 0, 1};
    for (int i = 0; i < int(parts.size()); ++i) {
        bool ok = false;
        v[i] = QLocale::c().toDouble(parts[i], &ok);
        // One bad, infinite or not-a-number part rejects the whole colour, and the input then
        // keeps its default instead of a partly read value.
        if (!ok || !std::isfinite(v[i])) return std::nullopt;
    }
    return ci::CIColor(v[0], v[1], v[2], v[3]);
}

float single(const QVariant &value) {
    // Transforms are stored in single precision, so they are read back the same way. A missing key
    // arrives as an invalid value and gives 0.
    return value.toFloat();
}

QVariant encodeTransform(const QVariant &value) {
    // A valid value that is not a transform is written as six zeros, unlike the other kinds, which
    // are left out when their type does not match.
    const QTransform t =
        value.typeId() == QMetaType::QTransform ? value.value<QTransform>() : QTransform(0, 0, 0, 0, 0, 0);
    return QVariantMap{{QStringLiteral("tX"), float(t.dx())},   {QStringLiteral("tY"), float(t.dy())},
                       {QStringLiteral("m11"), float(t.m11())}, {QStringLiteral("m12"), float(t.m12())},
                       {QStringLiteral("m21"), float(t.m21())}, {QStringLiteral("m22"), float(t.m22())}};
}

QVariant decodeTransform(const QVariantMap &d) {
    // The constructor takes the four matrix parts first and the translation last, so the order
    // here must stay m11, m12, m21, m22, tX, tY.
    const QTransform t(single(d.value(QStringLiteral("m11"))), single(d.value(QStringLiteral("m12"))),
                       single(d.value(QStringLiteral("m21"))), single(d.value(QStringLiteral("m22"))),
                       single(d.value(QStringLiteral("tX"))), single(d.value(QStringLiteral("tY"))));
    return QVariant::fromValue(t);
}

QVariant decodeImage(const QByteArray &data) {
    // Empty data, an unreadable format and a source without images all give an invalid value,
    // which the caller treats as not stored. Of a source with several images only the first is
    // used.
    if (data.isEmpty()) return {};
    const io::ImageSourceRef source = io::ImageSource::createWithData(data);
    if (!source || source->count() == 0) return {};
    const cg::ImageRef image = source->createImageAtIndex(0);
    if (!image) return {};
    return QVariant::fromValue(ci::CIImagePtr(ci::CIImage::imageWithCGImage(image)));
}

// One input value in its stored form; invalid when the input is not written.
QVariant encodeValue(const QVariantMap &attributes, const QVariant &value) {
    // The input's declared class picks the encoding, and the value must have the matching type. A
    // mismatch gives an invalid result, so the key is left out and a later read falls back to the
    // filter's default.
    if (!value.isValid()) return {};
    const QString kind = attributes.value(ci::kCIAttributeClass).toString();
    const QString type = attributes.value(ci::kCIAttributeType).toString();
    // An input marked as a distance counts as a number even when its class says something else or
    // is missing.
    if (kind == QLatin1String("NSNumber") || type == ci::kCIAttributeTypeDistance)
        return KLIsNumber(value) ? value : QVariant();
    if (kind == QLatin1String("CIColor"))
        return value.typeId() == qMetaTypeId<ci::CIColor>()
                   ? QVariant(value.value<ci::CIColor>().stringRepresentation())
                   : QVariant();
    if (kind == QLatin1String("CIImage")) {
        const ci::CIImagePtr image = value.value<ci::CIImagePtr>();
        if (!image) return {};
        // Images are stored as TIFF data. If the conversion yields nothing the input is left out,
        // since empty data could not be read back either.
        const QByteArray data = GVTIFFDataFromCIImage(image);
        return data.isEmpty() ? QVariant() : QVariant(data);
    }
    if (kind == QLatin1String("CIVector"))
        return value.typeId() == qMetaTypeId<ci::CIVector>()
                   ? QVariant(propertyListRepresentation(value.value<ci::CIVector>()))
                   : QVariant();
    if (kind == QLatin1String("NSAffineTransform")) return encodeTransform(value);
    if (kind == QLatin1String("NSData")) return value.typeId() == QMetaType::QByteArray ? value : QVariant();
    if (kind == QLatin1String("NSString")) return value.typeId() == QMetaType::QString ? value : QVariant();
    // A class not named above is not written. Support for a new one has to be added both here and
    // in decodeValue, or values are lost on saving.
    return {};
}

// A stored value in the form the input takes; invalid when it does not fit (the input keeps its
// default).
QVariant decodeValue(const QVariantMap &attributes, const QVariant &stored) {
    if (!stored.isValid()) return {};
    const QString kind = attributes.value(ci::kCIAttributeClass).toString();
    // An input that declares no class is read as a number, so text or data stored for it is
    // ignored.
    if (kind.isEmpty() || kind == QLatin1String("NSNumber")) return KLIsNumber(stored) ? stored : QVariant();
    if (kind == QLatin1String("CIColor")) {
        if (stored.typeId() != QMetaType::QString) return {};
        const auto color = colorFromText(stored.toString());
        return color ? QVariant::fromValue(*color) : QVariant();
    }
    if (kind == QLatin1String("CIImage"))
        return stored.typeId() == QMetaType::QByteArray ? decodeImage(stored.toByteArray()) : QVariant();
    if (kind == QLatin1String("CIVector")) {
        // The current form of a vector is a map, as encodeValue writes it; the text form below is
        // only read, never written here.
        if (stored.typeId() == QMetaType::QVariantMap)
            return QVariant::fromValue(vectorWithPropertyList(stored.toMap()));
        // Earlier builds wrote vectors as "[x y ...]".
        if (stored.typeId() == QMetaType::QString) {
            const ci::CIVector vector = ci::CIVector::vectorWithString(stored.toString());
            // Text that yields no components counts as unreadable, so the input keeps its default
            // instead of receiving an empty vector.
            return vector.count() > 0 ? QVariant::fromValue(vector) : QVariant();
        }
        return {};
    }
    if (kind == QLatin1String("NSAffineTransform"))
        return stored.typeId() == QMetaType::QVariantMap ? decodeTransform(stored.toMap()) : QVariant();
    if (kind == QLatin1String("NSData"))
        return stored.typeId() == QMetaType::QByteArray ? stored : QVariant();
    // The unknown class is logged, but the value is not given up yet: text, bytes and numbers pass
    // through, while maps and lists are refused.
    GVLog(QStringLiteral("don't know how to handle: %1").arg(kind));
    // Only plain stored values reach an input of a class the reader does not know.
    switch (stored.typeId()) {
    case QMetaType::QString:
    case QMetaType::QByteArray:
        return stored;
    default:
        return KLIsNumber(stored) ? stored : QVariant();
    }
}

// The form earlier builds wrote, turned into the current one: the filter's name from the entry,
// the blendable entry's name and flag from beside "params".
QVariantMap currentParameters(const QVariantMap &entry, QVariantMap params) {
    // The filter name inside the parameters marks the current form, which passes through
    // unchanged. The conversion below therefore applies only to entries without it.
    if (params.contains(ci::kCIAttributeFilterName)) return params;
    const QString name = entry.value(nameKey).toString();
    // An entry named "CIGaussianBlur" with only inputRadius in its parameters gains
    // "CIAttributeFilterName" with the value "CIGaussianBlur", which filterFromParams needs to
    // create the filter.
    if (!name.isEmpty()) params.insert(ci::kCIAttributeFilterName, name);
    if (entry.contains(blendFilterNameKey) && !params.contains(blendFilterNameKey))
        params.insert(blendFilterNameKey, entry.value(blendFilterNameKey));
    // The old flag is stored under a new key and turned into a boolean. A value already present
    // under the new key wins, as it does for the blend filter name.
    if (entry.contains(preserveTransparencyKey) && !params.contains(shouldOverlayKey))
        params.insert(shouldOverlayKey, entry.value(preserveTransparencyKey).toBool());
    return params;
}

} // namespace

// ---- Blend names ----

bool GVZaredaFilter::isAcceptedBlendFilterName(const QString &name) {
    // The set is built once, on first use, because it has to create a filter for each blend mode
    // just to learn its name. Modes without a filter are skipped.
    static const QSet<QString> accepted = [] {
        QSet<QString> names{GVDefaultBlendableFilterBlendFilterThingFilter,
                            QStringLiteral("CISourceAtopCompositing")};
        for (const int mode : GVBlendModeLookupTable())
            if (const ci::CIFilterPtr filter = GVCIFilterForCGBlendMode(mode)) names.insert(filter->name());
        return names;
    }();
    return accepted.contains(name);
}

QString GVZaredaFilter::acceptedBlendFilterName(const QString &name) {
    // An empty name is returned as it is, because it means that no blend filter was stored. Only a
    // name that is present but unknown is replaced by the default.
    if (name.isEmpty() || isAcceptedBlendFilterName(name)) return name;
    GVLog(QStringLiteral("Unknown blend filter '%1', using CISourceOverCompositing").arg(name));
    return GVDefaultBlendableFilterBlendFilterThingFilter;
}

// ---- Writing ----

QVariantList GVZaredaFilter::filterParameterListFromFilterChain(const GVLayerFilterChain &chain) {
    QVariantList list;
    for (const auto &item : chain) {
        auto filter = std::dynamic_pointer_cast<GVZaredaFilter>(item);
        // Chain members of other types are skipped, so the list can be shorter than the chain. The
        // order of the rest is kept, as it is the order in which they are rebuilt.
        if (!filter) continue;
        list.append(QVariantMap{{paramsKey, filter->parametersForSaving()},
                                {enabledKey, filter->isEnabled()},
                                {classKey, filter->className()},
                                {nameKey, filter->name()}});
    }
    return list;
}

QVariantMap GVZaredaFilter::parametersForSaving() const {
    const ci::CIFilterPtr filter = cifilter();
    // Without an image filter the parameters are empty. The entry still carries its name, and
    // currentParameters uses that when the entry is read.
    return filter ? parametersForFilter(*filter) : QVariantMap();
}

QVariantMap GVZaredaFilter::parametersForFilter(const ci::CIFilter &filter) {
    QVariantMap parameters;
    parameters.insert(ci::kCIAttributeFilterName,
                      withoutKVOPrefix(filter.attributes().value(ci::kCIAttributeFilterName).toString()));
    for (const QString &key : filter.inputKeys()) {
        // The main image and the background composite are left out, so the stored chain holds
        // settings and not the picture it works on. Other image inputs are stored by encodeValue.
        if (key == ci::kCIInputImageKey || key == kGVCIInputBackgroundCompositeImageKey) continue;
        const QVariant stored = encodeValue(filter.attributes().value(key).toMap(), filter.valueForKey(key));
        if (stored.isValid()) parameters.insert(key, stored);
    }
    // Only the application's own filters can carry a blend filter name. An empty one is not
    // written, and reading a missing key gives an empty name again.
    if (auto *own = dynamic_cast<const GVImageFilter *>(&filter); own && own->hasBlendFilterName())
        if (const QString blend = own->blendFilterName(); !blend.isEmpty())
            parameters.insert(blendFilterNameKey, blend);
    return parameters;
}

// ---- Reading ----

GVLayerFilterChain GVZaredaFilter::filterChainFromFilterParameterList(const QVariantList &list) {
    GVLayerFilterChain chain;
    for (const QVariant &item : list)
        if (auto entry = imageFilterForParameters(item)) chain.push_back(entry);
    return chain;
}

std::shared_ptr<GVZaredaFilter> GVZaredaFilter::imageFilterForParameters(const QVariant &item) {
    if (item.typeId() != QMetaType::QVariantMap) {
        showMissingLayerStyleAlert(KLLocalizedString("Unknown CIFilter"));
        GVLog(QStringLiteral("Could not create image fitler from %1").arg(item.toString()));
        return nullptr;
    }
    const QVariantMap entry = item.toMap();
    QString className = entry.value(classKey).toString();
    // Two older class names are mapped to their present ones before the comparison below, so
    // entries stored under them still open.
    if (className == QLatin1String("GVFilterCIFilterWrapper")) className = QStringLiteral("GVZaredaFilter");
    if (className == QLatin1String("GVBlendableFilterCIFilterWrapper"))
        className = QStringLiteral("GVBlendableZaredaFilter");
    const QVariant storedParams = entry.value(paramsKey);
    const QVariantMap params = currentParameters(
        entry, storedParams.typeId() == QMetaType::QVariantMap ? storedParams.toMap() : QVariantMap());
    const QString name = entry.value(nameKey).toString();

    std::shared_ptr<GVZaredaFilter> filter;
    if (className == QLatin1String("GVZaredaFilter")) {
        // Parameters that are present but not a map make the entry unusable: the empty map passed
        // on holds no filter name, so the call reports the failure and returns null. Parameters
        // that are missing altogether do not end here, because the entry's name has already been
        // filled in.
        if (storedParams.typeId() != QMetaType::QVariantMap && storedParams.isValid())
            return imageFilterWithNameParameters(name, QVariantMap());
        filter = imageFilterWithNameParameters(name, params);
    } else if (className == QLatin1String("GVBlendableZaredaFilter")) {
        if (storedParams.typeId() != QMetaType::QVariantMap && storedParams.isValid())
            return imageFilterWithNameParameters(name, QVariantMap());
        filter = GVBlendableZaredaFilter::imageFilterWithNameParameters(name, params);
    } else {
        showMissingLayerStyleAlert(className);
        GVLog(QStringLiteral("Can't find filter class '%1'").arg(className));
        return nullptr;
    }
    // An entry without the enabled key comes back switched off.
    if (filter) filter->setIsEnabled(entry.value(enabledKey, false).toBool());
    return filter;
}

std::shared_ptr<GVZaredaFilter> GVZaredaFilter::imageFilterWithNameParameters(const QString &,
                                                                              const QVariantMap &parameters) {
    // The first argument is ignored; the name that decides is the one inside the parameters, which
    // currentParameters has filled in for older entries.
    ci::CIFilterPtr filter = filterFromParams(parameters);
    if (filter) return std::make_shared<GVZaredaFilter>(filter);
    const QString stored = parameters.value(ci::kCIAttributeFilterName).toString();
    showMissingLayerStyleAlert(stored.isEmpty() ? KLLocalizedString("Unknown CIFilter") : stored);
    GVLog(QStringLiteral("Could not create image fitler from %1").arg(describeParameters(parameters)));
    return nullptr;
}

ci::CIFilterPtr GVZaredaFilter::filterFromParams(const QVariantMap &storedParameters) {
    // Old input names are converted first, because the loop below looks values up by the filter's
    // present input keys and would otherwise miss them.
    const QVariantMap parameters = fixInputValuesForInputPrefix(storedParameters);
    QString name = withoutKVOPrefix(parameters.value(ci::kCIAttributeFilterName).toString());
    // A filter stored under its former name is created under the present one.
    if (name == QLatin1String("GVColorOutFilter")) name = QStringLiteral("GVTransparentomaticFilter");
    if (name.isEmpty()) return nullptr;
    // Only the registry makes filters from a stored name.
    ci::CIFilterPtr filter = ci::CIFilter::filterWithName(name);
    if (!filter) return nullptr;
    // Defaults come before the stored values. Reversing the two would wipe out what was read, and
    // leaving them out would leave inputs that are absent or unreadable without a value.
    filter->setDefaults();
    // The loop follows the filter's own inputs and not the stored keys, so a stored key the filter
    // does not declare is never set on it.
    for (const QString &key : filter->inputKeys()) {
        if (key == ci::kCIInputImageKey) continue;
        const QVariant attributes = filter->attributes().value(key);
        if (attributes.typeId() != QMetaType::QVariantMap) continue;
        // An input the entry does not hold keeps its default.
        if (!parameters.contains(key)) continue;
        const QVariant value = decodeValue(attributes.toMap(), parameters.value(key));
        if (value.isValid()) filter->setValue(value, key);
    }
    // The blend name also comes from the stored data, so it is checked against the accepted names
    // before the filter gets it.
    if (auto *own = dynamic_cast<GVImageFilter *>(filter.get()); own && own->hasBlendFilterName())
        own->setBlendFilterName(acceptedBlendFilterName(parameters.value(blendFilterNameKey).toString()));
    return filter;
}

QVariantMap GVZaredaFilter::fixInputValuesForInputPrefix(const QVariantMap &parameters) {
    // Only these two filters had inputs without the "input" prefix that need renaming; parameters
    // of other filters are returned unchanged.
    const QString name = parameters.value(ci::kCIAttributeFilterName).toString();
    if (name == QLatin1String("GVPerlinNoise"))
        return upgradeParams(parameters, {{QStringLiteral("power"), QStringLiteral("inputPower")},
                                          {QStringLiteral("scale"), QStringLiteral("inputScale")},
                                          {QStringLiteral("seed"), QStringLiteral("inputSeed")}});
    if (name == QLatin1String("GVTiltShiftFilter"))
        return upgradeParams(parameters,
                             {{QStringLiteral("intensity"), QStringLiteral("inputIntensity")},
                              {QStringLiteral("largeBlurRadius"), QStringLiteral("inputLargeBlurRadius")},
                              {QStringLiteral("location"), QStringLiteral("inputLocation")},
                              {QStringLiteral("smallBlurRadius"), QStringLiteral("inputSmallBlurRadius")},
                              {QStringLiteral("unsharpRadius"), QStringLiteral("inputUnsharpRadius")},
                              {QStringLiteral("width"), QStringLiteral("inputWidth")}});
    return parameters;
}

QVariantMap GVZaredaFilter::upgradeParams(const QVariantMap &parameters, const QVariantMap &newInputKeys) {
    QVariantMap upgraded = parameters;
    for (auto it = newInputKeys.begin(); it != newInputKeys.end(); ++it) {
        const QString newKey = it.value().toString();
        // The old key is moved only when the new one is absent, so a current value is never
        // overwritten. {power: 2} becomes {inputPower: 2}, while {power: 2, inputPower: 3} stays
        // as it is.
        if (upgraded.contains(it.key()) && !parameters.contains(newKey)) {
            // The value is copied to the new key before the old key is removed; in the other order
            // it would be lost.
            upgraded.insert(newKey, upgraded.value(it.key()));
            upgraded.remove(it.key());
        }
    }
    return upgraded;
}
