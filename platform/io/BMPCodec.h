#pragma once

#include "io/Codec.h"

namespace io {

// BMP of our own: 1, 4, 8 (with RLE), 16, 24 and 32-bit files, bottom-up and top-down; writes 24-bit
// or, with alpha, 32-bit BITMAPV4 files.
class BMPCodec : public Codec {
public:
    QString type() const override;
    bool decode(const QByteArray &data, std::vector<DecodedFrame> &frames, ns::Error *error) const override;
    bool encode(const std::vector<EncodeFrame> &frames, const QVariantMap &containerProperties,
                QByteArray &out, ns::Error *error) const override;
};

} // namespace io
