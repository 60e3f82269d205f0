#pragma once

#include "io/Raster.h"

#include <QVariantMap>
#include <memory>
#include <vector>

namespace io {

// One decoded image of a file: its pixels and its property dictionary.
struct DecodedFrame {
    Raster raster;
    QVariantMap properties;
    // The image's EXIF block (starting with the TIFF header) for containers whose metadata the
    // metadata reader cannot find by itself (HEIF, AVIF, JPEG XL).
    QByteArray exif;
};

// One image handed to an encoder with its properties and encoding options.
struct EncodeFrame {
    Raster raster;
    QVariantMap properties;
};

// A format's decoder and encoder. Decoders get the whole file in memory, check every size read from
// it against the raster limits before allocating, and fail with an error, never a crash, on truncated
// or malformed data. Stateless and safe on any thread.
class Codec {
public:
    virtual ~Codec() = default;
    virtual QString type() const = 0;

    // Decodes every image of the data (the pages of a TIFF, the composed frames of a GIF); the
    // properties hold the format's own keys, to which the source adds the common ones.
    virtual bool decode(const QByteArray &data, std::vector<DecodedFrame> &frames,
                        ns::Error *error) const = 0;

    // Encodes the frames (more than one only where the format holds several images) with the
    // container properties; the codec converts each raster to a layout it stores.
    virtual bool encode(const std::vector<EncodeFrame> &frames, const QVariantMap &containerProperties,
                        QByteArray &out, ns::Error *error) const = 0;
    virtual bool supportsMultipleImages() const { return false; }

    // The codec for a type identifier; null for an unknown type.
    static const Codec *forType(const QString &type);
};

// Helpers shared by the codecs.
namespace codec {
// The lossy quality in 0…1 from the properties (kDestinationLossyCompressionQuality), else fallback.
double quality(const QVariantMap &properties, double fallback = 0.85);
// Whether the properties ask for lossless compression.
bool lossless(const QVariantMap &properties);
// The requested bits per component (kDestinationBitsPerComponent, or "Depth"), 0 when none.
int requestedDepth(const QVariantMap &properties);
// DPI requested by the properties ("DPIWidth"/"DPIHeight"), 0 when absent.
double dpiWidth(const QVariantMap &properties);
double dpiHeight(const QVariantMap &properties);
// Sets DPIWidth and DPIHeight when both are positive.
void setDPI(QVariantMap &properties, double x, double y);
} // namespace codec

} // namespace io
