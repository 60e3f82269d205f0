#pragma once

#include "cg/Image.h"
#include "layers/GVPSDLayerRecord.h"
#include "ns/Error.h"

#include <QByteArray>
#include <QRectF>
#include <QString>
#include <array>
#include <memory>
#include <vector>

class KLPSD;
class KLPSDDescriptor;
class KLPSDStream;

// One layer of a PSD document: a pixel layer, a group, a text layer, the composite or the root group.
// Bounds are document pixels with the origin at the top left; `frame` answers them with the origin at
// the bottom left. The document owns its root group; a layer refers to its document and its parent
// weakly. Used on one thread (channel assembly fans out inside one call).
class KLPSDLayer : public GVPSDLayerRecord, public std::enable_shared_from_this<KLPSDLayer> {
public:
    // Each side of a layer or mask rectangle, and the bytes of one plane, are capped so that a tiny
    // file cannot ask for huge allocations.
    static constexpr int64_t kMaximumSide = 300000;
    static constexpr int64_t kMaximumPlaneBytes = int64_t(1) << 31;
    static constexpr int kMaximumChannels = 10;

    KLPSDLayer();
    ~KLPSDLayer() override;

    // A layer read from the stream's record; none (and the error) on failure.
    static std::shared_ptr<KLPSDLayer> layerWithStream(KLPSDStream &stream, const std::shared_ptr<KLPSD> &psd,
                                                       ns::Error *error);
    static std::shared_ptr<KLPSDLayer> layerWithSize(QSizeF size, const std::shared_ptr<KLPSD> &psd);
    static std::shared_ptr<KLPSDLayer> baseLayer();

    // ---- Record reading (KLPSDLayer.cpp) ----
    bool readLayerInfo(KLPSDStream &stream, ns::Error *error);

    // ---- Channel data (KLPSDLayer+Channels.cpp) ----
    // Reads the planes of this layer's channels and assembles image and mask. `lineLengths` holds the
    // composite's PackBits row counts (composite form only).
    bool readImageDataFromStream(KLPSDStream &stream, const std::vector<uint16_t> *lineLengths,
                                 bool needReadPlaneInfo, ns::Error *error);
    bool readCompositeImageDataFromStream(KLPSDStream &stream, uint16_t encoding, ns::Error *error);
    void setupChannelIdsForCompositeRead();
    int16_t channelIdForRow(int slot) const {
        return slot >= 0 && slot < kMaximumChannels ? channelIds_[slot] : 0;
    }

    // ---- Writing (KLPSDLayer+Writing.cpp) ----
    void writeLayerInfoToStream(KLPSDStream &stream);
    void writeImageDataToStream(KLPSDStream &stream);
    void writeGroupMarkerToStream(KLPSDStream &stream);
    void packBitmapDataForWriting();
    // Writes this layer's image as a one-layer PSD file; false when it could not be written.
    bool writeToFileAsPSD(const QString &path, ns::Error *error = nullptr);

    // ---- Effects (KLPSDLayer+Effects.cpp) ----
    void writeLayerEffectsDescriptorToStream(KLPSDStream &stream);
    std::shared_ptr<KLPSDDescriptor> dropShadow() const;
    std::shared_ptr<KLPSDDescriptor> colorOverlay() const;
    bool hasColorOverlay() const;
    void setColorOverlayEnabled(bool enabled, const QColor &color, double opacity) {
        setColorOverlayEnabled(enabled, color, opacity, 0x6E6F726D);
    }

    // ---- GVPSDLayerRecord ----
    QString layerName() const override { return layerName_; }
    void setLayerName(const QString &name) override { layerName_ = name; }
    uint8_t opacity() const override { return opacity_; }
    void setOpacity(uint8_t opacity) override { opacity_ = opacity; }
    bool visible() const override { return visible_; }
    void setVisible(bool visible) override { visible_ = visible; }
    bool transparencyProtected() const override { return transparencyProtected_; }
    void setTransparencyProtected(bool flag) override { transparencyProtected_ = flag; }
    uint32_t blendMode() const override { return blendMode_; }
    void setBlendMode(uint32_t key) override { blendMode_ = key; }
    QRectF frame() const override;
    void setFrame(const QRectF &frame) override;
    cg::ImageRef image() const override { return image_; }
    void setImage(const cg::ImageRef &image) override { image_ = image; }
    cg::ImageRef mask() const override { return mask_; }
    void setMask(const cg::ImageRef &mask) override;
    uint8_t maskColor() const override { return maskColor_; }
    QRectF maskFrame() const override;
    void setMaskFrame(const QRectF &frame) override;
    bool maskDisabled() const override { return maskDisabled_; }
    void setMaskDisabled(bool disabled) override { maskDisabled_ = disabled; }
    bool isGroup() const override { return isGroup_; }
    void setIsGroup(bool flag) override { isGroup_ = flag; }
    bool isText() const override { return isText_; }
    QVariantMap textEngineProperties() const override;
    std::vector<std::shared_ptr<GVPSDLayerRecord>> sublayerRecords() const override;
    void addLayerToGroup(const std::shared_ptr<GVPSDLayerRecord> &layer) override;
    bool hasDropShadow() const override;
    std::optional<GVPSDDropShadow> dropShadowEffect() const override;
    std::optional<GVPSDColorOverlay> colorOverlayEffect() const override;
    void setDropShadowEnabled(bool enabled, const QColor &color, double opacity, double angle,
                              double distance, double size) override;
    void setColorOverlayEnabled(bool enabled, const QColor &color, double opacity,
                                uint32_t blendMode) override;

