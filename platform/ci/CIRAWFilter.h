#pragma once

#include "cg/Image.h"
#include "ns/Error.h"

#include <QHash>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <array>
#include <memory>
#include <optional>
#include <vector>

namespace ci {

// The older input keys of the RAW filter; their attribute descriptions give the adjustments' ranges.
inline const QString kCIInputEVKey = QStringLiteral("inputEV");
inline const QString kCIInputBiasKey = QStringLiteral("inputBias");
inline const QString kCIInputBoostKey = QStringLiteral("inputBoost");
inline const QString kCIInputBoostShadowAmountKey = QStringLiteral("inputBoostShadowAmount");
inline const QString kCIInputLuminanceNoiseReductionAmountKey =
    QStringLiteral("inputLuminanceNoiseReductionAmount");
inline const QString kCIInputColorNoiseReductionAmountKey = QStringLiteral("inputColorNoiseReductionAmount");
inline const QString kCIInputNeutralTemperatureKey = QStringLiteral("inputNeutralTemperature");
inline const QString kCIInputNeutralTintKey = QStringLiteral("inputNeutralTint");
inline const QString kCIInputBaselineExposureKey = QStringLiteral("inputBaselineExposure");
inline const QString kCIInputNoiseReductionSharpnessAmountKey =
    QStringLiteral("inputNoiseReductionSharpnessAmount");
inline const QString kCIInputEnableChromaticNoiseTrackingKey =
    QStringLiteral("inputEnableChromaticNoiseTracking");
inline const QString kCIInputEnableSharpeningKey = QStringLiteral("inputEnableSharpening");
inline const QString kCIInputNoiseReductionAmountKey = QStringLiteral("inputNoiseReductionAmount");

// The range of an adjustment as its older input key describes it.
struct CIRAWAttribute {
    double minimum = 0, maximum = 1;
    double sliderMinimum = 0, sliderMaximum = 1;
    double defaultValue = 0;
    QString description;
};

// A camera RAW file developed into an image: the file is demosaicked (AHD) to 16-bit linear sRGB
// once per decode mode, and the adjustments are applied to that in linear light. Exposure and the
// file's baseline exposure are gains of 2^EV. Detail, local tone mapping, moiré reduction and lens
// correction are not done and are reported unsupported. Draft mode decodes at half size. Not shared
// between threads.
class CIRAWFilter {
public:
    ~CIRAWFilter();
    CIRAWFilter(const CIRAWFilter &) = delete;
    CIRAWFilter &operator=(const CIRAWFilter &) = delete;

    // The filter of the file; none (and the error) when the decoder cannot read it.
    static std::shared_ptr<CIRAWFilter> filterWithImageURL(const QString &path, ns::Error *error = nullptr);

    QString path() const { return path_; }
    // The developed size at full quality and scale 1 (after the camera's orientation).
    QSize nativeSize() const { return nativeSize_; }
    // The significant bits of the sensor's samples (14 for most cameras).
    int bitsPerSample() const { return bitsPerSample_; }
    QString cameraMake() const { return make_; }
    QString cameraModel() const { return model_; }
    // The name of the colour profile the file names; empty (as for camera files) when it names none.
    QString profileName() const { return profileName_; }
    // The metadata a document keeps: camera make and model, depth and size.
    QVariantMap properties() const;
    static QString decoderVersion();

    double exposure() const { return exposure_; }
    void setExposure(double ev) { exposure_ = ev; }
    // The file's baseline exposure (DNG), in EV; 0 when the file has none. Settable like the others.
    double baselineExposure() const { return baselineExposure_; }
    void setBaselineExposure(double ev) { baselineExposure_ = ev; }

