/*
 * Builds a complete texture file in memory from the first frame handed to it; further frames and
 * the container properties are ignored. The chosen depth fixes one sample format, and that format
 * drives the pixel conversion, the GL constants and the sample size, so these must stay in step.
 * The header fields, the orientation entry and the pixel rows are then appended in the fixed order
 * the format demands. The result reaches the caller only at the end, so a failed conversion leaves
 * the output untouched.
 */
#include "io/KTXCodec.h"

#include "io/ImageIOError.h"
#include "io/ImageTypes.h"

#include <QtEndian>

namespace io {

namespace {

// OpenGL's names of the three layouts.
constexpr uint32_t kGLUnsignedByte = 0x1401, kGLHalfFloat = 0x140B, kGLFloat = 0x1406;
constexpr uint32_t kGLRGBA = 0x1908, kGLRGBA8 = 0x8058, kGLRGBA16F = 0x881A, kGLRGBA32F = 0x8814;

void append32(QByteArray &out, uint32_t value) {
    uchar bytes[4];
    qToLittleEndian(value, bytes);
    out.append(reinterpret_cast<const char *>(bytes), 4);
}

} // namespace

QString KTXCodec::type() const {
    return kTypeKTX;
}

bool KTXCodec::decode(const QByteArray &, std::vector<DecodedFrame> &, ns::Error *error) const {
    return fail(error, ErrorUnsupported, QStringLiteral("KTX files are written, not read"));
}

bool KTXCodec::encode(const std::vector<EncodeFrame> &frames, const QVariantMap &, QByteArray &out,
                      ns::Error *error) const {
    const EncodeFrame &frame = frames.front();
    // Zero means no depth was requested, so the raster's own applies. Depths between formats round
    // up: 10 gives half floats, 24 gives full floats.
    int depth = codec::requestedDepth(frame.properties);
    if (depth == 0) depth = frame.raster.bitsPerComponent();
    const SampleFormat format = depth <= 8    ? SampleFormat::UInt8
                                : depth <= 16 ? SampleFormat::Half
                                              : SampleFormat::Float;
    const Raster raster = frame.raster.converted(4, format);
    if (raster.isNull())
        return fail(error, ErrorEncodingFailed, QStringLiteral("Not enough memory to encode KTX"));
    const uint32_t glType = format == SampleFormat::UInt8  ? kGLUnsignedByte
                            : format == SampleFormat::Half ? kGLHalfFloat
                                                           : kGLFloat;
    const uint32_t internal = format == SampleFormat::UInt8  ? kGLRGBA8
                              : format == SampleFormat::Half ? kGLRGBA16F
                                                             : kGLRGBA32F;
    const uint32_t typeSize = uint32_t(bytesPerSample(format));

    // One key and value: the value with its terminating zero, the pair padded to four bytes.
    QByteArray keyValue = QByteArrayLiteral("KTXorientation") + '\0' + QByteArrayLiteral("S=r,T=d") + '\0';
    QByteArray pair;
    // The stored length excludes the padding: 15 bytes of key plus 8 of value, each with its zero,
    // give 23.
    append32(pair, uint32_t(keyValue.size()));
    pair.append(keyValue);
    while (pair.size() % 4)
        pair.append('\0');

    static const char identifier[12] = {'\xAB', 'K',    'T',  'X',  ' ',    '1',
                                        '1',    '\xBB', '\r', '\n', '\x1A', '\n'};
    QByteArray b(identifier, 12);
    // Stored as the bytes 01 02 03 04, from which a reader learns the byte order of the fields.
    append32(b, 0x04030201);
    append32(b, glType);
    append32(b, typeSize);
    append32(b, kGLRGBA);
    append32(b, internal);
    append32(b, kGLRGBA);
    append32(b, uint32_t(raster.width));
    append32(b, uint32_t(raster.height));
    append32(b, 0); // depth: a 2D texture
    append32(b, 0); // array elements
    append32(b, 1); // faces
    append32(b, 1); // mipmap levels
    // Counts the length field and padding too: 4 + 23 + 1 = 28.
    append32(b, uint32_t(pair.size()));
    b.append(pair);
    const qsizetype rowBytes = raster.bytesPerPixel() * raster.width; // a multiple of 4 for RGBA
    // Must equal what the loop below appends: a 3 × 2 image at 8 bits has rows of 12 bytes, 24 in
    // all.
    append32(b, uint32_t(rowBytes * raster.height));
    for (int y = 0; y < raster.height; ++y)
        b.append(reinterpret_cast<const char *>(raster.row(y)), rowBytes);
    out = b;
    return true;
}

} // namespace io
