#pragma once

#include "io/Codec.h"

namespace io {

// JPEG 2000 through OpenJPEG: JP2 files and raw code streams of 1 to 4 components at up to 16 bits;
// encodes lossless or at a rate from the quality.
class JP2Codec : public Codec {
public:
    QString type() const override;
    bool decode(const QByteArray &data, std::vector<DecodedFrame> &frames, ns::Error *error) const override;
    bool encode(const std::vector<EncodeFrame> &frames, const QVariantMap &containerProperties,
                QByteArray &out, ns::Error *error) const override;
};

} // namespace io
