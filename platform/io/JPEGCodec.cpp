/*
 * Turns JPEG bytes into an 8-bit raster with density and profile, and a raster back into JPEG
 * bytes, through libjpeg. The codec methods deal with frames and property maps, while two helpers
 * in the unnamed namespace drive the library. libjpeg reports a fatal error by a callback that
 * must not return, so each helper sets a jump point before it creates its library object, and the
 * callback jumps there to clean up and report. CMYK pictures are mixed down to RGB on reading, but
 * inks can be written as CMYK.
 */
#include "io/JPEGCodec.h"

#include "io/ImageIOError.h"
#include "io/ImageProperties.h"
#include "io/ImageTypes.h"

#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
// clang-format off
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

namespace io {

namespace {

// base has to stay the first member: the library hands back a pointer to it, and onError casts
// that pointer to the whole struct to reach jump and message.
struct ErrorManager {
    jpeg_error_mgr base;
    jmp_buf jump;
    char message[JMSG_LENGTH_MAX] = "";
};

// The message is formatted before the jump, while the library object still exists; the code at the
// jump target destroys it.
[[noreturn]] void onError(j_common_ptr info) {
    auto *manager = reinterpret_cast<ErrorManager *>(info->err);
    info->err->format_message(info, manager->message);
    longjmp(manager->jump, 1);
}

// Warnings are ignored except the one for data that ends early: a truncated file is an error.
void onMessage(j_common_ptr info, int level) {
    // Negative levels are warnings, the rest trace messages. Without the jump the library would go
    // on past the end of its input with a made-up end marker and fill in the remaining rows.
    if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF) onError(info);
}

struct DecodeInfo {
    double dpiX = 0, dpiY = 0;
    bool progressive = false;
    bool cmyk = false;
};

bool decodeJPEG(const QByteArray &data, Raster &raster, DecodeInfo &out, ns::Error *error) {
    jpeg_decompress_struct info;
    ErrorManager errors;
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = onError;
    errors.base.emit_message = onMessage;
    // Both pointers change after setjmp and are read after a jump, when a plain local's value
    // would be indeterminate, so the pointers themselves are volatile.
    JOCTET *volatile profile = nullptr;
    JSAMPLE *volatile cmykRow = nullptr;
    if (setjmp(errors.jump)) {
        free(profile);
        free(cmykRow);
        jpeg_destroy_decompress(&info);
        raster = Raster();
        return fail(
            error, ErrorCorruptData,
            QStringLiteral("Could not decode the JPEG data: %1").arg(QString::fromUtf8(errors.message)));
    }
    jpeg_create_decompress(&info);
    info.mem->max_memory_to_use = long(maximumDecodeBytes());
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char *>(data.constData()),
                 (unsigned long)data.size());
    // ICC profiles travel in APP2 markers, which are skipped unless saving is requested before the
    // header is read.
    jpeg_save_markers(&info, JPEG_APP0 + 2, 0xffff);
    jpeg_read_header(&info, TRUE);

