#pragma once

#include "io/Codec.h"

namespace io {

// PNG through libpng: grey, grey-alpha, RGB and RGBA at 8 or 16 bits; palette and low-depth images are
// expanded to 8 bits; embedded profile and physical resolution are read and written.
class PNGCodec : public Codec {
public:
    QString type() const override;
    bool decode(const QByteArray &data, std::vector<DecodedFrame> &frames, ns::Error *error) const override;
    bool encode(const std::vector<EncodeFrame> &frames, const QVariantMap &containerProperties,
                QByteArray &out, ns::Error *error) const override;
    // Several images make an animated PNG (acTL, fcTL and fdAT chunks written here).
    bool supportsMultipleImages() const override { return true; }

    // The image of a still 8-bit RGBA PNG with its alpha multiplied in as each row is unfiltered, the
    // same bytes as decoding it and converting it to premultiplied alpha (`raster.premultiplied` set,
    // the profile read as decode reads it). False for any other PNG and for data that is not a
    // PNG the fast reader takes: the caller then decodes it the usual way.
    static bool decodePremultipliedRGBA8(const QByteArray &data, Raster &raster);
};

} // namespace io
