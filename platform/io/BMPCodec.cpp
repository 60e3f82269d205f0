/*
 * Reads and writes BMP files held wholly in memory. Decoding goes from the header fields to the
 * channel masks, the colour table and the length checks, and only then allocates the raster. The
 * loop over uncompressed pixels therefore needs no bounds checks of its own, while run-length data
 * is checked again as it is drawn. Pixels of every depth become a 32-bit ARGB value, which one
 * lambda writes as RGB or RGBA in the right row. Encoding writes the headers and then bottom-up
 * rows of 24 bits a pixel, or 32 with alpha.
 */
#include "io/BMPCodec.h"

#include "io/ImageIOError.h"
#include "io/ImageProperties.h"
#include "io/ImageTypes.h"

#include <bit>
#include <cmath>
#include <cstring>

namespace io {

namespace {

// Assembles the value from single bytes, lowest first, so neither the host's byte order nor the
// alignment of p matters. The caller makes sure that four bytes are readable.
uint32_t le32(const uint8_t *p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
uint16_t le16(const uint8_t *p) {
    return uint16_t(p[0] | (p[1] << 8));
}
void put32(QByteArray &b, uint32_t v) {
    const char bytes[4] = {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
    b.append(bytes, 4);
}
void put16(QByteArray &b, uint16_t v) {
    const char bytes[2] = {char(v), char(v >> 8)};
    b.append(bytes, 2);
}

// One channel of a bit-field pixel, scaled to 0…255.
struct Field {
    uint32_t mask = 0;
    int shift = 0;
    uint32_t max = 0;
    // Splits a mask into a shift and a largest value: 0x7c00 gives shift 10 and max 31. A zero
    // mask leaves max at 0, which the operator tests before it divides.
    explicit Field(uint32_t m = 0) : mask(m) {
        if (!m) return;
        shift = std::countr_zero(m);
        max = m >> shift;
    }
    // Scales by 255 / max and rounds down: in a 5-bit field 31 becomes 255 and 16 becomes 131. A
    // channel without a mask reads as 255.
    uint8_t operator()(uint32_t v) const { return max ? uint8_t(((v & mask) >> shift) * 255u / max) : 255; }
};

enum { RGB = 0, RLE8 = 1, RLE4 = 2, BITFIELDS = 3, ALPHABITFIELDS = 6 };

// Walks run-length data as the decoder does, without drawing: true when the data holds a complete
// stream (it ends with its end marker or reaches the last row) before it runs out. Run-length data
// is the only BMP form whose length does not follow from the header, so this is what bounds the
// allocation by the data: a header declaring a huge picture over a few bytes of runs is refused
// before the picture is allocated.
bool runLengthDataIsComplete(const uint8_t *p, const uint8_t *end, int compression, int64_t height) {
    int64_t row = 0;
    while (row < height) {
        if (end - p < 2) return false;
        const int count = p[0], value = p[1];
        p += 2;
        // Only the pair (0, 0) ends a row. A run stays in its row however long it is, because
        // decode clips runs at the right edge instead of wrapping them.
        if (count > 0 || value == 0) {
            row += count > 0 ? 0 : 1;
        } else if (value == 1) {
            return true;
        } else if (value == 2) {
            if (end - p < 2) return false;
            row += p[1];
            p += 2;
        } else {
            // Absolute pixels are padded to an even number of bytes: 5 pixels take 5 bytes in
            // RLE8, padded to 6, and 3 bytes in RLE4, padded to 4. Decode must use the same
            // arithmetic, or the two walks would disagree about where the next pair starts.
            const int bytes = compression == RLE8 ? value : (value + 1) / 2;
            const int padded = (bytes + 1) & ~1;
            if (end - p < padded) return false;
            p += padded;
        }
    }
    return true;
}

} // namespace

QString BMPCodec::type() const {
    return kTypeBMP;
}

bool BMPCodec::decode(const QByteArray &data, std::vector<DecodedFrame> &frames, ns::Error *error) const {
    const auto *b = reinterpret_cast<const uint8_t *>(data.constData());
    const qsizetype size = data.size();
    // 26 bytes are the 14-byte file header and the smallest info header of 12 bytes, so the reads
    // at fixed offsets that follow stay inside the data.
    if (size < 26 || b[0] != 'B' || b[1] != 'M')
        return fail(error, ErrorCorruptData, QStringLiteral("The BMP header is truncated"));
    const uint32_t pixelOffset = le32(b + 10);
    const uint32_t headerSize = le32(b + 14);
    if (headerSize < 12 || 14 + qsizetype(headerSize) > size)
        return fail(error, ErrorCorruptData, QStringLiteral("The BMP header is truncated"));
    int64_t width, height;
    int bpp, compression = RGB;
    uint32_t coloursUsed = 0, ppmX = 0, ppmY = 0;
    const uint8_t *h = b + 14;
    // The 12-byte header has 16-bit sizes and no compression, resolution or colour count, so those
    // keep their defaults: uncompressed, no DPI and a full colour table.
    if (headerSize == 12) {
        width = le16(h + 4);
        height = int16_t(le16(h + 6));
        bpp = le16(h + 10);
    } else {
        if (headerSize < 40) return fail(error, ErrorCorruptData, QStringLiteral("Unsupported BMP header"));
        width = int32_t(le32(h + 4));
        height = int32_t(le32(h + 8));
        bpp = le16(h + 14);
        compression = int(le32(h + 16));
        ppmX = le32(h + 24);
        ppmY = le32(h + 28);
        coloursUsed = le32(h + 32);
    }
    // A negative height marks a file whose first row is the top one. The value is already 64 bits
    // wide, so even -2147483648 can be negated.
    const bool topDown = height < 0;
    height = std::abs(height);
    // Comes before the stride and length arithmetic, whose 64-bit products rely on bounded sizes.
    if (!checkRasterSize(width, height, 4, error)) return false;

    uint32_t masks[4] = {0, 0, 0, 0};
    if (compression == BITFIELDS || compression == ALPHABITFIELDS) {
        const int count = compression == ALPHABITFIELDS ? 4 : 3;
        // From 52 bytes on the header itself contains the masks, at byte 54 of the file; below
        // that they follow the header. For a 40-byte header both come to 54.
        const qsizetype at = headerSize >= 52 ? 14 + 40 : 14 + qsizetype(headerSize);
        if (at + count * 4 > size)
            return fail(error, ErrorCorruptData, QStringLiteral("The BMP header is truncated"));
        for (int i = 0; i < count; ++i)
            masks[i] = le32(b + at + i * 4);
        if (headerSize >= 56) masks[3] = le32(b + 14 + 52);
    } else if (bpp == 16) {
        // Without explicit masks a 16-bit pixel is 5-5-5, and its top bit is ignored because the
        // alpha mask stays zero.
        masks[0] = 0x7c00, masks[1] = 0x03e0, masks[2] = 0x001f;
    } else if (bpp == 32) {
        masks[0] = 0x00ff0000, masks[1] = 0x0000ff00, masks[2] = 0x000000ff;
        if (headerSize >= 56) masks[3] = le32(b + 14 + 52); // only a V4 or V5 header declares alpha
    }
    const bool validDepth = bpp == 1 || bpp == 4 || bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32;
    const bool validCompression =
        compression == RGB || (compression == RLE8 && bpp == 8) || (compression == RLE4 && bpp == 4) ||
        ((compression == BITFIELDS || compression == ALPHABITFIELDS) && (bpp == 16 || bpp == 32));
    // Past this check bpp is one of six depths. The shifts by bpp, the size of the colour table
    // and the last branch of the pixel loop depend on that.
    if (!validDepth || !validCompression)
        return fail(
            error, ErrorUnsupported,
            QStringLiteral("Unsupported BMP layout (%1 bits, compression %2)").arg(bpp).arg(compression));

    // The colour table.
    std::vector<uint32_t> palette;
    if (bpp <= 8) {
        const int entrySize = headerSize == 12 ? 3 : 4;
        uint32_t count = coloursUsed ? coloursUsed : (1u << bpp);
        count = std::min<uint32_t>(count, 1u << bpp);
        const qsizetype at = 14 + qsizetype(headerSize);
        if (at + qsizetype(count) * entrySize > size)
            return fail(error, ErrorCorruptData, QStringLiteral("The BMP colour table is truncated"));
        // The table gets an entry for every index the depth can express, with opaque black for
        // those the file leaves out. A 4-bit file with 10 colours has 16 entries, so a pixel of
        // value 12 is still in range.
        palette.resize(size_t(1) << bpp, 0xff000000);
        for (uint32_t i = 0; i < count; ++i) {
            const uint8_t *e = b + at + qsizetype(i) * entrySize;
            // Entries are stored blue, green, red. A fourth byte is skipped and the colour made
            // opaque.
            palette[i] = 0xff000000u | (uint32_t(e[2]) << 16) | (uint32_t(e[1]) << 8) | e[0];
        }
    }
    if (pixelOffset >= uint32_t(size))
        return fail(error, ErrorCorruptData, QStringLiteral("The BMP pixel data is missing"));
    // Rows are padded to a multiple of 4 bytes: 3 pixels of 24 bits are 72 bits, which take 12
    // bytes.
    const int64_t stride = ((width * bpp + 31) / 32) * 4;
    if (compression != RLE8 && compression != RLE4 && int64_t(pixelOffset) + stride * height > size)
        return fail(error, ErrorCorruptData, QStringLiteral("The BMP pixel data is truncated"));
    if ((compression == RLE8 || compression == RLE4) &&
        !runLengthDataIsComplete(b + pixelOffset, b + size, compression, height))
        return fail(error, ErrorCorruptData, QStringLiteral("The BMP run-length data is truncated"));

    const bool alpha = masks[3] != 0;
    DecodedFrame frame;
    Raster &raster = frame.raster;
    if (!raster.allocate(int(width), int(height), alpha ? 4 : 3, SampleFormat::UInt8, error)) return false;
    const int channels = raster.channels;
    // Takes the row in file order and turns it over for bottom-up files: in a picture 10 rows
    // high, file row 0 lands in raster row 9.
    auto put = [&](int64_t x, int64_t fileRow, uint32_t argb) {
        const int64_t y = topDown ? fileRow : height - 1 - fileRow;
        uint8_t *p = raster.row(int(y)) + x * channels;
        p[0] = uint8_t(argb >> 16), p[1] = uint8_t(argb >> 8), p[2] = uint8_t(argb);
        if (alpha) p[3] = uint8_t(argb >> 24);
    };
    const uint8_t *pixels = b + pixelOffset;
    if (compression == RLE8 || compression == RLE4) {
        // Run-length data: every run and absolute copy is checked against the file and the raster.
        const uint8_t *p = pixels, *end = b + size;
        int64_t x = 0, row = 0;
        bool finished = false;
        while (!finished) {
            if (end - p < 2)
                return fail(error, ErrorCorruptData, QStringLiteral("The BMP pixel data is truncated"));
            const int count = p[0], value = p[1];
            p += 2;
            if (count > 0) {
                // Pixels past the right edge are dropped, not carried into the next row. In RLE4
                // the two halves of the value alternate, high half first: a count of 3 with 0x12
                // draws 1, 2, 1.
                for (int i = 0; i < count && x < width && row < height; ++i, ++x) {
                    const int index = compression == RLE8 ? value : ((i & 1) ? value & 15 : value >> 4);
                    put(x, row, palette[size_t(index)]);
                }
                continue;
            }
            if (value == 0) {
                x = 0, ++row;
            } else if (value == 1) {
                finished = true;
            } else if (value == 2) {
                if (end - p < 2)
                    return fail(error, ErrorCorruptData, QStringLiteral("The BMP pixel data is truncated"));
                // A delta may leave the raster. The drawing loops test x and row before each
                // pixel, and a row past the last one ends the decoding below.
                x += p[0], row += p[1];
                p += 2;
            } else {
                const int bytes = compression == RLE8 ? value : (value + 1) / 2;
                const int padded = (bytes + 1) & ~1;
                if (end - p < padded)
                    return fail(error, ErrorCorruptData, QStringLiteral("The BMP pixel data is truncated"));
                for (int i = 0; i < value && x < width && row < height; ++i, ++x) {
                    const int index = compression == RLE8 ? p[i] : ((i & 1) ? p[i / 2] & 15 : p[i / 2] >> 4);
                    put(x, row, palette[size_t(index)]);
                }
                p += padded;
            }
            if (row >= height) finished = true;
        }
    } else {
        const Field r(masks[0]), g(masks[1]), bl(masks[2]), a(masks[3]);
        for (int64_t row = 0; row < height; ++row) {
            const uint8_t *src = pixels + row * stride;
            for (int64_t x = 0; x < width; ++x) {
                uint32_t argb;
                if (bpp <= 8) {
                    // Packed pixels start at the high bits of each byte. With 4 bits and x = 3,
                    // bit is 12, so the index is the low half of src[1] (shift 0).
                    const int64_t bit = x * bpp;
                    const int index = (src[bit / 8] >> (8 - bpp - bit % 8)) & ((1 << bpp) - 1);
                    argb = palette[size_t(index)];
                } else if (bpp == 24) {
                    const uint8_t *q = src + x * 3;
                    argb = 0xff000000u | (uint32_t(q[2]) << 16) | (uint32_t(q[1]) << 8) | q[0];
                } else {
                    const uint32_t v = bpp == 16 ? le16(src + x * 2) : le32(src + x * 4);
                    argb = (uint32_t(alpha ? a(v) : 255) << 24) | (uint32_t(r(v)) << 16) |
                           (uint32_t(g(v)) << 8) | bl(v);
                }
                put(x, row, argb);
            }
        }
    }
    // The header counts pixels per metre and an inch is 0.0254 m, so 2835 gives about 72 DPI. Zero
    // means no resolution is stated.
    if (ppmX > 0 && ppmY > 0) codec::setDPI(frame.properties, ppmX * 0.0254, ppmY * 0.0254);
    if (bpp <= 8) frame.properties.insert(kPropertyIsIndexed, true);
    frames.push_back(std::move(frame));
    return true;
}

bool BMPCodec::encode(const std::vector<EncodeFrame> &frames, const QVariantMap &, QByteArray &out,
                      ns::Error *error) const {
    // Only the first frame is written, and the caller must pass at least one.
    const EncodeFrame &frame = frames.front();
    const bool alpha = frame.raster.hasAlpha() && frame.properties.value(kPropertyHasAlpha, true).toBool();
    const Raster raster = frame.raster.converted(alpha ? 4 : 3, SampleFormat::UInt8);
    if (raster.isNull())
        return fail(error, ErrorEncodingFailed, QStringLiteral("Not enough memory to encode BMP"));
    const int bpp = alpha ? 32 : 24;
    const int64_t stride = ((int64_t(raster.width) * bpp + 31) / 32) * 4;
    // 108 is the 40-byte header plus four masks (16 bytes), the colour space tag (4) and twelve
    // zero fields (48). The fields appended below must add up to this, as the pixel offset is
    // computed from it.
    const uint32_t headerSize = alpha ? 108 : 40;
    const int64_t total = 14 + headerSize + stride * raster.height;
    // The file size field has 32 bits.
    if (total > UINT32_MAX)
        return fail(error, ErrorEncodingFailed, QStringLiteral("The image is too large for BMP"));
    const double dpiX = codec::dpiWidth(frame.properties), dpiY = codec::dpiHeight(frame.properties);
    QByteArray b;
    b.reserve(qsizetype(total));
    b.append("BM");
    put32(b, uint32_t(total));
    put32(b, 0);
    put32(b, 14 + headerSize);
    put32(b, headerSize);
    put32(b, uint32_t(raster.width));
    // A positive height declares bottom-up rows, which is why the loop below starts with the last
    // one.
    put32(b, uint32_t(raster.height));
    put16(b, 1);
    put16(b, uint16_t(bpp));
    put32(b, alpha ? BITFIELDS : RGB);
    put32(b, uint32_t(stride * raster.height));
    // Without a DPI the file states 2835 pixels per metre, which is 72 DPI rounded.
    put32(b, dpiX > 0 ? uint32_t(std::lround(dpiX / 0.0254)) : 2835);
    put32(b, dpiY > 0 ? uint32_t(std::lround(dpiY / 0.0254)) : 2835);
    put32(b, 0);
    put32(b, 0);
    if (alpha) {
        put32(b, 0x00ff0000), put32(b, 0x0000ff00), put32(b, 0x000000ff), put32(b, 0xff000000);
        put32(b, 0x73524742); // 'sRGB'
        for (int i = 0; i < 12; ++i)
            put32(b, 0); // end points and gamma
    }
    // One buffer serves all rows. Its padding bytes are zero from the start and stay so, since the
    // loop only overwrites pixel bytes.
    QByteArray line(qsizetype(stride), '\0');
    for (int y = raster.height - 1; y >= 0; --y) {
        const uint8_t *src = raster.row(y);
        for (int x = 0; x < raster.width; ++x) {
            const uint8_t *p = src + x * raster.channels;
            char *q = line.data() + qsizetype(x) * (bpp / 8);
            q[0] = char(p[2]), q[1] = char(p[1]), q[2] = char(p[0]);
            if (alpha) q[3] = char(p[3]);
        }
        b.append(line);
    }
    out = b;
    return true;
}

} // namespace io
