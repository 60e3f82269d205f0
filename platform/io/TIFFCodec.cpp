/*
 * Decodes TIFF pages into rasters and encodes rasters as TIFF pages, with libtiff working on
 * memory instead of a file. Both directions open a MemoryStream through openStream; libtiff then
 * calls the stream functions and onError with that stream, which must outlive the TIFF handle.
 * Decoding runs readPage on one directory after another and drops all pages if one fails. Encoding
 * sets the tags of a frame, writes its rows and then its directory, and takes the output buffer
 * only after TIFFClose.
 */
#include "io/TIFFCodec.h"

#include "io/ImageIOError.h"
#include "io/ImageProperties.h"
#include "io/ImageTypes.h"

#include <QtEndian>
#include <cstdarg>
#include <cstring>
#include <tiffio.h>

namespace io {

namespace {

// libtiff reads from and writes to memory through these.
struct MemoryStream {
    // Decides the mode: when set, size() and bytes() use it and the input fields are ignored.
    QByteArray *output = nullptr; // when writing
    const char *input = nullptr;  // when reading
    qsizetype inputSize = 0;
    qsizetype position = 0;
    // The first libtiff error on this stream, which describe appends to the caller's text.
    QString message;

    qsizetype size() const { return output ? output->size() : inputSize; }
    const char *bytes() const { return output ? output->constData() : input; }
};

tmsize_t streamRead(thandle_t handle, void *buffer, tmsize_t count) {
    auto *s = static_cast<MemoryStream *>(handle);
    // At or past the end nothing is read; this also keeps the subtraction below positive, since a
    // seek may go beyond the data.
    if (count < 0 || s->position >= s->size()) return 0;
    const tmsize_t n = std::min<tmsize_t>(count, s->size() - s->position);
    memcpy(buffer, s->bytes() + s->position, size_t(n));
    s->position += n;
    return n;
}

tmsize_t streamWrite(thandle_t handle, void *buffer, tmsize_t count) {
    auto *s = static_cast<MemoryStream *>(handle);
    if (!s->output || count < 0) return 0;
    const qsizetype end = s->position + qsizetype(count);
    // libtiff also goes back to fill in offsets, so a write may land inside existing data and the
    // buffer grows only when the end moves. After a seek past the end the gap is filled with
    // zeros.
    if (end > s->output->size()) s->output->resize(end, '\0');
    memcpy(s->output->data() + s->position, buffer, size_t(count));
    s->position = end;
    return count;
}

toff_t streamSeek(thandle_t handle, toff_t offset, int whence) {
    auto *s = static_cast<MemoryStream *>(handle);
    int64_t base = whence == SEEK_CUR ? s->position : whence == SEEK_END ? s->size() : 0;
    // Offsets arrive unsigned, and the cast restores negative ones for relative seeks. A target
    // below 0 or above 1 << 40 is refused and leaves the position as it was.
    const int64_t target = base + int64_t(offset);
    if (target < 0 || target > (int64_t(1) << 40)) return toff_t(-1);
    s->position = qsizetype(target);
    return toff_t(target);
}

// Nothing to release: the stream and its bytes belong to decode or encode.
int streamClose(thandle_t) {
    return 0;
}
toff_t streamSize(thandle_t handle) {
    return toff_t(static_cast<MemoryStream *>(handle)->size());
}
// Returning 0 declines memory mapping, so libtiff reads through streamRead.
int streamMap(thandle_t, void **, toff_t *) {
    return 0;
}
void streamUnmap(thandle_t, void *, toff_t) {}

// Keeps only the first message, cut to 511 bytes. Returning 1 tells libtiff that the error is
// dealt with, so its global handler does not run as well.
int onError(TIFF *, void *user, const char *module, const char *format, va_list args) {
    char text[512];
    vsnprintf(text, sizeof text, format, args);
    auto *s = static_cast<MemoryStream *>(user);
    if (s && s->message.isEmpty()) s->message = QString::fromUtf8(text);
    return 1;
}

int onWarning(TIFF *, void *, const char *, const char *, va_list) {
    return 1;
}

// Null on failure, with the reason left in stream.message. The handle keeps a pointer to the
// stream, both for input and output and for errors.
TIFF *openStream(MemoryStream &stream, const char *mode) {
    TIFFOpenOptions *options = TIFFOpenOptionsAlloc();
    // Limits a single libtiff allocation to 1 GiB, whatever sizes the tags claim.
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, tmsize_t(1) << 30);
    TIFFOpenOptionsSetErrorHandlerExtR(options, onError, &stream);
    TIFFOpenOptionsSetWarningHandlerExtR(options, onWarning, &stream);
    TIFF *tiff = TIFFClientOpenExt("memory", mode, &stream, streamRead, streamWrite, streamSeek, streamClose,
                                   streamSize, streamMap, streamUnmap, options);
    // The settings are copied while opening, so the options can go at once, whether or not the
    // open succeeded.
    TIFFOpenOptionsFree(options);
    return tiff;
}

QString describe(const MemoryStream &stream, const char *what) {
    return stream.message.isEmpty() ? QString::fromLatin1(what)
                                    : QStringLiteral("%1: %2").arg(QString::fromLatin1(what), stream.message);
}

// Reads the current page through scan lines when its layout maps onto a raster directly, else
// through libtiff's RGBA reader (palette, CMYK, YCbCr, bit depths below 8, tiles, planes).
bool readPage(TIFF *tiff, MemoryStream &stream, DecodedFrame &frame, ns::Error *error) {
    // These values stand in for missing tags; an absent width or height stays 0 and reaches
    // checkRasterSize like that.
    uint32_t width = 0, height = 0;
    uint16_t spp = 1, bps = 1, sampleFormat = SAMPLEFORMAT_UINT, photometric = PHOTOMETRIC_MINISBLACK,
             planar = PLANARCONFIG_CONTIG, compression = COMPRESSION_NONE;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &spp);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bps);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLEFORMAT, &sampleFormat);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &compression);
    if (!TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric)) photometric = PHOTOMETRIC_MINISBLACK;
    uint16_t extraCount = 0;
    uint16_t *extraTypes = nullptr;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_EXTRASAMPLES, &extraCount, &extraTypes);

    // Sixteen bytes is the widest pixel read below, four 32-bit float samples.
    if (!checkRasterSize(width, height, 16, error)) return false;
    QVariantMap tiffDictionary{{kPropertyTIFFCompression, int(compression)}};
    uint16_t orientation = 0;
    if (TIFFGetField(tiff, TIFFTAG_ORIENTATION, &orientation) && orientation >= 1 && orientation <= 8) {
        frame.properties.insert(kPropertyOrientation, int(orientation));
        tiffDictionary.insert(kPropertyTIFFOrientation, int(orientation));
    }
    float resX = 0, resY = 0;
    uint16_t unit = RESUNIT_INCH;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_RESOLUTIONUNIT, &unit);
    if (TIFFGetField(tiff, TIFFTAG_XRESOLUTION, &resX) && TIFFGetField(tiff, TIFFTAG_YRESOLUTION, &resY) &&
        resX > 0 && resY > 0 && unit != RESUNIT_NONE) {
        // Resolution per centimetre becomes DPI: 100 per cm is 254 DPI. The TIFF dictionary keeps
        // the file's own numbers and unit.
        const double factor = unit == RESUNIT_CENTIMETER ? 2.54 : 1.0;
        codec::setDPI(frame.properties, resX * factor, resY * factor);
        tiffDictionary.insert(kPropertyTIFFXResolution, double(resX));
        tiffDictionary.insert(kPropertyTIFFYResolution, double(resY));
        tiffDictionary.insert(kPropertyTIFFResolutionUnit, int(unit));
    }
    frame.properties.insert(kPropertyTIFFDictionary, tiffDictionary);
    uint32_t profileLength = 0;
    void *profile = nullptr;
    // The profile memory belongs to libtiff, so it is copied into the raster.
    if (TIFFGetField(tiff, TIFFTAG_ICCPROFILE, &profileLength, &profile) && profile && profileLength > 0)
        frame.raster.iccProfile = QByteArray(static_cast<const char *>(profile), qsizetype(profileLength));
    if (photometric == PHOTOMETRIC_SEPARATED) frame.properties.insert(kPropertyColorModel, kColorModelCMYK);

    // A second grey sample or a fourth RGB sample is taken as alpha only if the file declares
    // exactly one extra sample; other layouts go through the RGBA reader.
    const bool grey = photometric == PHOTOMETRIC_MINISBLACK && (spp == 1 || (spp == 2 && extraCount == 1));
    const bool rgb = photometric == PHOTOMETRIC_RGB && (spp == 3 || (spp == 4 && extraCount == 1));
    SampleFormat format = SampleFormat::UInt8;
    // Rows can be read straight into the raster only when samples are interleaved and the page is
    // in strips; a sample type without a matching SampleFormat clears the flag below.
    bool direct = (grey || rgb) && planar == PLANARCONFIG_CONTIG && !TIFFIsTiled(tiff);
    if (bps == 8 && sampleFormat == SAMPLEFORMAT_UINT)
        format = SampleFormat::UInt8;
    else if (bps == 16 && sampleFormat == SAMPLEFORMAT_UINT)
        format = SampleFormat::UInt16;
    else if (bps == 16 && sampleFormat == SAMPLEFORMAT_IEEEFP)
        format = SampleFormat::Half;
    else if (bps == 32 && sampleFormat == SAMPLEFORMAT_IEEEFP)
        format = SampleFormat::Float;
    else
        direct = false;

    if (direct) {
        if (!frame.raster.allocate(int(width), int(height), spp, format, error)) return false;
        // Associated alpha means that the colours are already multiplied by it.
        frame.raster.premultiplied =
            frame.raster.hasAlpha() && extraTypes && extraTypes[0] == EXTRASAMPLE_ASSOCALPHA;
        // TIFFReadScanline fills a whole scan line as libtiff counts it, so the sizes must agree
        // or it would write past the row. An RGB row of 100 pixels at 16 bits needs 100 * 3 * 2 =
        // 600 bytes.
        if (TIFFScanlineSize(tiff) != tmsize_t(frame.raster.rowBytes))
            return fail(error, ErrorCorruptData,
                        QStringLiteral("The TIFF data has an inconsistent row size"));
        for (uint32_t y = 0; y < height; ++y)
            if (TIFFReadScanline(tiff, frame.raster.row(int(y)), y, 0) < 0) {
                frame.raster = Raster();
                return fail(error, ErrorCorruptData, describe(stream, "Could not read the TIFF data"));
            }
        return true;
    }

    // The fallback gives 8-bit RGBA whatever the depth of the page. libtiff's reader multiplies
    // straight alpha into the colours, hence the premultiplied flag.
    if (!frame.raster.allocate(int(width), int(height), 4, SampleFormat::UInt8, error)) return false;
    frame.raster.premultiplied = true;
    char message[1024] = "";
    if (!TIFFRGBAImageOK(tiff, message))
        return fail(error, ErrorUnsupported,
                    QStringLiteral("Unsupported TIFF layout: %1").arg(QString::fromUtf8(message)));
    // Asks for the top row first, as rasters are laid out; libtiff's default is bottom-up. The
    // final 0 lets it go on after a damaged strip instead of stopping at the first error.
    if (!TIFFReadRGBAImageOriented(tiff, width, height, reinterpret_cast<uint32_t *>(frame.raster.data()),
                                   ORIENTATION_TOPLEFT, 0)) {
        frame.raster = Raster();
        return fail(error, ErrorCorruptData, describe(stream, "Could not read the TIFF data"));
    }
    // The RGBA reader packs ABGR into native 32-bit words: on little-endian memory that is R, G, B, A.
    if (Q_BYTE_ORDER == Q_BIG_ENDIAN) {
        // Big-endian memory holds each word as A, B, G, R, and swapping its bytes gives R, G, B,
        // A.
        auto *words = reinterpret_cast<uint32_t *>(frame.raster.data());
        for (qsizetype i = 0; i < qsizetype(width) * height; ++i)
            words[i] = qbswap(words[i]);
    }
    // The pixels are RGB by now, so a profile that describes inks no longer fits them.
    if (photometric == PHOTOMETRIC_SEPARATED) frame.raster.iccProfile.clear();
    return true;
}

} // namespace

