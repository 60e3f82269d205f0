#include "io/PNGCodec.h"

#include <QtEndian>

#include "cg/ColorConverter.h"
#include "cg/Image.h"
#include "io/ImageIOError.h"
#include "io/ImageProperties.h"
#include "io/ImageTypes.h"
#include "ns/Dispatch.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <isa-l/igzip_lib.h>
#include <libdeflate.h>
#include <memory>
#include <new>
#include <png.h>
#include <vector>
#include <zlib.h>

namespace io {

namespace {

struct MemoryReader {
    const uint8_t *data;
    size_t size;
    size_t position;
};

struct ErrorState {
    char message[200] = "";
};

void readFromMemory(png_structp png, png_bytep out, png_size_t length) {
    auto *reader = static_cast<MemoryReader *>(png_get_io_ptr(png));
    if (length > reader->size - reader->position) png_error(png, "The PNG data is truncated");
    memcpy(out, reader->data + reader->position, length);
    reader->position += length;
}

[[noreturn]] void onError(png_structp png, png_const_charp message) {
    auto *state = static_cast<ErrorState *>(png_get_error_ptr(png));
    if (state) qstrncpy(state->message, message, sizeof state->message);
    png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) {}

// Decoding runs in its own function without C++ objects in the frame that setjmp returns to, so
// that a longjmp from libpng skips no destructor.
bool decodePNG(const QByteArray &data, Raster &raster, double &dpiX, double &dpiY, int &sourceDepth,
               bool &indexed, ErrorState &state, ns::Error *error) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &state, onError, onWarning);
    if (!png) return fail(error, ErrorCorruptData, QStringLiteral("Could not start the PNG decoder"));
    png_infop info = png_create_info_struct(png);
    MemoryReader reader{reinterpret_cast<const uint8_t *>(data.constData()), size_t(data.size()), 0};
    png_bytep *volatile rows = nullptr;
    if (!info || setjmp(png_jmpbuf(png))) {
        free(rows);
        png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
        raster = Raster();
        return fail(
            error, ErrorCorruptData,
            QStringLiteral("Could not decode the PNG data: %1").arg(QString::fromUtf8(state.message)));
    }
    png_set_user_limits(png, uint32_t(kMaxDimension), uint32_t(kMaxDimension));
    png_set_chunk_malloc_max(png, 64 << 20);
    png_set_read_fn(png, &reader, readFromMemory);
    png_read_info(png, info);

