// The brush's dictionary form, which is also the ".ovbrush" preset file: an XML property list whose
// keys, types and defaults are fixed. Preset files come from outside: a file over 64 MiB is refused
// before it is parsed, a value of the wrong type under a known key counts as missing (its default),
// and images decode through the platform's checked decoders; nothing aborts.

#include "brushes/GVBrushState.h"

#include "io/ImageDestination.h"
#include "io/ImageSource.h"
#include "ns/PropertyList.h"

#include <QFileInfo>
#include <optional>

namespace {

// A number under the key, or nothing when it is missing or not a number (numeric strings too are
// numbers: the reader converts, as the stored form always did).
std::optional<double> numberValue(const QVariantMap &d, const QString &key) {
    // Kinds of value outside the list below, such as data, dates, arrays and nested dictionaries,
    // give nothing, so every caller sees them just as it sees a missing key.
    const auto it = d.constFind(key);
    if (it == d.constEnd()) return std::nullopt;
    const QVariant &v = it.value();
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Bool:
        return v.toDouble();
    case QMetaType::QString: {
        bool ok = false;
        const double value = v.toString().trimmed().toDouble(&ok);
        if (ok) return value;
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

// Rounds through single precision, as asFloat does on the writing side: 0.1 becomes
// 0.10000000149011612 both ways, so a value that has been saved once no longer moves when it is
// loaded and saved again.
std::optional<double> floatValue(const QVariantMap &d, const QString &key) {
    if (auto value = numberValue(d, key)) return double(float(*value));
    return std::nullopt;
}

// Any number other than zero is true, so 1, -1 and 0.5 all switch the option on. A string that is
// not a number gives nothing, and the caller then leaves the field as it is.
std::optional<bool> boolValue(const QVariantMap &d, const QString &key) {
    if (auto value = numberValue(d, key)) return *value != 0;
    return std::nullopt;
}

// Gives a null string for a missing key or a wrong type. The writer tests isNull() before it
// stores the name and the category, so an absent entry stays absent after a load and a save.
QString stringValue(const QVariantMap &d, const QString &key) {
    const QVariant v = d.value(key);
    return v.typeId() == QMetaType::QString ? v.toString() : QString();
}

// Null has two causes here: the value is not data, or no source or image could be made from it.
// Callers that must tell a missing key from a bad image test contains() first.
cg::ImageRef imageValue(const QVariantMap &d, const QString &key) {
    const QVariant v = d.value(key);
    if (v.typeId() != QMetaType::QByteArray) return nullptr;
    const io::ImageSourceRef source = io::ImageSource::createWithData(
        v.toByteArray(),
        {{QStringLiteral("kCGImageSourceTypeIdentifierHint"), QStringLiteral("public.png")}});
    return source ? source->createImageAtIndex(0) : nullptr;
}

QByteArray encoded(const cg::ImageRef &image, const QString &type) {
    if (!image) return {};
    // The destination is given the address of this array, so the array is declared first and
    // therefore outlives it. An empty result stands for every kind of failure, and the caller then
    // leaves the key out.
    QByteArray data;
    const io::ImageDestinationRef destination = io::ImageDestination::createWithData(&data, type, 1);
    if (!destination) return {};
    destination->addImage(image);
    return destination->finalize() ? data : QByteArray();
}

double asFloat(double value) {
    return double(float(value));
}

} // namespace

// Builds the map that loadDictionaryRep reads back, so a key or number type changed here has to
// change there too. Most numbers go through asFloat to match floatValue; velocityThinStrength is
// stored in full double precision and is read with numberValue for the same reason.
QVariantMap GVBrushState::dictionaryRepShouldIncludePreviews(bool includePreviews) const {
    QVariantMap d;
    d.insert(QStringLiteral("brushSize"), asFloat(brushSize_));
    d.insert(QStringLiteral("softness"), asFloat(softness_));
    d.insert(QStringLiteral("opacity"), asFloat(opacity_));
    d.insert(QStringLiteral("brushSquish"), asFloat(brushSquish_));
    d.insert(QStringLiteral("brushRotate"), asFloat(brushRotateDeg_));
    d.insert(QStringLiteral("jitter"), asFloat(jitter_));
    d.insert(QStringLiteral("spacing"), asFloat(spacing_));
    d.insert(QStringLiteral("brushPressureLowerThreshold"), asFloat(brushPressureLowerThreshold_));
    d.insert(QStringLiteral("pressureCausesWidth"), pressureCausesWidth_);
    d.insert(QStringLiteral("velocityCausesWidth"), velocityCausesWidth_);
    d.insert(QStringLiteral("velocityThinStrength"), velocityThinStrength_);
    d.insert(QStringLiteral("pressureCausesOpacity"), pressureCausesOpacity_);
    d.insert(QStringLiteral("coalesceEvents"), coalesceEvents_);
    d.insert(QStringLiteral("colorize"), colorize_);
    d.insert(QStringLiteral("smoothLines"), smoothLines_);
    d.insert(QStringLiteral("rotateBrush"), rotateBrush_);
    d.insert(QStringLiteral("accumulativeDabs"), accumulativeDabs_);
    d.insert(QStringLiteral("layerBlendOpacity"), asFloat(layerBlendOpacity_));
    d.insert(QStringLiteral("compositeMode"), qint64(compositeMode_));
    // Stored as a string, not a number. loadDictionaryRep does not look at it.
    d.insert(QStringLiteral("version"), QStringLiteral("3"));
    if (!brushName_.isNull()) d.insert(QStringLiteral("brushName"), brushName_);
    if (!brushCategory_.isNull()) d.insert(QStringLiteral("category"), brushCategory_);
    // When the encoding fails the key is left out instead of holding empty data, because
    // loadDictionaryRep treats a key that is present but undecodable as "no image".
    if (originalBrushImage_) {
        const QByteArray png = encoded(originalBrushImage_, QStringLiteral("public.png"));
        if (!png.isEmpty()) d.insert(QStringLiteral("originalBrushImage"), png);
    }
    // copy() asks for no previews, which spares it a TIFF round trip, and shares the preview image
    // by pointer afterwards.
    if (includePreviews && preview_) {
        const QByteArray tiff = encoded(preview_, QStringLiteral("public.tiff"));
        if (!tiff.isEmpty()) d.insert(QStringLiteral("preview"), tiff);
    }
    return d;
}

// Applies the dictionary over the current fields. Apart from the name and the category, a missing
// key leaves its field alone: on a new brush that is the default, on a brush already in use it is
// the value it had. Going through the setters applies their clamps, so a stored brushSize of 0
// becomes 0.01.
void GVBrushState::loadDictionaryRep(const QVariantMap &d) {
    // The earlier state is remembered and put back at the end, not simply switched off, so a
    // caller that had halted updates itself stays halted. Setters that shape the mask still drop
    // the caches while halted.
    const bool halted = haltUpdates_;
    haltUpdates_ = true;
    if (auto v = floatValue(d, QStringLiteral("brushSize"))) setBrushSize(*v);
    if (auto v = floatValue(d, QStringLiteral("softness"))) setSoftness(*v);
    if (auto v = floatValue(d, QStringLiteral("opacity"))) setOpacity(*v);
    if (auto v = floatValue(d, QStringLiteral("brushSquish"))) setBrushSquish(*v);
    if (auto v = floatValue(d, QStringLiteral("brushRotate"))) setBrushRotateDeg(*v);
    if (auto v = floatValue(d, QStringLiteral("jitter"))) setJitter(*v);
    if (auto v = floatValue(d, QStringLiteral("spacing"))) setSpacing(*v);
    if (auto v = floatValue(d, QStringLiteral("brushPressureLowerThreshold")))
        setBrushPressureLowerThreshold(*v);
    if (auto v = boolValue(d, QStringLiteral("pressureCausesWidth"))) setPressureCausesWidth(*v);
    if (auto v = boolValue(d, QStringLiteral("velocityCausesWidth"))) setVelocityCausesWidth(*v);
    if (auto v = numberValue(d, QStringLiteral("velocityThinStrength"))) setVelocityThinStrength(*v);
    if (auto v = boolValue(d, QStringLiteral("pressureCausesOpacity"))) setPressureCausesOpacity(*v);
    if (auto v = boolValue(d, QStringLiteral("coalesceEvents"))) setCoalesceEvents(*v);
    if (auto v = boolValue(d, QStringLiteral("colorize"))) setColorize(*v);
    if (auto v = boolValue(d, QStringLiteral("smoothLines"))) setSmoothLines(*v);
    if (auto v = boolValue(d, QStringLiteral("rotateBrush"))) setRotateBrush(*v);
    if (auto v = boolValue(d, QStringLiteral("accumulativeDabs"))) setAccumulativeDabs(*v);
    if (auto v = floatValue(d, QStringLiteral("layerBlendOpacity"))) setLayerBlendOpacity(*v);
    if (auto v = numberValue(d, QStringLiteral("compositeMode"))) setCompositeMode(int(qint32(qint64(*v))));
    // The name and the category follow the dictionary, also when it has none.
    brushName_ = stringValue(d, QStringLiteral("brushName"));
    brushCategory_ = stringValue(d, QStringLiteral("category"));
    // A present key whose data does not decode sets a null image and so removes the current one,
    // whereas an absent key keeps it.
    if (d.contains(QStringLiteral("originalBrushImage")))
        setOriginalBrushImage(imageValue(d, QStringLiteral("originalBrushImage")));
    if (d.contains(QStringLiteral("preview"))) preview_ = imageValue(d, QStringLiteral("preview"));
    // QVariantMap is implicitly shared, so keeping the whole dictionary, image data included, does
    // not duplicate it.
    dictionaryLoadedFrom_ = d;
    haltUpdates_ = halted;
}

GVBrushStatePtr GVBrushState::brushWithPath(const QString &path, QString *reason) {
    const QFileInfo info(path);
    if (!info.isFile()) {
        if (reason) *reason = QStringLiteral("the file does not exist");
        return nullptr;
    }
    // The limit is inclusive: a file of exactly 67108864 bytes is still read.
    if (info.size() > kMaximumFileSize) {
        if (reason) *reason = QStringLiteral("the file is larger than 64 MiB");
        return nullptr;
    }
    ns::Error error;
    const QVariant plist = ns::PropertyList::propertyListWithContentsOfFile(path, nullptr, &error);
    // This one test catches both a failed read and a property list whose root is something else,
    // such as an array. The error object then decides which reason is reported.
    if (plist.typeId() != QMetaType::QVariantMap) {
        if (reason)
            *reason = error.isNull() ? QStringLiteral("the file is not a dictionary")
                                     : error.localizedDescription();
        return nullptr;
    }
    auto brush = brushWithDictionary(plist.toMap());
    // The path is not part of the dictionary, so it has to be set separately after loading.
    brush->setSettingsPath(path);
    return brush;
}

// Uses the full form with previews. The reason is touched only on failure, so callers should go by
// the returned value.
bool GVBrushState::writeToPath(const QString &path, QString *reason) const {
    ns::Error error;
    if (ns::PropertyList::writePropertyList(dictionaryRep(), path, ns::PropertyList::Format::XML, &error))
        return true;
    if (reason) *reason = error.localizedDescription();
    return false;
}