    // ---- Plain fields ----
    int32_t top() const { return top_; }
    int32_t left() const { return left_; }
    int32_t bottom() const { return bottom_; }
    int32_t right() const { return right_; }
    void setBounds(int32_t top, int32_t left, int32_t bottom, int32_t right);
    int32_t width() const { return width_; }
    int32_t height() const { return height_; }
    uint16_t channels() const { return channels_; }
    int32_t maskTop() const { return maskTop_; }
    int32_t maskLeft() const { return maskLeft_; }
    int32_t maskBottom() const { return maskBottom_; }
    int32_t maskRight() const { return maskRight_; }
    int32_t maskWidth() const { return maskWidth_; }
    int32_t maskHeight() const { return maskHeight_; }
    uint32_t layerId() const { return layerId_; }
    uint32_t dividerType() const { return dividerType_; }
    void setDividerType(uint32_t type) { dividerType_ = type; }
    bool isComposite() const { return isComposite_; }
    void setIsComposite(bool flag) { isComposite_ = flag; }
    bool isBase() const { return isBase_; }
    const std::vector<std::shared_ptr<KLPSDLayer>> &layers() const { return layers_; }
    void addLayer(const std::shared_ptr<KLPSDLayer> &layer) { layers_.push_back(layer); }
    std::shared_ptr<KLPSDLayer> parent() const { return parent_.lock(); }
    void setParent(const std::shared_ptr<KLPSDLayer> &parent) { parent_ = parent; }
    std::shared_ptr<KLPSD> psd() const { return psd_.lock(); }
    void setPsd(const std::shared_ptr<KLPSD> &psd) { psd_ = psd; }
    const std::shared_ptr<KLPSDDescriptor> &textDescriptor() const { return textDescriptor_; }
    const std::shared_ptr<KLPSDDescriptor> &layerEffects() const { return layerEffects_; }
    void setLayerEffects(const std::shared_ptr<KLPSDDescriptor> &effects) { layerEffects_ = effects; }
    const std::vector<QByteArray> &packedDatas() const { return packedDatas_; }
    // Packs the channels a later write copies (PackBits channels of a pixel layer when compressing, and
    // the mask channel); nothing for channels written raw. Safe to run for different layers at once.
    void prepareChannelsForWriting(bool compress);
    // The bytes of this record's channel data in the file: the sum of its channels' lengths.
    qint64 channelDataLength() const;
    // Records a group's subtree writes: 1 per layer, 2 + its own count per group.
    long countOfSubLayers() const;

private:
    friend class KLPSD;
    bool readMaskData(KLPSDStream &stream);
    bool readTextBlock(KLPSDStream &block);
    bool readAdditionalInfo(KLPSDStream &stream, qint64 end, bool evenLength, ns::Error *error);
    // Channel plane decoding and assembly (KLPSDLayer+Channels.cpp).
    bool planeSize(int16_t id, int64_t *width, int64_t *height) const;
    bool readPlaneFromStream(KLPSDStream &stream, const std::vector<uint16_t> *lineLengths,
                             bool needReadPlaneInfo, int planeNum, int compositePlane, QByteArray *plane,
                             ns::Error *error);
    bool assemble8(const QByteArray planes[5], bool present[5], const QByteArray &maskPlane,
                   ns::Error *error);
    bool assemble16(const QByteArray planes[5], bool present[5], const QByteArray &maskPlane,
                    ns::Error *error);
    void writeChannelListEntry(KLPSDStream &stream, int16_t id, uint32_t length);
    QByteArray extraDataForWriting(bool groupEnd);
    // The layer's un-premultiplied BGRA pixels (or premultiplied for the composite) in the document's
    // space, and its mask plane; empty when there is nothing to draw.
    QByteArray bgraPixelsForWriting() const;
    QByteArray maskPlaneForWriting() const;
    // Whether the record lists a mask channel (layers and groups alike).
    bool hasMaskChannel() const;
    // The whole mask channel as written (compression code and data), made once.
    const QByteArray &maskChannelForWriting(bool compress);

    int32_t top_ = 0, left_ = 0, bottom_ = 0, right_ = 0, width_ = 0, height_ = 0;
    uint16_t channels_ = 0;
    std::array<int16_t, kMaximumChannels> channelIds_{};
    std::array<uint32_t, kMaximumChannels> channelLengths_{};
    uint32_t blendMode_ = 0x6E6F726D;
    uint8_t opacity_ = 255;
    bool visible_ = true;
    bool transparencyProtected_ = false;
    int32_t maskTop_ = 0, maskLeft_ = 0, maskBottom_ = 0, maskRight_ = 0, maskWidth_ = 0, maskHeight_ = 0;
    uint8_t maskColor_ = 0;
    bool maskDisabled_ = false;
    uint32_t layerId_ = 0;
    QString layerName_;
    uint32_t dividerType_ = 0;
    bool isGroup_ = false, isText_ = false, isComposite_ = false, isBase_ = false;
    std::vector<std::shared_ptr<KLPSDLayer>> layers_;
    std::weak_ptr<KLPSDLayer> parent_;
    std::weak_ptr<KLPSD> psd_;
    std::shared_ptr<KLPSDDescriptor> textDescriptor_;
    std::shared_ptr<KLPSDDescriptor> layerEffects_;
    cg::ImageRef image_;
    cg::ImageRef mask_;
    std::vector<QByteArray> packedDatas_;
    QByteArray maskChannel_;
    bool packed_ = false;
};
