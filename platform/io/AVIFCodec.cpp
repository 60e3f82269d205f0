/*
 * Reads one AVIF image into a raster of interleaved 8 or 16-bit samples and writes one frame back
 * as AVIF, using libavif for both. In each direction an avifRGBImage points straight at the
 * raster's memory, so libavif converts between its YUV planes and the raster without a buffer in
 * between. The ICC profile travels both ways with the raster, while EXIF is taken over only when
 * reading. The libavif objects are released by hand, so a new early return must free whatever
 * exists by then.
 */
#include "io/AVIFCodec.h"

#include "io/ImageIOError.h"
#include "io/ImageProperties.h"
#include "io/ImageTypes.h"

#include <avif/avif.h>
#include <cmath>
#include <cstring>

namespace io {

namespace {

// The EXIF payload may carry the offset word of its item; the block handed on starts at the TIFF header.
QByteArray exifFrom(const avifRWData &exif) {
    const QByteArray block(reinterpret_cast<const char *>(exif.data), qsizetype(exif.size));
    // Looks for the TIFF byte order mark at offsets 0 to 16. With a four-byte offset word in
    // front, the mark is found at 4 and the block starts there. The explicit length 4 is needed
    // because the marks contain a zero byte.
    for (qsizetype at = 0; at + 4 <= block.size() && at <= 16; ++at)
        if (block.mid(at, 4) == QByteArray("II*\0", 4) || block.mid(at, 4) == QByteArray("MM\0*", 4))
            return block.mid(at);
    // Without a mark near the start the result is empty, and the image still decodes without EXIF.
    return {};
}

} // namespace

QString AVIFCodec::type() const {
    return kTypeAVIF;
}

// A frame is appended only after each step has succeeded, so a failure leaves the list as it was.
bool AVIFCodec::decode(const QByteArray &data, std::vector<DecodedFrame> &frames, ns::Error *error) const {
    avifDecoder *decoder = avifDecoderCreate();
    if (!decoder) return fail(error, ErrorCorruptData, QStringLiteral("Could not start the AVIF decoder"));
    // libavif refuses to parse when this limit is above its own default, hence the smaller of the
    // two.
    decoder->imageSizeLimit = std::min<uint32_t>(uint32_t(kMaxPixels), AVIF_DEFAULT_IMAGE_SIZE_LIMIT);
    decoder->imageCountLimit = 1;
    // libavif reads from this memory without copying it, so data must stay unchanged until the
    // decoder is destroyed.
    avifResult result = avifDecoderSetIOMemory(decoder, reinterpret_cast<const uint8_t *>(data.constData()),
                                               size_t(data.size()));
    if (result == AVIF_RESULT_OK) result = avifDecoderParse(decoder);
    if (result != AVIF_RESULT_OK) {
        avifDecoderDestroy(decoder);
        return fail(error, ErrorCorruptData,
                    QStringLiteral("Could not read the AVIF data: %1")
                        .arg(QString::fromUtf8(avifResultToString(result))));
    }
    // Parsing has read only the container's headers. Checking the size here turns away an
    // oversized image before its planes are decoded.
    const avifImage *header = decoder->image;
    if (!checkRasterSize(header->width, header->height, 8, error)) {
        avifDecoderDestroy(decoder);
        return false;
    }
    result = avifDecoderNextImage(decoder);
    if (result != AVIF_RESULT_OK) {
        avifDecoderDestroy(decoder);
        return fail(error, ErrorCorruptData,
                    QStringLiteral("Could not decode the AVIF image: %1")
                        .arg(QString::fromUtf8(avifResultToString(result))));
    }
    // The image belongs to the decoder. Its profile and EXIF must be copied before
    // avifDecoderDestroy() below.
    avifImage *image = decoder->image;
    const bool alpha = image->alphaPlane != nullptr;
    const bool deep = image->depth > 8;
    DecodedFrame frame;
    bool ok = frame.raster.allocate(int(image->width), int(image->height), alpha ? 4 : 3,
                                    deep ? SampleFormat::UInt16 : SampleFormat::UInt8, error);
    if (ok) {
        avifRGBImage rgb;
        // Fills in the size and other settings from the image, so it has to come before the fields
        // set below.
        avifRGBImageSetDefaults(&rgb, image);
        rgb.format = alpha ? AVIF_RGB_FORMAT_RGBA : AVIF_RGB_FORMAT_RGB;
        // Deep samples are scaled to the full 16-bit range: 1023 in a 10-bit file becomes 65535.
        rgb.depth = deep ? 16 : 8;
        rgb.pixels = frame.raster.data();
        rgb.rowBytes = uint32_t(frame.raster.rowBytes);
        result = avifImageYUVToRGB(image, &rgb);
        if (result != AVIF_RESULT_OK)
            ok = fail(error, ErrorCorruptData,
                      QStringLiteral("Could not convert the AVIF image: %1")
                          .arg(QString::fromUtf8(avifResultToString(result))));
    }
    if (ok) {
        if (image->icc.size > 0)
            frame.raster.iccProfile =
                QByteArray(reinterpret_cast<const char *>(image->icc.data), qsizetype(image->icc.size));
        // The raster only tells that samples are 16 bits wide, so the file's real depth, such as
        // 10 or 12, is kept as a property.
        if (deep) frame.properties.insert(kPropertyDepth, int(image->depth));
        if (image->exif.size > 0) frame.exif = exifFrom(image->exif);
        frames.push_back(std::move(frame));
    }
    avifDecoderDestroy(decoder);
    return ok;
}

// Only the first frame is written, and the list must hold at least one. The output array is
// assigned only on success.
bool AVIFCodec::encode(const std::vector<EncodeFrame> &frames, const QVariantMap &, QByteArray &out,
                       ns::Error *error) const {
    const EncodeFrame &frame = frames.front();
    // Alpha is written when the raster has it, unless the property says no; a missing property
    // counts as yes.
    const bool alpha = frame.raster.hasAlpha() && frame.properties.value(kPropertyHasAlpha, true).toBool();
    const bool lossless = codec::lossless(frame.properties);
    const int requested = codec::requestedDepth(frame.properties);
    // A requested depth of 0 leaves the choice to the raster's format. A request of 8 turns a
    // 16-bit raster into 8 bits, and 10 selects the deep path.
    const bool deep = requested > 8 || (requested == 0 && frame.raster.format != SampleFormat::UInt8);
    const Raster raster =
        frame.raster.converted(alpha ? 4 : 3, deep ? SampleFormat::UInt16 : SampleFormat::UInt8);
    if (raster.isNull())
        return fail(error, ErrorEncodingFailed, QStringLiteral("Not enough memory to encode AVIF"));

    // Deep images are stored with 12 bits, the most AVIF holds, so 65535 becomes 4095. The 4:4:4
    // format keeps colour at full resolution and is required by the identity matrix.
    avifImage *image =
        avifImageCreate(int(raster.width), int(raster.height), deep ? 12 : 8, AVIF_PIXEL_FORMAT_YUV444);
    if (lossless) {
        // Lossless needs the identity matrix: the planes hold G, B and R unchanged.
        image->matrixCoefficients = AVIF_MATRIX_COEFFICIENTS_IDENTITY;
        // Limited range would squeeze the 256 codes of 8 bits into 16 to 235, and distinct values
        // would merge.
        image->yuvRange = AVIF_RANGE_FULL;
    }
    if (!raster.iccProfile.isEmpty())
        avifImageSetProfileICC(image, reinterpret_cast<const uint8_t *>(raster.iccProfile.constData()),
                               size_t(raster.iccProfile.size()));
    avifRGBImage rgb;
    avifRGBImageSetDefaults(&rgb, image);
    rgb.format = alpha ? AVIF_RGB_FORMAT_RGBA : AVIF_RGB_FORMAT_RGB;
    rgb.depth = deep ? 16 : 8;
    // The struct has one non-const pointer for both directions; the conversion to YUV only reads
    // through it.
    rgb.pixels = const_cast<uint8_t *>(raster.data());
    rgb.rowBytes = uint32_t(raster.rowBytes);
    avifResult result = avifImageRGBToYUV(image, &rgb);
    avifRWData output = AVIF_DATA_EMPTY;
    avifEncoder *encoder = nullptr;
    if (result == AVIF_RESULT_OK) {
        encoder = avifEncoderCreate();
        // Quality 1 maps to quantizer 0 (finest) and quality 0 to 63 (coarsest); 0.5 gives 31.5,
        // rounded to 32.
        const int quantizer =
            lossless ? AVIF_QUANTIZER_LOSSLESS
                     : int(std::lround((1.0 - std::clamp(codec::quality(frame.properties), 0.0, 1.0)) * 63));
        encoder->minQuantizer = encoder->maxQuantizer = quantizer;
        // Alpha is never coarser than 10, which protects edges at low quality: at 0.5 colour uses
        // 32 and alpha 10, at 0.9 both use 6.
        encoder->minQuantizerAlpha = encoder->maxQuantizerAlpha =
            lossless ? AVIF_QUANTIZER_LOSSLESS : std::min(quantizer, 10);
        encoder->speed = 8;
        result = avifEncoderWrite(encoder, image, &output);
    }
    // The encoder is still null if the conversion to YUV failed.
    if (encoder) avifEncoderDestroy(encoder);
    avifImageDestroy(image);
    if (result != AVIF_RESULT_OK) {
        avifRWDataFree(&output);
        return fail(
            error, ErrorEncodingFailed,
            QStringLiteral("Could not encode AVIF: %1").arg(QString::fromUtf8(avifResultToString(result))));
    }
    // Copies the bytes, as the buffer belongs to libavif and is freed next.
    out = QByteArray(reinterpret_cast<const char *>(output.data), qsizetype(output.size));
    avifRWDataFree(&output);
    return true;
}

} // namespace io
