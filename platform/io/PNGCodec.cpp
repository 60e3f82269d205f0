#include "io/PNGCodec.h"

#include "io/ImageIOError.h"
#include "io/ImageProperties.h"
#include "io/ImageTypes.h"

#include <cmath>
#include <cstring>
#include <png.h>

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

void writeToArray(png_structp png, png_bytep data, png_size_t length) {
    static_cast<QByteArray *>(png_get_io_ptr(png))
        ->append(reinterpret_cast<const char *>(data), qsizetype(length));
}

void flushNothing(png_structp) {}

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

bool encodePNG(const Raster &raster, double dpiX, double dpiY, QByteArray &out, ErrorState &state,
               ns::Error *error) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &state, onError, onWarning);
    if (!png) return fail(error, ErrorEncodingFailed, QStringLiteral("Could not start the PNG encoder"));
    png_infop info = png_create_info_struct(png);
    png_bytep *volatile rows = nullptr;
    if (!info || setjmp(png_jmpbuf(png))) {
        free(rows);
        png_destroy_write_struct(&png, info ? &info : nullptr);
        return fail(error, ErrorEncodingFailed,
                    QStringLiteral("Could not encode PNG: %1").arg(QString::fromUtf8(state.message)));
    }
    png_set_write_fn(png, &out, writeToArray, flushNothing);
    static const int kColorTypes[] = {0, PNG_COLOR_TYPE_GRAY, PNG_COLOR_TYPE_GRAY_ALPHA, PNG_COLOR_TYPE_RGB,
                                      PNG_COLOR_TYPE_RGB_ALPHA};
    const int depth = raster.format == SampleFormat::UInt16 ? 16 : 8;
    png_set_IHDR(png, info, png_uint_32(raster.width), png_uint_32(raster.height), depth,
                 kColorTypes[raster.channels], PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!raster.iccProfile.isEmpty())
        png_set_iCCP(png, info, "ICC Profile", PNG_COMPRESSION_TYPE_BASE,
                     reinterpret_cast<png_const_bytep>(raster.iccProfile.constData()),
                     png_uint_32(raster.iccProfile.size()));
    if (dpiX > 0 && dpiY > 0)
        png_set_pHYs(png, info, png_uint_32(std::lround(dpiX / 0.0254)),
                     png_uint_32(std::lround(dpiY / 0.0254)), PNG_RESOLUTION_METER);
    png_write_info(png, info);
    if (depth == 16) png_set_swap(png);
    rows = static_cast<png_bytep *>(malloc(sizeof(png_bytep) * size_t(raster.height)));
    if (!rows) png_error(png, "Out of memory");
    for (int y = 0; y < raster.height; ++y)
        rows[y] = const_cast<png_bytep>(raster.row(y));
    png_write_image(png, rows);
    png_write_end(png, nullptr);
    free(rows);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

QString PNGCodec::type() const {
    return kTypePNG;
}

bool PNGCodec::decode(const QByteArray &data, std::vector<DecodedFrame> &frames, ns::Error *error) const {
    DecodedFrame frame;
    double dpiX = 0, dpiY = 0;
    int sourceDepth = 8;
    bool indexed = false;
    ErrorState state;
    if (!decodePNG(data, frame.raster, dpiX, dpiY, sourceDepth, indexed, state, error)) return false;
    codec::setDPI(frame.properties, dpiX, dpiY);
    if (indexed) frame.properties.insert(kPropertyIsIndexed, true);
    frames.push_back(std::move(frame));
    return true;
}

bool PNGCodec::encode(const std::vector<EncodeFrame> &frames, const QVariantMap &, QByteArray &out,
                      ns::Error *error) const {
    const EncodeFrame &frame = frames.front();
    const Raster &in = frame.raster;
    int depth = codec::requestedDepth(frame.properties);
    if (depth == 0) depth = in.format == SampleFormat::UInt8 ? 8 : 16;
    int channels = in.channels;
    if (frame.properties.value(kPropertyHasAlpha, true).toBool() == false && in.hasAlpha()) channels -= 1;
    const Raster raster = in.converted(channels, depth > 8 ? SampleFormat::UInt16 : SampleFormat::UInt8);
    if (raster.isNull())
        return fail(error, ErrorEncodingFailed, QStringLiteral("Not enough memory to encode PNG"));
    ErrorState state;
    return encodePNG(raster, codec::dpiWidth(frame.properties), codec::dpiHeight(frame.properties), out,
                     state, error);
}

} // namespace io
