#include "filterstack/GVZaredaFilter.h"

#include "ci/CIColor.h"
#include "ci/CIVector.h"
#include "layers/GVLayer.h"

#include <QLocale>
#include <QTransform>
#include <cmath>
#include <optional>

namespace {

const QString classKey = QStringLiteral("class");
const QString nameKey = QStringLiteral("name");
const QString paramsKey = QStringLiteral("params");
const QString enabledKey = QStringLiteral("enabled");
const QString blendFilterNameKey = QStringLiteral("blendFilterName");
const QString preserveTransparencyKey = QStringLiteral("preserveTransparency");

// Numbers separated by blanks, optionally in brackets ("[1 2]", "0.5 0.5 0.5 1"), in the C locale.
std::optional<QVector<double>> numbersFromText(QString text) {
    text = text.trimmed();
    if (text.startsWith(QLatin1Char('['))) text.remove(0, 1);
    if (text.endsWith(QLatin1Char(']'))) text.chop(1);
    QVector<double> values;
    const QLocale c = QLocale::c();
    for (const QString &part : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        bool ok = false;
        const double value = c.toDouble(part, &ok);
        if (!ok || !std::isfinite(value)) return std::nullopt;
        values.push_back(value);
    }
    return values;
}

QVariantMap inputAttributes(const ci::CIFilter &filter, const QString &key) {
    return filter.attributes().value(key).toMap();
}

// Inputs measured in canvas pixels: declared distances, and the radii and widths that some filters
// declare as plain scalars.
bool isDistanceInput(const ci::CIFilter &filter, const QString &key) {
    const QVariantMap attributes = inputAttributes(filter, key);
    const QString type = attributes.value(ci::kCIAttributeType).toString();
    if (type == ci::kCIAttributeTypeDistance) return true;
    if (type != ci::kCIAttributeTypeScalar ||
        attributes.value(ci::kCIAttributeClass).toString() != QLatin1String("NSNumber"))
        return false;
    return key.startsWith(QLatin1String("inputRadius")) || key == QLatin1String("inputWidth") ||
           key == QLatin1String("inputDistance");
}

// A stored value in the form the input takes; invalid when it does not fit.
QVariant storedToInput(const ci::CIFilter &filter, const QString &key, const QVariant &stored) {
    const QString kind = inputAttributes(filter, key).value(ci::kCIAttributeClass).toString();
    if (kind == QLatin1String("CIVector")) {
        if (stored.typeId() == QMetaType::QString)
            if (auto numbers = numbersFromText(stored.toString()))
                return QVariant::fromValue(ci::CIVector(*numbers));
        return {};
    }
    if (kind == QLatin1String("CIColor")) {
        if (stored.typeId() == QMetaType::QString)
            if (auto n = numbersFromText(stored.toString()); n && (n->size() == 3 || n->size() == 4))
                return QVariant::fromValue(
                    ci::CIColor((*n)[0], (*n)[1], (*n)[2], n->size() == 4 ? (*n)[3] : 1.0));
        return {};
    }
    if (kind == QLatin1String("CIImage")) return {};
    switch (stored.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::QString:
        return stored;
    default:
        return {};
    }
}

QVariant inputToStored(const QVariant &value) {
    if (value.canConvert<ci::CIVector>() && value.typeId() == qMetaTypeId<ci::CIVector>())
        return value.value<ci::CIVector>().stringRepresentation();
    if (value.typeId() == qMetaTypeId<ci::CIColor>())
        return value.value<ci::CIColor>().stringRepresentation();
    switch (value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::QString:
        return value;
    default:
        return {};
    }
}

} // namespace

GVZaredaFilter::GVZaredaFilter(ci::CIFilterPtr filter) : filter_(std::move(filter)) {}

GVZaredaFilter::~GVZaredaFilter() = default;

std::shared_ptr<GVZaredaFilter> GVZaredaFilter::imageFilterWithName(const QString &name) {
    ci::CIFilterPtr filter = ci::CIFilter::filterWithName(name);
    return filter ? std::make_shared<GVZaredaFilter>(filter) : nullptr;
}

std::shared_ptr<GVZaredaFilter> GVZaredaFilter::imageFilterFromCIFilter(const ci::CIFilterPtr &filter) {
    return filter ? std::make_shared<GVZaredaFilter>(filter) : nullptr;
}

QVariantList GVZaredaFilter::filterParameterListFromFilterChain(const GVLayerFilterChain &chain) {
    QVariantList list;
    for (const auto &entry : chain) {
        auto filter = std::dynamic_pointer_cast<GVZaredaFilter>(entry);
        if (!filter || !filter->filter_) continue;
        QVariantMap dictionary{{classKey, filter->className()},
                               {nameKey, filter->name()},
                               {paramsKey, filter->parameters()},
                               {enabledKey, filter->isEnabled()}};
        if (filter->isBlendable()) {
            dictionary.insert(blendFilterNameKey, filter->blendFilterName());
            dictionary.insert(preserveTransparencyKey, filter->preserveTransparency());
        }
        list.append(dictionary);
    }
    return list;
}

