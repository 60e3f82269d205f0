/*
 * Reads a TGA image into one 8-bit raster and writes one back, working on the bytes directly
 * without a library. Decoding checks the 18-byte header, reads the colour map if there is one,
 * then passes each plain or run-length pixel through one lambda, which expands it and places it
 * according to the origin bits. Size checks come before the reads they cover, and the frame is
 * handed over only once every pixel is stored. Encoding uses the first frame alone, so the list
 * must not be empty, and writes the rows from the top down.
 */
#include "io/TGACodec.h"

#include "io/ImageIOError.h"
#include "io/ImageProperties.h"
#include "io/ImageTypes.h"

#include <array>
#include <cstring>

namespace io {

namespace {

// Bit 3 marks run-length coding: each RLE value is its plain value plus 8 (2 becomes 10), which
// lets decode split the type into a base and a flag.
enum { ColorMapped = 1, TrueColor = 2, Grey = 3, RLEColorMapped = 9, RLETrueColor = 10, RLEGrey = 11 };

uint16_t le16(const uint8_t *p) {
    return uint16_t(p[0] | (p[1] << 8));
}

// A pixel of `depth` bits as r, g, b, a.
void unpack(const uint8_t *p, int depth, bool grey, uint8_t out[4]) {
    switch (depth) {
    case 8:
        out[0] = out[1] = out[2] = p[0], out[3] = 255;
        break;
    case 15:
    case 16: {
        const uint16_t v = le16(p);
        // Five bits are scaled to eight and rounded down: 31 gives 255, 16 gives 131, 0 gives 0.
        out[0] = uint8_t(((v >> 10) & 31) * 255 / 31);
        out[1] = uint8_t(((v >> 5) & 31) * 255 / 31);
        out[2] = uint8_t((v & 31) * 255 / 31);
        // The top bit counts as alpha only at 16 bits, where clear means 0; at 15 bits it is
        // ignored and the pixel is opaque.
        out[3] = depth == 16 && !(v & 0x8000) ? 0 : 255;
        // Sixteen-bit grey is a grey byte followed by an alpha byte, not packed colour, so it
        // replaces what was just computed.
        if (grey) out[0] = out[1] = out[2] = p[0], out[3] = p[1];
        break;
    }
    // Whole-byte colours are stored blue first, hence the swap of p[0] and p[2].
    case 24:
        out[0] = p[2], out[1] = p[1], out[2] = p[0], out[3] = 255;
        break;
    default:
        out[0] = p[2], out[1] = p[1], out[2] = p[0], out[3] = p[3];
        break;
    }
}

} // namespace

QString TGACodec::type() const {
    return kTypeTGA;
}

bool TGACodec::decode(const QByteArray &data, std::vector<DecodedFrame> &frames, ns::Error *error) const {
    const auto *b = reinterpret_cast<const uint8_t *>(data.constData());
    const qsizetype size = data.size();
    // The header fields at bytes 0 to 17 are read below without further checks.
    if (size < 18) return fail(error, ErrorCorruptData, QStringLiteral("The TGA header is truncated"));
    const int idLength = b[0], mapType = b[1], imageType = b[2];
    const int mapFirst = le16(b + 3), mapLength = le16(b + 5), mapDepth = b[7];
    const int width = le16(b + 12), height = le16(b + 14), depth = b[16], descriptor = b[17];
    const int base = imageType & ~8;
    const bool rle = imageType & 8;
    if ((base != ColorMapped && base != TrueColor && base != Grey) || (imageType & ~11) || mapType > 1)
        return fail(error, ErrorCorruptData, QStringLiteral("Not a TGA image (type %1)").arg(imageType));
    // Colour-mapped pixels must be one-byte indices with a map present; the store lambda relies on
    // this when it looks at p[0] alone.
    const bool validDepth = base == ColorMapped
                                ? depth == 8 && mapType == 1 &&
                                      (mapDepth == 15 || mapDepth == 16 || mapDepth == 24 || mapDepth == 32)
                            : base == Grey ? depth == 8 || depth == 16
                                           : depth == 15 || depth == 16 || depth == 24 || depth == 32;
    if (!validDepth)
        return fail(error, ErrorUnsupported, QStringLiteral("Unsupported TGA layout (%1 bits)").arg(depth));
    // A colour map is read (and skipped) whatever the image type: its entries must have a size that
    // unpacking knows, or a map of zero-bit entries would be read past the end of the data.
    if (mapType == 1 && mapDepth != 15 && mapDepth != 16 && mapDepth != 24 && mapDepth != 32)
        return fail(error, ErrorCorruptData,
                    QStringLiteral("The TGA colour map has %1-bit entries").arg(mapDepth));
    if (!checkRasterSize(width, height, 4, error)) return false;
    // Rounding up gives 15-bit pixels two bytes: (15 + 7) / 8 = 2.
    const int bytesPerPixel = (depth + 7) / 8;
    qsizetype at = 18 + idLength;
    std::vector<std::array<uint8_t, 4>> palette;
    if (mapType == 1) {
        const int entryBytes = (mapDepth + 7) / 8;
        if (at + qsizetype(mapLength) * entryBytes > size)
            return fail(error, ErrorCorruptData, QStringLiteral("The TGA colour map is truncated"));
        // The map may start above index 0. With mapFirst 16 and mapLength 240 the palette gets 256
        // entries, and indices 0 to 15 stay opaque black.
        palette.assign(size_t(mapFirst + mapLength), {0, 0, 0, 255});
        for (int i = 0; i < mapLength; ++i)
            unpack(b + at + qsizetype(i) * entryBytes, mapDepth, false, palette[size_t(mapFirst + i)].data());
        at += qsizetype(mapLength) * entryBytes;
    }
    const qsizetype pixelCount = qsizetype(width) * height;
    // The plain path of the loop below has no bounds checks of its own, so the whole pixel block
    // must be known to fit here.
    if (!rle && at + pixelCount * bytesPerPixel > size)
        return fail(error, ErrorCorruptData, QStringLiteral("The TGA pixel data is truncated"));
    // A run-length image needs at least one byte per 128 pixels: anything shorter is truncated.
    if (rle && (size - at) * 128 < pixelCount)
        return fail(error, ErrorCorruptData, QStringLiteral("The TGA pixel data is truncated"));

    // The low four descriptor bits give the number of alpha bits. For true colour and 16-bit map
    // entries a count of 0 drops the alpha, while 32-bit map entries and 16-bit grey keep theirs
    // whatever the count.
    const int alphaBits = descriptor & 15;
    const bool alpha = (base == TrueColor && (depth == 32 ? alphaBits > 0 : depth == 16 && alphaBits > 0)) ||
                       (base == Grey && depth == 16) ||
                       (base == ColorMapped && (mapDepth == 32 || (mapDepth == 16 && alphaBits > 0)));
    const bool grey = base == Grey;
    DecodedFrame frame;
    Raster &raster = frame.raster;
    if (!raster.allocate(width, height, grey ? (alpha ? 2 : 1) : (alpha ? 4 : 3), SampleFormat::UInt8, error))
        return false;
    const bool topOrigin = descriptor & 0x20, rightOrigin = descriptor & 0x10;

    qsizetype written = 0;
    // Stores one source pixel at the next position in file order; false means a palette index out
    // of range. The position comes from `written` alone, so run-length packets may continue across
    // row ends.
    auto store = [&](const uint8_t *p) -> bool {
        uint8_t px[4];
        if (base == ColorMapped) {
            const size_t index = p[0];
            if (index >= palette.size()) return false;
            memcpy(px, palette[index].data(), 4);
        } else {
            unpack(p, depth, grey, px);
        }
        const int fileX = int(written % width), fileY = int(written / width);
        const int x = rightOrigin ? width - 1 - fileX : fileX;
        // With a bottom origin and a height of 4, the first row in the file lands in raster row 3.
        const int y = topOrigin ? fileY : height - 1 - fileY;
        uint8_t *q = raster.row(y) + qsizetype(x) * raster.channels;
        if (grey) {
            q[0] = px[0];
            if (alpha) q[1] = px[3];
        } else {
            q[0] = px[0], q[1] = px[1], q[2] = px[2];
            if (alpha) q[3] = px[3];
        }
        ++written;
        return true;
    };
    const uint8_t *p = b + at, *end = b + size;
    while (written < pixelCount) {
        if (!rle) {
            if (!store(p))
                return fail(error, ErrorCorruptData,
                            QStringLiteral("The TGA data has an invalid colour index"));
            p += bytesPerPixel;
            continue;
        }
        if (end - p < 1)
            return fail(error, ErrorCorruptData, QStringLiteral("The TGA pixel data is truncated"));
        const int header = *p++;
        const int count = (header & 127) + 1;
        // With the high bit set one stored pixel is repeated: 0x82 is a run of 3, while 0x02
        // announces 3 literal pixels.
        if (header & 128) {
            if (end - p < bytesPerPixel)
                return fail(error, ErrorCorruptData, QStringLiteral("The TGA pixel data is truncated"));
            // The last packet may claim more pixels than the image has left; the second condition
            // drops the excess instead of writing past the raster.
            for (int i = 0; i < count && written < pixelCount; ++i)
                if (!store(p))
                    return fail(error, ErrorCorruptData,
                                QStringLiteral("The TGA data has an invalid colour index"));
            p += bytesPerPixel;
        } else {
            if (end - p < qsizetype(count) * bytesPerPixel)
                return fail(error, ErrorCorruptData, QStringLiteral("The TGA pixel data is truncated"));
            for (int i = 0; i < count && written < pixelCount; ++i, p += bytesPerPixel)
                if (!store(p))
                    return fail(error, ErrorCorruptData,
                                QStringLiteral("The TGA data has an invalid colour index"));
        }
    }
    // Uses the same key and values that encode looks up, so passing the properties on keeps the
    // compression.
    frame.properties.insert(kPropertyTGADictionary, QVariantMap{{kPropertyTGACompression, rle ? 1 : 0}});
    if (base == ColorMapped) frame.properties.insert(kPropertyIsIndexed, true);
    frames.push_back(std::move(frame));
    return true;
}

bool TGACodec::encode(const std::vector<EncodeFrame> &frames, const QVariantMap &, QByteArray &out,
                      ns::Error *error) const {
    const EncodeFrame &frame = frames.front();
    if (frame.raster.width > 65535 || frame.raster.height > 65535)
        return fail(error, ErrorEncodingFailed, QStringLiteral("The image is too large for TGA"));
    // Alpha is kept unless the property is present and false.
    const bool alpha = frame.raster.hasAlpha() && frame.properties.value(kPropertyHasAlpha, true).toBool();
    // Grey rasters are widened to three or four channels too, since only true colour is written.
    const Raster raster = frame.raster.converted(alpha ? 4 : 3, SampleFormat::UInt8);
    if (raster.isNull())
        return fail(error, ErrorEncodingFailed, QStringLiteral("Not enough memory to encode TGA"));
    const bool rle =
        frame.properties.value(kPropertyTGADictionary).toMap().value(kPropertyTGACompression).toInt() == 1;
    const int bytesPerPixel = alpha ? 4 : 3;
    QByteArray b(18, '\0');
    b[2] = char(rle ? RLETrueColor : TrueColor);
    // Sizes are 16-bit little-endian, hence the limit of 65535 above: a width of 300 is stored as
    // 0x2C, 0x01.
    b[12] = char(raster.width & 0xff), b[13] = char(raster.width >> 8);
    b[14] = char(raster.height & 0xff), b[15] = char(raster.height >> 8);
    b[16] = char(alpha ? 32 : 24);
    b[17] = char(0x20 | (alpha ? 8 : 0)); // top-left origin
    auto pixel = [&](const uint8_t *p, char *q) {
        q[0] = char(p[2]), q[1] = char(p[1]), q[2] = char(p[0]);
        if (alpha) q[3] = char(p[3]);
    };
    for (int y = 0; y < raster.height; ++y) {
        const uint8_t *row = raster.row(y);
        if (!rle) {
            QByteArray line(qsizetype(raster.width) * bytesPerPixel, '\0');
            for (int x = 0; x < raster.width; ++x)
                pixel(row + x * bytesPerPixel, line.data() + qsizetype(x) * bytesPerPixel);
            b.append(line);
            continue;
        }
        // Runs of equal pixels, else literal packets, never crossing a row.
        int x = 0;
        while (x < raster.width) {
            int run = 1;
            // A packet holds its count minus one in seven bits, so a run stops at 128: 300 equal
            // pixels become runs of 128, 128 and 44.
            while (x + run < raster.width && run < 128 &&
                   !memcmp(row + x * bytesPerPixel, row + (x + run) * bytesPerPixel, size_t(bytesPerPixel)))
                ++run;
            char packet[4];
            if (run > 1) {
                b.append(char(0x80 | (run - 1)));
                pixel(row + x * bytesPerPixel, packet);
                b.append(packet, bytesPerPixel);
                x += run;
                continue;
            }
            int literal = 1;
            // A literal packet stops before two equal pixels, so that they can start a run: A B C
            // C gives a literal of A and B, then a run of two C. The width test comes first
            // because the last pixel of a row has no right neighbour to compare with.
            while (x + literal < raster.width && literal < 128 &&
                   (x + literal + 1 >= raster.width ||
                    memcmp(row + (x + literal) * bytesPerPixel, row + (x + literal + 1) * bytesPerPixel,
                           size_t(bytesPerPixel))))
                ++literal;
            b.append(char(literal - 1));
            for (int i = 0; i < literal; ++i) {
                pixel(row + (x + i) * bytesPerPixel, packet);
                b.append(packet, bytesPerPixel);
            }
            x += literal;
        }
    }
    out = b;
    return true;
}

} // namespace io
