/*
 * Turns encoded bytes into images, property maps and thumbnails while decoding them a single time.
 * The create functions only keep the bytes and settle the type; the first accessor that needs the
 * frames goes through decodeOnce(), which fills the frame list and the status that the const
 * methods share. After that call nothing here writes to either, so the accessors read them without
 * a lock. A failed decode leaves an empty list and a reason, so counting and indexing still work.
 * Thumbnails build on createImageAtIndex() and the stored Orientation.
 */
#include "io/ImageSource.h"

#include "cg/ColorSpace.h"
#include "io/Codec.h"
#include "io/ImageIOError.h"
#include "io/ImageMetadata.h"
#include "io/ImageProperties.h"
#include "io/ImageTypes.h"
#include "io/RasterConversion.h"

#include <QFile>
#include <QTransform>
#include <cstring>
#include <vector>

namespace io {

ImageSourceRef ImageSource::createWithData(const QByteArray &data, const QVariantMap &options) {
    if (data.isEmpty()) return nullptr;
    auto source = std::shared_ptr<ImageSource>(new ImageSource);
    source->data_ = data;
    source->type_ = typeForData(data, options.value(kSourceTypeIdentifierHint).toString());
    // typeForData() answers with an empty type for PDF data, whatever the hint, because PDF is not
    // among the source types. The signature is asked again here so that type() can still tell the
    // caller what the data is.
    if (source->type_.isEmpty() && typeFromSignature(data) == kTypePDF) source->type_ = kTypePDF;
    return source;
}

ImageSourceRef ImageSource::createWithPath(const QString &path, const QVariantMap &options,
                                           ns::Error *error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ns::fail(error, ns::Error(ErrorDomain, ErrorBadArgument,
                                  QStringLiteral("Could not open %1: %2").arg(path, file.errorString()),
                                  {{ns::Error::FilePathKey, path}}));
        return nullptr;
    }
    QVariantMap withHint = options;
    // A hint from the caller wins over the file name. For "scan.TGA" the part after the last dot
    // is "TGA", which typeForExtension() lowers and finds; a name it does not know adds an empty
    // hint, which typeForData() ignores.
    if (!withHint.contains(kSourceTypeIdentifierHint))
        withHint.insert(kSourceTypeIdentifierHint, typeForExtension(path.section('.', -1)));
    ImageSourceRef source = createWithData(file.readAll(), withHint);
    // createWithData() returns null only when it got no bytes, so no other cause has to be told
    // apart here.
    if (!source) fail(error, ErrorCorruptData, QStringLiteral("The file %1 is empty").arg(path));
    return source;
}

ImageSource::~ImageSource() = default;