GVLayerFilterChain GVZaredaFilter::filterChainFromFilterParameterList(const QVariantList &list) {
    GVLayerFilterChain chain;
    for (const QVariant &item : list) {
        if (item.typeId() != QMetaType::QVariantMap) continue;
        const QVariantMap dictionary = item.toMap();
        const QString className = dictionary.value(classKey, QStringLiteral("GVZaredaFilter")).toString();
        ci::CIFilterPtr filter = ci::CIFilter::filterWithName(dictionary.value(nameKey).toString());
        if (!filter) continue;
        std::shared_ptr<GVZaredaFilter> entry;
        if (className == QLatin1String("GVZaredaFilter")) {
            entry = std::make_shared<GVZaredaFilter>(filter);
        } else if (className == QLatin1String("GVBlendableZaredaFilter")) {
            auto blendable = std::make_shared<GVBlendableZaredaFilter>(filter);
            if (dictionary.contains(blendFilterNameKey))
                blendable->setBlendFilterName(dictionary.value(blendFilterNameKey).toString());
            if (dictionary.contains(preserveTransparencyKey))
                blendable->setPreserveTransparency(dictionary.value(preserveTransparencyKey).toBool());
            entry = blendable;
        } else {
            continue;
        }
        entry->applyParameters(dictionary.value(paramsKey).toMap());
        entry->setIsEnabled(dictionary.value(enabledKey, true).toBool());
        chain.push_back(entry);
    }
    return chain;
}

void GVZaredaFilter::installLayerCoders() {
    GVLayerFilterChainCoders coders;
    coders.parameterListFromFilterChain = &GVZaredaFilter::filterParameterListFromFilterChain;
    coders.filterChainFromParameterList = &GVZaredaFilter::filterChainFromFilterParameterList;
    coders.imageFilterWithName = [](const QString &name) -> std::shared_ptr<GVLayerFilterInterface> {
        return imageFilterWithName(name);
    };
    coders.imageFilterFromCIFilter =
        [](const ci::CIFilterPtr &filter) -> std::shared_ptr<GVLayerFilterInterface> {
        return imageFilterFromCIFilter(filter);
    };
    GVLayer::setFilterChainCoders(std::move(coders));
}

QVariantMap GVZaredaFilter::parameters() const {
    QVariantMap parameters;
    if (!filter_) return parameters;
    for (const QString &key : filter_->inputKeys()) {
        const QVariant stored = inputToStored(filter_->valueForKey(key));
        if (stored.isValid()) parameters.insert(key, stored);
    }
    return parameters;
}

void GVZaredaFilter::applyParameters(const QVariantMap &parameters) {
    if (!filter_) return;
    for (auto it = parameters.begin(); it != parameters.end(); ++it) {
        if (!filter_->inputKeys().contains(it.key())) continue;
        const QVariant value = storedToInput(*filter_, it.key(), it.value());
        if (value.isValid()) filter_->setValue(value, it.key());
    }
}

void GVZaredaFilter::copyStateInto(GVZaredaFilter &copy) const {
    copy.enabled_ = enabled_;
    copy.canvasBounds_ = canvasBounds_;
    if (!filter_) return;
    for (const QString &key : filter_->inputKeys()) {
        const QVariant value = filter_->valueForKey(key);
        if (value.isValid()) copy.filter_->setValue(value, key);
    }
}

bool GVZaredaFilter::isPositionIndependent() const {
    const QString n = name();
    return n == QLatin1String("GVRandomNoise") || n == QLatin1String("GVSimpleFilmGrainFilter");
}

bool GVZaredaFilter::shouldUpdateWholeLayer() const {
    const QString n = name();
    return n == QLatin1String("CIKaleidoscope") || n == QLatin1String("CIBumpDistortionLinear");
}

QRectF GVZaredaFilter::expandRectForUpdate(const QRectF &rect, const GVLayer &) const {
    if (!filter_) return rect;
    // Filters that move pixels reach as far as their distances; colour filters stay in place.
    double reach = 0;
    for (const QString &key : filter_->inputKeys())
        if (isDistanceInput(*filter_, key)) reach = std::max(reach, std::fabs(filter_->doubleValue(key)));
    return reach > 0 ? rect.adjusted(-reach, -reach, reach, reach) : rect;
}

std::shared_ptr<GVLayerFilterInterface> GVZaredaFilter::copy() const {
    ci::CIFilterPtr filter = filter_ ? ci::CIFilter::filterWithName(filter_->name()) : nullptr;
    if (!filter) return nullptr;
    auto entry = std::make_shared<GVZaredaFilter>(filter);
    copyStateInto(*entry);
    return entry;
}

std::shared_ptr<GVLayerFilterInterface> GVZaredaFilter::copyWithScale(double factor) const {
    auto entry = std::dynamic_pointer_cast<GVZaredaFilter>(copy());
    if (!entry) return nullptr;
    entry->canvasBounds_ = QRectF(canvasBounds_.x() * factor, canvasBounds_.y() * factor,
                                  canvasBounds_.width() * factor, canvasBounds_.height() * factor);
    for (const QString &key : entry->filter_->inputKeys())
        if (isDistanceInput(*entry->filter_, key))
            entry->filter_->setValue(entry->filter_->doubleValue(key) * factor, key);
    return entry;
}