    out.progressive = jpeg_has_multiple_scans(&info);
    if (info.saw_JFIF_marker && info.X_density > 0 && info.Y_density > 0) {
        if (info.density_unit == 1) out.dpiX = info.X_density, out.dpiY = info.Y_density;
        // Unit 2 is dots per centimetre: 118 becomes 299.72 per inch. Unit 0 gives just a pixel
        // aspect ratio, so both values stay zero.
        if (info.density_unit == 2) out.dpiX = info.X_density * 2.54, out.dpiY = info.Y_density * 2.54;
    }
    int channels = 3;
    if (info.jpeg_color_space == JCS_GRAYSCALE) {
        info.out_color_space = JCS_GRAYSCALE;
        channels = 1;
    } else if (info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK) {
        // libjpeg turns YCCK into CMYK but not CMYK into RGB, so the row loop does that last step.
        // channels stays 3 because the raster receives RGB.
        info.out_color_space = JCS_CMYK;
        out.cmyk = true;
    } else {
        info.out_color_space = JCS_RGB;
    }
    if (!checkRasterSize(info.image_width, info.image_height, channels, error) ||
        !raster.allocate(int(info.image_width), int(info.image_height), channels, SampleFormat::UInt8,
                         error)) {
        // These failures return normally instead of jumping, so the decompressor has to be
        // released here.
        jpeg_destroy_decompress(&info);
        return false;
    }
    unsigned int profileLength = 0;
    JOCTET *p = nullptr;
    if (jpeg_read_icc_profile(&info, &p, &profileLength)) {
        // The library allocates the profile with malloc and leaves the freeing to its caller.
        // While profile holds it, the jump target can free it; the reset to null keeps a later
        // error from freeing it twice.
        profile = p;
        raster.iccProfile = QByteArray(reinterpret_cast<const char *>(p), int(profileLength));
        free(profile);
        profile = nullptr;
    }
    jpeg_start_decompress(&info);
    if (out.cmyk) {
        cmykRow = static_cast<JSAMPLE *>(malloc(size_t(info.output_width) * 4));
        if (!cmykRow) ERREXIT1(&info, JERR_OUT_OF_MEMORY, 0);
    }
    // Adobe writes CMYK inverted, and that is what every CMYK JPEG in the wild follows.
    const bool inverted = info.saw_Adobe_marker;
    while (info.output_scanline < info.output_height) {
        uint8_t *row = raster.row(int(info.output_scanline));
        if (!out.cmyk) {
            JSAMPROW rows[1] = {row};
            jpeg_read_scanlines(&info, rows, 1);
            continue;
        }
        JSAMPROW rows[1] = {cmykRow};
        jpeg_read_scanlines(&info, rows, 1);
        for (JDIMENSION x = 0; x < info.output_width; ++x) {
            int c = cmykRow[x * 4], m = cmykRow[x * 4 + 1], y = cmykRow[x * 4 + 2], k = cmykRow[x * 4 + 3];
            if (!inverted) c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
            // By now 255 means no ink, so each colour is scaled by the light that black lets
            // through: c 200 with k 128 gives 200 * 128 / 255 = 100, and k 0 gives black.
            row[x * 3] = uint8_t(c * k / 255);
            row[x * 3 + 1] = uint8_t(m * k / 255);
            row[x * 3 + 2] = uint8_t(y * k / 255);
        }
    }
    jpeg_finish_decompress(&info);
    free(cmykRow);
    jpeg_destroy_decompress(&info);
    if (out.cmyk) raster.iccProfile.clear(); // a CMYK profile does not describe the RGB pixels
    return true;
}

// Expects 8-bit samples and a quality from 1 to 100. A density is passed on when both axes are
// positive, and out is assigned after success.
bool encodeJPEG(const Raster &raster, int quality, bool progressive, double dpiX, double dpiY,
                QByteArray &out, ns::Error *error) {
    jpeg_compress_struct info;
    ErrorManager errors;
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = onError;
    unsigned char *volatile buffer = nullptr;
    unsigned long size = 0;
    if (setjmp(errors.jump)) {
        jpeg_destroy_compress(&info);
        free(buffer);
        return fail(error, ErrorEncodingFailed,
                    QStringLiteral("Could not encode JPEG: %1").arg(QString::fromUtf8(errors.message)));
    }
    jpeg_create_compress(&info);
    unsigned char *b = nullptr;
    jpeg_mem_dest(&info, &b, &size);
    info.image_width = JDIMENSION(raster.width);
    info.image_height = JDIMENSION(raster.height);
    info.input_components = raster.channels;
    // Four 8-bit channels that are not inks are straight RGBA: the compressor reads the colour and skips
    // the alpha byte itself.
    info.in_color_space = raster.cmyk            ? JCS_CMYK
                          : raster.channels == 1 ? JCS_GRAYSCALE
                          : raster.channels == 4 ? JCS_EXT_RGBX
                                                 : JCS_RGB;
    // The defaults depend on in_color_space, so that must be set first; a later call would
    // overwrite the settings made below.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    // Huffman tables fitted to the picture rather than the standard ones: the same pixels in a file
    // that is smaller at every quality (a photo at quality 30 by more than a quarter, at 90 by a
    // twentieth), for a second pass over the coefficients.
    info.optimize_coding = TRUE;
    if (progressive) jpeg_simple_progression(&info);
    if (dpiX > 0 && dpiY > 0) {
        info.density_unit = 1;
        // JFIF stores density in 16 bits: 299.72 becomes 300, 0.3 is raised to 1 and 70000 is cut
        // to 65535.
        info.X_density = UINT16(std::clamp(std::lround(dpiX), 1L, 65535L));
        info.Y_density = UINT16(std::clamp(std::lround(dpiY), 1L, 65535L));
    }
    jpeg_start_compress(&info, TRUE);
    buffer = b;
    // Profile markers have to follow jpeg_start_compress and precede the first scanline.
    if (!raster.iccProfile.isEmpty())
        jpeg_write_icc_profile(&info, reinterpret_cast<const JOCTET *>(raster.iccProfile.constData()),
                               unsigned(raster.iccProfile.size()));
    while (info.next_scanline < info.image_height) {
        JSAMPROW rows[1] = {const_cast<JSAMPROW>(raster.row(int(info.next_scanline)))};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    buffer = b;
    jpeg_destroy_compress(&info);
    out = QByteArray(reinterpret_cast<const char *>(b), qsizetype(size));
    free(b);
    return true;
}

} // namespace

