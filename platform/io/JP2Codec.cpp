/*
 * Decodes and encodes JPEG 2000 through OpenJPEG and handles the resolution boxes of JP2 files
 * itself. Both directions run the library over an in-memory Stream, whose callbacks move one
 * shared position and whose message keeps the first error for describe(). Decoding checks the
 * header's size before the pixels are unpacked, then copyComponents() weaves the separate
 * component planes into one interleaved raster; encoding does the reverse. Resolution is read from
 * the original bytes after a successful decode and inserted into the finished file after encoding,
 * with all box lengths checked by readBox().
 */
#include "io/JP2Codec.h"

#include "io/ImageIOError.h"
#include "io/ImageProperties.h"
#include "io/ImageTypes.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <openjpeg.h>
#include <vector>

namespace io {

namespace {

// The state behind the library's callbacks. Exactly one of input and output has to be set: size()
// falls back to the output when there is no input. Neither buffer is owned.
struct Stream {
    const QByteArray *input = nullptr;
    QByteArray *output = nullptr;
    OPJ_OFF_T position = 0;
    QString message;
    qsizetype size() const { return input ? input->size() : output->size(); }
};

OPJ_SIZE_T streamRead(void *buffer, OPJ_SIZE_T count, void *user) {
    auto *s = static_cast<Stream *>(user);
    // OpenJPEG expects -1, not 0, as the sign that the data has ended. Before that point a request
    // larger than the rest gets just the bytes that remain.
    if (s->position >= s->size()) return OPJ_SIZE_T(-1);
    const OPJ_SIZE_T n = std::min<OPJ_SIZE_T>(count, OPJ_SIZE_T(s->size() - s->position));
    memcpy(buffer, s->input->constData() + s->position, n);
    s->position += OPJ_OFF_T(n);
    return n;
}

OPJ_SIZE_T streamWrite(void *buffer, OPJ_SIZE_T count, void *user) {
    auto *s = static_cast<Stream *>(user);
    const qsizetype end = qsizetype(s->position) + qsizetype(count);
    // The buffer grows only when the write passes its end, so a write after a seek backwards
    // replaces bytes in place and keeps what follows.
    if (end > s->output->size()) s->output->resize(end);
    memcpy(s->output->data() + s->position, buffer, count);
    s->position = end;
    return count;
}

OPJ_OFF_T streamSkip(OPJ_OFF_T count, void *user) {
    auto *s = static_cast<Stream *>(user);
    if (s->position + count < 0) return -1;
    s->position += count;
    // Output grows to the new position, keeping the position within the buffer. Input may be
    // skipped past its end; the next streamRead() then reports the end of the data.
    if (s->output && s->position > s->output->size()) s->output->resize(qsizetype(s->position));
    return count;
}

OPJ_BOOL streamSeek(OPJ_OFF_T position, void *user) {
    auto *s = static_cast<Stream *>(user);
    if (position < 0 || (s->input && position > s->size())) return OPJ_FALSE;
    s->position = position;
    if (s->output && s->position > s->output->size()) s->output->resize(qsizetype(s->position));
    return OPJ_TRUE;
}

void onError(const char *message, void *user) {
    auto *s = static_cast<Stream *>(user);
    // Only the first message is kept, as later ones are often just consequences of it.
    if (s->message.isEmpty()) s->message = QString::fromUtf8(message).trimmed();
}

void onQuiet(const char *, void *) {}

opj_stream_t *makeStream(Stream &s, bool input) {
    opj_stream_t *stream = opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, input ? OPJ_TRUE : OPJ_FALSE);
    // No free function is given, because the Stream belongs to the caller. It must outlive the
    // library's stream, and the codec too, since setHandlers() hands out the same pointer.
    opj_stream_set_user_data(stream, &s, nullptr);
    if (input) {
        // With the total length known, the library can compare the lengths stated in the file with
        // the bytes that are really left.
        opj_stream_set_user_data_length(stream, OPJ_UINT64(s.size()));
        opj_stream_set_read_function(stream, streamRead);
    } else {
        opj_stream_set_write_function(stream, streamWrite);
    }
    opj_stream_set_skip_function(stream, streamSkip);
    opj_stream_set_seek_function(stream, streamSeek);
    return stream;
}

void setHandlers(opj_codec_t *codec, Stream &s) {
    opj_set_error_handler(codec, onError, &s);
    opj_set_warning_handler(codec, onQuiet, &s);
    opj_set_info_handler(codec, onQuiet, &s);
}

QString describe(const Stream &s, const char *what) {
    return s.message.isEmpty() ? QString::fromLatin1(what)
                               : QStringLiteral("%1: %2").arg(QString::fromLatin1(what), s.message);
}

// Turns the library's planes of 32-bit samples into one interleaved raster of 8 or 16 bits. The
// widest component decides the depth for all of them, so 12-bit color with 8-bit alpha gives 16
// bits throughout.
bool copyComponents(const opj_image_t *image, Raster &raster, ns::Error *error) {
    const int n = int(image->numcomps);
    const OPJ_UINT32 w = image->comps[0].w, h = image->comps[0].h;
    OPJ_UINT32 precision = 0;
    for (int c = 0; c < n; ++c) {
        const opj_image_comp_t &comp = image->comps[c];
        // The copy below uses one width and height for every plane, so components with a reduced
        // size are refused along with missing data and precisions outside 1 to 16 bits.
        if (!comp.data || comp.w != w || comp.h != h || comp.prec < 1 || comp.prec > 16)
            return fail(error, ErrorUnsupported, QStringLiteral("Unsupported JPEG 2000 component layout"));
        precision = std::max(precision, comp.prec);
    }
    if (!raster.allocate(int(w), int(h), n, precision > 8 ? SampleFormat::UInt16 : SampleFormat::UInt8,
                         error))
        return false;
    for (int c = 0; c < n; ++c) {
        const opj_image_comp_t &comp = image->comps[c];
        const int64_t maxValue = (int64_t(1) << comp.prec) - 1;
        // Signed samples are centred on zero. Adding half the range moves them to start at 0: for
        // 8 bits, -128 becomes 0 and 127 becomes 255.
        const int64_t offset = comp.sgnd ? (int64_t(1) << (comp.prec - 1)) : 0;
        const int64_t target = precision > 8 ? 65535 : 255;
        for (OPJ_UINT32 y = 0; y < h; ++y) {
            uint8_t *row = raster.row(int(y));
            const OPJ_INT32 *src = comp.data + size_t(y) * w;
            for (OPJ_UINT32 x = 0; x < w; ++x) {
                const int64_t v = std::clamp<int64_t>(int64_t(src[x]) + offset, 0, maxValue);
                // Each component is stretched from its own range to the full target range, and
                // half the divisor is added to round to the nearest value. A 12-bit 2048 becomes
                // (2048 × 65535 + 2047) / 4095 = 32776, and 4095 becomes 65535. The product can
                // exceed 32 bits, hence the 64-bit arithmetic.
                const int64_t scaled = (v * target + maxValue / 2) / maxValue;
                if (precision > 8) {
                    const uint16_t s = uint16_t(scaled);
                    memcpy(row + (size_t(x) * n + c) * 2, &s, 2);
                } else {
                    row[size_t(x) * n + c] = uint8_t(scaled);
                }
            }
        }
    }
    // A profile of 16 MiB or more is left out without failing the image.
    if (image->icc_profile_buf && image->icc_profile_len > 0 && image->icc_profile_len < (16u << 20))
        raster.iccProfile = QByteArray(reinterpret_cast<const char *>(image->icc_profile_buf),
                                       qsizetype(image->icc_profile_len));
    return true;
}

// ---- JP2 boxes ----

quint32 be32(const QByteArray &d, qsizetype at) {
    // Boxes store their numbers with the highest byte first. Neither this nor be16() checks the
    // range, so callers must know that the bytes exist.
    const auto *p = reinterpret_cast<const uint8_t *>(d.constData()) + at;
    return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | quint32(p[3]);
}

quint16 be16(const QByteArray &d, qsizetype at) {
    const auto *p = reinterpret_cast<const uint8_t *>(d.constData()) + at;
    return quint16(p[0] << 8 | p[1]);
}

void putBE32(QByteArray &d, qsizetype at, quint32 v) {
    // Overwrites existing bytes and never extends the array, which must already reach past the
    // last one written.
    for (int i = 0; i < 4; ++i)
        d[at + i] = char(v >> (24 - 8 * i));
}

void putBE64(QByteArray &d, qsizetype at, quint64 v) {
    for (int i = 0; i < 8; ++i)
        d[at + i] = char(v >> (56 - 8 * i));
}

// The parameter's array size admits only four-letter names plus the closing zero, so short types
// must be padded, as in "xml ". For "jp2h" the result is the number that be32() reads from those
// four bytes.
constexpr quint32 boxType(const char (&name)[5]) {
    return quint32(uint8_t(name[0])) << 24 | quint32(uint8_t(name[1])) << 16 |
           quint32(uint8_t(name[2])) << 8 | quint32(uint8_t(name[3]));
}

// Holds offsets into the file rather than bytes, so an insertion makes the values of every box
// behind it stale.
struct Box {
    qsizetype start = 0;
    qsizetype header = 8; // 8, or 16 for the extended length
    qsizetype length = 0; // the whole box with its header
    quint32 type = 0;
    qsizetype content() const { return start + header; }
    qsizetype end() const { return start + length; }
};

// The box at `at`, which must end by `end`. A length of 0 (the box runs to the end) only where
// `toEnd` allows it.
bool readBox(const QByteArray &d, qsizetype at, qsizetype end, bool toEnd, Box &box) {
    if (end - at < 8) return false;
    box.start = at;
    box.type = be32(d, at + 4);
    const quint32 length = be32(d, at);
    // A length of 1 announces a 64-bit length after the type, which makes the header 16 bytes
    // long.
    if (length == 1) {
        if (end - at < 16) return false;
        const quint64 extended = quint64(be32(d, at + 8)) << 32 | be32(d, at + 12);
        // The length must cover its own header and fit into the space left. Comparing with the
        // remaining space, not with a computed end, also keeps a huge value from overflowing in
        // the conversion below.
        if (extended < 16 || extended > quint64(end - at)) return false;
        box.header = 16;
        box.length = qsizetype(extended);
    } else if (length == 0) {
        if (!toEnd) return false;
        box.header = 8;
        box.length = end - at;
    } else {
        // Refusing lengths below 8 also guarantees progress: every accepted box moves the loop in
        // readBoxes() forward by at least its header.
        if (length < 8 || length > quint64(end - at)) return false;
        box.header = 8;
        box.length = qsizetype(length);
    }
    return true;
}

// The boxes from `at` to `end`, which they must fill exactly; false when one is damaged.
bool readBoxes(const QByteArray &d, qsizetype at, qsizetype end, bool lastToEnd, std::vector<Box> &boxes) {
    while (at < end) {
        Box box;
        if (!readBox(d, at, end, lastToEnd, box)) return false;
        boxes.push_back(box);
        at = box.end();
    }
    return at == end;
}

const Box *findBox(const std::vector<Box> &boxes, quint32 type) {
    // The first match wins. The pointer refers into the vector and holds only while that vector is
    // left unchanged.
    for (const Box &box : boxes)
        if (box.type == type) return &box;
    return nullptr;
}

// The file's top-level boxes, when it starts with the JP2 signature box.
bool readFileBoxes(const QByteArray &d, std::vector<Box> &boxes) {
    static const QByteArray signature("\x00\x00\x00\x0cjP  \x0d\x0a\x87\x0a", 12);
    // Only at the top level may the last box run to the end of the file; the callers pass false
    // when they read the children of a box.
    return d.startsWith(signature) && readBoxes(d, 0, d.size(), true, boxes);
}

// A numerator over 127 and a power of ten of the pixels per metre of `dpi`: a pixel per inch is
// 5000/127 pixels per metre, so dpi × 5000 is written with the exponent that keeps it in 16 bits at
// the most precision.
bool resolutionParts(double dpi, quint16 &numerator, qint8 &exponent) {
    if (!std::isfinite(dpi) || dpi <= 0) return false;
    const double value = dpi * 5000.0;
    // Going up from the smallest exponent, the first numerator that fits has the most digits. For
    // 300 dpi the value is 1500000: exponent 1 gives 150000, which is too large, and exponent 2
    // gives 15000, which is stored.
    for (int e = -128; e <= 127; ++e) {
        const double n = std::round(value / std::pow(10.0, e));
        if (n <= 65535) {
            // Higher exponents only make the number smaller, so a numerator that rounds to 0 here
            // cannot be rescued by going on.
            if (n < 1) return false;
            numerator = quint16(n);
            exponent = qint8(e);
            return true;
        }
    }
    return false;
}

} // namespace

