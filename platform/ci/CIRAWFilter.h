#pragma once

#include "cg/Image.h"
#include "ns/Error.h"

#include <QSize>
#include <QString>
#include <QVariantMap>
#include <memory>
#include <vector>

namespace ci {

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
    // The metadata a document keeps: camera make and model, depth and size.
    QVariantMap properties() const;
    static QString decoderVersion();

    double exposure() const { return exposure_; }
    void setExposure(double ev) { exposure_ = ev; }
    // The file's baseline exposure (DNG), in EV; 0 when the file has none.
    double baselineExposure() const { return baselineExposure_; }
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

private:
    CIRAWFilter() = default;
    bool decode(ns::Error *error);

    QString path_;
    QSize nativeSize_;
    int bitsPerSample_ = 16;
    QString make_, model_;
    double exposure_ = 0;
    double baselineExposure_ = 0;
    bool draftMode_ = false;
    double scaleFactor_ = 1;
    // The decoded linear pixels (RGB, 16 bits) of the current mode.
    std::vector<uint16_t> decoded_;
    QSize decodedSize_;
    bool decodedDraft_ = false;
};

using CIRAWFilterRef = std::shared_ptr<CIRAWFilter>;

} // namespace ci
