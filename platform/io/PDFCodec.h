#pragma once

#include "io/Codec.h"

namespace io {

// Writes PDF documents of images: one page per image, sized by the image's resolution (72 dots per
// inch when it has none) so that the picture fills the page, drawn through cg's PDF context. PDF data
// is read by the document's page renderer, not here: decoding always fails.
class PDFCodec : public Codec {
public:
    QString type() const override;
    bool decode(const QByteArray &data, std::vector<DecodedFrame> &frames, ns::Error *error) const override;
    bool encode(const std::vector<EncodeFrame> &frames, const QVariantMap &containerProperties,
                QByteArray &out, ns::Error *error) const override;
    bool supportsMultipleImages() const override { return true; }
};

} // namespace io
