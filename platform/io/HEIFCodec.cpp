/*
 * Reads the primary image of a HEIF file and writes a single HEVC-coded one through libheif.
 * Decoding asks the library for interleaved RGB or RGBA, copies it row by row into a raster,
 * widening deeper samples to the full 16-bit range, and adds the ICC profile and EXIF block.
 * Encoding converts the raster first, tries 10 bits when more than 8 are requested, and falls back
 * to 8. Handles and images are released before their context, and error texts are copied out
 * before that, as they may belong to it.
 */
#include "io/HEIFCodec.h"

#include "io/ImageIOError.h"
#include "io/ImageProperties.h"
#include "io/ImageTypes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <libheif/heif.h>

namespace io {

namespace {

// Makes a copy of the message, so the result stays valid after the context that owns the text is
// freed.
QString heifText(const heif_error &e) {
    return QString::fromUtf8(e.message ? e.message : "unknown error");
}

// Output callback for heif_context_write: user is the QByteArray passed there, and each call adds
// to its end.
heif_error writeToArray(heif_context *, const void *data, size_t size, void *user) {
    static_cast<QByteArray *>(user)->append(static_cast<const char *>(data), qsizetype(size));
    return heif_error{heif_error_Ok, heif_suberror_Unspecified, "ok"};
}

// The EXIF block of a HEIF item starts with the offset of its TIFF header.
QByteArray exifBlock(heif_image_handle *handle) {
    heif_item_id id = 0;
    if (heif_image_handle_get_list_of_metadata_block_IDs(handle, "Exif", &id, 1) < 1) return {};
    const size_t size = heif_image_handle_get_metadata_size(handle, id);
    // The lower bound ensures that the four offset bytes exist and that size - 4 below cannot wrap
    // around; the upper one limits the allocation to 64 MiB. A block outside these bounds counts
    // as no EXIF and is not an error.
    if (size < 8 || size > (64u << 20)) return {};
    QByteArray block(qsizetype(size), '\0');
    if (heif_image_handle_get_metadata(handle, id, block.data()).code != heif_error_Ok) return {};
    const auto *b = reinterpret_cast<const uint8_t *>(block.constData());
    const uint32_t offset = (uint32_t(b[0]) << 24) | (b[1] << 16) | (b[2] << 8) | b[3];
    // The offset counts from the byte after the offset field. In a block of 100 bytes, an offset
    // of 6 returns the 90 bytes from position 10 on; 96 is the largest accepted and gives an empty
    // result.
    if (offset > size - 4) return {};
    return block.mid(4 + qsizetype(offset));
}

// Fills the frame from one image handle, which stays the caller's to release. A missing or
// unreadable profile or EXIF block does not make it fail; the pixels do.
bool decodeHandle(heif_image_handle *handle, DecodedFrame &frame, ns::Error *error) {
    const int width = heif_image_handle_get_width(handle), height = heif_image_handle_get_height(handle);
    // Checked on the claimed size before any decoding, with 8 bytes per pixel for the largest
    // layout used here: four channels of 16 bits.
    if (!checkRasterSize(width, height, 8, error)) return false;
    const bool alpha = heif_image_handle_has_alpha_channel(handle);
    const int bits = heif_image_handle_get_luma_bits_per_pixel(handle);
    const bool deep = bits > 8;
    const heif_chroma chroma =
        deep ? (alpha ? heif_chroma_interleaved_RRGGBBAA_LE : heif_chroma_interleaved_RRGGBB_LE)
             : (alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB);
    heif_image *image = nullptr;
    const heif_error e = heif_decode_image(handle, &image, heif_colorspace_RGB, chroma, nullptr);
    if (e.code != heif_error_Ok && e.subcode == heif_suberror_Security_limit_exceeded)
        return fail(error, ErrorTooLarge,
                    QStringLiteral("The HEIF image is too large to open: %1").arg(heifText(e)));
    if (e.code != heif_error_Ok || !image)
        return fail(error, ErrorCorruptData,
                    QStringLiteral("Could not decode the HEIF image: %1").arg(heifText(e)));
    int stride = 0;
    const uint8_t *plane = heif_image_get_plane_readonly(image, heif_channel_interleaved, &stride);
    // The raster takes the size of the decoded image, not the one the handle claims, because the
    // copy below runs over the decoded plane.
    const int w = heif_image_get_width(image, heif_channel_interleaved);
    const int h = heif_image_get_height(image, heif_channel_interleaved);
    const int channels = alpha ? 4 : 3;
    bool ok = plane &&
              frame.raster.allocate(w, h, channels, deep ? SampleFormat::UInt16 : SampleFormat::UInt8, error);
    // A stride longer than a row is normal padding and is skipped by the row-wise copy. A shorter
    // one would make that copy read beyond the plane.
    if (ok && stride < frame.raster.rowBytes)
        ok = fail(error, ErrorCorruptData, QStringLiteral("Unexpected HEIF plane"));
    if (ok) {
        const int planeBits = deep ? heif_image_get_bits_per_pixel_range(image, heif_channel_interleaved) : 8;
        // The largest value a sample can have: 1023 for 10 bits, 4095 for 12.
        const uint32_t maxValue = (1u << std::clamp(planeBits, 1, 16)) - 1;
        for (int y = 0; y < h; ++y) {
            const uint8_t *src = plane + qsizetype(y) * stride;
            if (!deep) {
                memcpy(frame.raster.row(y), src, size_t(frame.raster.rowBytes));
                continue;
            }
            auto *dst = reinterpret_cast<uint16_t *>(frame.raster.row(y));
            for (int i = 0; i < w * channels; ++i) {
                uint16_t v;
                // Copied through a local because src is a byte pointer with no promise of 16-bit
                // alignment.
                memcpy(&v, src + i * 2, 2);
                // Scales to the full 16-bit range: at 10 bits, 1023 becomes 65535 and 512 becomes
                // 32799. Capping v first keeps the result within 65535 and the product within 32
                // bits.
                dst[i] = uint16_t(std::min<uint32_t>(v, maxValue) * 65535u / maxValue);
            }
        }
    } else if (!plane) {
        // A null plane skips the allocation, so no error has been set yet. In the other failing
        // cases the raster or the stride check has already reported one.
        ok = fail(error, ErrorCorruptData, QStringLiteral("Could not decode the HEIF image"));
    }
    // Released once here for success and failure alike; nothing below uses the decoded image, just
    // the handle.
    heif_image_release(image);
    if (!ok) return false;
    const heif_color_profile_type profileType = heif_image_handle_get_color_profile_type(handle);
    // These two types hold raw ICC data. Any other type leaves the raster without a profile, as
    // does one of 16 MiB or more.
    if (profileType == heif_color_profile_type_prof || profileType == heif_color_profile_type_rICC) {
        const size_t size = heif_image_handle_get_raw_color_profile_size(handle);
        if (size > 0 && size < (16u << 20)) {
            QByteArray profile(qsizetype(size), '\0');
            if (heif_image_handle_get_raw_color_profile(handle, profile.data()).code == heif_error_Ok)
                frame.raster.iccProfile = profile;
        }
    }
    // The decoder applies the container's rotation and mirroring: the pixels come out upright.
    frame.properties.insert(kPropertyOrientation, 1);
    // Records the depth of the source, such as 10, since the samples themselves now span 16 bits.
    if (deep) frame.properties.insert(kPropertyDepth, bits);
    frame.exif = exifBlock(handle);
    return true;
}

} // namespace

QString HEIFCodec::type() const {
    return kTypeHEIC;
}

// Adds one frame on success and leaves the list as it was on failure.
bool HEIFCodec::decode(const QByteArray &data, std::vector<DecodedFrame> &frames, ns::Error *error) const {
    heif_context *context = heif_context_alloc();
    // The library assembles a grid image at the size its grid record declares, which need not be the
    // size the image claims (checked below): under a lowered decode budget (fuzzing, tests) its own size
    // limit, the side of a square within the budget, bounds that assembly too (a 1.6 KB grid file
    // made it take 2.3 GB). Otherwise the library's own limit stays.
    const int64_t budget = maximumDecodeBytes();
    // The side is worked out at 8 bytes per pixel: a budget of 8,000,000 bytes gives
    // sqrt(1,000,000) = 1000.
    if (budget < kMaxBytes)
        heif_context_set_maximum_image_size_limit(
            context, int(std::clamp<int64_t>(int64_t(std::sqrt(double(budget) / 8.0)), 1, kMaxDimension)));
    // The context reads straight from data's buffer, so data must stay unchanged until the context
    // is freed, which happens on both ways out of this function.
    heif_error e =
        heif_context_read_from_memory_without_copy(context, data.constData(), size_t(data.size()), nullptr);
    if (e.code != heif_error_Ok) {
        // The message belongs to the context: it is copied before the context goes.
        const QString text = heifText(e);
        heif_context_free(context);
        return fail(error, ErrorCorruptData, QStringLiteral("Could not read the HEIF data: %1").arg(text));
    }
    heif_image_handle *handle = nullptr;
    e = heif_context_get_primary_image_handle(context, &handle);
    bool ok = e.code == heif_error_Ok;
    // The message is turned into text here, while the context still exists. The function goes on
    // to the shared release below instead of returning.
    if (!ok) fail(error, ErrorCorruptData, QStringLiteral("The HEIF data has no image: %1").arg(heifText(e)));
    DecodedFrame frame;
    if (ok) ok = decodeHandle(handle, frame, error);
    if (handle) heif_image_handle_release(handle);
    heif_context_free(context);
    if (ok) frames.push_back(std::move(frame));
    return ok;
}

namespace {

// One HEVC encoding of the raster at 8 or 10 bits per component (10: samples of 16-bit little-endian
// words holding the 10-bit value); an empty text on success, else the reason.
QString encodeHEIC(const Raster &raster, bool alpha, int bits, const QVariantMap &properties,
                   QByteArray &out) {
    // The pointers start as null and e carries the first failure past the later steps, so the
    // cleanup at the end releases just what was created, wherever the chain stopped.
    heif_context *context = heif_context_alloc();
    heif_encoder *encoder = nullptr;
    heif_image *image = nullptr;
    heif_image_handle *handle = nullptr;
    const heif_chroma chroma =
        bits > 8 ? (alpha ? heif_chroma_interleaved_RRGGBBAA_LE : heif_chroma_interleaved_RRGGBB_LE)
                 : (alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB);
    heif_error e = heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder);
    if (e.code == heif_error_Ok) {
        // Lossless takes the place of the quality setting. Otherwise quality from 0 to 1 becomes
        // the encoder's 0 to 100, so 0.8 gives 80.
        if (codec::lossless(properties))
            heif_encoder_set_lossless(encoder, 1);
        else
            heif_encoder_set_lossy_quality(
                encoder, int(std::lround(std::clamp(codec::quality(properties), 0.0, 1.0) * 100)));
        e = heif_image_create(raster.width, raster.height, heif_colorspace_RGB, chroma, &image);
    }
    if (e.code == heif_error_Ok)
        e = heif_image_add_plane(image, heif_channel_interleaved, raster.width, raster.height, bits);
    if (e.code == heif_error_Ok) {
        int stride = 0;
        uint8_t *plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
        const int samples = raster.width * raster.channels;
        for (int y = 0; plane && y < raster.height; ++y) {
            // The library chooses the stride, which may exceed the row length, so rows are placed
            // one by one.
            uint8_t *to = plane + qsizetype(y) * stride;
            if (bits == 8) {
                memcpy(to, raster.row(y), size_t(raster.rowBytes));
                continue;
            }
            const auto *from = reinterpret_cast<const uint16_t *>(raster.row(y));
            for (int i = 0; i < samples; ++i) {
                // Narrows 16 bits to 10 with rounding: 65535 becomes 1023 and 32768 becomes 512.
                // The 1023 ties this branch to a depth of 10, so another depth would need its own
                // maximum.
                const uint16_t v = uint16_t((uint32_t(from[i]) * 1023 + 32767) / 65535);
                // The low byte goes first, as the _LE layout demands, whatever the byte order of
                // the machine: 512 is written as 0, 2.
                to[2 * i] = uint8_t(v & 0xff);
                to[2 * i + 1] = uint8_t(v >> 8);
            }
        }
        // Attached before encoding, since the profile is taken from the image when it is encoded.
        if (!raster.iccProfile.isEmpty())
            heif_image_set_raw_color_profile(image, "prof", raster.iccProfile.constData(),
                                             size_t(raster.iccProfile.size()));
        e = heif_context_encode_image(context, image, encoder, nullptr, &handle);
    }
    QByteArray buffer;
    if (e.code == heif_error_Ok) {
        heif_writer writer{1, writeToArray};
        e = heif_context_write(context, &writer, &buffer);
    }
    const QString text = e.code == heif_error_Ok ? QString() : heifText(e); // before the owners go
    if (handle) heif_image_handle_release(handle);
    if (image) heif_image_release(image);
    if (encoder) heif_encoder_release(encoder);
    heif_context_free(context);
    // Set only on success, so a failed 10-bit attempt leaves nothing behind for the 8-bit one that
    // follows.
    if (text.isEmpty()) out = buffer;
    return text;
}

} // namespace

