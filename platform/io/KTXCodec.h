#pragma once

#include "io/Codec.h"

namespace io {

// KTX 1.1 textures, written only: one uncompressed level of RGBA, 8-bit integers, 16-bit half floats
// or 32-bit floats by the image's depth (or the requested depth), straight alpha, the top row first
// (the file says so in its "KTXorientation" entry).
class KTXCodec : public Codec {
public:
    QString type() const override;
    bool decode(const QByteArray &data, std::vector<DecodedFrame> &frames, ns::Error *error) const override;
    bool encode(const std::vector<EncodeFrame> &frames, const QVariantMap &containerProperties,
                QByteArray &out, ns::Error *error) const override;
};

} // namespace io
