#pragma once

#include "io/Codec.h"

namespace io {

// HEIC through libheif: the primary image at 8 bits or, for high-bit-depth files, 16 bits; encodes
// with HEVC at the requested quality or losslessly.
class HEIFCodec : public Codec {
public:
    QString type() const override;
    bool decode(const QByteArray &data, std::vector<DecodedFrame> &frames, ns::Error *error) const override;
    bool encode(const std::vector<EncodeFrame> &frames, const QVariantMap &containerProperties,
                QByteArray &out, ns::Error *error) const override;
};

} // namespace io