void ImageSource::decodeOnce() const {
    // The once-flag makes concurrent first callers wait for the one that decodes, and makes its
    // writes visible to them. The list is allocated before any early return because the accessors
    // dereference it unchecked.
    std::call_once(decoded_, [this] {
        frames_ = std::make_unique<std::vector<DecodedFrame>>();
        const Codec *codec = Codec::forType(type_);
        if (!codec) {
            status_ = ns::Error(ErrorDomain, ErrorUnknownType,
                                QStringLiteral("The data is not an image of a known type"));
            return;
        }
        ns::Error error;
        if (!codec->decode(data_, *frames_, &error)) {
            // Frames that the codec stored before it failed are dropped, so a failed source
            // reports a count of 0 instead of a partial result.
            frames_->clear();
            status_ = error;
            // Every failure reaches the user with a reason, even from a path of a codec (or of the
            // library under it) that gave none.
            if (status_.domain().isEmpty()) status_ = ns::Error(ErrorDomain, ErrorCorruptData, QString());
            // An error without a text is rebuilt with the same domain, code and user info, naming
            // the format by its preferred extension, such as "PNG", or "image" when the type has
            // none.
            if (status_.description().isEmpty()) {
                const QString format = preferredExtension(type_).toUpper();
                status_ = ns::Error(status_.domain(), status_.code(),
                                    QStringLiteral("The %1 data is damaged or not supported")
                                        .arg(format.isEmpty() ? QStringLiteral("image") : format),
                                    status_.userInfo());
            }
            return;
        }
        if (frames_->empty()) {
            status_ = ns::Error(ErrorDomain, ErrorCorruptData, QStringLiteral("The data holds no image"));
            return;
        }
        const bool single = frames_->size() == 1;
        for (size_t i = 0; i < frames_->size(); ++i) {
            DecodedFrame &frame = (*frames_)[i];
            const Raster &r = frame.raster;
            QVariantMap &p = frame.properties;
            // The size and alpha entries are taken from the raster and replace whatever the codec
            // stored. Depth and color model are only filled in when absent: the raster knows its
            // own layout, not the file's, and this fallback can only tell Gray from RGB.
            p.insert(kPropertyPixelWidth, r.width);
            p.insert(kPropertyPixelHeight, r.height);
            if (!p.contains(kPropertyDepth)) p.insert(kPropertyDepth, r.bitsPerComponent());
            if (!p.contains(kPropertyColorModel))
                p.insert(kPropertyColorModel, r.colorChannels() == 1 ? kColorModelGray : kColorModelRGB);
            p.insert(kPropertyHasAlpha, r.hasAlpha());
            if (r.isFloat()) p.insert(kPropertyIsFloat, true);
            bool embedded = false;
            const cg::ColorSpaceRef space = colorSpaceForRaster(r, &embedded);
            if (embedded) {
                // The profile's bytes are handed out only when the space came from the file's own
                // profile; a space known just by name gets the name entry alone.
                p.insert(kPropertyICCProfile, r.iccProfile);
                p.insert(kPropertyProfileName, space->localizedName());
            } else if (!r.colorSpaceName.isEmpty() && space) {
                p.insert(kPropertyProfileName, space->localizedName());
            }
            // The file's metadata describes its first image (and the only one of single-image files).
            if (i == 0 || !frame.exif.isEmpty() || single) ImageMetadata::read(data_, frame.exif, p);
        }
    });
}

size_t ImageSource::count() const {
    decodeOnce();
    return frames_->size();
}

ns::Error ImageSource::status() const {
    decodeOnce();
    return status_;
}

cg::ImageRef ImageSource::createImageAtIndex(size_t index, ns::Error *error) const {
    decodeOnce();
    if (index >= frames_->size()) {
        // When decoding failed, every index is out of range, so the decoder's reason is passed on;
        // the index is blamed only when there is no such reason.
        if (frames_->empty() && !status_.isNull())
            ns::fail(error, status_);
        else
            fail(error, ErrorBadArgument, QStringLiteral("No image at index %1").arg(index));
        return nullptr;
    }
    cg::ImageRef image = imageFromRaster((*frames_)[index].raster);
    if (!image) fail(error, ErrorUnsupported, QStringLiteral("The image's pixel layout is not supported"));
    return image;
}

QVariantMap ImageSource::copyPropertiesAtIndex(size_t index) const {
    decodeOnce();
    return index < frames_->size() ? (*frames_)[index].properties : QVariantMap();
}

QVariantMap ImageSource::copyProperties() const {
    // The file size needs no decoding and is reported even when the data turns out to be
    // unreadable.
    QVariantMap properties{{kPropertyFileSize, qlonglong(data_.size())}};
    decodeOnce();
    if (!frames_->empty()) {
        const QVariantMap gif = frames_->front().properties.value(kPropertyGIFDictionary).toMap();
        if (gif.contains(kPropertyGIFLoopCount))
            properties.insert(kPropertyGIFDictionary,
                              QVariantMap{{kPropertyGIFLoopCount, gif.value(kPropertyGIFLoopCount)}});
    }
    return properties;
}

