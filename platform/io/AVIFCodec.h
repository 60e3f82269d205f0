#pragma once

#include "io/Codec.h"

namespace io {

// AVIF through libavif: 8, 10 and 12-bit images (above 8 bits decoded to 16 bits); encodes at the
// requested quality or losslessly.
class AVIFCodec : public Codec {
public:
    QString type() const override;
    bool decode(const QByteArray &data, std::vector<DecodedFrame> &frames, ns::Error *error) const override;
    bool encode(const std::vector<EncodeFrame> &frames, const QVariantMap &containerProperties,
                QByteArray &out, ns::Error *error) const override;
};

} // namespace io
