/*
 * Reads and writes JPEG XL through libjxl, with raster samples of 8 or 16 bits, half or float.
 * Decoding is a loop that asks the library for its next event and answers it: the header sizes the
 * raster, the colour event adds the profile, and the pixels are then written straight into the
 * raster. Encoding first converts the raster to the wanted depth and channels, then passes on
 * header, colour, settings and pixels in that order before collecting the output.
 */
#include "io/JXLCodec.h"

#include "io/ImageIOError.h"
#include "io/ImageProperties.h"
#include "io/ImageTypes.h"

#include <cmath>
#include <cstring>
#include <jxl/decode.h>
#include <jxl/encode.h>
#include <jxl/thread_parallel_runner.h>

namespace io {

namespace {

// Worker threads, at most eight, tied to a scope. The library uses the runner while it works, so a
// Runner must outlive that work; both methods destroy the decoder or encoder before their Runner
// goes out of scope.
struct Runner {
    void *runner = JxlThreadParallelRunnerCreate(
        nullptr, std::min<size_t>(JxlThreadParallelRunnerDefaultNumWorkerThreads(), 8));
    ~Runner() { JxlThreadParallelRunnerDestroy(runner); }
};

// Channels are interleaved, and the trailing 0 asks for no row padding, which the byteCount
// comparison in decode relies on.
JxlPixelFormat pixelFormat(const Raster &raster) {
    JxlPixelFormat format{uint32_t(raster.channels), JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
    switch (raster.format) {
    case SampleFormat::UInt8:
        format.data_type = JXL_TYPE_UINT8;
        break;
    case SampleFormat::UInt16:
        format.data_type = JXL_TYPE_UINT16;
        break;
    case SampleFormat::Half:
        format.data_type = JXL_TYPE_FLOAT16;
        break;
    case SampleFormat::Float:
        format.data_type = JXL_TYPE_FLOAT;
        break;
    }
    return format;
}

} // namespace

QString JXLCodec::type() const {
    return kTypeJPEGXL;
}

bool JXLCodec::decode(const QByteArray &data, std::vector<DecodedFrame> &frames, ns::Error *error) const {
    JxlDecoder *decoder = JxlDecoderCreate(nullptr);
    if (!decoder) return fail(error, ErrorCorruptData, QStringLiteral("Could not start the JPEG XL decoder"));
    Runner runner;
    JxlDecoderSetParallelRunner(decoder, JxlThreadParallelRunner, runner.runner);
    JxlDecoderSubscribeEvents(decoder, JXL_DEC_BASIC_INFO | JXL_DEC_COLOR_ENCODING | JXL_DEC_FULL_IMAGE);
    JxlDecoderSetInput(decoder, reinterpret_cast<const uint8_t *>(data.constData()), size_t(data.size()));
    JxlDecoderCloseInput(decoder);
    DecodedFrame frame;
    JxlBasicInfo info{};
    JxlPixelFormat format{};
    bool ok = false, done = false;
    while (!done) {
        const JxlDecoderStatus status = JxlDecoderProcessInput(decoder);
        switch (status) {
        case JXL_DEC_BASIC_INFO: {
            if (JxlDecoderGetBasicInfo(decoder, &info) != JXL_DEC_SUCCESS) {
                fail(error, ErrorCorruptData, QStringLiteral("Could not read the JPEG XL header"));
                done = true;
                break;
            }
            const int channels = (info.num_color_channels >= 3 ? 3 : 1) + (info.alpha_bits > 0 ? 1 : 0);
            // The sample format is not chosen yet, so the size is checked for four bytes a
            // channel, the widest: 16 bytes a pixel for RGBA.
            if (!checkRasterSize(info.xsize, info.ysize, channels * 4, error)) {
                done = true;
                break;
            }
            // Integers of 10 bits go to UInt16, 16-bit floats to Half and 32-bit floats to Float.
            SampleFormat sample = SampleFormat::UInt8;
            if (info.exponent_bits_per_sample > 0)
                sample = info.bits_per_sample > 16 ? SampleFormat::Float : SampleFormat::Half;
            else if (info.bits_per_sample > 8)
                sample = SampleFormat::UInt16;
            if (!frame.raster.allocate(int(info.xsize), int(info.ysize), channels, sample, error)) {
                done = true;
                break;
            }
            // The colour and buffer events below use this format, so they depend on the header
            // event coming first.
            format = pixelFormat(frame.raster);
            break;
        }
        // The profile asked for describes the pixels as they are output, not as originally stored.
        // It is optional: when it is missing, unreadable or 16 MiB or larger, decoding goes on
        // without it.
        case JXL_DEC_COLOR_ENCODING: {
            size_t size = 0;
            if (JxlDecoderGetICCProfileSize(decoder, &format, JXL_COLOR_PROFILE_TARGET_DATA, &size) ==
                    JXL_DEC_SUCCESS &&
                size > 0 && size < (16u << 20)) {
                QByteArray profile(qsizetype(size), '\0');
                if (JxlDecoderGetColorAsICCProfile(decoder, &format, JXL_COLOR_PROFILE_TARGET_DATA,
                                                   reinterpret_cast<uint8_t *>(profile.data()),
                                                   size) == JXL_DEC_SUCCESS)
                    frame.raster.iccProfile = profile;
            }
            break;
        }
        // The decoder writes straight into the raster, so the size it needs must equal byteCount;
        // with a larger one it would write past the end.
        case JXL_DEC_NEED_IMAGE_OUT_BUFFER: {
            size_t size = 0;
            if (JxlDecoderImageOutBufferSize(decoder, &format, &size) != JXL_DEC_SUCCESS ||
                size != size_t(frame.raster.byteCount) ||
                JxlDecoderSetImageOutBuffer(decoder, &format, frame.raster.data(), size) != JXL_DEC_SUCCESS) {
                fail(error, ErrorCorruptData, QStringLiteral("Could not decode the JPEG XL image"));
                done = true;
            }
            break;
        }
        case JXL_DEC_FULL_IMAGE: // the first frame is the image; an animation's later frames are not read
            ok = true;
            done = true;
            break;
        case JXL_DEC_SUCCESS:
            ok = !frame.raster.isNull();
            if (!ok) fail(error, ErrorCorruptData, QStringLiteral("The JPEG XL data holds no image"));
            done = true;
            break;
        // The whole input was supplied up front, so a request for more means the data ends early.
        case JXL_DEC_NEED_MORE_INPUT:
            fail(error, ErrorCorruptData, QStringLiteral("The JPEG XL data is truncated"));
            done = true;
            break;
        case JXL_DEC_ERROR:
        default:
            fail(error, ErrorCorruptData, QStringLiteral("Could not decode the JPEG XL data"));
            done = true;
            break;
        }
    }
    JxlDecoderDestroy(decoder);
    if (!ok) return false;
    // The decoder turns the image upright by itself.
    frame.properties.insert(kPropertyOrientation, 1);
    // A 10-bit image sits in 16-bit samples, so its own depth is recorded separately.
    if (info.bits_per_sample > 8 && !frame.raster.isFloat())
        frame.properties.insert(kPropertyDepth, int(info.bits_per_sample));
    frames.push_back(std::move(frame));
    return true;
}

bool JXLCodec::encode(const std::vector<EncodeFrame> &frames, const QVariantMap &, QByteArray &out,
                      ns::Error *error) const {
    const EncodeFrame &frame = frames.front();
    const bool lossless = codec::lossless(frame.properties);
    const int requested = codec::requestedDepth(frame.properties);
    SampleFormat sample = frame.raster.format;
    // A 16-bit request keeps floating-point pixels floating, as Half, and makes others UInt16. A
    // value other than 8, 16 or 32 leaves the format as it is.
    if (requested == 8)
        sample = SampleFormat::UInt8;
    else if (requested == 16 && !frame.raster.isFloat())
        sample = SampleFormat::UInt16;
    else if (requested == 16)
        sample = SampleFormat::Half;
    else if (requested == 32)
        sample = SampleFormat::Float;
    // Setting the property to false drops the alpha channel; an absent property counts as true.
    const bool alpha = frame.raster.hasAlpha() && frame.properties.value(kPropertyHasAlpha, true).toBool();
    const int colour = frame.raster.colorChannels();
    const Raster raster = frame.raster.converted(colour + (alpha ? 1 : 0), sample);
    if (raster.isNull())
        return fail(error, ErrorEncodingFailed, QStringLiteral("Not enough memory to encode JPEG XL"));

    JxlEncoder *encoder = JxlEncoderCreate(nullptr);
    if (!encoder)
        return fail(error, ErrorEncodingFailed, QStringLiteral("Could not start the JPEG XL encoder"));
    Runner runner;
    JxlEncoderSetParallelRunner(encoder, JxlThreadParallelRunner, runner.runner);
    JxlBasicInfo info;
    JxlEncoderInitBasicInfo(&info);
    info.xsize = uint32_t(raster.width);
    info.ysize = uint32_t(raster.height);
    info.num_color_channels = uint32_t(colour);
    info.bits_per_sample = uint32_t(raster.bitsPerComponent());
    // These are the exponent widths of IEEE single and half floats; zero declares integers. decode
    // needs the field to tell Half from UInt16, as both have 16 bits.
    info.exponent_bits_per_sample = raster.format == SampleFormat::Float  ? 8
                                    : raster.format == SampleFormat::Half ? 5
                                                                          : 0;
    // JPEG XL counts alpha as an extra channel, not a colour one: RGBA is declared as 3 plus 1,
    // while the pixel format lists 4.
    if (alpha) {
        info.num_extra_channels = 1;
        info.alpha_bits = info.bits_per_sample;
        info.alpha_exponent_bits = info.exponent_bits_per_sample;
    }
    // Lossless coding needs the samples kept in their own colour space; otherwise the library
    // converts them to its XYB space, and the round trip is not exact.
    info.uses_original_profile = lossless ? JXL_TRUE : JXL_FALSE;
    bool ok = JxlEncoderSetBasicInfo(encoder, &info) == JXL_ENC_SUCCESS;
    if (ok && !raster.iccProfile.isEmpty()) {
        ok =
            JxlEncoderSetICCProfile(encoder, reinterpret_cast<const uint8_t *>(raster.iccProfile.constData()),
                                    size_t(raster.iccProfile.size())) == JXL_ENC_SUCCESS;
    } else if (ok) {
        // Without a profile the pixels are declared as sRGB, with a linear transfer function for
        // floating-point samples.
        JxlColorEncoding encoding;
        JxlColorEncodingSetToSRGB(&encoding, colour == 1 ? JXL_TRUE : JXL_FALSE);
        if (raster.isFloat()) encoding.transfer_function = JXL_TRANSFER_FUNCTION_LINEAR;
        ok = JxlEncoderSetColorEncoding(encoder, &encoding) == JXL_ENC_SUCCESS;
    }
    // The encoder owns the settings and frees them when it is destroyed.
    JxlEncoderFrameSettings *settings = ok ? JxlEncoderFrameSettingsCreate(encoder, nullptr) : nullptr;
    if (settings) {
        if (lossless) {
            JxlEncoderSetFrameLossless(settings, JXL_TRUE);
        } else {
            // The quality scale of the reference encoder: 90 is distance 1, 100 is 0.1.
            const double q = std::clamp(codec::quality(frame.properties), 0.0, 1.0) * 100;
            // Quality 75 gives 0.1 + 25 * 0.09 = 2.35. Below 30 the distance climbs exponentially:
            // 20 gives 6.4 + 6.25 / 6.25 = 7.4, and 0 gives about 45.5, which the cap below brings
            // down to 15.
            const double distance =
                q >= 30 ? 0.1 + (100 - q) * 0.09 : 6.4 + std::pow(2.5, (30 - q) / 5.0) / 6.25;
            JxlEncoderSetFrameDistance(settings, float(std::min(distance, 15.0)));
        }
        JxlEncoderFrameSettingsSetOption(settings, JXL_ENC_FRAME_SETTING_EFFORT, 3);
        const JxlPixelFormat format = pixelFormat(raster);
        ok = JxlEncoderAddImageFrame(settings, &format, raster.data(), size_t(raster.byteCount)) ==
             JXL_ENC_SUCCESS;
    } else {
        ok = false;
    }
    QByteArray buffer;
    if (ok) {
        // Declares that no further frame follows; the encoder cannot finish the stream without it.
        JxlEncoderCloseInput(encoder);
        buffer.resize(64 * 1024);
        size_t used = 0;
        for (;;) {
            // The write position is rebuilt from used on each pass, since growing the buffer can
            // move its storage. A 150 KiB stream outgrows 64 and 128 KiB, ends in a 256 KiB buffer
            // and is cut to its length after the loop.
            uint8_t *next = reinterpret_cast<uint8_t *>(buffer.data()) + used;
            size_t available = size_t(buffer.size()) - used;
            const JxlEncoderStatus status = JxlEncoderProcessOutput(encoder, &next, &available);
            used = size_t(next - reinterpret_cast<uint8_t *>(buffer.data()));
            if (status == JXL_ENC_NEED_MORE_OUTPUT) {
                buffer.resize(buffer.size() * 2);
                continue;
            }
            ok = status == JXL_ENC_SUCCESS;
            break;
        }
        buffer.resize(qsizetype(used));
    }
    JxlEncoderDestroy(encoder);
    if (!ok) return fail(error, ErrorEncodingFailed, QStringLiteral("Could not encode JPEG XL"));
    out = buffer;
    return true;
}

} // namespace io
