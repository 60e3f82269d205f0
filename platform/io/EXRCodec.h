#pragma once

#include "io/Codec.h"

namespace io {

// OpenEXR through its C library: the R, G, B (or Y) and A channels as half or float; writes half
// or float RGBA scan lines with ZIP compression.
class EXRCodec : public Codec {
public:
    QString type() const override;
    bool decode(const QByteArray &data, std::vector<DecodedFrame> &frames, ns::Error *error) const override;
    bool encode(const std::vector<EncodeFrame> &frames, const QVariantMap &containerProperties,
                QByteArray &out, ns::Error *error) const override;
};

} // namespace io
