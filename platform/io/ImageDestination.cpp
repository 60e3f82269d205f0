/*
 * Gathers images in memory and encodes them together when finalised. The two factories check the
 * type and count and remember the target; addImage queues images with their properties; finalize
 * turns each into a raster, passes them all to the codec, merges in metadata and only then touches
 * the target. Any failure before that last step leaves the caller's array or file unchanged.
 */
#include "io/ImageDestination.h"

#include "cg/ColorSpace.h"
#include "io/Codec.h"
#include "io/ImageIOError.h"
#include "io/ImageMetadata.h"
#include "io/ImageProperties.h"
#include "io/ImageTypes.h"
#include "io/RasterConversion.h"

#include <QSaveFile>

namespace io {

namespace {

// Both factories depend on this check: finalize looks the codec up again and uses it without
// testing for null. A count of zero is refused for every type, so the codec always gets at least
// one frame.
bool checkType(const QString &type, size_t count, ns::Error *error) {
    const Codec *codec = Codec::forType(type);
    if (!codec)
        return fail(error, ErrorUnknownType, QStringLiteral("No encoder writes the type %1").arg(type));
    if (count == 0 || (count > 1 && !codec->supportsMultipleImages()))
        return fail(error, ErrorBadArgument,
                    QStringLiteral("The type %1 cannot hold %2 images").arg(type).arg(count));
    return true;
}

} // namespace

ImageDestinationRef ImageDestination::createWithData(QByteArray *data, const QString &type, size_t count,
                                                     ns::Error *error) {
    if (!data) {
        fail(error, ErrorBadArgument, QStringLiteral("No data to write into"));
        return nullptr;
    }
    if (!checkType(type, count, error)) return nullptr;
    // The constructor is private, which rules out std::make_shared here.
    auto destination = std::shared_ptr<ImageDestination>(new ImageDestination);
    destination->type_ = canonicalType(type);
    destination->count_ = count;
    // The array is borrowed, not owned, and must still exist when finalize runs.
    destination->data_ = data;
    return destination;
}

ImageDestinationRef ImageDestination::createWithPath(const QString &path, const QString &type, size_t count,
                                                     ns::Error *error) {
    if (path.isEmpty()) {
        fail(error, ErrorBadArgument, QStringLiteral("No file to write into"));
        return nullptr;
    }
    if (!checkType(type, count, error)) return nullptr;
    auto destination = std::shared_ptr<ImageDestination>(new ImageDestination);
    destination->type_ = canonicalType(type);
    destination->count_ = count;
    destination->path_ = path;
    return destination;
}

QStringList ImageDestination::typeIdentifiers() {
    return destinationTypeIdentifiers();
}

void ImageDestination::addImage(const cg::ImageRef &image, const QVariantMap &properties) {
    // The queue stops growing at the count, so its size alone would not show a surplus: three
    // images added for two leave two queued. The flag records it.
    if (images_.size() >= count_) {
        tooMany_ = true;
        return;
    }
    images_.emplace_back(image, properties);
}

bool ImageDestination::finalize(ns::Error *error) {
    if (finalized_)
        return fail(error, ErrorBadArgument, QStringLiteral("The destination was already finalised"));
    // Set before any work, so a failed attempt cannot be repeated on this object either; the
    // caller needs a new destination.
    finalized_ = true;
    if (images_.size() != count_ || tooMany_)
        return fail(
            error, ErrorBadArgument,
            QStringLiteral("%1 images were added to a destination for %2").arg(images_.size()).arg(count_));
    const Codec *codec = Codec::forType(type_);
    // OpenEXR holds scene-linear light: the pixels are converted into extended linear sRGB.
    const cg::ColorSpaceRef space = type_ == kTypeOpenEXR ? cg::ColorSpace::extendedLinearSRGB() : nullptr;
    std::vector<EncodeFrame> frames;
    for (const auto &[image, properties] : images_) {
        EncodeFrame frame;
        // CMYK pictures keep their inks in the formats that store them.
        const bool cmyk = image && image->colorSpace() &&
                          image->colorSpace()->model() == cg::ColorSpaceModel::CMYK &&
                          (type_ == kTypeTIFF || type_ == kTypeJPEG);
        // The PNG writer of a single 8-bit picture reads its RGBA rows where they are, undoing the
        // premultiplication and dropping an unwanted alpha row by row, so that the picture is not first
        // copied whole.
        const bool keepPremultiplied =
            type_ == kTypePNG && images_.size() == 1 && codec::requestedDepth(properties) <= 8;
        if (cmyk                ? !rasterFromCMYKImage(image, frame.raster, error)
            : keepPremultiplied ? !rasterFromImageKeepingPremultiplied(image, frame.raster, error, space)
                                : !rasterFromImage(image, frame.raster, error, space))
            return false;
        frame.properties = properties;
        frames.push_back(std::move(frame));
    }
    QByteArray encoded;
    if (!codec->encode(frames, containerProperties_, encoded, error)) return false;
    // Metadata the encoder does not write itself goes in through exiv2 (TIFF writes its orientation).
    const QVariantMap &first = frames.front().properties;
    QVariantMap metadata = first;
    // Removed from a copy, so the frames keep it. A TIFF whose only metadata was its orientation
    // then skips the exiv2 pass altogether.
    if (type_ == kTypeTIFF) metadata.remove(kPropertyOrientation);
    if (ImageMetadata::canWrite(type_) && ImageMetadata::hasWritableMetadata(metadata) &&
        !ImageMetadata::write(encoded, metadata, error))
        return false;
    if (data_) {
        *data_ = encoded;
        return true;
    }
    QSaveFile file(path_);
    // The order matters: QSaveFile writes to a temporary file, and commit puts it in place of the
    // target. After a short write commit is not reached, and the temporary file is discarded with
    // the object.
    if (!file.open(QIODevice::WriteOnly) || file.write(encoded) != encoded.size() || !file.commit()) {
        return ns::fail(error,
                        ns::Error(ErrorDomain, ErrorWriteFailed,
                                  QStringLiteral("Could not write %1: %2").arg(path_, file.errorString()),
                                  {{ns::Error::FilePathKey, path_}}));
    }
    return true;
}

} // namespace io
