/*
 * Decodes still and animated WebP into 8-bit rasters and encodes a single image, through the
 * libwebp libraries. Decoding reads the header and the colour profile first, then either decodes
 * straight into one raster or copies out each composed animation frame. Encoding converts the
 * first frame, compresses it into a memory writer and, when there is a profile, wraps the result
 * with the muxer. The library objects are plain C structures, so they have to be released by hand
 * before returning.
 */
#include "io/WebPCodec.h"

#include "io/ImageIOError.h"
#include "io/ImageProperties.h"
#include "io/ImageTypes.h"

#include <cmath>
#include <cstring>
#include <webp/decode.h>
#include <webp/demux.h>
#include <webp/encode.h>
#include <webp/mux.h>

namespace io {

QString WebPCodec::type() const {
    return kTypeWebP;
}

bool WebPCodec::decode(const QByteArray &data, std::vector<DecodedFrame> &frames, ns::Error *error) const {
    WebPBitstreamFeatures features;
    const auto *bytes = reinterpret_cast<const uint8_t *>(data.constData());
    if (WebPGetFeatures(bytes, size_t(data.size()), &features) != VP8_STATUS_OK)
        return fail(error, ErrorCorruptData, QStringLiteral("Could not read the WebP header"));
    if (!checkRasterSize(features.width, features.height, 4, error)) return false;

    const WebPData webpData{bytes, size_t(data.size())};
    QByteArray profile;
    // The profile is optional: if the container cannot be parsed or has no ICCP chunk, it stays
    // empty and decoding goes on.
    if (WebPDemuxer *demux = WebPDemux(&webpData)) {
        WebPChunkIterator chunk;
        if (WebPDemuxGetChunk(demux, "ICCP", 1, &chunk)) {
            // Copied because the chunk only points into the container data; the 1 above asks for
            // the first such chunk.
            profile =
                QByteArray(reinterpret_cast<const char *>(chunk.chunk.bytes), qsizetype(chunk.chunk.size));
            WebPDemuxReleaseChunkIterator(&chunk);
        }
        WebPDemuxDelete(demux);
    }

    if (!features.has_animation) {
        DecodedFrame frame;
        const int channels = features.has_alpha ? 4 : 3;
        if (!frame.raster.allocate(features.width, features.height, channels, SampleFormat::UInt8, error))
            return false;
        // The library writes into the raster itself, bounded by byteCount and stepping by
        // rowBytes, so the channel count chosen above must match the function called.
        uint8_t *result = channels == 4
                              ? WebPDecodeRGBAInto(bytes, size_t(data.size()), frame.raster.data(),
                                                   size_t(frame.raster.byteCount), int(frame.raster.rowBytes))
                              : WebPDecodeRGBInto(bytes, size_t(data.size()), frame.raster.data(),
                                                  size_t(frame.raster.byteCount), int(frame.raster.rowBytes));
        if (!result) return fail(error, ErrorCorruptData, QStringLiteral("Could not decode the WebP data"));
        frame.raster.iccProfile = profile;
        frames.push_back(std::move(frame));
        return true;
    }

    // An animation: every frame composed onto the canvas by the library.
    WebPAnimDecoderOptions options;
    WebPAnimDecoderOptionsInit(&options);
    options.color_mode = MODE_RGBA;
    WebPAnimDecoder *decoder = WebPAnimDecoderNew(&webpData, &options);
    if (!decoder) return fail(error, ErrorCorruptData, QStringLiteral("Could not decode the WebP animation"));
    WebPAnimInfo info;
    WebPAnimDecoderGetInfo(decoder, &info);
    // The canvas size comes from the animation decoder, not from the features checked earlier, so
    // it is checked separately before any frame is allocated.
    bool ok = checkRasterSize(info.canvas_width, info.canvas_height, 4, error);
    int previousTimestamp = 0;
    int64_t totalBytes = 0;
    while (ok && WebPAnimDecoderHasMoreFrames(decoder)) {
        uint8_t *pixels = nullptr;
        int timestamp = 0;
        if (!WebPAnimDecoderGetNext(decoder, &pixels, &timestamp)) {
            ok = fail(error, ErrorCorruptData, QStringLiteral("Could not decode the WebP animation"));
            break;
        }
        DecodedFrame frame;
        ok = frame.raster.allocate(int(info.canvas_width), int(info.canvas_height), 4, SampleFormat::UInt8,
                                   error);
        // Frames are full canvases whatever area they change, so the total grows by the same
        // amount each time: 1000 x 1000 pixels cost 4,000,000 bytes per frame.
        totalBytes += frame.raster.byteCount;
        if (ok && totalBytes > maximumDecodeBytes())
            ok = fail(error, ErrorTooLarge, QStringLiteral("The WebP animation is too large to open"));
        if (!ok) break;
        // The canvas belongs to the decoder and is reused for the next frame, so it must be copied
        // now. One block copy works because its rows are width * 4 bytes with no padding, and the
        // raster's rows must be the same.
        memcpy(frame.raster.data(), pixels, size_t(frame.raster.byteCount));
        frame.raster.iccProfile = profile;
        // Timestamps are the end times of frames in milliseconds, so a delay is the difference
        // from the one before: 100 and then 250 give 0.1 and 0.15 seconds.
        frame.properties.insert(
            QStringLiteral("{WebP}"),
            QVariantMap{{QStringLiteral("DelayTime"), (timestamp - previousTimestamp) / 1000.0},
                        {QStringLiteral("LoopCount"), int(info.loop_count)}});
        previousTimestamp = timestamp;
        frames.push_back(std::move(frame));
    }
    WebPAnimDecoderDelete(decoder);
    // An animation that breaks off yields no frames, even if earlier ones were decoded.
    if (!ok) frames.clear();
    return ok;
}

bool WebPCodec::encode(const std::vector<EncodeFrame> &frames, const QVariantMap &, QByteArray &out,
                       ns::Error *error) const {
    // Only the first frame is written, and the list must not be empty.
    const EncodeFrame &frame = frames.front();
    if (frame.raster.width > WEBP_MAX_DIMENSION || frame.raster.height > WEBP_MAX_DIMENSION)
        return fail(error, ErrorEncodingFailed, QStringLiteral("The image is too large for WebP"));
    const bool alpha = frame.raster.hasAlpha() && frame.properties.value(kPropertyHasAlpha, true).toBool();
    const Raster raster = frame.raster.converted(alpha ? 4 : 3, SampleFormat::UInt8);
    if (raster.isNull())
        return fail(error, ErrorEncodingFailed, QStringLiteral("Not enough memory to encode WebP"));

    WebPConfig config;
    const bool lossless = codec::lossless(frame.properties);
    // The 0 to 1 quality becomes libwebp's 0 to 100, so 0.8 is 80; values outside the range are
    // clamped first.
    const float quality = float(std::clamp(codec::quality(frame.properties), 0.0, 1.0) * 100);
    if (!WebPConfigPreset(&config, WEBP_PRESET_DEFAULT, quality))
        return fail(error, ErrorEncodingFailed, QStringLiteral("Could not start the WebP encoder"));
    if (lossless) {
        // Runs after the general preset because it replaces the method and quality chosen there.
        WebPConfigLosslessPreset(&config, 6);
        config.exact = 1; // keep the colour of transparent pixels, so that lossless is exact
    }
    WebPPicture picture;
    WebPPictureInit(&picture);
    // Lossless coding works on ARGB pixels; lossy coding uses YUV, whose conversion would already
    // lose colour detail.
    picture.use_argb = lossless ? 1 : 0;
    picture.width = raster.width;
    picture.height = raster.height;
    WebPMemoryWriter writer;
    WebPMemoryWriterInit(&writer);
    // WebPMemoryWrite appends to the writer passed as custom_ptr, so the writer must live until
    // encoding is over.
    picture.writer = WebPMemoryWrite;
    picture.custom_ptr = &writer;
    const bool imported = alpha ? WebPPictureImportRGBA(&picture, raster.data(), int(raster.rowBytes))
                                : WebPPictureImportRGB(&picture, raster.data(), int(raster.rowBytes));
    // A failed import skips the encoder, and both outcomes share the cleanup below.
    const bool encoded = imported && WebPEncode(&config, &picture);
    // Frees the picture's pixels only; the compressed bytes stay in the writer until it is
    // cleared.
    WebPPictureFree(&picture);
    if (!encoded) {
        WebPMemoryWriterClear(&writer);
        return fail(error, ErrorEncodingFailed, QStringLiteral("Could not encode WebP"));
    }
    // The bytes are copied before the writer that owns them is cleared.
    QByteArray encodedData(reinterpret_cast<const char *>(writer.mem), qsizetype(writer.size));
    WebPMemoryWriterClear(&writer);
    if (!raster.iccProfile.isEmpty()) {
        // The profile goes into an extended container through the muxer.
        WebPMux *mux = WebPMuxNew();
        const WebPData image{reinterpret_cast<const uint8_t *>(encodedData.constData()),
                             size_t(encodedData.size())};
        const WebPData icc{reinterpret_cast<const uint8_t *>(raster.iccProfile.constData()),
                           size_t(raster.iccProfile.size())};
        WebPData assembled{nullptr, 0};
        // The 1 arguments make the muxer copy its inputs, so encodedData can be replaced while
        // `image` still points at its old bytes. If a step fails, encodedData keeps the plain
        // image and encoding succeeds without the profile.
        if (mux && WebPMuxSetImage(mux, &image, 1) == WEBP_MUX_OK &&
            WebPMuxSetChunk(mux, "ICCP", &icc, 1) == WEBP_MUX_OK &&
            WebPMuxAssemble(mux, &assembled) == WEBP_MUX_OK)
            encodedData =
                QByteArray(reinterpret_cast<const char *>(assembled.bytes), qsizetype(assembled.size));
        // Starting from a null pointer and size 0 makes this harmless when nothing was assembled.
        WebPDataClear(&assembled);
        WebPMuxDelete(mux);
    }
    out = encodedData;
    return true;
}

} // namespace io
