#pragma once

#include <QVariantMap>

#include "cg/ColorSpace.h"
#include "cg/Image.h"

#include <QByteArray>
#include <QColor>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

// The PSD model as the layers convert themselves to and from it. The PSD library (app/psd) sits above
// the layers and implements both interfaces; the layers only see these accessors.

// A drop-shadow effect of a PSD layer record: opacity in percent, angle in degrees, distance and size
// in pixels; an invalid colour when the effect stores none.
struct GVPSDDropShadow {
    bool enabled = false;
    QColor color;
    double opacity = 0;
    double angle = 0;
    double distance = 0;
    double spread = 0;
    double size = 0;
};

// A colour-overlay effect: opacity in percent, the PSD blend key ("norm", "scrn", ...).
struct GVPSDColorOverlay {
    bool enabled = false;
    QColor color;
    double opacity = 100;
    uint32_t blendMode = 0x6E6F726D; // "norm"
};

// One layer record of a PSD document. Frames are canvas rectangles with the origin at the bottom left
// (x = left, y = document height − bottom). Images are top row first. Used on one thread.
class GVPSDLayerRecord {
public:
    virtual ~GVPSDLayerRecord() = default;

    virtual QString layerName() const = 0;
    virtual void setLayerName(const QString &name) = 0;
    // 0 … 255.
    virtual uint8_t opacity() const = 0;
    virtual void setOpacity(uint8_t opacity) = 0;
    virtual bool visible() const = 0;
    virtual void setVisible(bool visible) = 0;
    virtual bool transparencyProtected() const = 0;
    virtual void setTransparencyProtected(bool flag) = 0;
    // A four-character PSD blend key, the first character in the most significant byte.
    virtual uint32_t blendMode() const = 0;
    virtual void setBlendMode(uint32_t key) = 0;
    virtual QRectF frame() const = 0;
    virtual void setFrame(const QRectF &frame) = 0;
    virtual cg::ImageRef image() const = 0;
    virtual void setImage(const cg::ImageRef &image) = 0;
    // A grey image; setting it records its pixel size as the mask's size.
    virtual cg::ImageRef mask() const = 0;
    virtual void setMask(const cg::ImageRef &mask) = 0;
    // The value outside the mask's rectangle (0 black, 255 white).
    virtual uint8_t maskColor() const = 0;
    virtual QRectF maskFrame() const = 0;
    virtual void setMaskFrame(const QRectF &frame) = 0;
    // The mask is switched off (the "disabled" flag of the mask record): kept, but not applied.
    virtual bool maskDisabled() const = 0;
    virtual void setMaskDisabled(bool disabled) = 0;
    virtual bool isGroup() const = 0;
    virtual void setIsGroup(bool flag) = 0;
    virtual bool isText() const = 0;
    // A text record's parsed engine data ("EngineData" of its text descriptor); empty for other records.
    virtual QVariantMap textEngineProperties() const { return {}; }
    // The children of a group, top first.
    virtual std::vector<std::shared_ptr<GVPSDLayerRecord>> sublayerRecords() const = 0;
    virtual void addLayerToGroup(const std::shared_ptr<GVPSDLayerRecord> &layer) = 0;

    // ---- Effects ----
    // True when the record holds an enabled drop shadow.
    virtual bool hasDropShadow() const = 0;
    virtual std::optional<GVPSDDropShadow> dropShadowEffect() const = 0;
    virtual std::optional<GVPSDColorOverlay> colorOverlayEffect() const = 0;
    virtual void setDropShadowEnabled(bool enabled, const QColor &color, double opacity, double angle,
                                      double distance, double size) = 0;
    virtual void setColorOverlayEnabled(bool enabled, const QColor &color, double opacity,
                                        uint32_t blendMode) = 0;
};

// A PSD document as the layers and the document reach it: the canvas facts, the root group and new
// records. Reading answers them from the file; saving sets them, adds records and asks for the bytes.
class GVPSDDocumentRecord {
public:
    virtual ~GVPSDDocumentRecord() = default;

    // A new record of the size (cut to whole pixels) belonging to this document.
    virtual std::shared_ptr<GVPSDLayerRecord> layerRecordWithSize(QSizeF size) = 0;
    virtual std::shared_ptr<GVPSDLayerRecord> baseLayerGroupRecord() = 0;

    virtual uint32_t width() const = 0;
    virtual void setWidth(uint32_t width) = 0;
    virtual uint32_t height() const = 0;
    virtual void setHeight(uint32_t height) = 0;
    // Bits per channel.
    virtual uint16_t depth() const = 0;
    virtual void setDepth(uint16_t depth) = 0;
    virtual float dpi() const = 0;
    virtual void setDpi(float dpi) = 0;
    // The document's colour space (Generic RGB when the file names none).
    virtual cg::ColorSpaceRef colorSpace() = 0;
    virtual void setColorSpace(const cg::ColorSpaceRef &space) = 0;
    virtual void setCompressLayerData(bool flag) = 0;
    virtual void setSavingCompositeImageRef(const cg::ImageRef &image) = 0;
    // The encoded file.
    virtual QByteArray PSDData() = 0;
};