QString TIFFCodec::type() const {
    return kTypeTIFF;
}

bool TIFFCodec::decode(const QByteArray &data, std::vector<DecodedFrame> &frames, ns::Error *error) const {
    MemoryStream stream;
    stream.input = data.constData();
    stream.inputSize = data.size();
    TIFF *tiff = openStream(stream, "rm");
    if (!tiff) return fail(error, ErrorCorruptData, describe(stream, "Could not read the TIFF header"));
    // Each page passes its own size check, but many together could still use too much memory, so
    // the sum is limited as well.
    int64_t totalBytes = 0;
    bool ok = true;
    for (int page = 0; ok; ++page) {
        DecodedFrame frame;
        ok = readPage(tiff, stream, frame, error);
        if (!ok) break;
        totalBytes += frame.raster.byteCount;
        if (totalBytes > maximumDecodeBytes()) {
            ok = fail(error, ErrorTooLarge, QStringLiteral("The TIFF pages are too large to open"));
            break;
        }
        frames.push_back(std::move(frame));
        // TIFFReadDirectory gives 0 when no further page can be read, which ends the loop with the
        // pages so far kept. The counter bounds files with very long directory chains.
        if (page >= 10000 || !TIFFReadDirectory(tiff)) break;
    }
    TIFFClose(tiff);
    // A failure on any page leaves no frames at all, not just the earlier ones.
    if (!ok) frames.clear();
    return ok;
}