    png_uint_32 width = 0, height = 0;
    int bitDepth = 0, colorType = 0, interlace = 0;
    png_get_IHDR(png, info, &width, &height, &bitDepth, &colorType, &interlace, nullptr, nullptr);
    sourceDepth = bitDepth;
    indexed = colorType == PNG_COLOR_TYPE_PALETTE;
    if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (colorType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
    if (bitDepth == 16) png_set_swap(png); // native little-endian samples
    if (interlace != PNG_INTERLACE_NONE) png_set_interlace_handling(png);
    png_read_update_info(png, info);

    const int channels = png_get_channels(png, info);
    const int depth = png_get_bit_depth(png, info);
    if (!raster.allocate(int(std::min<png_uint_32>(width, INT32_MAX)),
                         int(std::min<png_uint_32>(height, INT32_MAX)), channels,
                         depth == 16 ? SampleFormat::UInt16 : SampleFormat::UInt8, error)) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    if (png_get_rowbytes(png, info) != size_t(raster.rowBytes)) png_error(png, "Unexpected row size");

    png_charp name = nullptr;
    int compression = 0;
    png_bytep profile = nullptr;
    png_uint_32 profileLength = 0;
    if (png_get_iCCP(png, info, &name, &compression, &profile, &profileLength) && profile &&
        profileLength > 0)
        raster.iccProfile = QByteArray(reinterpret_cast<const char *>(profile), int(profileLength));

    png_uint_32 resX = 0, resY = 0;
    int unit = 0;
    if (png_get_pHYs(png, info, &resX, &resY, &unit) && unit == PNG_RESOLUTION_METER) {
        dpiX = resX * 0.0254;
        dpiY = resY * 0.0254;
    }

    rows = static_cast<png_bytep *>(malloc(sizeof(png_bytep) * height));
    if (!rows) png_error(png, "Out of memory");
    for (png_uint_32 y = 0; y < height; ++y)
        rows[y] = raster.row(int(y));
    png_read_image(png, rows);
    png_read_end(png, nullptr);
    free(rows);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

// Inflates the image data of a PNG whose IDAT chunks are bands deflated on their own, as the fast
// writer below makes them: every chunk but the last ends in a full flush, so each can be inflated
// in parallel into its place. Band 0 is inflated first and gives the size of every band but the last.
// Any other stream fails here (a chunk that reaches back into an earlier one, ends inside a block, or
// inflates to another size), and so does a wrong checksum over the whole; the caller then inflates the
// stream in one piece. True when `out` holds exactly `length` bytes of the stream.
bool inflateBands(const uint8_t *compressed, const std::vector<std::pair<size_t, size_t>> &pieces,
                  uint8_t *out, size_t length) {
    const size_t bands = pieces.size();
    // zlib's header without a preset dictionary before the first band, the checksum after the last.
    if (bands < 2 || pieces.front().second <= 2 || pieces.back().second <= 4) return false;
    const uint8_t *header = compressed + pieces.front().first;
    if ((header[0] & 0x0f) != 8 || (header[1] & 0x20) != 0 ||
        ((unsigned(header[0]) << 8) | header[1]) % 31 != 0 || length > size_t(UINT32_MAX))
        return false;
    // Inflates band i into out + at, exactly `expected` bytes (0: as many as there are, at most the rest).
    auto inflateBand = [&](size_t band, size_t at, size_t expected, size_t *produced) {
        const bool first = band == 0, last = band + 1 == bands;
        const size_t begin = pieces[band].first + (first ? 2 : 0);
        const size_t end = pieces[band].first + pieces[band].second - (last ? 4 : 0);
        if (end <= begin || at > length) return false;
        auto state = std::make_unique<inflate_state>();
        isal_inflate_init(state.get());
        state->crc_flag = ISAL_DEFLATE;
        state->next_in = const_cast<uint8_t *>(compressed + begin);
        state->avail_in = uint32_t(end - begin);
        state->next_out = out + at;
        state->avail_out = uint32_t(expected ? expected : length - at);
        if (isal_inflate(state.get()) != ISAL_DECOMP_OK || state->avail_in != 0) return false;
        // Only the last band holds the stream's final block, ending exactly with its chunk.
        if ((state->block_state == ISAL_BLOCK_FINISH) != last) return false;
        if (!last && state->block_state != ISAL_BLOCK_NEW_HDR) return false;
        if (expected && state->total_out != expected) return false;
        *produced = state->total_out;
        return true;
    };
    size_t bandLength = 0;
    if (!inflateBand(0, 0, 0, &bandLength) || bandLength == 0 || bandLength * (bands - 1) >= length)
        return false;
    std::atomic<bool> failed{false};
    ns::dispatchApply(bands - 1, [&](size_t i) {
        const size_t band = i + 1;
        const size_t at = band * bandLength;
        const size_t expected = band + 1 == bands ? length - at : bandLength;
        size_t produced = 0;
        if (failed.load() || !inflateBand(band, at, expected, &produced)) failed = true;
    });
    if (failed.load()) return false;
    const uint8_t *checksum = compressed + pieces.back().first + pieces.back().second - 4;
    const uint32_t stored = (uint32_t(checksum[0]) << 24) | (uint32_t(checksum[1]) << 16) |
                            (uint32_t(checksum[2]) << 8) | uint32_t(checksum[3]);
    return uint32_t(libdeflate_adler32(1, out, length)) == stored;
}

// The common case read without libpng: 8- or 16-bit grey, grey-alpha, RGB or RGBA, not interlaced, no
// palette or transparency chunk, every chunk's checksum right. The image data is inflated in one call
// by libdeflate, several times faster than zlib's stream. Anything else, and any damage, is left to
// the libpng reader (false), which reports it.
// `premultiply`: only a still 8-bit RGBA or RGB image is read, as premultiplied 8-bit RGBA: each row has
// its alpha multiplied in once the row below it no longer needs it as the row above; RGB rows are
// unfiltered into opaque RGBA.
bool decodePNGFast(const QByteArray &data, Raster &raster, double &dpiX, double &dpiY, int &sourceDepth,
                   bool premultiply = false) {
    const auto *bytes = reinterpret_cast<const uint8_t *>(data.constData());
    const size_t size = size_t(data.size());
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (size < 8 || std::memcmp(bytes, kSignature, 8) != 0) return false;
    auto be32 = [](const uint8_t *p) {
        return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
    };
    uint32_t width = 0, height = 0;
    int depth = 0, channels = 0;
    bool header = false, end = false;
    QByteArray profile;
    double resolutionX = 0, resolutionY = 0;
    // Of each IDAT chunk: where its data starts in the file's bytes, its length. The bands are inflated
    // from where they lie; only a stream that is not in bands is joined into one piece first.
    std::vector<std::pair<size_t, size_t>> pieces;
    size_t compressedLength = 0;
    struct Decompressor {
        libdeflate_decompressor *d = libdeflate_alloc_decompressor();
        ~Decompressor() {
            if (d) libdeflate_free_decompressor(d);
        }
    } inflater;
    if (!inflater.d) return false;

    for (size_t at = 8; !end;) {
        if (size - at < 12) return false;
        const uint32_t length = be32(bytes + at);
        if (length > size - at - 12) return false;
        const uint8_t *type = bytes + at + 4, *body = bytes + at + 8;
        if (be32(body + length) != uint32_t(libdeflate_crc32(0, type, size_t(length) + 4))) return false;
        const auto is = [type](const char *name) { return std::memcmp(type, name, 4) == 0; };
        if (!header) {
            if (!is("IHDR") || length != 13) return false;
            width = be32(body);
            height = be32(body + 4);
            depth = body[8];
            static const int kChannels[] = {1, 0, 3, 0, 2, 0, 4};
            channels = body[9] <= 6 ? kChannels[body[9]] : 0;
            if (width == 0 || height == 0 || width > uint32_t(kMaxDimension) ||
                height > uint32_t(kMaxDimension) || (depth != 8 && depth != 16) || channels == 0 ||
                body[10] != 0 || body[11] != 0 || body[12] != 0)
                return false;
            header = true;
        } else if (is("IDAT")) {
            pieces.push_back({size_t(body - bytes), size_t(length)});
            compressedLength += length;
        } else if (is("IEND")) {
            end = true;
        } else if (is("PLTE") || is("tRNS") || is("IHDR") || (premultiply && is("acTL"))) {
            return false;
        } else if (is("iCCP") && profile.isEmpty()) {
            const uint8_t *zero =
                static_cast<const uint8_t *>(std::memchr(body, 0, std::min<size_t>(length, 80)));
            if (!zero || size_t(zero - body) + 2 > length || zero[1] != 0) return false;
            const uint8_t *stream = zero + 2;
            const size_t streamLength = length - size_t(stream - body);
            // As the libpng reader: no profile above 64 MB.
            for (size_t capacity = 64 << 10; capacity <= (size_t(64) << 20); capacity *= 8) {
                QByteArray out(qsizetype(capacity), Qt::Uninitialized);
                size_t actual = 0;
                const libdeflate_result result = libdeflate_zlib_decompress(inflater.d, stream, streamLength,
                                                                            out.data(), capacity, &actual);
                if (result == LIBDEFLATE_SUCCESS) {
                    out.truncate(qsizetype(actual));
                    profile = out;
                    break;
                }
                if (result != LIBDEFLATE_INSUFFICIENT_SPACE) return false;
            }
            if (profile.isEmpty()) return false;
        } else if (is("pHYs") && length == 9 && body[8] == 1) {
            resolutionX = be32(body) * 0.0254;
            resolutionY = be32(body + 4) * 0.0254;
        } else if (!(type[0] & 0x20)) {
            return false; // an unknown critical chunk
        }
        at += size_t(length) + 12;
    }
    if (!header || compressedLength == 0) return false;
    if (premultiply && ((channels != 4 && channels != 3) || depth != 8)) return false;
    const bool expand = premultiply && channels == 3;
    const size_t pixelBytes = size_t(channels) * size_t(depth / 8);
    if (!checkRasterSize(width, height, int64_t(expand ? 4 : pixelBytes), nullptr)) return false;
    const size_t rowLength = size_t(width) * pixelBytes;
    // The rows are inflated into the raster's own memory, each behind its filter byte, and unfiltered
    // where they lie: row y moves y + 1 bytes towards the start as it is unfiltered, which never
    // reaches bytes not yet read, and its row above is already in place. No second buffer of the
    // picture's size is made, and none is zero-filled first.
    // RGB rows becoming RGBA are inflated at the end of the RGBA memory instead: row y of RGBA ends at
    // 4·w·(y + 1), never past where filtered row y + 1 begins, h·(w − 1) + (y + 1)·(3·w + 1), and
    // within a row each pixel is read before its RGBA is written.
    // Aligned as the layers' own pixel buffers, so that a layer can take this memory as its buffer.
    const size_t filteredLength = (rowLength + 1) * size_t(height);
    const size_t outRowLength = expand ? size_t(width) * 4 : rowLength;
    const size_t totalLength = expand ? outRowLength * size_t(height) : filteredLength;
    auto *memory = static_cast<uint8_t *>(std::aligned_alloc(64, (totalLength + 63) / 64 * 64));
    if (!memory) return false;
    cg::adviseLargePixelMemory(memory, totalLength);
    const std::shared_ptr<uint8_t> pixels(memory, std::free);
    uint8_t *filtered = memory + (totalLength - filteredLength);
    if (!inflateBands(bytes, pieces, filtered, filteredLength)) {
        std::vector<uint8_t> compressed;
        compressed.reserve(compressedLength);
        for (const auto &[at, length] : pieces)
            compressed.insert(compressed.end(), bytes + at, bytes + at + length);
        size_t actual = 0;
        if (libdeflate_zlib_decompress(inflater.d, compressed.data(), compressed.size(), filtered,
                                       filteredLength, &actual) != LIBDEFLATE_SUCCESS ||
            actual != filteredLength)
            return false;
    }

    uint8_t *previous = nullptr;
    for (uint32_t y = 0; expand && y < height; ++y) {
        const uint8_t *in = filtered + size_t(y) * (rowLength + 1);
        uint8_t *row = memory + size_t(y) * outRowLength;
        const uint8_t filter = *in++;
        if (filter > 4) return false;
        // Left (a), above (b) and above-left (c) are read from the RGBA rows.
        auto unfilter = [&](auto predict) {
            for (size_t x = 0; x < width; ++x) {
                const uint8_t sample[3] = {in[3 * x], in[3 * x + 1], in[3 * x + 2]};
                for (size_t c = 0; c < 3; ++c) {
                    const int a = x ? row[4 * x - 4 + c] : 0, b = previous ? previous[4 * x + c] : 0,
                              ac = x && previous ? previous[4 * x - 4 + c] : 0;
                    row[4 * x + c] = uint8_t(sample[c] + predict(a, b, ac));
                }
                row[4 * x + 3] = 255;
            }
        };
        switch (filter) {
        case 0:
            unfilter([](int, int, int) { return 0; });
            break;
        case 1:
            unfilter([](int a, int, int) { return a; });
            break;
        case 2:
            if (!previous) {
                unfilter([](int, int, int) { return 0; });
                break;
            }
            // The rows the document writer makes: the three sums of a pixel at once in a word, each
            // byte wrapping on its own (the top bits added apart so that no carry crosses a byte).
            for (size_t x = 0; x < width; ++x) {
                const uint32_t sample =
                    uint32_t(in[3 * x]) | uint32_t(in[3 * x + 1]) << 8 | uint32_t(in[3 * x + 2]) << 16;
                uint32_t above;
                std::memcpy(&above, previous + 4 * x, 4);
                above = qFromLittleEndian(above);
                const uint32_t sum =
                    ((sample & 0x7f7f7f7fu) + (above & 0x7f7f7f7fu)) ^ ((sample ^ above) & 0x80808080u);
                const uint32_t pixel = qToLittleEndian((sum & 0x00ffffffu) | 0xff000000u);
                std::memcpy(row + 4 * x, &pixel, 4);
            }
            break;
        case 3:
            unfilter([](int a, int b, int) { return (a + b) >> 1; });
            break;
        default:
            unfilter([](int a, int b, int c) {
                const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
                return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
            });
            break;
        }
        previous = row;
    }
    for (uint32_t y = 0; !expand && y < height; ++y) {
        const uint8_t *in = memory + size_t(y) * (rowLength + 1);
        uint8_t *row = memory + size_t(y) * rowLength;
        const uint8_t filter = *in++;
        switch (filter) {
        case 0:
            std::memmove(row, in, rowLength);
            break;
        case 1:
            for (size_t i = 0; i < rowLength; ++i)
                row[i] = uint8_t(in[i] + (i >= pixelBytes ? row[i - pixelBytes] : 0));
            break;
        case 2:
            if (!previous) {
                std::memmove(row, in, rowLength);
                break;
            }
            // In blocks through a small buffer: the compiler then uses vector instructions, which it
            // does not for the overlapping rows directly.
            for (size_t i = 0; i < rowLength;) {
                uint8_t block[64];
                const size_t n = std::min(sizeof block, rowLength - i);
                std::memcpy(block, in + i, n);
                for (size_t k = 0; k < n; ++k)
                    block[k] = uint8_t(block[k] + previous[i + k]);
                std::memcpy(row + i, block, n);
                i += n;
            }
            break;
        case 3:
            for (size_t i = 0; i < rowLength; ++i) {
                const int left = i >= pixelBytes ? row[i - pixelBytes] : 0, up = previous ? previous[i] : 0;
                row[i] = uint8_t(in[i] + ((left + up) >> 1));
            }
            break;
        case 4:
            for (size_t i = 0; i < rowLength; ++i) {
                const int a = i >= pixelBytes ? row[i - pixelBytes] : 0, b = previous ? previous[i] : 0,
                          c = i >= pixelBytes && previous ? previous[i - pixelBytes] : 0;
                const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
                row[i] = uint8_t(in[i] + (pa <= pb && pa <= pc ? a : pb <= pc ? b : c));
            }
            break;
        default:
            return false;
        }
        // The row above has served its last filter: premultiplied while it is still in cache.
        if (premultiply && previous) cg::ColorConverter::premultiplyRGBA8(previous, previous, width);
        previous = row;
    }
    if (premultiply && !expand) cg::ColorConverter::premultiplyRGBA8(previous, previous, width);
    if (depth == 16) // samples to native little-endian order, after unfiltering the file's bytes
        for (uint32_t y = 0; y < height; ++y) {
            uint8_t *row = memory + size_t(y) * rowLength;
            for (size_t i = 0; i < rowLength; i += 2)
                std::swap(row[i], row[i + 1]);
        }
    Raster out;
    out.width = int(width);
    out.height = int(height);
    out.channels = expand ? 4 : channels;
    out.format = depth == 16 ? SampleFormat::UInt16 : SampleFormat::UInt8;
    out.rowBytes = qsizetype(outRowLength);
    out.byteCount = qsizetype(outRowLength * size_t(height));
    out.premultiplied = premultiply;
    out.pixels = pixels;
    out.iccProfile = profile;
    raster = out;
    dpiX = resolutionX;
    dpiY = resolutionY;
    sourceDepth = depth;
    return true;
}

// The writer: the rows filtered and deflated in bands on every core, written as one PNG with the
// chunks header, profile, resolution, data and end.
void appendChunk(QByteArray &out, const char type[4], const uint8_t *data, size_t length) {
    auto put32 = [&out](uint32_t v) {
        const char bytes[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
        out.append(bytes, 4);
    };
    put32(uint32_t(length));
    const qsizetype start = out.size();
    out.append(type, 4);
    if (length) out.append(reinterpret_cast<const char *>(data), qsizetype(length));
    put32(uint32_t(libdeflate_crc32(0, out.constData() + start, size_t(out.size() - start))));
}

// Memory that is written before it is read: not zero-filled first (for a picture of 4000 × 3000 pixels
// that is 48 MB less to clear, and to fault in, per buffer).
struct Bytes {
    std::unique_ptr<uint8_t[]> data;
    size_t size = 0;
    bool allocate(size_t length) {
        data.reset(new (std::nothrow) uint8_t[std::max<size_t>(length, 1)]);
        size = data ? length : 0;
        return bool(data);
    }
    bool empty() const { return size == 0; }
};

struct Compressor {
    libdeflate_compressor *compressor = libdeflate_alloc_compressor(1);
    ~Compressor() {
        if (compressor) libdeflate_free_compressor(compressor);
    }
    // The zlib stream of the bytes; empty when memory is short.
    Bytes zlib(const uint8_t *data, size_t length) const {
        Bytes out;
        if (!compressor || !out.allocate(libdeflate_zlib_compress_bound(compressor, length))) return {};
        out.size = libdeflate_zlib_compress(compressor, data, length, out.data.get(), out.size);
        return out;
    }
};

// The straight rows of a raster in order, from a given row on, with `channels` of its channels: a
// premultiplied raster (8-bit RGBA, see rasterFromImageKeepingPremultiplied) has each row's
// premultiplication undone, and 8-bit RGBA written as RGB has each row's alpha dropped, into one of two
// rows of its own, so that the row and the one above it are at hand; others are read where they are.
class StraightRows {
public:
    StraightRows(const Raster &raster, int channels)
        : raster_(raster), premultiplied_(raster.premultiplied && raster.hasAlpha()),
          dropsAlpha_(channels < raster.channels),
          length_(size_t(raster.width) * size_t(channels) * size_t(bytesPerSample(raster.format))) {}
    bool ready() {
        if (!premultiplied_ && !dropsAlpha_) return true;
        try {
            rows_.resize(2 * length_ + (premultiplied_ && dropsAlpha_ ? size_t(raster_.rowBytes) : 0));
        } catch (const std::bad_alloc &) {
            return false;
        }
        return true;
    }
    const uint8_t *row(size_t y) {
        if (!premultiplied_ && !dropsAlpha_) return raster_.row(int(y));
        uint8_t *out = rows_.data() + (y % 2) * length_;
        const size_t width = size_t(raster_.width);
        if (!dropsAlpha_) {
            cg::ColorConverter::unpremultiplyRGBA8(raster_.row(int(y)), out, width);
            return out;
        }
        // 8-bit RGBA to RGB.
        const uint8_t *from = raster_.row(int(y));
        if (premultiplied_) {
            uint8_t *straight = rows_.data() + 2 * length_;
            cg::ColorConverter::unpremultiplyRGBA8(from, straight, width);
            from = straight;
        }
        for (size_t x = 0; x < width; ++x, from += 4)
            out[3 * x] = from[0], out[3 * x + 1] = from[1], out[3 * x + 2] = from[2];
        return out;
    }

private:
    const Raster &raster_;
    const bool premultiplied_, dropsAlpha_;
    const size_t length_;
    std::vector<uint8_t> rows_;
};

// The Up filter of a row: each byte less the byte above it (wrapping), sixteen bytes at a time.
void subtractRowAbove(const uint8_t *row, const uint8_t *above, uint8_t *dst, size_t length) {
    using Bytes16 = uint8_t __attribute__((vector_size(16)));
    size_t i = 0;
    for (; i + 16 <= length; i += 16) {
        Bytes16 a, b;
        std::memcpy(&a, row + i, 16);
        std::memcpy(&b, above + i, 16);
        a -= b;
        std::memcpy(dst + i, &a, 16);
    }
    for (; i < length; ++i)
        dst[i] = uint8_t(row[i] - above[i]);
}

// A row with its filter byte in front: None for the first row (no row above), Up for the others.
void filterRow(const Raster &raster, const uint8_t *row, const uint8_t *above, uint8_t *dst) {
    const size_t rowLength = size_t(raster.width) * size_t(raster.bytesPerPixel());
    *dst++ = above ? 2 : 0;
    if (raster.format != SampleFormat::UInt16) {
        if (!above)
            std::memcpy(dst, row, rowLength);
        else
            subtractRowAbove(row, above, dst, rowLength);
        return;
    }
    // Samples are big-endian in the file: the bytes of each native sample swap places.
    for (size_t i = 0; i < rowLength; i += 2) {
        const uint8_t hi = row[i + 1], lo = row[i];
        dst[i] = above ? uint8_t(hi - above[i + 1]) : hi;
        dst[i + 1] = above ? uint8_t(lo - above[i]) : lo;
    }
}

// A row's bytes in the file's order: 16-bit samples big-endian (the raster's are native, little-endian).
const uint8_t *inFileOrder(const Raster &raster, const uint8_t *row, uint8_t *scratch) {
    if (raster.format != SampleFormat::UInt16) return row;
    const size_t rowLength = size_t(raster.width) * size_t(raster.bytesPerPixel());
    for (size_t i = 0; i < rowLength; i += 2) {
        scratch[i] = row[i + 1];
        scratch[i + 1] = row[i];
    }
    return scratch;
}

// A row (in the file's byte order) with its filter byte in front, filtered by the filter whose bytes,
// read as signed distances from zero, add up least: the adaptive heuristic of the reference library,
// good for photographs and drawings alike. `above` is the row above in the file's order, zeros for the
// first row; `candidates` has room for four rows.
void filterRowAdaptive(const uint8_t *row, const uint8_t *above, size_t length, size_t bpp, uint8_t *dst,
                       uint8_t *candidates) {
    uint8_t *sub = candidates, *up = candidates + length, *average = candidates + 2 * length,
            *paeth = candidates + 3 * length;
    uint64_t sums[5] = {0, 0, 0, 0, 0};
    auto cost = [](uint8_t v) { return uint64_t(v < 128 ? v : 256 - v); };
    for (size_t i = 0; i < length; ++i) {
        const int x = row[i], b = above[i];
        const int a = i >= bpp ? row[i - bpp] : 0, c = i >= bpp ? above[i - bpp] : 0;
        const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
        const int predicted = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
        sub[i] = uint8_t(x - a);
        up[i] = uint8_t(x - b);
        average[i] = uint8_t(x - ((a + b) >> 1));
        paeth[i] = uint8_t(x - predicted);
        sums[0] += cost(uint8_t(x));
        sums[1] += cost(sub[i]);
        sums[2] += cost(up[i]);
        sums[3] += cost(average[i]);
        sums[4] += cost(paeth[i]);
    }
    int best = 0;
    for (int f = 1; f < 5; ++f)
        if (sums[f] < sums[best]) best = f;
    *dst++ = uint8_t(best);
    std::memcpy(dst, best == 0 ? row : candidates + size_t(best - 1) * length, length);
}

// Deflates one band with ISA-L at the level: byte-aligned after a full flush, or ending the stream
// for the last band. The length written, 0 when it did not fit or failed.
size_t isalDeflate(const uint8_t *in, size_t length, uint8_t *out, size_t room, int level, Bytes &levelBuffer,
                   bool last) {
    isal_zstream stream;
    isal_deflate_stateless_init(&stream);
    stream.level = uint32_t(level);
    stream.level_buf = levelBuffer.data.get();
    stream.level_buf_size = uint32_t(levelBuffer.size);
    stream.gzip_flag = IGZIP_DEFLATE;
    stream.next_in = const_cast<uint8_t *>(in);
    stream.avail_in = uint32_t(length);
    stream.next_out = out;
    stream.avail_out = uint32_t(room);
    stream.end_of_stream = last ? 1 : 0;
    stream.flush = last ? NO_FLUSH : FULL_FLUSH;
    if (isal_deflate_stateless(&stream) != COMP_OK || stream.avail_in != 0) return 0;
    return size_t(stream.total_out);
}

// Filters rows first … last - 1 (None for row 0, Up for the others) and deflates them with ISA-L's
// fastest level into `out`, a few dozen rows at a time through a buffer that stays in cache: no filtered
// copy of the band is made. Ends byte-aligned after a full flush, or ends the stream for the last band.
// The length written (0 when it did not fit or failed), and the Adler-32 of the filtered bytes.
size_t deflateRowsStreaming(const Raster &layout, StraightRows &rows, size_t first, size_t last, uint8_t *out,
                            size_t room, Bytes &levelBuffer, bool lastBand, uint32_t *checksum) {
    const size_t rowLength = size_t(layout.width) * size_t(layout.bytesPerPixel());
    const size_t rowsPerChunk = std::clamp<size_t>((size_t(256) << 10) / (rowLength + 1), 1, last - first);
    Bytes chunk;
    auto stream = std::unique_ptr<isal_zstream>(new (std::nothrow) isal_zstream);
    if (!stream || !chunk.allocate(rowsPerChunk * (rowLength + 1))) return 0;
    isal_deflate_init(stream.get());
    stream->level = 1;
    stream->level_buf = levelBuffer.data.get();
    stream->level_buf_size = uint32_t(levelBuffer.size);
    stream->gzip_flag = IGZIP_DEFLATE;
    stream->next_out = out;
    stream->avail_out = uint32_t(room);
    uint32_t adler = 1;
    const uint8_t *above = first == 0 ? nullptr : rows.row(first - 1);
    for (size_t y = first; y < last;) {
        const size_t end = std::min(last, y + rowsPerChunk);
        uint8_t *at = chunk.data.get();
        for (; y < end; ++y, at += rowLength + 1) {
            const uint8_t *row = rows.row(y);
            filterRow(layout, row, above, at);
            above = row;
        }
        const size_t length = size_t(at - chunk.data.get());
        adler = uint32_t(libdeflate_adler32(adler, chunk.data.get(), length));
        const bool final = end == last;
        stream->next_in = chunk.data.get();
        stream->avail_in = uint32_t(length);
        stream->end_of_stream = final && lastBand ? 1 : 0;
        stream->flush = final && !lastBand ? FULL_FLUSH : NO_FLUSH;
        // The room is enough for stored blocks: one call takes the whole chunk, or the output is full.
        while (stream->avail_in > 0 || (final && stream->internal_state.state != ZSTATE_END &&
                                        stream->internal_state.state != ZSTATE_NEW_HDR)) {
            const uint32_t before = stream->avail_out, pending = stream->avail_in;
            if (isal_deflate(stream.get()) != COMP_OK) return 0;
            if (stream->avail_out == before && stream->avail_in == pending) return 0;
        }
    }
    if (stream->internal_state.state != (lastBand ? ZSTATE_END : ZSTATE_NEW_HDR)) return 0;
    *checksum = adler;
    return size_t(stream->total_out);
}

// The same with zlib's level 6, whose longer search for matches finds far more in drawn pictures
// (text, flat areas) and is quick there.
size_t zlibDeflate(const uint8_t *in, size_t length, uint8_t *out, size_t room, bool last) {
    z_stream stream{};
    if (deflateInit2(&stream, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return 0;
    stream.next_in = const_cast<uint8_t *>(in);
    stream.avail_in = uInt(length);
    stream.next_out = out;
    stream.avail_out = uInt(room);
    const int status = deflate(&stream, last ? Z_FINISH : Z_FULL_FLUSH);
    const bool ok = (last ? status == Z_STREAM_END : status == Z_OK) && stream.avail_in == 0;
    const size_t written = size_t(stream.total_out);
    deflateEnd(&stream);
    return ok ? written : 0;
}

// Rows of a band (in the file's order, each behind its filter byte) up to three ways: unfiltered, with
// Up, and with each row's best filter by the adaptive heuristic.
enum FilterWay { kNoFilter, kUpFilter, kOwnFilter, kFilterWays };
struct FilteredBand {
    Bytes ways[kFilterWays];
};

// Filters rows first … last - 1 of `layout` (the file's layout: width, channels, sample format) the ways
// `wanted` says into `band` at row `at` of each way's buffer, which has room for them. The row above
// `first` comes from `rows` again.
bool filterRows(const Raster &layout, StraightRows &rows, size_t first, size_t last, const bool wanted[],
                FilteredBand &band, size_t at) {
    const size_t rowLength = size_t(layout.width) * size_t(layout.bytesPerPixel());
    // Two rows in the file's order (this one and the one above), four filtered candidates.
    std::vector<uint8_t> scratch;
    try {
        scratch.assign(7 * rowLength, 0);
    } catch (const std::bad_alloc &) {
        return false;
    }
    uint8_t *ordered[2] = {scratch.data(), scratch.data() + rowLength};
    uint8_t *candidates = scratch.data() + 2 * rowLength;
    const uint8_t *zeros = scratch.data() + 6 * rowLength;
    const uint8_t *above = zeros;
    if (first > 0) {
        const uint8_t *row = inFileOrder(layout, rows.row(first - 1), ordered[1]);
        if (row != ordered[1]) std::memcpy(ordered[1], row, rowLength);
        above = ordered[1];
    }
    for (size_t y = first; y < last; ++y) {
        uint8_t *slot = ordered[(y - first) % 2];
        const uint8_t *row = inFileOrder(layout, rows.row(y), slot);
        // The straight rows of a premultiplied raster are reused two rows on: kept here.
        if (row != slot) {
            std::memcpy(slot, row, rowLength);
            row = slot;
        }
        const size_t offset = (at + y - first) * (rowLength + 1);
        if (wanted[kNoFilter]) {
            uint8_t *none = band.ways[kNoFilter].data.get() + offset;
            none[0] = 0;
            std::memcpy(none + 1, row, rowLength);
        }
        if (wanted[kUpFilter]) {
            uint8_t *up = band.ways[kUpFilter].data.get() + offset;
            up[0] = 2;
            subtractRowAbove(row, above, up + 1, rowLength);
        }
        if (wanted[kOwnFilter])
            filterRowAdaptive(row, above, rowLength, size_t(layout.bytesPerPixel()),
                              band.ways[kOwnFilter].data.get() + offset, candidates);
        above = row;
    }
    return true;
}

// The image data of the fast form: the rows filtered (None for the first, Up for the others) into
// one zlib stream, given as the pieces of its IDAT chunks (the first begins with the stream's header,
// the last ends with its checksum). Bands of rows are filtered and deflated in parallel by ISA-L's
// fastest level; each band but the last ends byte-aligned with a full flush, so the bands joined are
// one deflate stream that any inflater reads as usual, and no filtered copy of the whole picture is
// made. Empty when a band could not be deflated or memory is short.
std::vector<Bytes> deflateRowsInBands(const Raster &raster, const Raster &layout, bool compact) {
    const size_t rowLength = size_t(layout.width) * size_t(layout.bytesPerPixel());
    const size_t height = size_t(layout.height);
    constexpr size_t kBandBytes = size_t(4) << 20;
    const size_t rowsPerBand = std::max<size_t>(1, kBandBytes / (rowLength + 1));
    const size_t bands = (height + rowsPerBand - 1) / rowsPerBand;
    if (rowsPerBand * (rowLength + 1) > size_t(UINT32_MAX) / 2) return {};
    std::vector<Bytes> pieces(bands);
    std::vector<uint32_t> checksums(bands), lengths(bands);
    std::atomic<bool> failed{false};
    ns::dispatchApply(bands, [&](size_t band) {
        if (failed.load()) return;
        const size_t first = band * rowsPerBand, last = std::min(height, first + rowsPerBand);
        const size_t length = (last - first) * (rowLength + 1);
        // Buffers of this band alone (a few megabytes), not kept by the pool's threads afterwards.
        Bytes level;
        if (!level.allocate(compact ? ISAL_DEF_LVL3_DEFAULT : ISAL_DEF_LVL1_DEFAULT)) {
            failed = true;
            return;
        }
        StraightRows rows(raster, layout.channels);
        if (!rows.ready()) {
            failed = true;
            return;
        }
        Bytes filtered;
        int chosenLevel = 1;
        bool thorough = false;
        if (compact) {
            // The way that deflates smallest on a sample of the band at the fastest level: photographs
            // mostly want each row's own filter or Up, drawings no filter. A sample that shrinks
            // below a tenth is drawn content: zlib's thorough search is worth it there. Only the
            // sample's rows are filtered every way; the rest of the band only the chosen way.
            const size_t sampleLength = std::min<size_t>(length, size_t(1) << 20);
            const size_t sampleRows = std::min(last - first, (sampleLength + rowLength) / (rowLength + 1));
            FilteredBand trial;
            Bytes sample;
            for (Bytes &way : trial.ways)
                if (!way.allocate(sampleRows * (rowLength + 1))) failed = true;
            const bool everyWay[kFilterWays] = {true, true, true};
            if (failed.load() || !sample.allocate(sampleLength + sampleLength / 1024 + 1024) ||
                !filterRows(layout, rows, first, first + sampleRows, everyWay, trial, 0) ||
                !filtered.allocate(length)) {
                failed = true;
                return;
            }
            size_t best = 0, bestSize = SIZE_MAX;
            for (size_t way = 0; way < kFilterWays; ++way) {
                const size_t size = isalDeflate(trial.ways[way].data.get(), sampleLength, sample.data.get(),
                                                sample.size, 1, level, true);
                if (size > 0 && size < bestSize) best = way, bestSize = size;
            }
            thorough = bestSize < sampleLength / 10;
            chosenLevel = 3;
            std::memcpy(filtered.data.get(), trial.ways[best].data.get(), sampleRows * (rowLength + 1));
            trial = FilteredBand();
            sample = Bytes();
            bool chosenWay[kFilterWays] = {false, false, false};
            chosenWay[best] = true;
            FilteredBand rest;
            rest.ways[best] = std::move(filtered);
            if (!filterRows(layout, rows, first + sampleRows, last, chosenWay, rest, sampleRows)) {
                failed = true;
                return;
            }
            filtered = std::move(rest.ways[best]);
        }
        lengths[band] = uint32_t(length);
        const bool lastBand = band + 1 == bands;
        // Room for stored blocks at worst, the stream's header before the first band and its checksum
        // after the last.
        const size_t before = band == 0 ? 2 : 0, after = lastBand ? 4 : 0;
        Bytes piece;
        if (!piece.allocate(before + length + length / 1024 + 1024 + after)) {
            failed = true;
            return;
        }
        const size_t room = piece.size - before - after;
        size_t written = 0;
        if (!compact) {
            written = deflateRowsStreaming(layout, rows, first, last, piece.data.get() + before, room, level,
                                           lastBand, &checksums[band]);
        } else {
            checksums[band] = uint32_t(libdeflate_adler32(1, filtered.data.get(), length));
            if (thorough)
                written = zlibDeflate(filtered.data.get(), length, piece.data.get() + before, room, lastBand);
            if (written == 0)
                written = isalDeflate(filtered.data.get(), length, piece.data.get() + before, room,
                                      chosenLevel, level, lastBand);
        }
        if (written == 0) {
            failed = true;
            return;
        }
        piece.size = before + written + after;
        pieces[band] = std::move(piece);
    });
    if (failed.load()) return {};
    // zlib's header: deflate with a 32 KB window, the fastest or a fast level, no dictionary.
    pieces.front().data[0] = 0x78;
    pieces.front().data[1] = compact ? 0x5e : 0x01;
    // The checksum of the whole stream from those of its bands (Adler-32 of two runs joined).
    constexpr uint32_t kBase = 65521;
    uint32_t adler = checksums[0];
    for (size_t band = 1; band < bands; ++band) {
        const uint32_t remainder = lengths[band] % kBase;
        uint32_t sum1 = adler & 0xffff;
        uint32_t sum2 = uint32_t((uint64_t(remainder) * sum1) % kBase);
        sum1 += (checksums[band] & 0xffff) + kBase - 1;
        sum2 += ((adler >> 16) & 0xffff) + ((checksums[band] >> 16) & 0xffff) + kBase - remainder;
        if (sum1 >= kBase) sum1 -= kBase;
        if (sum1 >= kBase) sum1 -= kBase;
        if (sum2 >= kBase * 2) sum2 -= kBase * 2;
        if (sum2 >= kBase) sum2 -= kBase;
        adler = sum1 | (sum2 << 16);
    }
    Bytes &tail = pieces.back();
    uint8_t *end = tail.data.get() + tail.size - 4;
    end[0] = uint8_t(adler >> 24), end[1] = uint8_t(adler >> 16), end[2] = uint8_t(adler >> 8),
    end[3] = uint8_t(adler);
    return pieces;
}

// The same stream in one piece by libdeflate, when the bands could not be made.
std::vector<Bytes> deflateRowsWhole(const Raster &raster, const Raster &layout,
                                    const Compressor &compressor) {
    const size_t rowLength = size_t(layout.width) * size_t(layout.bytesPerPixel());
    const size_t height = size_t(layout.height);
    Bytes filtered;
    if (!filtered.allocate((rowLength + 1) * height)) return {};
    StraightRows rows(raster, layout.channels);
    if (!rows.ready()) return {};
    const uint8_t *above = nullptr;
    for (size_t y = 0; y < height; ++y) {
        const uint8_t *row = rows.row(y);
        filterRow(layout, row, above, filtered.data.get() + y * (rowLength + 1));
        above = row;
    }
    std::vector<Bytes> pieces(1);
    pieces[0] = compressor.zlib(filtered.data.get(), filtered.size);
    if (pieces[0].empty()) return {};
    return pieces;
}

// `compact`: each row with its best filter and a stronger deflate level (the plain PNG of an export);
// else Up and the fastest level (documents' own rows, animations). The file has `channels` of the
// raster's channels: all of them, or the colour of 8-bit RGBA.
bool encodePNGInBands(const Raster &raster, int channels, double dpiX, double dpiY, bool compact,
                      QByteArray &out, ns::Error *error) {
    static const uint8_t kColorTypes[] = {0, 0, 4, 2, 6};
    const int depth = raster.format == SampleFormat::UInt16 ? 16 : 8;
    // The file's layout; its pixels are read only through the raster's rows.
    Raster layout = raster;
    layout.channels = channels;
    layout.premultiplied = false;
    const Compressor compressor;
    std::vector<Bytes> pieces = deflateRowsInBands(raster, layout, compact);
    if (pieces.empty()) pieces = deflateRowsWhole(raster, layout, compressor);
    if (pieces.empty())
        return fail(error, ErrorEncodingFailed, QStringLiteral("Could not deflate the PNG data"));
    size_t dataSize = 0;
    for (const Bytes &piece : pieces)
        dataSize += piece.size;

    out.clear();
    out.reserve(qsizetype(dataSize + 1024 + size_t(raster.iccProfile.size()) + pieces.size() * 12));
    out.append("\x89PNG\r\n\x1a\n", 8);
    uint8_t header[13];
    auto set32 = [](uint8_t *p, uint32_t v) {
        p[0] = uint8_t(v >> 24), p[1] = uint8_t(v >> 16), p[2] = uint8_t(v >> 8), p[3] = uint8_t(v);
    };
    set32(header, uint32_t(raster.width));
    set32(header + 4, uint32_t(raster.height));
    header[8] = uint8_t(depth);
    header[9] = kColorTypes[channels];
    header[10] = header[11] = header[12] = 0;
    appendChunk(out, "IHDR", header, sizeof header);
    if (!raster.iccProfile.isEmpty()) {
        const Bytes profile =
            compressor.zlib(reinterpret_cast<const uint8_t *>(raster.iccProfile.constData()),
                            size_t(raster.iccProfile.size()));
        if (!profile.empty()) {
            static const char kName[] = "ICC Profile"; // its terminating zero, then method 0
            std::vector<uint8_t> chunk(kName, kName + sizeof kName);
            chunk.push_back(0);
            chunk.insert(chunk.end(), profile.data.get(), profile.data.get() + profile.size);
            appendChunk(out, "iCCP", chunk.data(), chunk.size());
        }
    }
    if (dpiX > 0 && dpiY > 0) {
        uint8_t phys[9];
        set32(phys, uint32_t(std::lround(dpiX / 0.0254)));
        set32(phys + 4, uint32_t(std::lround(dpiY / 0.0254)));
        phys[8] = 1; // per metre
        appendChunk(out, "pHYs", phys, sizeof phys);
    }
    for (const Bytes &piece : pieces)
        appendChunk(out, "IDAT", piece.data.get(), piece.size);
    appendChunk(out, "IEND", nullptr, 0);
    return true;
}

} // namespace

QString PNGCodec::type() const {
    return kTypePNG;
}

namespace {

uint32_t read32(const uint8_t *p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

// A chunk of a stream being read: its type and where its data lies.
struct ReadChunk {
    QByteArray type;
    qsizetype at = 0;
    uint32_t length = 0;
};

// The chunks whose declared lengths fit in the data, up to IEND or the first that does not fit.
std::vector<ReadChunk> readChunks(const QByteArray &data) {
    std::vector<ReadChunk> chunks;
    const auto *p = reinterpret_cast<const uint8_t *>(data.constData());
    for (qsizetype at = 8; at + 12 <= data.size();) {
        const uint32_t length = read32(p + at);
        if (length > uint32_t(data.size()) || at + 12 + qsizetype(length) > data.size()) break;
        chunks.push_back({data.mid(at + 4, 4), at + 8, length});
        if (chunks.back().type == "IEND") break;
        at += 12 + qsizetype(length);
    }
    return chunks;
}

void appendReadChunk(QByteArray &out, const char *type, const QByteArray &payload) {
    appendChunk(out, type, reinterpret_cast<const uint8_t *>(payload.constData()), size_t(payload.size()));
}

struct AnimationFrame {
    uint32_t width = 0, height = 0, x = 0, y = 0;
    double delay = 0;
    uint8_t dispose = 0, blend = 0;
    QByteArray imageData;
};

// The frames of an animated PNG (acTL with more than one frame), composed on the canvas as the frame
// controls say: blended over or replacing their region, then left, cleared or restored. False when
// the file is no animation or its animation is damaged; the caller then keeps the plain image.
bool decodeAnimation(const QByteArray &data, std::vector<DecodedFrame> &frames) {
    const std::vector<ReadChunk> chunks = readChunks(data);
    if (chunks.empty() || chunks.front().type != "IHDR" || chunks.front().length != 13) return false;
    const auto *p = reinterpret_cast<const uint8_t *>(data.constData());
    const uint32_t canvasWidth = read32(p + chunks.front().at),
                   canvasHeight = read32(p + chunks.front().at + 4);
    uint32_t declared = 0;
    QByteArray shared; // the chunks every frame's stream needs: palette, transparency, profile
    std::vector<AnimationFrame> animation;
    bool sawImageData = false;
    for (const ReadChunk &chunk : chunks) {
        const uint8_t *d = p + chunk.at;
        if (chunk.type == "acTL" && chunk.length == 8) {
            declared = read32(d);
        } else if (chunk.type == "fcTL" && chunk.length == 26) {
            AnimationFrame frame;
            frame.width = read32(d + 4), frame.height = read32(d + 8);
            frame.x = read32(d + 12), frame.y = read32(d + 16);
            const unsigned numerator = (unsigned(d[20]) << 8) | d[21];
            const unsigned denominator = (unsigned(d[22]) << 8) | d[23];
            frame.delay = double(numerator) / double(denominator == 0 ? 100 : denominator);
            frame.dispose = d[24], frame.blend = d[25];
            if (frame.width == 0 || frame.height == 0 || uint64_t(frame.x) + frame.width > canvasWidth ||
                uint64_t(frame.y) + frame.height > canvasHeight || frame.dispose > 2 || frame.blend > 1)
                return false;
            animation.push_back(frame);
        } else if (chunk.type == "IDAT") {
            sawImageData = true;
            // The default image is the first frame only when a frame control came before it.
            if (!animation.empty()) animation.back().imageData.append(data.mid(chunk.at, chunk.length));
        } else if (chunk.type == "fdAT" && chunk.length >= 4) {
            if (animation.empty()) return false;
            animation.back().imageData.append(data.mid(chunk.at + 4, chunk.length - 4));
        } else if (!sawImageData && chunk.type != "IHDR" && chunk.type != "acTL" && chunk.type != "fcTL") {
            shared.append(data.mid(chunk.at - 8, 12 + chunk.length));
        }
    }
    if (declared < 2 || animation.size() < 2 || animation.size() != declared) return false;
    for (const AnimationFrame &frame : animation)
        if (frame.imageData.isEmpty()) return false;
    // Every frame is kept whole: their memory together stays within the decoder limit.
    if (int64_t(canvasWidth) * canvasHeight * 16 * int64_t(animation.size()) > maximumDecodeBytes())
        return false;

    Raster canvas;
    for (size_t i = 0; i < animation.size(); ++i) {
        const AnimationFrame &frame = animation[i];
        QByteArray header = data.mid(chunks.front().at, 13);
        qToBigEndian(frame.width, reinterpret_cast<uchar *>(header.data()));
        qToBigEndian(frame.height, reinterpret_cast<uchar *>(header.data()) + 4);
        QByteArray stream("\x89PNG\r\n\x1a\n", 8);
        appendReadChunk(stream, "IHDR", header);
        stream.append(shared);
        appendReadChunk(stream, "IDAT", frame.imageData);
        appendChunk(stream, "IEND", nullptr, 0);
        Raster part;
        double dpiX = 0, dpiY = 0;
        int depth = 8;
        bool indexed = false;
        ErrorState state;
        if (!decodePNG(stream, part, dpiX, dpiY, depth, indexed, state, nullptr)) return false;
        const Raster region = part.converted(4, part.format);
        if (region.isNull()) return false;
        if (canvas.isNull() &&
            !canvas.allocate(int(canvasWidth), int(canvasHeight), 4, region.format, nullptr))
            return false;
        // A copy that does not share the canvas's pixels.
        Raster previous;
        if (frame.dispose == 2) {
            if (!previous.allocate(canvas.width, canvas.height, 4, canvas.format, nullptr)) return false;
            memcpy(previous.data(), canvas.data(), size_t(canvas.byteCount));
        }
        const qsizetype pixelBytes = region.bytesPerPixel();
        for (int y = 0; y < region.height; ++y) {
            if (frame.blend == 0) {
                memcpy(canvas.row(int(frame.y) + y) + qsizetype(frame.x) * pixelBytes, region.row(y),
                       size_t(pixelBytes * region.width));
                continue;
            }
            for (int x = 0; x < region.width; ++x) {
                float over[4], under[4], out[4];
                region.readPixel(x, y, over);
                canvas.readPixel(int(frame.x) + x, int(frame.y) + y, under);
                const float a = over[3] + under[3] * (1 - over[3]);
                for (int c = 0; c < 3; ++c)
                    out[c] = a > 0 ? (over[c] * over[3] + under[c] * under[3] * (1 - over[3])) / a : 0;
                out[3] = a;
                canvas.writePixel(int(frame.x) + x, int(frame.y) + y, out);
            }
        }
        DecodedFrame decoded;
        if (!decoded.raster.allocate(canvas.width, canvas.height, 4, canvas.format, nullptr)) return false;
        memcpy(decoded.raster.data(), canvas.data(), size_t(canvas.byteCount));
        decoded.raster.iccProfile = part.iccProfile;
        codec::setDPI(decoded.properties, dpiX, dpiY);
        decoded.properties.insert(kPropertyPNGDictionary,
                                  QVariantMap{{kPropertyAPNGDelayTime, frame.delay},
                                              {kPropertyAPNGUnclampedDelayTime, frame.delay}});
        frames.push_back(std::move(decoded));
        if (frame.dispose == 1) {
            for (int y = 0; y < int(frame.height); ++y)
                memset(canvas.row(int(frame.y) + y) + qsizetype(frame.x) * pixelBytes, 0,
                       size_t(pixelBytes) * frame.width);
        } else if (frame.dispose == 2) {
            memcpy(canvas.data(), previous.data(), size_t(canvas.byteCount));
        }
    }
    return true;
}

} // namespace

namespace {

// The text entries of the {PNG} group, under the same keywords in the file's text chunks.
const char *const kPNGTextKeywords[] = {"Title", "Author", "Description", "Copyright", "Software"};

bool isTextKeyword(const QByteArray &keyword) {
    for (const char *known : kPNGTextKeywords)
        if (keyword == known) return true;
    return false;
}

// A zlib stream of at most 1 MB once inflated; empty when it is damaged or larger.
QByteArray inflateText(const uint8_t *data, size_t length) {
    libdeflate_decompressor *decompressor = libdeflate_alloc_decompressor();
    if (!decompressor) return QByteArray();
    QByteArray out;
    for (size_t capacity = 4096; capacity <= (1u << 20); capacity *= 4) {
        out.resize(qsizetype(capacity));
        size_t written = 0;
        const libdeflate_result result =
            libdeflate_zlib_decompress(decompressor, data, length, out.data(), capacity, &written);
        if (result == LIBDEFLATE_SUCCESS) {
            out.resize(qsizetype(written));
            libdeflate_free_decompressor(decompressor);
            return out;
        }
        if (result != LIBDEFLATE_INSUFFICIENT_SPACE) break;
    }
    libdeflate_free_decompressor(decompressor);
    return QByteArray();
}

// The title, author, description, copyright and software of the file's tEXt, zTXt and iTXt chunks
// into its {PNG} group (the first of each keyword wins). Damaged chunks are skipped.
void readTextChunks(const QByteArray &png, QVariantMap &properties) {
    const auto *p = reinterpret_cast<const uint8_t *>(png.constData());
    const qsizetype size = png.size();
    QVariantMap group = properties.value(kPropertyPNGDictionary).toMap();
    const qsizetype before = group.size();
    for (qsizetype at = 8; at + 12 <= size;) {
        const uint32_t length = (uint32_t(p[at]) << 24) | (uint32_t(p[at + 1]) << 16) |
                                (uint32_t(p[at + 2]) << 8) | uint32_t(p[at + 3]);
        if (qsizetype(length) > size - at - 12) break;
        const QByteArray type = png.mid(at + 4, 4);
        const QByteArray data = png.mid(at + 8, qsizetype(length));
        at += 12 + qsizetype(length);
        if (type == "IEND") break;
        if (type != "tEXt" && type != "zTXt" && type != "iTXt") continue;
        const qsizetype nul = data.indexOf('\0');
        if (nul <= 0) continue;
        const QByteArray keyword = data.left(nul);
        if (!isTextKeyword(keyword) || group.contains(QString::fromLatin1(keyword))) continue;
        QString text;
        if (type == "tEXt") {
            text = QString::fromLatin1(data.mid(nul + 1));
        } else if (type == "zTXt") {
            if (nul + 2 > data.size() || data[nul + 1] != 0) continue;
            const QByteArray inflated = inflateText(
                reinterpret_cast<const uint8_t *>(data.constData()) + nul + 2, size_t(data.size() - nul - 2));
            if (inflated.isEmpty()) continue;
            text = QString::fromLatin1(inflated);
        } else {
            // iTXt: keyword, compression flag and method, language tag, translated keyword, text.
            if (nul + 3 > data.size()) continue;
            const bool compressed = data[nul + 1] != 0;
            const qsizetype language = data.indexOf('\0', nul + 3);
            const qsizetype translated = language < 0 ? -1 : data.indexOf('\0', language + 1);
            if (translated < 0) continue;
            QByteArray utf8 = data.mid(translated + 1);
            if (compressed) {
                utf8 = inflateText(reinterpret_cast<const uint8_t *>(utf8.constData()), size_t(utf8.size()));
                if (utf8.isEmpty()) continue;
            }
            text = QString::fromUtf8(utf8);
        }
        group.insert(QString::fromLatin1(keyword), text);
    }
    if (group.size() != before) properties.insert(kPropertyPNGDictionary, group);
}

// The text entries of the {PNG} group (the frame's, else the file's) as iTXt chunks before the end
// of the encoded stream.
void writeTextChunks(QByteArray &png, const QVariantMap &frame, const QVariantMap &file) {
    if (png.size() < 20 || png.mid(png.size() - 8, 4) != "IEND") return;
    QByteArray chunks;
    const QVariantMap frameGroup = frame.value(kPropertyPNGDictionary).toMap();
    const QVariantMap fileGroup = file.value(kPropertyPNGDictionary).toMap();
    for (const char *keyword : kPNGTextKeywords) {
        const QString key = QString::fromLatin1(keyword);
        const QVariant value = frameGroup.contains(key) ? frameGroup.value(key) : fileGroup.value(key);
        const QString text =
            value.typeId() == QMetaType::QVariantList || value.typeId() == QMetaType::QStringList
                ? value.toStringList().join(QStringLiteral(", "))
                : value.toString();
        if (text.isEmpty()) continue;
        QByteArray data(keyword);
        data.append('\0');              // the keyword's end
        data.append('\0').append('\0'); // not compressed (flag and method)
        data.append('\0').append('\0'); // no language tag, no translated keyword
        data.append(text.toUtf8());
        appendChunk(chunks, "iTXt", reinterpret_cast<const uint8_t *>(data.constData()), size_t(data.size()));
    }
    if (!chunks.isEmpty()) png.insert(png.size() - 12, chunks);
}

} // namespace

bool PNGCodec::decode(const QByteArray &data, std::vector<DecodedFrame> &frames, ns::Error *error) const {
    DecodedFrame frame;
    double dpiX = 0, dpiY = 0;
    int sourceDepth = 8;
    bool indexed = false;
    ErrorState state;
    if (!decodePNGFast(data, frame.raster, dpiX, dpiY, sourceDepth) &&
        !decodePNG(data, frame.raster, dpiX, dpiY, sourceDepth, indexed, state, error))
        return false;
    // An animated PNG gives its composed frames; damaged animation data leaves the default image.
    if (data.contains("acTL")) {
        std::vector<DecodedFrame> animation;
        if (decodeAnimation(data, animation)) {
            for (DecodedFrame &f : animation)
                frames.push_back(std::move(f));
            return true;
        }
    }
    codec::setDPI(frame.properties, dpiX, dpiY);
    if (indexed) frame.properties.insert(kPropertyIsIndexed, true);
    readTextChunks(data, frame.properties);
    frames.push_back(std::move(frame));
    return true;
}

bool PNGCodec::decodePremultipliedRGBA8(const QByteArray &data, Raster &raster) {
    double dpiX = 0, dpiY = 0;
    int sourceDepth = 8;
    return decodePNGFast(data, raster, dpiX, dpiY, sourceDepth, true);
}

namespace {

// Whether every pixel of 8-bit RGBA is opaque, read on all cores until one is not.
bool everyPixelOpaque(const Raster &raster) {
    const size_t height = size_t(raster.height), bands = std::min<size_t>(height, 64);
    std::atomic<bool> translucent{false};
    ns::dispatchApply(bands, [&](size_t band) {
        for (size_t y = band * height / bands, last = (band + 1) * height / bands;
             y < last && !translucent.load(std::memory_order_relaxed); ++y) {
            const uint8_t *row = raster.row(int(y));
            // The pixels ANDed together as words: the alpha byte stays 255 only if every pixel's is.
            uint32_t all = 0xffffffffu;
            for (int x = 0; x < raster.width; ++x) {
                uint32_t pixel;
                std::memcpy(&pixel, row + 4 * size_t(x), 4);
                all &= pixel;
            }
            uint8_t bytes[4];
            std::memcpy(bytes, &all, 4);
            if (bytes[3] != 255) translucent = true;
        }
    });
    return !translucent.load();
}

// One image as a complete PNG stream in the layout given (channels, depth 8 or 16). `dropOpaqueAlpha`:
// with the fast setting, 8-bit RGBA whose every pixel is opaque is written as RGB, the same pixels in
// a quarter fewer bytes to filter, deflate and inflate again (kDestinationOmitOpaqueAlpha).
bool encodeSingle(const EncodeFrame &frame, int channels, int depth, QByteArray &out, ns::Error *error,
                  bool fast = false, bool dropOpaqueAlpha = false) {
    fast = fast || frame.properties.value(kDestinationFastEncoding).toBool();
    // 8-bit RGBA (premultiplied or straight) goes to the writer as it is, as RGBA or RGB: it undoes the
    // premultiplication and drops the alpha row by row.
    const bool asItIs = frame.raster.channels == 4 && (channels == 4 || channels == 3) &&
                        frame.raster.format == SampleFormat::UInt8 && depth == 8;
    Raster raster =
        asItIs ? frame.raster
               : frame.raster.converted(channels, depth > 8 ? SampleFormat::UInt16 : SampleFormat::UInt8);
    if (asItIs && fast && dropOpaqueAlpha && channels == 4 && everyPixelOpaque(raster)) {
        channels = 3;
        raster.premultiplied = false; // opaque pixels are their own straight colours
    }
    if (raster.isNull())
        return fail(error, ErrorEncodingFailed, QStringLiteral("Not enough memory to encode PNG"));
    return encodePNGInBands(raster, channels, codec::dpiWidth(frame.properties),
                            codec::dpiHeight(frame.properties), !fast, out, error);
}

struct Chunk {
    QByteArray type;
    QByteArray data;
};

// The chunks of a PNG stream this encoder wrote (its lengths are trusted).
std::vector<Chunk> chunksOf(const QByteArray &png) {
    std::vector<Chunk> chunks;
    const auto *p = reinterpret_cast<const uint8_t *>(png.constData());
    for (qsizetype at = 8; at + 12 <= png.size();) {
        const uint32_t length = (uint32_t(p[at]) << 24) | (p[at + 1] << 16) | (p[at + 2] << 8) | p[at + 3];
        if (at + 12 + qsizetype(length) > png.size()) break;
        chunks.push_back({png.mid(at + 4, 4), png.mid(at + 8, qsizetype(length))});
        at += 12 + qsizetype(length);
    }
    return chunks;
}

void put32(uint8_t *p, uint32_t v) {
    p[0] = uint8_t(v >> 24), p[1] = uint8_t(v >> 16), p[2] = uint8_t(v >> 8), p[3] = uint8_t(v);
}

// The delay of a frame in seconds: its own {PNG} delay (unclamped first), else the file's, else 0.1.
double frameDelay(const QVariantMap &frame, const QVariantMap &file) {
    for (const QVariantMap &properties : {frame, file}) {
        const QVariantMap png = properties.value(kPropertyPNGDictionary).toMap();
        for (const QString &key : {kPropertyAPNGUnclampedDelayTime, kPropertyAPNGDelayTime}) {
            bool ok = false;
            const double delay = png.value(key).toDouble(&ok);
            if (ok && delay >= 0) return delay;
        }
    }
    return 0.1;
}

} // namespace

bool PNGCodec::encode(const std::vector<EncodeFrame> &frames, const QVariantMap &containerProperties,
                      QByteArray &out, ns::Error *error) const {
    if (frames.empty()) return fail(error, ErrorBadArgument, QStringLiteral("No image to encode as PNG"));
    const EncodeFrame &frame = frames.front();
    const Raster &in = frame.raster;
    int depth = codec::requestedDepth(frame.properties);
    if (depth == 0) depth = in.format == SampleFormat::UInt8 ? 8 : 16;
    int channels = in.channels;
    if (frame.properties.value(kPropertyHasAlpha, true).toBool() == false && in.hasAlpha()) channels -= 1;
    if (frames.size() == 1) {
        if (!encodeSingle(frame, channels, depth, out, error, false,
                          frame.properties.value(kDestinationOmitOpaqueAlpha).toBool()))
            return false;
        writeTextChunks(out, frame.properties, containerProperties);
        return true;
    }

    // An animated PNG: libpng writes no animation chunks, so every frame is encoded as a PNG of the
    // first frame's layout and its image data is carried over into fdAT chunks (the first frame's
    // stays IDAT, so that a viewer without animation shows it).
    const int width = frame.raster.width, height = frame.raster.height;
    for (const EncodeFrame &f : frames)
        if (f.raster.width > width || f.raster.height > height)
            return fail(error, ErrorBadArgument,
                        QStringLiteral("An animated PNG frame is larger than the first frame"));
    const QVariantMap filePNG = containerProperties.value(kPropertyPNGDictionary).toMap();
    const uint32_t plays = uint32_t(std::max(0, filePNG.value(kPropertyAPNGLoopCount, 0).toInt()));
    QByteArray result("\x89PNG\r\n\x1a\n", 8);
    uint32_t sequence = 0;
    for (size_t i = 0; i < frames.size(); ++i) {
        QByteArray single;
        // Animations are many whole pictures: the fast deflate keeps a large one to seconds.
        if (!encodeSingle(frames[i], channels, depth, single, error, true)) return false;
        const std::vector<Chunk> chunks = chunksOf(single);
        if (i == 0) {
            // Everything before the image data (header, profile, resolution), then the animation control.
            for (const Chunk &chunk : chunks) {
                if (chunk.type == "IDAT" || chunk.type == "IEND") break;
                appendChunk(result, chunk.type.constData(),
                            reinterpret_cast<const uint8_t *>(chunk.data.constData()),
                            size_t(chunk.data.size()));
            }
            uint8_t actl[8];
            put32(actl, uint32_t(frames.size()));
            put32(actl + 4, plays);
            appendChunk(result, "acTL", actl, sizeof actl);
        }
        const double delay = frameDelay(frames[i].properties, containerProperties);
        uint16_t numerator, denominator;
        if (delay * 1000 <= 65535) {
            numerator = uint16_t(std::lround(delay * 1000)), denominator = 1000;
        } else {
            numerator = uint16_t(std::min(65535L, std::lround(delay * 10))), denominator = 10;
        }
        uint8_t fctl[26];
        put32(fctl, sequence++);
        put32(fctl + 4, uint32_t(frames[i].raster.width));
        put32(fctl + 8, uint32_t(frames[i].raster.height));
        put32(fctl + 12, 0);
        put32(fctl + 16, 0);
        fctl[20] = uint8_t(numerator >> 8), fctl[21] = uint8_t(numerator);
        fctl[22] = uint8_t(denominator >> 8), fctl[23] = uint8_t(denominator);
        fctl[24] = 1; // dispose to the background: every frame is a whole picture
        fctl[25] = 0; // replace the region
        appendChunk(result, "fcTL", fctl, sizeof fctl);
        for (const Chunk &chunk : chunks) {
            if (chunk.type != "IDAT") continue;
            if (i == 0) {
                appendChunk(result, "IDAT", reinterpret_cast<const uint8_t *>(chunk.data.constData()),
                            size_t(chunk.data.size()));
            } else {
                QByteArray fdat(4, '\0');
                put32(reinterpret_cast<uint8_t *>(fdat.data()), sequence++);
                fdat.append(chunk.data);
                appendChunk(result, "fdAT", reinterpret_cast<const uint8_t *>(fdat.constData()),
                            size_t(fdat.size()));
            }
        }
    }
    appendChunk(result, "IEND", nullptr, 0);
    out = result;
    return true;
}

} // namespace io