QString GVZaredaFilter::name() const {
    return filter_ ? filter_->attributes().value(ci::kCIAttributeFilterName).toString() : QString();
}

QString GVZaredaFilter::localizedName() const {
    if (!filter_) return {};
    const QString display = filter_->attributes().value(ci::kCIAttributeFilterDisplayName).toString();
    return display.isEmpty() ? ci::CIFilter::localizedNameForFilterName(name()) : display;
}

QString GVZaredaFilter::localizedNameForAttributeKey(const QString &key) const {
    return filter_ ? inputAttributes(*filter_, key).value(ci::kCIAttributeDisplayName).toString() : QString();
}

QStringList GVZaredaFilter::categories() const {
    return filter_ ? filter_->attributes().value(ci::kCIAttributeFilterCategories).toStringList()
                   : QStringList();
}

QStringList GVZaredaFilter::inputKeys() const {
    return filter_ ? filter_->inputKeys() : QStringList();
}

QVariant GVZaredaFilter::valueForKey(const QString &key) const {
    return filter_ ? filter_->valueForKey(key) : QVariant();
}

void GVZaredaFilter::setValue(const QVariant &value, const QString &key) {
    if (filter_) filter_->setValue(value, key);
}

void GVZaredaFilter::setDefaults() {
    if (filter_) filter_->setDefaults();
}

ci::CIImagePtr GVZaredaFilter::filterOutputAtScale(double scale) {
    if (!filter_) return inputImage_;
    const QStringList keys = filter_->inputKeys();
    if (keys.contains(ci::kCIInputImageKey))
        filter_->setValue(QVariant::fromValue(inputImage_), ci::kCIInputImageKey);
    if (keys.contains(ci::kCIInputBackgroundImageKey) && backgroundImage_)
        filter_->setValue(QVariant::fromValue(backgroundImage_), ci::kCIInputBackgroundImageKey);
    // Distances are in canvas pixels: at another scale they are scaled for this output only.
    QVariantMap saved;
    if (std::fabs(scale - 1) > 1e-6)
        for (const QString &key : keys)
            if (isDistanceInput(*filter_, key)) {
                saved.insert(key, filter_->valueForKey(key));
                filter_->setValue(filter_->doubleValue(key) * scale, key);
            }
    ci::CIImagePtr output = filter_->outputImage();
    for (auto it = saved.begin(); it != saved.end(); ++it)
        filter_->setValue(it.value(), it.key());
    // The image is not kept by the filter after the output is made.
    if (keys.contains(ci::kCIInputImageKey)) filter_->setValue(QVariant(), ci::kCIInputImageKey);
    if (keys.contains(ci::kCIInputBackgroundImageKey))
        filter_->setValue(QVariant(), ci::kCIInputBackgroundImageKey);
    return output;
}

ci::CIImagePtr GVZaredaFilter::outputImageAtScale(double scale) {
    return filterOutputAtScale(scale);
}

bool GVBlendableZaredaFilter::shouldUpdateWholeLayer() const {
    return !preserveTransparency_ || GVZaredaFilter::shouldUpdateWholeLayer();
}

std::shared_ptr<GVLayerFilterInterface> GVBlendableZaredaFilter::copy() const {
    ci::CIFilterPtr filter = filter_ ? ci::CIFilter::filterWithName(filter_->name()) : nullptr;
    if (!filter) return nullptr;
    auto entry = std::make_shared<GVBlendableZaredaFilter>(filter);
    copyStateInto(*entry);
    entry->blendFilterName_ = blendFilterName_;
    entry->preserveTransparency_ = preserveTransparency_;
    return entry;
}

ci::CIImagePtr GVBlendableZaredaFilter::outputImageAtScale(double scale) {
    const ci::CIImagePtr input = inputImage_;
    ci::CIImagePtr output = filterOutputAtScale(scale);
    if (!output || !input) return output;
    ci::CIFilterPtr blend = ci::CIFilter::filterWithName(blendFilterName_);
    if (!blend) blend = ci::CIFilter::filterWithName(QStringLiteral("CISourceOverCompositing"));
    blend->setValue(QVariant::fromValue(output), ci::kCIInputImageKey);
    blend->setValue(QVariant::fromValue(input), ci::kCIInputBackgroundImageKey);
    ci::CIImagePtr blended = blend->outputImage();
    if (!blended || !preserveTransparency_) return blended;
    // Only where the input has pixels.
    ci::CIFilterPtr atop = ci::CIFilter::filterWithName(QStringLiteral("CISourceAtopCompositing"));
    atop->setValue(QVariant::fromValue(blended), ci::kCIInputImageKey);
    atop->setValue(QVariant::fromValue(input), ci::kCIInputBackgroundImageKey);
    return atop->outputImage();
}
