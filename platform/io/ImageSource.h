#pragma once

#include "cg/Image.h"
#include "ns/Error.h"

#include <QByteArray>
#include <QVariantMap>
#include <memory>
#include <mutex>

namespace io {

struct DecodedFrame;

class ImageSource;
using ImageSourceRef = std::shared_ptr<const ImageSource>;

// Reads the images of an encoded file: the format is recognised by its content, with an optional
// type-identifier hint (kSourceTypeIdentifierHint) for formats without a signature. Decoding happens
// once, on the first question that needs it; every image comes out at its native depth with its
// property dictionary. Safe to use from several threads.
class ImageSource {
public:
    // A source over the data; nullptr only for empty data. A source over data of no known type has
    // no type and no images (as the platform's does, so that callers can try other readers).
    static ImageSourceRef createWithData(const QByteArray &data, const QVariantMap &options = {});
    // A source over a file's contents; nullptr (and the error) when the file cannot be read.
    static ImageSourceRef createWithPath(const QString &path, const QVariantMap &options = {},
                                         ns::Error *error = nullptr);

    // The type identifier of the data ("public.png"); empty when unknown.
    QString type() const { return type_; }
    // The number of images: pages of a TIFF, frames of a GIF or WebP animation; 0 when the data cannot
    // be decoded.
    size_t count() const;
    // Why decoding failed, when it did.
    ns::Error status() const;

    // The image at the index; nullptr (and the error) when there is none.
    cg::ImageRef createImageAtIndex(size_t index, ns::Error *error = nullptr) const;
    // The properties of the image at the index (see ImageProperties.h); empty when there is none.
    QVariantMap copyPropertiesAtIndex(size_t index) const;
    // The properties of the file as a whole: its size and, for animations, the loop count.
    QVariantMap copyProperties() const;
    // A reduced image no larger than kSourceThumbnailMaxPixelSize on its longer side (the full image
    // when not given), turned upright when kSourceCreateThumbnailWithTransform is true.
    cg::ImageRef createThumbnailAtIndex(size_t index, const QVariantMap &options,
                                        ns::Error *error = nullptr) const;

    ImageSource(const ImageSource &) = delete;
    ImageSource &operator=(const ImageSource &) = delete;
    ~ImageSource();

private:
    ImageSource() = default;
    void decodeOnce() const;

    QByteArray data_;
    QString type_;
    mutable std::once_flag decoded_;
    mutable std::unique_ptr<std::vector<DecodedFrame>> frames_;
    mutable ns::Error status_;
};

} // namespace io