QString JPEGCodec::type() const {
    return kTypeJPEG;
}

bool JPEGCodec::decode(const QByteArray &data, std::vector<DecodedFrame> &frames, ns::Error *error) const {
    DecodedFrame frame;
    DecodeInfo info;
    if (!decodeJPEG(data, frame.raster, info, error)) return false;
    codec::setDPI(frame.properties, info.dpiX, info.dpiY);
    frame.properties.insert(kPropertyJFIFDictionary,
                            QVariantMap{{kPropertyJFIFIsProgressive, info.progressive}});
    // The property records the file's colour model, though the pixels in the frame are RGB by now.
    if (info.cmyk) frame.properties.insert(kPropertyColorModel, kColorModelCMYK);
    frames.push_back(std::move(frame));
    return true;
}

bool JPEGCodec::encode(const std::vector<EncodeFrame> &frames, const QVariantMap &, QByteArray &out,
                       ns::Error *error) const {
    // frames must not be empty; entries after the first are ignored.
    const EncodeFrame &frame = frames.front();
    // JPEG has no alpha: the colours are kept as they are, as if on black for premultiplied pixels.
    // Inks are stored inverted, as the CMYK JPEGs that every reader expects are (0 is full ink).
    Raster raster;
    if (frame.raster.cmyk) {
        ns::Error allocationError;
        // A failure here leaves raster null, and the shared check below reports it.
        if (raster.allocate(frame.raster.width, frame.raster.height, 4, SampleFormat::UInt8,
                            &allocationError)) {
            raster.cmyk = true;
            raster.iccProfile = frame.raster.iccProfile;
            const bool wide = frame.raster.format == SampleFormat::UInt16;
            for (int y = 0; y < raster.height; ++y) {
                uint8_t *out = raster.row(y);
                const uint8_t *in8 = frame.raster.row(y);
                const auto *in16 = reinterpret_cast<const uint16_t *>(in8);
                // Sixteen-bit inks are rounded to eight bits, then inverted: 65535 gives 255 and
                // is stored as 0, 32768 gives 128 and is stored as 127.
                for (int i = 0; i < raster.width * 4; ++i)
                    out[i] = uint8_t(255 - (wide ? (in16[i] + 128) / 257 : in8[i]));
            }
        }
    } else if (frame.raster.channels == 4 && frame.raster.format == SampleFormat::UInt8 &&
               !frame.raster.premultiplied) {
        raster = frame.raster; // shares the pixels: no copy without the alpha
    } else {
        raster = frame.raster.converted(frame.raster.colorChannels(), SampleFormat::UInt8);
    }
    if (raster.isNull())
        return fail(error, ErrorEncodingFailed, QStringLiteral("Not enough memory to encode JPEG"));
    // A quality of 0.854 becomes 85. Anything below 0.005 rounds to 0 and is raised to 1 in the
    // call below.
    const int quality = int(std::lround(std::clamp(codec::quality(frame.properties), 0.0, 1.0) * 100));
    // A missing dictionary or key reads as false and gives a file that is not progressive.
    const bool progressive =
        frame.properties.value(kPropertyJFIFDictionary).toMap().value(kPropertyJFIFIsProgressive).toBool();
    return encodeJPEG(raster, std::max(quality, 1), progressive, codec::dpiWidth(frame.properties),
                      codec::dpiHeight(frame.properties), out, error);
}

} // namespace io