bool TIFFCodec::encode(const std::vector<EncodeFrame> &frames, const QVariantMap &, QByteArray &out,
                       ns::Error *error) const {
    MemoryStream stream;
    QByteArray buffer;
    stream.output = &buffer;
    TIFF *tiff = openStream(stream, "w");
    if (!tiff) return fail(error, ErrorEncodingFailed, describe(stream, "Could not start the TIFF encoder"));
    int page = 0;
    for (const EncodeFrame &frame : frames) {
        int depth = codec::requestedDepth(frame.properties);
        const SampleFormat in = frame.raster.format;
        // Without a requested depth, half floats are widened to 32-bit float and other formats
        // stay as they are; a request for 8, 16 or 32 overrides this.
        SampleFormat format = in == SampleFormat::Half ? SampleFormat::Float : in;
        if (depth == 8)
            format = SampleFormat::UInt8;
        else if (depth == 16)
            format = SampleFormat::UInt16;
        else if (depth == 32)
            format = SampleFormat::Float;
        int channels = frame.raster.channels;
        // Alpha is the last channel, so one less turns RGBA into RGB and grey with alpha into
        // grey.
        if (!frame.properties.value(kPropertyHasAlpha, true).toBool() && frame.raster.hasAlpha())
            channels -= 1;
        if (frame.raster.cmyk) {
            // Inks are written as they come: 8 or 16 bits, no alpha.
            format = frame.raster.format;
            channels = 4;
        }
        const Raster raster = frame.raster.cmyk ? frame.raster : frame.raster.converted(channels, format);
        if (raster.isNull()) {
            TIFFClose(tiff);
            return fail(error, ErrorEncodingFailed, QStringLiteral("Not enough memory to encode TIFF"));
        }
        const QVariantMap tiffDictionary = frame.properties.value(kPropertyTIFFDictionary).toMap();
        int compression = tiffDictionary.value(kPropertyTIFFCompression, COMPRESSION_NONE).toInt();
        // Decoded files may carry other schemes in the dictionary, JPEG for example; any value not
        // listed here is written uncompressed.
        if (compression != COMPRESSION_LZW && compression != COMPRESSION_ADOBE_DEFLATE &&
            compression != COMPRESSION_DEFLATE && compression != COMPRESSION_PACKBITS)
            compression = COMPRESSION_NONE;
        TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, uint32_t(raster.width));
        TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, uint32_t(raster.height));
        TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, uint16_t(raster.channels));
        TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, uint16_t(raster.bitsPerComponent()));
        TIFFSetField(tiff, TIFFTAG_SAMPLEFORMAT, raster.isFloat() ? SAMPLEFORMAT_IEEEFP : SAMPLEFORMAT_UINT);
        TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC,
                     raster.cmyk            ? PHOTOMETRIC_SEPARATED
                     : raster.channels >= 3 ? PHOTOMETRIC_RGB
                                            : PHOTOMETRIC_MINISBLACK);
        if (raster.cmyk) TIFFSetField(tiff, TIFFTAG_INKSET, INKSET_CMYK);
        TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tiff, TIFFTAG_COMPRESSION, uint16_t(compression));
        // libtiff works out the strip height from the row size and the compression scheme, so this
        // has to follow the tags above.
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tiff, 0));
        // Unassociated alpha tells readers that the colours are not multiplied by it.
        if (raster.hasAlpha() && !raster.cmyk) {
            const uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
            TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, extra);
        }
        const int orientation = frame.properties.value(kPropertyOrientation).toInt();
        if (orientation >= 1 && orientation <= 8)
            TIFFSetField(tiff, TIFFTAG_ORIENTATION, uint16_t(orientation));
        // Both values must be positive, or no resolution is written. They are always given per
        // inch, even if the source file used centimetres.
        const double dpiX = codec::dpiWidth(frame.properties), dpiY = codec::dpiHeight(frame.properties);
        if (dpiX > 0 && dpiY > 0) {
            TIFFSetField(tiff, TIFFTAG_XRESOLUTION, float(dpiX));
            TIFFSetField(tiff, TIFFTAG_YRESOLUTION, float(dpiY));
            TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
        }
        if (!raster.iccProfile.isEmpty())
            TIFFSetField(tiff, TIFFTAG_ICCPROFILE, uint32_t(raster.iccProfile.size()),
                         raster.iccProfile.constData());
        if (frames.size() > 1) {
            TIFFSetField(tiff, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
            // Page numbers count from 0, so the first of three pages is written as 0 of 3.
            TIFFSetField(tiff, TIFFTAG_PAGENUMBER, uint16_t(page), uint16_t(frames.size()));
        }
        for (int y = 0; y < raster.height; ++y)
            if (TIFFWriteScanline(tiff, const_cast<uint8_t *>(raster.row(y)), uint32_t(y), 0) < 0) {
                TIFFClose(tiff);
                return fail(error, ErrorEncodingFailed, describe(stream, "Could not encode TIFF"));
            }
        // Finishes this page and begins an empty directory, which is why every tag is set again
        // for the next frame.
        if (!TIFFWriteDirectory(tiff)) {
            TIFFClose(tiff);
            return fail(error, ErrorEncodingFailed, describe(stream, "Could not encode TIFF"));
        }
        ++page;
    }
    // Closing flushes what libtiff still holds, so the buffer is complete only after this call.
    TIFFClose(tiff);
    out = buffer;
    return true;
}

} // namespace io
