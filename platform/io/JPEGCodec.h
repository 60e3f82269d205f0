#pragma once

#include "io/Codec.h"

namespace io {

// JPEG through libjpeg: grey, RGB and CMYK (turned into RGB) at 8 bits; a truncated stream is an
// error rather than a grey-filled image; embedded profile, density and progressive mode are kept.
class JPEGCodec : public Codec {
public:
    QString type() const override;
    bool decode(const QByteArray &data, std::vector<DecodedFrame> &frames, ns::Error *error) const override;
    bool encode(const std::vector<EncodeFrame> &frames, const QVariantMap &containerProperties,
                QByteArray &out, ns::Error *error) const override;
};

} // namespace io
