#pragma once

#include <QColor>
#include <QMetaType>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <cstdint>
#include <memory>

class KLPSD;
class KLPSDStream;
class KLPSDTextEngineParser;

// A PSD action descriptor: a class id and keyed, typed items that may nest. Read from a stream (text
// and effects of layers, brush files), written for the layer-effects block. Nesting deeper than
// kMaximumDepth fails the descriptor instead of the stack.
class KLPSDDescriptor {
public:
    static constexpr int kMaximumDepth = 64;

    // Reads a descriptor at the stream's position (its name); none when the read fails. Stream
    // overruns propagate to the caller's entry point.
    static std::shared_ptr<KLPSDDescriptor>
    descriptorWithStream(KLPSDStream &stream, const std::shared_ptr<KLPSD> &psd, int depth = 0);
    bool readStream(KLPSDStream &stream, int depth = 0);
    void readEnumFromStream(KLPSDStream &stream);

    std::shared_ptr<KLPSD> psd() const { return psd_.lock(); }
    void setPsd(const std::shared_ptr<KLPSD> &psd) { psd_ = psd; }
    QVariantMap &attributes() { return attributes_; }
    const QVariantMap &attributes() const { return attributes_; }
    uint32_t classId() const { return classId_; }
    const QString &classIdString() const { return classIdString_; }
    uint32_t itemCount() const { return itemCount_; }
    QString description() const;

    // A nested descriptor stored under the key, or none.
    std::shared_ptr<KLPSDDescriptor> descriptorForKey(const QString &key) const;

    // ---- Effect accessors (on a "DrSh" or "SoFi" descriptor) ----
    bool dropShadowEnabled() const { return boolValue(QStringLiteral("enab")); }
    bool colorOverlayEnabled() const { return boolValue(QStringLiteral("enab")); }
    uint32_t dropShadowBlendMode() const;
    uint32_t colorOverlayBlendMode() const { return dropShadowBlendMode(); }
    double dropShadowOpacity() const { return doubleValue(QStringLiteral("Opct"), 0); }
    double colorOverlayOpacity() const { return doubleValue(QStringLiteral("Opct"), 1); }
    bool dropShadowUsesGlobalLight() const { return boolValue(QStringLiteral("uglg")); }
    double dropShadowAngle() const;
    double dropShadowDistance() const { return doubleValue(QStringLiteral("Dstn"), 0); }
    double dropShadowSpread() const { return doubleValue(QStringLiteral("Ckmt"), 0); }
    double dropShadowSize() const { return doubleValue(QStringLiteral("blur"), 0); }
    // sRGB; invalid when "Clr " holds no descriptor.
    QColor dropShadowColor() const;
    QColor colorOverlayColor() const { return dropShadowColor(); }

    // ---- Writing ----
    // The effect descriptor with `additionalItemCount` items that the caller writes after it.
    static void writeEffectDescriptor(const KLPSDDescriptor &effect, uint32_t classId,
                                      uint32_t additionalItemCount, KLPSDStream &stream);
    static void writePSDDescriptorString(const QString &string, KLPSDStream &stream);

    bool boolValue(const QString &key) const { return attributes_.value(key).toUInt() != 0; }
    double doubleValue(const QString &key, double fallback) const {
        return attributes_.contains(key) ? attributes_.value(key).toDouble() : fallback;
    }

private:
    bool readItem(KLPSDStream &stream, int depth);
    bool readListElement(KLPSDStream &stream, uint32_t type, QVariantList &list, int depth);

    std::weak_ptr<KLPSD> psd_;
    QVariantMap attributes_;
    uint32_t classId_ = 0;
    QString classIdString_;
    uint32_t itemCount_ = 0;
};

using KLPSDDescriptorPtr = std::shared_ptr<KLPSDDescriptor>;
Q_DECLARE_METATYPE(KLPSDDescriptorPtr)
