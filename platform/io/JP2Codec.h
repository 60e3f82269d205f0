#pragma once

#include "io/Codec.h"

#include <QByteArray>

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

// The resolution of a JP2 file, which the codec library neither writes nor reads: a 'res ' superbox
// inside the 'jp2h' header box, holding a 'resd' (default display) or a 'resc' (capture) box of a
// numerator, a denominator and a decimal exponent per axis, in pixels per metre.
namespace jp2 {
// Adds a 'res ' box with a 'resd' box of the resolution (pixels per inch across and down) at the end
// of the header box and corrects the header box's length (its 4-byte or its extended 8-byte form).
// False, and the file left exactly as it was, when a resolution is not positive or too large for the
// box, or when the file is not laid out as expected: a signature box and a file type box first, every
// box's length inside the file, one header box before the first code stream, beginning with its image
// header box and holding no resolution box yet, and no box of a type that may point at places in the
// file (those would move).
bool insertDisplayResolution(QByteArray &file, double dpiX, double dpiY);
// The resolution of the file's 'res ' box in pixels per inch ('resd', else 'resc'); false when the file
// has none or its boxes are damaged.
bool readResolution(const QByteArray &file, double *dpiX, double *dpiY);
} // namespace jp2

} // namespace io
