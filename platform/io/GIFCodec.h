#pragma once

#include "io/Codec.h"

namespace io {

// GIF through giflib: every frame composed onto the logical screen with its disposal, so that image i
// is what a viewer shows at frame i; writes still and animated GIFs with a median-cut palette.
class GIFCodec : public Codec {
public:
    QString type() const override;
    bool decode(const QByteArray &data, std::vector<DecodedFrame> &frames, ns::Error *error) const override;
    bool encode(const std::vector<EncodeFrame> &frames, const QVariantMap &containerProperties,
                QByteArray &out, ns::Error *error) const override;
    bool supportsMultipleImages() const override { return true; }
};

} // namespace io
