// The drop-shadow and colour-overlay effects of a PSD layer: kept as descriptors under "DrSh" and
// "SoFi" of the layer's effects descriptor, read through typed accessors, written as the
// layer-effects descriptor of the "lfx2" block.

#include "psd/KLPSDDescriptor.h"
#include "psd/KLPSDLayer.h"
#include "psd/KLPSDStream.h"
#include "psd/KLPSDUtils.h"

#include <QHash>

namespace {

// Moves effect settings between plain values and the nested descriptors held in layerEffects_. The
// setters build a complete new descriptor and store it under its effect key; the lookups fetch it
// again, the effect getters unpack it into a value struct, and the writer serialises what the same
// lookups return. layerEffects_ is the shared state and may be null, so each lookup tests it
// first. Attribute keys are four characters, padded with spaces where needed, and the setters and
// the writer must spell them identically.
std::shared_ptr<KLPSDDescriptor> colorDescriptor(const QColor &color) {
    auto descriptor = std::make_shared<KLPSDDescriptor>();
    // Components are stored as doubles on a 0 to 255 scale without rounding, so a component of 0.5
    // becomes about 127.5.
    const QColor rgb = color.toRgb();
    descriptor->attributes().insert(QStringLiteral("Rd  "), rgb.redF() * 255.0);
    descriptor->attributes().insert(QStringLiteral("Grn "), rgb.greenF() * 255.0);
    descriptor->attributes().insert(QStringLiteral("Bl  "), rgb.blueF() * 255.0);
    return descriptor;
}

// Translates the four-byte blend key of a layer record into the string a descriptor uses for the
// same mode: "mul " gives "Mltp". Trailing spaces are part of both spellings.
QString overlayModeValue(uint32_t key) {
    // Built on the first call and then only read.
    static const QHash<uint32_t, QString> table = {
        {KLPSDFourCC("colr"), QStringLiteral("Clr ")},
        {KLPSDFourCC("dark"), QStringLiteral("Drkn")},
        {KLPSDFourCC("diff"), QStringLiteral("Dfrn")},
        {KLPSDFourCC("diss"), QStringLiteral("Dslv")},
        {KLPSDFourCC("div "), QStringLiteral("CDdg")},
        {KLPSDFourCC("hLit"), QStringLiteral("HrdL")},
        {KLPSDFourCC("hMix"), QStringLiteral("HrdM")},
        {KLPSDFourCC("hue "), QStringLiteral("H   ")},
        {KLPSDFourCC("idiv"), QStringLiteral("CBrn")},
        {KLPSDFourCC("lLit"), QStringLiteral("LnrL")},
        {KLPSDFourCC("smud"), QStringLiteral("Xclu")},
        {KLPSDFourCC("lbrn"), QStringLiteral("linearBurn")},
        {KLPSDFourCC("lddg"), QStringLiteral("linearDodge")},
        {KLPSDFourCC("lite"), QStringLiteral("Lghn")},
        {KLPSDFourCC("lum "), QStringLiteral("Lmns")},
        {KLPSDFourCC("mul "), QStringLiteral("Mltp")},
        {KLPSDFourCC("over"), QStringLiteral("Ovrl")},
        {KLPSDFourCC("pLit"), QStringLiteral("PnLt")},
        {KLPSDFourCC("sLit"), QStringLiteral("SftL")},
        {KLPSDFourCC("sat "), QStringLiteral("Strt")},
        {KLPSDFourCC("scrn"), QStringLiteral("Scrn")},
        {KLPSDFourCC("vLit"), QStringLiteral("VvdL")},
    };
    // A key missing from the table, "norm" and "pass" included, ends up as "Nrml" instead of
    // failing.
    return table.value(key, QStringLiteral("Nrml"));
}

} // namespace

// Null when the layer has no effects descriptor; callers test the pointer before using it.
std::shared_ptr<KLPSDDescriptor> KLPSDLayer::dropShadow() const {
    return layerEffects_ ? layerEffects_->descriptorForKey(QStringLiteral("DrSh")) : nullptr;
}

std::shared_ptr<KLPSDDescriptor> KLPSDLayer::colorOverlay() const {
    return layerEffects_ ? layerEffects_->descriptorForKey(QStringLiteral("SoFi")) : nullptr;
}

// Presence alone is not enough: a shadow that is stored but switched off gives false here, while
// dropShadowEffect() still returns it and the writer still writes it.
bool KLPSDLayer::hasDropShadow() const {
    const auto shadow = dropShadow();
    return shadow && shadow->dropShadowEnabled();
}

bool KLPSDLayer::hasColorOverlay() const {
    const auto overlay = colorOverlay();
    return overlay && overlay->colorOverlayEnabled();
}

// An empty optional means no shadow is stored. A disabled one comes back with its values and
// enabled set to false, so callers have to check that field too.
std::optional<GVPSDDropShadow> KLPSDLayer::dropShadowEffect() const {
    const auto shadow = dropShadow();
    if (!shadow) return std::nullopt;
    GVPSDDropShadow effect;
    effect.enabled = shadow->dropShadowEnabled();
    effect.color = shadow->dropShadowColor();
    effect.opacity = shadow->dropShadowOpacity();
    effect.angle = shadow->dropShadowAngle();
    effect.distance = shadow->dropShadowDistance();
    effect.spread = shadow->dropShadowSpread();
    effect.size = shadow->dropShadowSize();
    return effect;
}