// Writes the first frame and ignores any others; the list must not be empty, because front() needs
// an element.
bool HEIFCodec::encode(const std::vector<EncodeFrame> &frames, const QVariantMap &, QByteArray &out,
                       ns::Error *error) const {
    const EncodeFrame &frame = frames.front();
    // Alpha is kept unless the frame's properties turn it off, in which case the raster is
    // converted to three channels.
    const bool alpha = frame.raster.hasAlpha() && frame.properties.value(kPropertyHasAlpha, true).toBool();
    // 10 bits when asked for more than 8 (HEVC's Main 10); 8 otherwise, and when the encoder has no
    // 10-bit form.
    const int requested = codec::requestedDepth(frame.properties);
    if (requested > 8) {
        // Converted to 16 bits first, which encodeHEIC narrows to 10. A request for 12 or 16
        // therefore also ends up as 10.
        const Raster deep = frame.raster.converted(alpha ? 4 : 3, SampleFormat::UInt16);
        if (deep.isNull())
            return fail(error, ErrorEncodingFailed, QStringLiteral("Not enough memory to encode HEIC"));
        // The reason for a failure is dropped on purpose here: the 8-bit attempt below starts
        // again from the original raster, and its error is the one reported.
        if (encodeHEIC(deep, alpha, 10, frame.properties, out).isEmpty()) return true;
    }
    const Raster raster = frame.raster.converted(alpha ? 4 : 3, SampleFormat::UInt8);
    if (raster.isNull())
        return fail(error, ErrorEncodingFailed, QStringLiteral("Not enough memory to encode HEIC"));
    const QString text = encodeHEIC(raster, alpha, 8, frame.properties, out);
    if (!text.isEmpty())
        return fail(error, ErrorEncodingFailed, QStringLiteral("Could not encode HEIC: %1").arg(text));
    return true;
}

} // namespace io
