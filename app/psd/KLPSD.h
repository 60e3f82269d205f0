#pragma once

#include "cg/ColorSpace.h"
#include "cg/Image.h"
#include "layers/GVPSDLayerRecord.h"
#include "ns/Error.h"

#include <QByteArray>
#include <memory>
#include <mutex>

class KLPSDLayer;
class KLPSDStream;
namespace ci {
class CIImage;
}

// Error domains of the PSD code.
inline const QString KLPSDErrorDomain = QStringLiteral("8BPS");
inline const QString KLPSDResourceErrorDomain = QStringLiteral("8BIM");
inline const QString KLPSDChannelErrorDomain = QStringLiteral("com.kestrelloom.KLPSD");

// Logs through the PSD debug flag: printed to standard output only while it is on.
void KLPSDDebug(const QString &message);
void KLPSDSetDebug(bool flag);
bool KLPSDDebugEnabled();

// The in-memory PSD document: header values, the image resources used, a tree of KLPSDLayer under an
// invisible root group, and the merged composite. Reads version-1 grayscale 8-bit, RGB 8/16-bit and
// CMYK 8-bit files; writes layered RGB 8-bit files. A document is filled by one read, or populated and
// written. Reading and writing run on the caller's thread.
class KLPSD : public GVPSDDocumentRecord, public std::enable_shared_from_this<KLPSD> {
public:
    static constexpr uint32_t kMaximumDimension = 30000;

    KLPSD();
    ~KLPSD() override;
    static std::shared_ptr<KLPSD> create();

    // ---- Reading (KLPSD.cpp) ----
    // The document read from the file or the bytes, or none with the error (a missing file or a
    // truncated one sets no error, as the other readers of this format).
    static std::shared_ptr<KLPSD> imageWithContentsOfURL(const QString &path, ns::Error *error,
                                                         bool printDebugInfo = false);
    static std::shared_ptr<KLPSD> imageWithData(const QByteArray &data, ns::Error *error);
    // Only the merged composite, for opening a file flat when its layers cannot be read.
    static cg::ImageRef compositeImageWithData(const QByteArray &data, ns::Error *error);
    bool readData(const QByteArray &data, ns::Error *error, bool layers = true);
    bool readLayersFromStream(KLPSDStream &stream, ns::Error *error);
    static void printDebugInfoForFileAtURL(const QString &path);

    // ---- Writing (KLPSD+Writing.cpp) ----
    // The whole file onto the stream; false when a write fell short.
    bool writeToPSDStream(KLPSDStream &stream);
    QByteArray PSDData() override;
    // Writes a temporary file next to the target and renames it over the target only when every byte
    // was written; false (and the error) otherwise, the target keeping its previous content.
    bool writeToFile(const QString &path, ns::Error *error = nullptr);
    // The layer tree composited source-over (blend modes other than normal are not applied).
    std::shared_ptr<const ci::CIImage> compositeCIImage();
    QByteArray resoultionData() const;
    // The ICC data of the colour space, or the built-in fallback profile.
    QByteArray iccProfileForWriting();

    // ---- Fields ----
    uint16_t version() const { return version_; }
    uint16_t channels() const { return channels_; }
    uint32_t width() const override { return width_; }
    void setWidth(uint32_t width) override { width_ = width; }
    uint32_t height() const override { return height_; }
    void setHeight(uint32_t height) override { height_ = height; }
    uint16_t depth() const override { return depth_; }
    void setDepth(uint16_t depth) override { depth_ = depth; }
    uint16_t colorMode() const { return colorMode_; }
    float dpi() const override { return dpi_; }
    void setDpi(float dpi) override { dpi_ = dpi; }
    int32_t globalLightAngle() const { return globalLightAngle_; }
    void setGlobalLightAngle(int32_t angle) { globalLightAngle_ = angle; }
    bool compressLayerData() const { return compressLayerData_; }
    void setCompressLayerData(bool flag) override { compressLayerData_ = flag; }
    const QByteArray &colormapData() const { return colormapData_; }
    const QByteArray &iccProfile() const { return iccProfile_; }
    const QByteArray &slices() const { return slices_; }
    const std::shared_ptr<KLPSDLayer> &baseLayerGroup() const { return baseLayerGroup_; }
    const std::shared_ptr<KLPSDLayer> &compositeLayer() const { return compositeLayer_; }
    const cg::ImageRef &savingCompositeImageRef() const { return savingCompositeImageRef_; }
    void setSavingCompositeImageRef(const cg::ImageRef &image) override { savingCompositeImageRef_ = image; }
    cg::ColorSpaceRef colorSpace() override;
    void setColorSpace(const cg::ColorSpaceRef &space) override {
        std::lock_guard lock(spacesMutex_);
        colorSpace_ = space;
    }
    cg::ColorSpaceRef sourceCMYKColorSpace();
    cg::ColorSpaceRef sourceGrayscaleColorSpace();

    // ---- GVPSDDocumentRecord ----
    std::shared_ptr<GVPSDLayerRecord> layerRecordWithSize(QSizeF size) override;
    std::shared_ptr<GVPSDLayerRecord> baseLayerGroupRecord() override;

private:
    bool readHeaderAndResources(KLPSDStream &stream, ns::Error *error);
    bool readLayerAndMaskInfo(KLPSDStream &stream, ns::Error *error);
    bool readComposite(KLPSDStream &stream, ns::Error *error);
    void loadColorSpaceFromProfile();

    uint16_t version_ = 1;
    uint16_t channels_ = 4;
    uint32_t width_ = 0, height_ = 0;
    uint16_t depth_ = 8;
    uint16_t colorMode_ = 3;
    std::shared_ptr<KLPSDLayer> baseLayerGroup_;
    QByteArray colormapData_, iccProfile_, slices_;
    std::shared_ptr<KLPSDLayer> compositeLayer_;
    cg::ImageRef savingCompositeImageRef_;
    std::mutex spacesMutex_;
    cg::ColorSpaceRef colorSpace_, sourceCMYKColorSpace_, sourceGrayscaleColorSpace_;
    bool compressLayerData_ = true;
    float dpi_ = 72;
    int32_t globalLightAngle_ = 30;
};