namespace jp2 {

// Adds a "res " box as the last child of the header box. Every check runs before the first change
// and the work is done on a copy, so the file is untouched whenever the result is false.
bool insertDisplayResolution(QByteArray &file, double dpiX, double dpiY) {
    quint16 horizontal = 0, vertical = 0;
    qint8 horizontalExponent = 0, verticalExponent = 0;
    if (!resolutionParts(dpiX, horizontal, horizontalExponent) ||
        !resolutionParts(dpiY, vertical, verticalExponent))
        return false;
    std::vector<Box> boxes;
    // A usable file has at least the signature, "ftyp", "jp2h" and "jp2c" boxes, with "ftyp"
    // directly after the signature.
    if (!readFileBoxes(file, boxes) || boxes.size() < 4 || boxes[1].type != boxType("ftyp")) return false;
    // Boxes that hold no places in the file, which the insertion moves.
    static const quint32 movable[] = {boxType("jP  "), boxType("ftyp"), boxType("jp2h"), boxType("jp2c"),
                                      boxType("jp2i"), boxType("xml "), boxType("uuid"), boxType("uinf")};
    const Box *header = nullptr;
    bool codestreamAfter = false;
    for (const Box &box : boxes) {
        if (std::find(std::begin(movable), std::end(movable), box.type) == std::end(movable)) return false;
        if (box.type == boxType("jp2h")) {
            if (header) return false; // a second header box
            header = &box;
        }
        if (box.type == boxType("jp2c")) {
            if (!header) return false; // a code stream before the header
            codestreamAfter = true;
        }
    }
    // Requiring a code stream after the header also means that the header box states a real
    // length: one that runs to the end of the file could have nothing behind it.
    if (!header || !codestreamAfter) return false;
    std::vector<Box> children;
    // The header's children must parse completely and begin with "ihdr". A file that already has a
    // "res " box is refused, so it cannot end up with two.
    if (!readBoxes(file, header->content(), header->end(), false, children) || children.empty() ||
        children.front().type != boxType("ihdr") || findBox(children, boxType("res ")))
        return false;

    // 26 bytes: the header of the outer "res " box, the header of the "resd" box inside it, and
    // ten bytes of values.
    constexpr int kResolutionBox = 8 + 8 + 10;
    const quint64 newLength = quint64(header->length) + kResolutionBox;
    // A plain header has only 32 bits for its length, while the extended form has room for the
    // larger number.
    if (header->header == 8 && newLength > 0xffffffffu) return false;
    QByteArray box(kResolutionBox, '\0');
    putBE32(box, 0, kResolutionBox);
    putBE32(box, 4, boxType("res "));
    putBE32(box, 8, kResolutionBox - 8);
    putBE32(box, 12, boxType("resd"));
    // Vertical first: numerator, denominator; then horizontal; then the two exponents.
    const quint16 fields[] = {vertical, 127, horizontal, 127};
    for (int i = 0; i < 4; ++i) {
        box[16 + 2 * i] = char(fields[i] >> 8);
        box[17 + 2 * i] = char(fields[i] & 0xff);
    }
    // The exponents are signed bytes, and readResolution() casts them back to qint8 accordingly.
    box[24] = char(verticalExponent);
    box[25] = char(horizontalExponent);

    QByteArray result = file;
    // The new box goes directly behind the header's last child. The header's own start lies before
    // that point, so its offset still holds when the length is patched in the copy.
    result.insert(header->end(), box);
    if (header->header == 8)
        putBE32(result, header->start, quint32(newLength));
    else
        putBE64(result, header->start + 8, newLength);
    file = result;
    return true;
}

// Walks from the file's boxes to "jp2h", then "res ", then the values, and gives up at the first
// level that is missing or damaged. The outputs are written only on success.
bool readResolution(const QByteArray &file, double *dpiX, double *dpiY) {
    std::vector<Box> boxes, children, parts;
    if (!readFileBoxes(file, boxes)) return false;
    const Box *header = findBox(boxes, boxType("jp2h"));
    if (!header || !readBoxes(file, header->content(), header->end(), false, children)) return false;
    const Box *resolution = findBox(children, boxType("res "));
    if (!resolution || !readBoxes(file, resolution->content(), resolution->end(), false, parts)) return false;
    const Box *values = findBox(parts, boxType("resd"));
    // The display resolution is preferred and the capture resolution is the fallback; both have
    // the same ten-byte layout.
    if (!values) values = findBox(parts, boxType("resc"));
    if (!values || values->length - values->header != 10) return false;
    const qsizetype at = values->content();
    const auto perInch = [&](qsizetype numerator, qsizetype exponent) {
        // The stored value is numerator / denominator × 10^exponent in pixels per metre, and
        // 0.0254 metres make an inch: 15000 / 127 × 10^2 × 0.0254 = 300 dpi. A zero denominator
        // yields 0, which the test below rejects.
        const double denominator = be16(file, numerator + 2);
        return denominator == 0 ? 0.0
                                : be16(file, numerator) / denominator *
                                      std::pow(10.0, double(qint8(file.at(exponent)))) * 0.0254;
    };
    // The vertical numbers come first, so x is read from offset 4 with the exponent at 9, and y
    // from offset 0 with the exponent at 8.
    const double x = perInch(at + 4, at + 9), y = perInch(at, at + 8);
    // Written as a negated comparison so that NaN is refused as well.
    if (!(x > 0) || !(y > 0) || !std::isfinite(x) || !std::isfinite(y)) return false;
    *dpiX = x;
    *dpiY = y;
    return true;
}

} // namespace jp2

