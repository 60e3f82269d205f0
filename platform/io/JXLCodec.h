#pragma once

#include "io/Codec.h"

namespace io {

// JPEG XL through libjxl: 8-bit, 16-bit and float images with alpha and profile; encodes lossy at the
// requested quality or losslessly at the requested depth.
class JXLCodec : public Codec {
public:
    QString type() const override;
    bool decode(const QByteArray &data, std::vector<DecodedFrame> &frames, ns::Error *error) const override;
    bool encode(const std::vector<EncodeFrame> &frames, const QVariantMap &containerProperties,
                QByteArray &out, ns::Error *error) const override;
};

} // namespace io
