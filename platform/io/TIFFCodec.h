#pragma once

#include "io/Codec.h"

namespace io {

// TIFF through libtiff: every page, at 8 or 16 bits or as float, grey, RGB or CMYK (turned into RGB),
// with or without alpha; writes several pages with the compression of the {TIFF} dictionary.
class TIFFCodec : public Codec {
public:
    QString type() const override;
    bool decode(const QByteArray &data, std::vector<DecodedFrame> &frames, ns::Error *error) const override;
    bool encode(const std::vector<EncodeFrame> &frames, const QVariantMap &containerProperties,
                QByteArray &out, ns::Error *error) const override;
    bool supportsMultipleImages() const override { return true; }
};

} // namespace io
