/*
 * Decodes one stored bitmap layer into an image and paints it. Loading settles the layer's
 * geometry first, then fetches the pixel bytes, plain or through the zlib inflater, and wraps them
 * as an image. Drawing uses the image, size and offset that loading left behind, so loading has to
 * come first. When the geometry is refused, the image stays null and drawing does nothing.
 */
#include "OVBitmapLayer.h"

#include "OVImage.h"
#include "cg/BitmapFormat.h"
#include "cg/ColorSpace.h"
#include "ns/Geometry.h"

#include <cmath>
#include <cstring>
#include <zlib.h>

namespace OrviaImage {
const QString GVBitmapLayerImageDataKey = QStringLiteral("GVBitmapLayerImageDataKey");
const QString GVBitmapLayerCompressedImageDataKey = QStringLiteral("GVBitmapLayerCompressedImageDataKey");
const QString GVBitmapLayerSizeKey = QStringLiteral("GVBitmapLayerSizeKey");
const QString GVBitmapLayerDrawDelta = QStringLiteral("GVBitmapLayerDrawDelta");
// The stored text has no Key ending, unlike the constant's name; dictionaries are looked up by
// this exact text.
const QString GVBitmapLayerSaveFrameKey = QStringLiteral("GVBitmapLayerSaveFrame");
} // namespace OrviaImage

using namespace OrviaImage;

QByteArray OVBitmapLayer::zlibInflateData(const QByteArray &data, qsizetype maximumLength) {
    if (data.isEmpty()) return data;
    QByteArray output;
    // A first guess of one and a half times the input: 100 bytes start with room for 150, and the
    // loop then adds 50 at a time, up to the limit.
    output.resize(std::min<qsizetype>(maximumLength, data.size() + data.size() / 2));
    z_stream stream{};
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    stream.avail_in = uInt(data.size());
    if (inflateInit(&stream) != Z_OK) return {};
    int status = Z_OK;
    // A truncated stream ends the loop as well: with no input left, inflate makes no progress and
    // returns Z_BUF_ERROR.
    while (status == Z_OK) {
        if (qsizetype(stream.total_out) >= output.size()) {
            if (output.size() >= maximumLength) break;
            output.resize(
                std::min<qsizetype>(maximumLength, output.size() + std::max<qsizetype>(1, data.size() / 2)));
        }
        // Worked out afresh on each pass, because the resize may have moved the array; total_out
        // is the place where writing goes on.
        stream.next_out = reinterpret_cast<Bytef *>(output.data()) + stream.total_out;
        stream.avail_out = uInt(output.size() - qsizetype(stream.total_out));
        status = inflate(&stream, Z_SYNC_FLUSH);
    }
    const qsizetype produced = qsizetype(stream.total_out);
    const bool ended = status == Z_STREAM_END && inflateEnd(&stream) == Z_OK;
    if (!ended) {
        inflateEnd(&stream);
        return {};
    }
    output.truncate(produced);
    return output;
}

void OVBitmapLayer::loadPropertyListRepresentation(const QVariantMap &dictionary) {
    OVLayer::loadPropertyListRepresentation(dictionary);
    size_ = OVSizeFromString(OVPropertyList::string(dictionary, GVBitmapLayerSizeKey).value_or(QString()));
    drawDelta_ =
        ns::pointFromString(OVPropertyList::string(dictionary, GVBitmapLayerDrawDelta).value_or(QString()));
    // The stored rows may cover a different area than the layer shows. Without a save frame they
    // have the layer's own size.
    QSizeF rows = size_;
    if (dictionary.contains(GVBitmapLayerSaveFrameKey))
        rows = ns::rectFromString(
                   OVPropertyList::string(dictionary, GVBitmapLayerSaveFrameKey).value_or(QString()))
                   .size();

    // NaN, infinite and negative sides become 0 and are refused below; 10.7 becomes 10.
    const auto whole = [](double side) { return std::isfinite(side) && side > 0 ? std::trunc(side) : 0.0; };
    const double width = whole(size_.width()), height = whole(size_.height());
    const double rowWidth = whole(rows.width()), rowCount = whole(rows.height());
    // Four bytes a pixel, rounded up to 16: a row of 5 pixels has 20 bytes and takes 32.
    const double bytesPerRow = std::floor((std::trunc(rowWidth * 4) + 15) / 16) * 16;
    const double byteCount = rowCount * bytesPerRow;
    // Nothing to draw, rows too short for the pixels, or more memory than a layer may take.
    if (width < 1 || height < 1 || bytesPerRow < width * 4 || rowCount < height ||
        byteCount > OVMaximumPixelBytes || width > double(cg::kMaximumBitmapDimension) ||
        height > double(cg::kMaximumBitmapDimension))
        return;

    QByteArray pixels;
    if (auto plain = OVPropertyList::data(dictionary, GVBitmapLayerImageDataKey))
        pixels = *plain;
    else if (auto compressed = OVPropertyList::data(dictionary, GVBitmapLayerCompressedImageDataKey))
        // A stream inflating far beyond the layer's pixels is not this layer's data.
        pixels = zlibInflateData(*compressed, qsizetype(byteCount) + (1 << 20));

    // Missing pixel data stays zero, which is transparent, and bytes beyond the buffer are ignored
    // by the copy below.
    std::vector<uint8_t> buffer(size_t(byteCount), 0);
    std::memcpy(buffer.data(), pixels.constData(), std::min(buffer.size(), size_t(pixels.size())));
    // The layer's own width and height go with the stored rows' stride, so surplus columns and
    // rows are skipped.
    const cg::BitmapFormat format = cg::BitmapFormat::make(
        size_t(width), size_t(height), 8, cg::AlphaInfo::PremultipliedFirst | cg::kBitmapByteOrder32Big,
        cg::ColorSpace::deviceRGB(), size_t(bytesPerRow));
    imageRef_ = cg::Image::create(format, buffer.data());
}

void OVBitmapLayer::drawInContext(cg::Context &context) {
    if (!imageRef_) return;
    const bool layered = beginCompositing(context, false);
    context.drawImage(QRectF(drawDelta_, size_), imageRef_);
    if (layered) context.endTransparencyLayer();
}