QString JP2Codec::type() const {
    return kTypeJPEG2000;
}

bool JP2Codec::decode(const QByteArray &data, std::vector<DecodedFrame> &frames, ns::Error *error) const {
    // A bare code stream starts with these marker bytes and has no boxes around it. It needs the
    // other decoder and cannot carry a resolution box.
    const bool codestream = data.startsWith(QByteArray("\xff\x4f\xff\x51", 4));
    Stream s;
    s.input = &data;
    opj_codec_t *codec = opj_create_decompress(codestream ? OPJ_CODEC_J2K : OPJ_CODEC_JP2);
    setHandlers(codec, s);
    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    opj_stream_t *stream = makeStream(s, true);
    opj_image_t *image = nullptr;
    DecodedFrame frame;
    // The steps depend on each other, so the chain stops at the first failure; the image exists
    // only once the header has been read.
    bool ok = opj_setup_decoder(codec, &parameters) && opj_read_header(stream, codec, &image) && image;
    if (!ok) {
        fail(error, ErrorCorruptData, describe(s, "Could not read the JPEG 2000 header"));
    } else {
        // The decoder holds every component as 32-bit integers on top of the raster: both count.
        const int64_t width = int64_t(image->x1) - image->x0, height = int64_t(image->y1) - image->y0;
        ok = image->numcomps >= 1 && image->numcomps <= 4;
        if (!ok) fail(error, ErrorUnsupported, QStringLiteral("Unsupported JPEG 2000 component count"));
        // This comes before opj_decode() so that a header claiming a huge size is turned down
        // before its samples are unpacked. Each sample counts as 6 bytes, 4 in the decoder and up
        // to 2 in the raster, which makes 24 per pixel with four components.
        ok = ok && checkRasterSize(width, height, int64_t(image->numcomps) * 6, error);
        if (ok && !(opj_decode(codec, stream, image) && opj_end_decompress(codec, stream)))
            ok = fail(error, ErrorCorruptData, describe(s, "Could not decode the JPEG 2000 data"));
        ok = ok && copyComponents(image, frame.raster, error);
    }
    // Success and failure both pass through this cleanup. The image may still be null when the
    // header could not be read.
    if (image) opj_image_destroy(image);
    opj_stream_destroy(stream);
    opj_destroy_codec(codec);
    if (ok) {
        if (double x = 0, y = 0; !codestream && jp2::readResolution(data, &x, &y))
            codec::setDPI(frame.properties, x, y);
        frames.push_back(std::move(frame));
    }
    return ok;
}