std::optional<GVPSDColorOverlay> KLPSDLayer::colorOverlayEffect() const {
    const auto overlay = colorOverlay();
    if (!overlay) return std::nullopt;
    GVPSDColorOverlay effect;
    effect.enabled = overlay->colorOverlayEnabled();
    effect.color = overlay->colorOverlayColor();
    effect.opacity = overlay->colorOverlayOpacity();
    effect.blendMode = overlay->colorOverlayBlendMode();
    return effect;
}

// Replaces the whole shadow rather than editing it: nothing of an earlier descriptor survives.
// Passing false for enabled does not remove the shadow either; it is stored with "enab" 0 and goes
// on being written.
void KLPSDLayer::setDropShadowEnabled(bool enabled, const QColor &color, double opacity, double angle,
                                      double distance, double size) {
    // Created on first use, so a layer that never gets an effect keeps a null pointer.
    if (!layerEffects_) layerEffects_ = std::make_shared<KLPSDDescriptor>();
    auto shadow = std::make_shared<KLPSDDescriptor>();
    shadow->setPsd(psd());
    auto &a = shadow->attributes();
    a.insert(QStringLiteral("enab"), uint(enabled ? 1 : 0));
    a.insert(QStringLiteral("Md  "), QStringLiteral("Mltp"));
    a.insert(QStringLiteral("Opct"), opacity);
    a.insert(QStringLiteral("uglg"), uint(0));
    // The writer looks up "lagl", "Dstn", "Ckmt" and "blur" by these exact strings and falls back
    // to 0, so a misspelt key would lose its value silently.
    a.insert(QStringLiteral("lagl"), angle);
    a.insert(QStringLiteral("Dstn"), distance);
    a.insert(QStringLiteral("Ckmt"), 0.0);
    a.insert(QStringLiteral("blur"), size);
    // An invalid QColor leaves the "Clr " entry out altogether.
    if (color.isValid()) a.insert(QStringLiteral("Clr "), QVariant::fromValue(colorDescriptor(color)));
    // Touches the "DrSh" entry alone, so a colour overlay already stored beside it is kept.
    layerEffects_->attributes().insert(QStringLiteral("DrSh"), QVariant::fromValue(shadow));
}

void KLPSDLayer::setColorOverlayEnabled(bool enabled, const QColor &color, double opacity,
                                        uint32_t blendMode) {
    if (!layerEffects_) layerEffects_ = std::make_shared<KLPSDDescriptor>();
    auto overlay = std::make_shared<KLPSDDescriptor>();
    overlay->setPsd(psd());
    auto &a = overlay->attributes();
    a.insert(QStringLiteral("enab"), uint(enabled ? 1 : 0));
    // blendMode arrives as a four-byte key like that of a layer record, but the descriptor holds
    // the mode as a string.
    a.insert(QStringLiteral("Md  "), overlayModeValue(blendMode));
    a.insert(QStringLiteral("Opct"), opacity);
    if (color.isValid()) a.insert(QStringLiteral("Clr "), QVariant::fromValue(colorDescriptor(color)));
    layerEffects_->attributes().insert(QStringLiteral("SoFi"), QVariant::fromValue(overlay));
}

void KLPSDLayer::writeLayerEffectsDescriptorToStream(KLPSDStream &stream) {
    const auto shadow = dropShadow();
    const auto overlay = colorOverlay();
    stream.writeInt32(0);
    stream.writePSDStringOrFourByteID(KLPSDFourCC("null"));
    // The count has to equal the number of items written below. Other entries of layerEffects_ are
    // neither counted nor written.
    stream.writeInt32((shadow ? 1 : 0) + (overlay ? 1 : 0));
    if (shadow) {
        stream.writePSDStringOrFourByteID(KLPSDFourCC("DrSh"));
        stream.writeInt32(KLPSDFourCC("Objc"));
        // Five items of the shadow follow this call, "uglg" and the four unit values, which
        // matches the 5 passed here; the overlay adds none and passes 0.
        KLPSDDescriptor::writeEffectDescriptor(*shadow, KLPSDFourCC("DrSh"), 5, stream);
        stream.writePSDStringOrFourByteID(KLPSDFourCC("uglg"));
        stream.writeInt32(KLPSDFourCC("bool"));
        stream.writeInt8(shadow->boolValue(QStringLiteral("uglg")) ? 1 : 0);
        const std::pair<const char *, uint32_t> units[] = {{"lagl", KLPSDFourCC("#Ang")},
                                                           {"Dstn", KLPSDFourCC("#Pxl")},
                                                           {"Ckmt", KLPSDFourCC("#Pxl")},
                                                           {"blur", KLPSDFourCC("#Pxl")}};
        for (const auto &[key, unit] : units) {
            // Packs the characters with the first one in the highest byte: "lagl" becomes
            // 0x6C61676C. The cast to uint8_t keeps a negative char from spreading its sign bits
            // over the other bytes.
            stream.writePSDStringOrFourByteID((uint32_t(uint8_t(key[0])) << 24) |
                                              (uint32_t(uint8_t(key[1])) << 16) |
                                              (uint32_t(uint8_t(key[2])) << 8) | uint32_t(uint8_t(key[3])));
            stream.writeInt32(KLPSDFourCC("UntF"));
            stream.writeInt32(unit);
            // A missing attribute is written as 0 rather than skipped, so the item count stays
            // right.
            stream.writeDouble64(shadow->doubleValue(QString::fromLatin1(key), 0));
        }
    }
    if (overlay) {
        stream.writePSDStringOrFourByteID(KLPSDFourCC("SoFi"));
        stream.writeInt32(KLPSDFourCC("Objc"));
        KLPSDDescriptor::writeEffectDescriptor(*overlay, KLPSDFourCC("SoFi"), 0, stream);
    }
}
