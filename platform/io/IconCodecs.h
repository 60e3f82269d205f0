#pragma once

#include "io/Codec.h"

namespace io {

// Icon files, written only, each entry a PNG of the picture.
// Microsoft icon: one entry of the picture itself; a side above 256 pixels is refused.
class ICOCodec : public Codec {
public:
    QString type() const override;
    bool decode(const QByteArray &data, std::vector<DecodedFrame> &frames, ns::Error *error) const override;
    bool encode(const std::vector<EncodeFrame> &frames, const QVariantMap &containerProperties,
                QByteArray &out, ns::Error *error) const override;
};

// Apple icon set: the picture scaled to the standard square sizes 16, 32, 64, 128, 256, 512 and 1024
// under their type codes ("icp4", "icp5", "icp6", "ic07", "ic08", "ic09", "ic10").
class ICNSCodec : public Codec {
public:
    QString type() const override;
    bool decode(const QByteArray &data, std::vector<DecodedFrame> &frames, ns::Error *error) const override;
    bool encode(const std::vector<EncodeFrame> &frames, const QVariantMap &containerProperties,
                QByteArray &out, ns::Error *error) const override;
};

} // namespace io
