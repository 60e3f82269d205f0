#pragma once

#include "cg/Image.h"
#include "ns/Error.h"

#include <QByteArray>
#include <QVariantMap>
#include <memory>

namespace io {

class ImageDestination;
using ImageDestinationRef = std::shared_ptr<ImageDestination>;

// Writes images of one type into data or a file. Add as many images as the destination was made
// for, each with its properties (encoding options such as kDestinationLossyCompressionQuality,
// kDestinationLossless and kDestinationBitsPerComponent, and image properties such as DPI,
// Orientation, the {TIFF} Compression or the metadata groups), then finalise. Not thread-safe: one
// destination belongs to one thread at a time.
class ImageDestination {
public:
    // A destination that replaces *data on finalisation; nullptr (and the error) for a type no
    // encoder writes, or more than one image for a single-image type.
    static ImageDestinationRef createWithData(QByteArray *data, const QString &type, size_t count,
                                              ns::Error *error = nullptr);
    // A destination that writes the file at the path on finalisation (atomically: a failed write leaves
    // any earlier file as it was).
    static ImageDestinationRef createWithPath(const QString &path, const QString &type, size_t count,
                                              ns::Error *error = nullptr);
    // The types the destinations write.
    static QStringList typeIdentifiers();

    QString type() const { return type_; }
    // Properties of the file as a whole (the {GIF} LoopCount of an animation).
    void setProperties(const QVariantMap &properties) { containerProperties_ = properties; }
    // Adds the next image; images beyond the count are ignored (and make finalize fail).
    void addImage(const cg::ImageRef &image, const QVariantMap &properties = {});
    // Encodes the images and writes the result; false (and the error) when an image is missing or
    // cannot be encoded, or the file cannot be written.
    bool finalize(ns::Error *error = nullptr);

private:
    ImageDestination() = default;

    QString type_;
    size_t count_ = 0;
    QByteArray *data_ = nullptr;
    QString path_;
    QVariantMap containerProperties_;
    std::vector<std::pair<cg::ImageRef, QVariantMap>> images_;
    bool tooMany_ = false;
    bool finalized_ = false;
};

} // namespace io