cg::ImageRef ImageSource::createThumbnailAtIndex(size_t index, const QVariantMap &options,
                                                 ns::Error *error) const {
    cg::ImageRef image = createImageAtIndex(index, error);
    if (!image) return nullptr;
    const int maxSize = options.value(kSourceThumbnailMaxPixelSize).toInt();
    const bool transform = options.value(kSourceCreateThumbnailWithTransform).toBool();
    // Without the transform option the orientation counts as 1, which leaves the pixels as stored.
    // A missing Orientation reads as 0 and is treated the same way below.
    const int orientation = transform ? copyPropertiesAtIndex(index).value(kPropertyOrientation).toInt() : 1;
    const bool scale = maxSize > 0 && std::max(image->width(), image->height()) > size_t(maxSize);
    // With nothing to shrink or turn, the image is returned as it is and keeps its own depth,
    // color space and layout.
    if (!scale && (orientation <= 1 || orientation > 8)) return image;
    // A picture far larger than the thumbnail is first thinned to every k-th pixel (k keeping twice
    // the thumbnail's size), so that converting it costs as much as the thumbnail, not as the whole
    // picture; the smooth scaling below then works from that.
    if (scale && image->bitsPerPixel() % 8 == 0 && image->bitsPerPixel() > 0) {
        // For 6000 × 4000 pixels and a limit of 256, k is 6000 / 512 = 11 and the thinned picture
        // is 546 × 364, still more than twice the limit on its longer side.
        const size_t k = std::max(image->width(), image->height()) / (size_t(maxSize) * 2);
        if (k >= 2) {
            cg::BitmapFormat reduced = image->format();
            const size_t pixelBytes = image->bitsPerPixel() / 8;
            // Rounding up keeps a last partial step, and the last sample stays inside the picture:
            // with 6000 columns and k = 11 it is column 545 × 11 = 5995.
            reduced.width = (image->width() + k - 1) / k;
            reduced.height = (image->height() + k - 1) / k;
            reduced.bytesPerRow = reduced.width * pixelBytes;
            std::vector<uint8_t> pixels(reduced.bytesPerRow * reduced.height);
            for (size_t y = 0; y < reduced.height; ++y) {
                const uint8_t *from = image->constScanLine(y * k);
                uint8_t *to = pixels.data() + y * reduced.bytesPerRow;
                for (size_t x = 0; x < reduced.width; ++x)
                    memcpy(to + x * pixelBytes, from + x * k * pixelBytes, pixelBytes);
            }
            // Should the smaller image not be created, the full one goes on through the steps
            // below, with the same result size at a higher cost.
            if (cg::ImageRef thinned = cg::Image::create(reduced, pixels.data())) image = thinned;
        }
    }
    cg::ColorSpaceRef space = image->colorSpace();
    // The QImage formats used here hold RGBA, so a gray or other non-RGB space cannot describe the
    // result and sRGB takes its place. Sources above 8 bits get 16-bit channels to keep their
    // precision, and premultiplied color keeps transparent pixels from bleeding into their
    // neighbours while scaling.
    if (space->model() != cg::ColorSpaceModel::RGB) space = cg::ColorSpace::sRGB();
    const bool deep = image->bitsPerComponent() > 8;
    QImage picture = image->toQImage(
        deep ? QImage::Format_RGBA64_Premultiplied : QImage::Format_RGBA8888_Premultiplied, space);
    if (picture.isNull()) {
        fail(error, ErrorUnsupported, QStringLiteral("Could not make a thumbnail"));
        return nullptr;
    }
    // Both sides are limited by the same number, so a later quarter turn, which swaps width and
    // height, cannot exceed it.
    if (scale) picture = picture.scaled(maxSize, maxSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // EXIF orientations as the mirroring and rotation that turn the stored pixels upright.
    QTransform t;
    switch (orientation) {
    case 2:
        t.scale(-1, 1);
        break;
    case 3:
        t.rotate(180);
        break;
    case 4:
        t.scale(1, -1);
        break;
    case 5:
        t.rotate(90), t.scale(-1, 1);
        break;
    case 6:
        t.rotate(90);
        break;
    case 7:
        t.rotate(-90), t.scale(-1, 1);
        break;
    case 8:
        t.rotate(-90);
        break;
    default:
        break;
    }
    // transformed() moves the turned picture back to the origin itself, so the matrix needs no
    // translation.
    if (!t.isIdentity()) picture = picture.transformed(t);
    return cg::Image::createFromQImage(picture, space);
}

} // namespace io