// Writes the first frame only, so the list must not be empty. The raster is brought to its final
// channels and depth first, then split into planes, compressed into a local buffer and given its
// resolution; the output is assigned only on success.
bool JP2Codec::encode(const std::vector<EncodeFrame> &frames, const QVariantMap &, QByteArray &out,
                      ns::Error *error) const {
    const EncodeFrame &frame = frames.front();
    // Alpha is kept unless the properties say HasAlpha is false.
    const bool alpha = frame.raster.hasAlpha() && frame.properties.value(kPropertyHasAlpha, true).toBool();
    const int requested = codec::requestedDepth(frame.properties);
    // A requested depth of 0 stands for no request; the raster then decides, and anything other
    // than 8-bit samples is written with 16 bits.
    const bool deep = requested > 8 || (requested == 0 && frame.raster.format != SampleFormat::UInt8);
    const int n = frame.raster.colorChannels() + (alpha ? 1 : 0);
    const Raster raster = frame.raster.converted(n, deep ? SampleFormat::UInt16 : SampleFormat::UInt8);
    if (raster.isNull())
        return fail(error, ErrorEncodingFailed, QStringLiteral("Not enough memory to encode JPEG 2000"));

    std::vector<opj_image_cmptparm_t> parameters(static_cast<size_t>(n));
    for (auto &p : parameters) {
        // The structure goes to a C library, so fields not set here have to be zero. Steps of 1 in
        // both directions mean that no component is subsampled.
        memset(&p, 0, sizeof p);
        p.dx = p.dy = 1;
        p.w = OPJ_UINT32(raster.width);
        p.h = OPJ_UINT32(raster.height);
        p.prec = deep ? 16 : 8;
    }
    opj_image_t *image =
        opj_image_create(OPJ_UINT32(n), parameters.data(), n >= 3 ? OPJ_CLRSPC_SRGB : OPJ_CLRSPC_GRAY);
    if (!image)
        return fail(error, ErrorEncodingFailed, QStringLiteral("Could not start the JPEG 2000 encoder"));
    // The image area has to be set separately from the component sizes; the origin stays at 0, so
    // these are simply the width and height.
    image->x1 = OPJ_UINT32(raster.width);
    image->y1 = OPJ_UINT32(raster.height);
    // Marks the last component as opacity, so that readers do not take it for another color
    // channel.
    if (alpha) image->comps[n - 1].alpha = 1;
    for (int c = 0; c < n; ++c)
        for (int y = 0; y < raster.height; ++y) {
            const uint8_t *row = raster.row(y);
            OPJ_INT32 *dst = image->comps[c].data + size_t(y) * size_t(raster.width);
            for (int x = 0; x < raster.width; ++x) {
                if (deep) {
                    uint16_t v;
                    memcpy(&v, row + (size_t(x) * n + c) * 2, 2);
                    dst[x] = v;
                } else {
                    dst[x] = row[size_t(x) * n + c];
                }
            }
        }

    opj_cparameters_t settings;
    opj_set_default_encoder_parameters(&settings);
    settings.tcp_numlayers = 1;
    // Makes the encoder distribute its bytes according to tcp_rates, which are compression ratios.
    settings.cp_disto_alloc = 1;
    if (codec::lossless(frame.properties)) {
        settings.irreversible = 0;
        // A rate of 0 sets no size limit, which together with the reversible transform keeps every
        // sample exact.
        settings.tcp_rates[0] = 0;
    } else {
        settings.irreversible = 1;
        const double q = std::clamp(codec::quality(frame.properties), 0.0, 1.0);
        // Maps quality to a ratio from 1 to 41: quality 1 gives 1, quality 0.5 gives 21 and
        // quality 0 gives 41.
        settings.tcp_rates[0] = float(1.0 + (1.0 - q) * 40.0);
    }
    // Each further resolution level halves the picture, so the levels are reduced until the
    // shorter side can bear them. With a shorter side of 20, six levels would need 32 pixels; five
    // need 16 and are kept.
    while (settings.numresolution > 1 &&
           (1 << (settings.numresolution - 1)) > std::min(raster.width, raster.height))
        --settings.numresolution;
    // The color transform works on the first three components, so gray images, with or without
    // alpha, have to go without it.
    settings.tcp_mct = n >= 3 ? 1 : 0;

    QByteArray buffer;
    Stream s;
    s.output = &buffer;
    opj_codec_t *codec = opj_create_compress(OPJ_CODEC_JP2);
    setHandlers(codec, s);
    opj_stream_t *stream = makeStream(s, false);
    const bool ok = opj_setup_encoder(codec, &settings, image) && opj_start_compress(codec, image, stream) &&
                    opj_encode(codec, stream) && opj_end_compress(codec, stream);
    opj_stream_destroy(stream);
    opj_destroy_codec(codec);
    opj_image_destroy(image);
    if (!ok) return fail(error, ErrorEncodingFailed, describe(s, "Could not encode JPEG 2000"));
    // The library writes no resolution: the box is added to its file (which stays as written when its
    // layout is not the expected one).
    const double dpiX = codec::dpiWidth(frame.properties), dpiY = codec::dpiHeight(frame.properties);
    // With a missing or invalid vertical value the insertion declines and the file is delivered
    // without a resolution, which does not count as an encoding error.
    if (dpiX > 0) jp2::insertDisplayResolution(buffer, dpiX, dpiY);
    out = buffer;
    return true;
}

} // namespace io