    // The adjustments by property name (the names of the settings dictionary): "shadowBias" (a black
    // offset), "boostAmount" (our tone curve, 0 is linear), "boostShadowAmount" (its shadow lift),
    // "luminanceNoiseReductionAmount" and "colorNoiseReductionAmount" (the decoder's wavelet threshold
    // and median passes), "neutralTemperature" (kelvin; starts at the file's as-shot light) and
    // "neutralTint" (the light's offset along the isotemperature line, positive towards green, so that
    // a larger value turns the picture magenta; starts at the as-shot light's), "contrastAmount" (an
    // S-curve around mid-grey), "sharpnessAmount" (an unsharp mask on luminance), "gamutMappingEnabled" (a
    // soft compression into the output range instead of a clip), "extendedDynamicRangeAmount" (0 … 2:
    // the 32-bit output keeps highlights up to 4^amount times white; 0 is the standard range), and the
    // stored-only "detailAmount", "localToneMapAmount", "moireReductionAmount", "lensCorrectionEnabled";
    // also "exposure" and "baselineExposure". An unknown name answers an invalid value and is not set;
    // values are clamped to the key's range.
    QVariant valueForKey(const QString &property) const;
    bool setValueForKey(const QString &property, const QVariant &value);
    // The sixteen properties a settings dictionary holds.
    static QStringList settingsPropertyNames();
    // The attribute description of an older input key; none for other keys.
    std::optional<CIRAWAttribute> attributesForKey(const QString &legacyKey) const;
    // The colour temperature of the light the file was shot in, estimated from its as-shot neutral.
    double asShotTemperature() const { return asShotTemperature_; }
    // Its tint (positive towards green, as the temperature-and-tint filter's white points).
    double asShotTint() const { return asShotTint_; }
    double neutralTemperature() const { return adjustment("neutralTemperature"); }
    double neutralTint() const { return adjustment("neutralTint"); }
    // The matrix on linear sRGB that the white balance applies (the identity at the as-shot light).
    std::array<double, 9> whiteBalanceMatrix() const;
    bool isContrastSupported() const { return true; }
    bool isSharpnessSupported() const { return true; }
    bool isDraftModeEnabled() const { return draftMode_; }
    void setDraftModeEnabled(bool draft);
    // Scales the output after decoding (1 is full size).
    double scaleFactor() const { return scaleFactor_; }
    void setScaleFactor(double factor) { scaleFactor_ = factor > 0 ? factor : 1; }

    bool isDetailSupported() const { return false; }
    bool isLocalToneMapSupported() const { return false; }
    bool isMoireReductionSupported() const { return false; }
    bool isLensCorrectionSupported() const { return false; }

    // The developed image in linear sRGB with 8, 16 or 32 (float) bits per component; none when the
    // file cannot be decoded.
    cg::ImageRef outputImage(int bitsPerComponent = 16, ns::Error *error = nullptr);
    // The same developed image in sRGB for 8 and 16 bits (the sRGB transfer applied, as documents and
    // screens take it); 32 bits stay in extended linear light.
    cg::ImageRef outputImageInSRGB(int bitsPerComponent = 16, ns::Error *error = nullptr);

private:
    CIRAWFilter() = default;
    bool decode(ns::Error *error);
    cg::ImageRef develop(int bitsPerComponent, bool encodeSRGB, ns::Error *error);

    QString path_;
    QSize nativeSize_;
    int bitsPerSample_ = 16;
    QString make_, model_, profileName_;
    double exposure_ = 0;
    double baselineExposure_ = 0;
    bool draftMode_ = false;
    double scaleFactor_ = 1;
    // The decoded linear pixels (RGB, 16 bits) of the current mode.
    std::shared_ptr<const uint16_t> decoded_;
    QSize decodedSize_;
    bool decodedDraft_ = false;
    float decodedThreshold_ = 0;
    int decodedMedianPasses_ = 0;
    double asShotTemperature_ = 6500;
    double asShotTint_ = 0;
    QHash<QString, double> adjustments_;

    double adjustment(const char *name) const { return adjustments_.value(QLatin1String(name)); }
    float noiseThreshold() const;
    int medianPasses() const;
};

using CIRAWFilterRef = std::shared_ptr<CIRAWFilter>;

} // namespace ci
