#pragma once

#include "io/Codec.h"

namespace io {

// WebP through libwebp: lossy and lossless, with alpha and an embedded profile; a still image (the first
// frame of an animation is not composed here).
class WebPCodec : public Codec {
public:
    QString type() const override;
    bool decode(const QByteArray &data, std::vector<DecodedFrame> &frames, ns::Error *error) const override;
    bool encode(const std::vector<EncodeFrame> &frames, const QVariantMap &containerProperties,
                QByteArray &out, ns::Error *error) const override;
};

} // namespace io
