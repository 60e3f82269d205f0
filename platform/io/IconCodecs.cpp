/*
 * Builds Windows icon and Apple icon set files around PNG pictures. Both encoders take the first
 * frame, have the PNG codec compress it (after scaling it to each size, for the icon set) and put
 * the container's headers in front: little-endian fields for one, big-endian for the other. The
 * result is assembled in a local array and handed to the caller only at the end, so a failed
 * encode leaves the output as it was. Decoding reports an unsupported file.
 */
#include "io/IconCodecs.h"

#include "io/ImageIOError.h"
#include "io/ImageProperties.h"
#include "io/ImageTypes.h"

#include <QImage>
#include <QtEndian>

namespace io {

namespace {

// The frame as a PNG of its own (8-bit, or 16-bit for deeper frames, as the PNG writer decides).
bool pngOf(const EncodeFrame &frame, QByteArray &png, ns::Error *error) {
    return Codec::forType(kTypePNG)->encode({frame}, {}, png, error);
}

// An 8-bit straight RGBA raster of the picture scaled to a square side (smooth, on premultiplied
// pixels so that transparent colours do not bleed).
bool scaledSquare(const Raster &source, int side, Raster &out, ns::Error *error) {
    const Raster eight = source.converted(4, SampleFormat::UInt8);
    if (eight.isNull())
        return fail(error, ErrorEncodingFailed, QStringLiteral("Not enough memory to encode the icon"));
    // This QImage borrows the raster's memory instead of copying it, so the raster has to stay
    // alive until the conversion below has made its own pixels.
    const QImage image(eight.data(), eight.width, eight.height, eight.rowBytes, QImage::Format_RGBA8888);
    const QImage scaled = image.convertToFormat(QImage::Format_RGBA8888_Premultiplied)
                              .scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                              .convertToFormat(QImage::Format_RGBA8888);
    if (scaled.isNull() || !out.allocate(side, side, 4, SampleFormat::UInt8, error)) return false;
    // Copied row by row because the raster has its own row stride; a side of 16 takes 64 bytes per
    // row.
    for (int y = 0; y < side; ++y)
        memcpy(out.row(y), scaled.constScanLine(y), size_t(side) * 4);
    out.iccProfile = source.iccProfile;
    return true;
}

void appendBig32(QByteArray &out, uint32_t value) {
    uchar bytes[4];
    qToBigEndian(value, bytes);
    out.append(reinterpret_cast<const char *>(bytes), 4);
}

void appendLittle16(QByteArray &out, uint16_t value) {
    out.append(char(value & 0xff)).append(char(value >> 8));
}

void appendLittle32(QByteArray &out, uint32_t value) {
    uchar bytes[4];
    qToLittleEndian(value, bytes);
    out.append(reinterpret_cast<const char *>(bytes), 4);
}

} // namespace

QString ICOCodec::type() const {
    return kTypeICO;
}

bool ICOCodec::decode(const QByteArray &, std::vector<DecodedFrame> &, ns::Error *error) const {
    return fail(error, ErrorUnsupported, QStringLiteral("Icon files are written, not read"));
}

bool ICOCodec::encode(const std::vector<EncodeFrame> &frames, const QVariantMap &, QByteArray &out,
                      ns::Error *error) const {
    // There must be at least one frame, as front() has no meaning on an empty vector.
    const EncodeFrame &frame = frames.front();
    if (frame.raster.width > 256 || frame.raster.height > 256)
        return fail(error, ErrorEncodingFailed,
                    QStringLiteral("An icon is at most 256 × 256 pixels; the image is %1 × %2")
                        .arg(frame.raster.width)
                        .arg(frame.raster.height));
    QByteArray png;
    if (!pngOf(frame, png, error)) return false;
    QByteArray b;
    appendLittle16(b, 0); // reserved
    appendLittle16(b, 1); // an icon
    appendLittle16(b, 1); // one entry
    // The size fields are single bytes, so 256 does not fit and the format writes it as 0; a width
    // of 48 is stored as 48.
    b.append(char(frame.raster.width == 256 ? 0 : frame.raster.width));
    b.append(char(frame.raster.height == 256 ? 0 : frame.raster.height));
    b.append('\0').append('\0'); // no palette, reserved
    appendLittle16(b, 1);        // planes
    appendLittle16(b, 32);       // bits per pixel
    appendLittle32(b, uint32_t(png.size()));
    // Offset of the PNG from the start of the file: the 6-byte header plus one 16-byte entry, 22
    // in all. A second entry would move it.
    appendLittle32(b, 6 + 16);
    b.append(png);
    out = b;
    return true;
}

QString ICNSCodec::type() const {
    return kTypeICNS;
}

bool ICNSCodec::decode(const QByteArray &, std::vector<DecodedFrame> &, ns::Error *error) const {
    return fail(error, ErrorUnsupported, QStringLiteral("Icon sets are written, not read"));
}

bool ICNSCodec::encode(const std::vector<EncodeFrame> &frames, const QVariantMap &, QByteArray &out,
                       ns::Error *error) const {
    static const std::pair<int, const char *> entries[] = {{16, "icp4"},  {32, "icp5"},  {64, "icp6"},
                                                           {128, "ic07"}, {256, "ic08"}, {512, "ic09"},
                                                           {1024, "ic10"}};
    QByteArray body;
    for (const auto &[side, code] : entries) {
        EncodeFrame entry;
        // Each size is scaled from the full picture, not from the previous entry, so losses do not
        // add up. A picture that is not square is stretched.
        if (!scaledSquare(frames.front().raster, side, entry.raster, error)) return false;
        QByteArray png;
        if (!pngOf(entry, png, error)) return false;
        body.append(code, 4);
        // The length counts the code and the length field too: a PNG of 1000 bytes is entered as
        // 1008.
        appendBig32(body, uint32_t(png.size() + 8));
        body.append(png);
    }
    QByteArray b("icns", 4);
    // The file's length likewise includes its own 8-byte header.
    appendBig32(b, uint32_t(body.size() + 8));
    b.append(body);
    out = b;
    return true;
}

} // namespace io
