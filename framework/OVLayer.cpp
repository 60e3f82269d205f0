/*
 * Reads typed values out of the legacy dictionaries and applies a layer's common settings to a
 * drawing context. The readers return an empty optional for a missing key or an unexpected type,
 * which lets the loader leave a member as it was. Loading comes first; beginCompositing then turns
 * the stored mode and opacity into context state before the layer's content is drawn.
 */
#include "OVLayer.h"
#include "ns/Formatter.h"

#include <cmath>

namespace OVPropertyList {

std::optional<QString> string(const QVariantMap &dictionary, const QString &key) {
    const QVariant value = dictionary.value(key);
    if (value.typeId() != QMetaType::QString) return std::nullopt;
    return value.toString();
}

std::optional<double> number(const QVariantMap &dictionary, const QString &key) {
    const QVariant value = dictionary.value(key);
    if (!ns::isNumber(value)) return std::nullopt;
    const double number = value.toDouble();
    return std::isfinite(number) ? std::optional<double>(number) : std::nullopt;
}

// Text that is not a finite number gives 0 instead of counting as missing: " 12.5 " gives 12.5,
// "abc" gives 0.
std::optional<double> numberOrNumericString(const QVariantMap &dictionary, const QString &key) {
    if (auto value = number(dictionary, key)) return value;
    const auto text = string(dictionary, key);
    if (!text) return std::nullopt;
    bool ok = false;
    const double value = text->trimmed().toDouble(&ok);
    return ok && std::isfinite(value) ? std::optional<double>(value) : std::optional<double>(0);
}

std::optional<bool> boolean(const QVariantMap &dictionary, const QString &key) {
    const QVariant value = dictionary.value(key);
    if (ns::isNumber(value)) return value.toDouble() != 0;
    if (value.typeId() != QMetaType::QString) return std::nullopt;
    const QString text = value.toString().trimmed();
    qsizetype i = 0;
    if (i < text.size() && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) ++i;
    // Leading zeros are skipped so that the first significant character decides: "-007" reaches 7
    // and is true, "+0" runs out of text and is false, "no" stops at n and is false.
    while (i < text.size() && text[i] == QLatin1Char('0'))
        ++i;
    if (i >= text.size()) return false;
    const QChar c = text[i];
    return c == QLatin1Char('Y') || c == QLatin1Char('y') || c == QLatin1Char('T') || c == QLatin1Char('t') ||
           (c >= QLatin1Char('1') && c <= QLatin1Char('9'));
}

bool isYES(const QVariantMap &dictionary, const QString &key) {
    return string(dictionary, key) == QStringLiteral("YES");
}

std::optional<QByteArray> data(const QVariantMap &dictionary, const QString &key) {
    const QVariant value = dictionary.value(key);
    if (value.typeId() != QMetaType::QByteArray) return std::nullopt;
    return value.toByteArray();
}

// The format is detected from the bytes; unrecognised data gives an invalid QVariant.
QVariant unarchived(const QByteArray &data, const ns::ArchiveReadLimits &limits) {
    if (ns::TypedStream::isTypedStream(data)) return ns::TypedStream::unarchivedRootObject(data, limits);
    if (ns::KeyedArchive::isKeyedArchive(data)) return ns::KeyedArchive::unarchivedRootObject(data, limits);
    return {};
}

std::optional<cg::BlendMode> blendMode(int number) {
    // The range is checked before the cast, so a number from a file never becomes an enum value
    // past PlusLighter.
    if (number < 0 || number > int(cg::BlendMode::PlusLighter)) return std::nullopt;
    return cg::BlendMode(number);
}

} // namespace OVPropertyList

void OVLayer::loadPropertyListRepresentation(const QVariantMap &dictionary) {
    if (auto visible = OVPropertyList::boolean(dictionary, QStringLiteral("visible"))) visible_ = *visible;
    if (auto mode = OVPropertyList::number(dictionary, QStringLiteral("compositingMode")))
        compositingMode_ = int(std::clamp(*mode, -1e9, 1e9));
    if (auto opacity = OVPropertyList::number(dictionary, QStringLiteral("opacity")))
        opacity_ = float(*opacity);
    if (auto name = OVPropertyList::string(dictionary, QStringLiteral("layerName"))) layerName_ = *name;
}

void OVLayer::drawInContext(cg::Context &) {}

bool OVLayer::beginCompositing(cg::Context &context, bool blendModeInsideLayer) const {
    // Modes of 0 and below, or too large, leave the context's current blend mode alone.
    const auto mode = compositingMode_ >= 1 ? OVPropertyList::blendMode(compositingMode_) : std::nullopt;
    if (mode) context.setBlendMode(*mode);
    // At full opacity no transparency layer is begun, so the caller must not end one.
    if (opacity_ == 1.0f) return false;
    // Alpha and blend mode are set before the layer begins so that they apply to the finished
    // group as a whole, not to each shape in it.
    context.setAlpha(std::clamp(double(opacity_), 0.0, 1.0));
    context.beginTransparencyLayer();
    if (mode && blendModeInsideLayer) context.setBlendMode(*mode);
    return true;
}
