#pragma once

#include "io/Codec.h"

namespace io {

// TGA of our own: colour-mapped, true-colour and grey images, plain or RLE, either origin; writes
// 24 or 32-bit true-colour images, RLE when the {TGA} Compression asks for it.
class TGACodec : public Codec {
public:
    QString type() const override;
    bool decode(const QByteArray &data, std::vector<DecodedFrame> &frames, ns::Error *error) const override;
    bool encode(const std::vector<EncodeFrame> &frames, const QVariantMap &containerProperties,
                QByteArray &out, ns::Error *error) const override;
};

} // namespace io
