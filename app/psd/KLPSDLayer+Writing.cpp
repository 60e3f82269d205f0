// Writing of PSD layer records and channel data: pixel layers, groups framed by their end dividers,
// and the composite; the PackBits encoder of compressed channels. Planes are drawn in the document's
// colour space, the one whose profile the file carries.

#include "cg/BitmapContext.h"
#include "foundation/GVLog.h"
#include "psd/KLPSD.h"
#include "psd/KLPSDLayer.h"
#include "psd/KLPSDStream.h"
#include "psd/KLPSDUtils.h"

#include <QtConcurrent/QtConcurrentMap>
#include <cstring>
#include <numeric>

namespace {

// Serialises layers in two passes: writeLayerInfoToStream writes the records, which announce the
// length of each channel, and writeImageDataToStream writes the channels in the same order. Both
// passes have to agree on the lengths, so compressed planes and mask channels are encoded once and
// cached in packedDatas_ and maskChannel_. prepareChannelsForWriting can fill these caches
// beforehand. Groups recurse through layers_ from back to front in both passes. Pixels come from
// bgraPixelsForWriting, which brings an image of any layout to the layer's size and to straight
// BGRA before it is split into planes.
void appendLiteral(QByteArray &out, const uint8_t *bytes, size_t n) {
    while (n > 0) {
        // A literal header holds the count minus one and can cover at most 128 bytes. 300 bytes
        // leave as chunks of 128, 128 and 44, with headers 127, 127 and 43.
        const size_t chunk = std::min<size_t>(n, 128);
        out.append(char(chunk - 1));
        out.append(reinterpret_cast<const char *>(bytes), qsizetype(chunk));
        bytes += chunk;
        n -= chunk;
    }
}

// Collects bytes in pending until the last three are equal, then writes what came before them as
// literals and extends the run directly from the row. For 1 2 7 7 7 7 the output is 01 01 02 for
// the literals and FD 07 for the run of four.
QByteArray encodeRow(const uint8_t *row, size_t n) {
    QByteArray out;
    std::vector<uint8_t> pending;
    pending.reserve(130);
    size_t i = 0;
    while (i < n) {
        const uint8_t b = row[i++];
        pending.push_back(b);
        const size_t p = pending.size();
        // Three is the shortest run worth a header: a repeated pair takes two bytes as a run as
        // well, so it stays among the literals.
        if (p >= 3 && pending[p - 2] == b && pending[p - 3] == b) {
            appendLiteral(out, pending.data(), p - 3);
            size_t run = 3;
            // The cap of 128 gives the header 257 - 128 = 129. One more would give 128, which
            // PackBits defines as a no-op.
            while (i < n && row[i] == b && run < 128) {
                ++run;
                ++i;
            }
            out.append(char(uint8_t(257 - run)));
            out.append(char(b));
            pending.clear();
        } else if (p == 130) {
            // 128 bytes go out as one full literal and the last two stay behind, because they may
            // be the start of a run completed by the next byte.
            appendLiteral(out, pending.data(), 128);
            pending.erase(pending.begin(), pending.begin() + 128);
        }
    }
    // Up to 129 bytes can be left here, which appendLiteral splits; with none left it adds
    // nothing.
    appendLiteral(out, pending.data(), pending.size());
    return out;
}

// Big-endian, as PSD requires whatever the host: 0x0102 is stored as 01 02.
void putInt16(QByteArray &data, uint16_t v) {
    data.append(char(v >> 8));
    data.append(char(v));
}

void putInt32(QByteArray &data, uint32_t v) {
    data.append(char(v >> 24));
    data.append(char(v >> 16));
    data.append(char(v >> 8));
    data.append(char(v));
}

// The array reference accepts four-character literals only, checked at compile time; the
// terminating zero is not appended.
void putKey(QByteArray &data, const char (&key)[5]) {
    data.append(key, 4);
}

void appendPascal(QByteArray &data, const QString &text, int padding) {
    auto stream = KLPSDStream::PSDStreamForWritingToMemory();
    stream->writePascalString(text, padding);
    data.append(stream->outputData());
}

// The block length covers the 32-bit count and two bytes per UTF-16 unit: "Ab" gives length 8 and
// count 2. A character outside the basic plane counts as two units.
void appendUnicodeName(QByteArray &data, const QString &name) {
    putKey(data, "8BIM");
    putKey(data, "luni");
    putInt32(data, uint32_t(name.size() * 2 + 4));
    putInt32(data, uint32_t(name.size()));
    for (QChar unit : name)
        putInt16(data, unit.unicode());
    // Blocks keep an even length.
    if ((name.size() * 2 + 4) % 2) data.append('\0');
}

// Premultiplied 8-bit pixels of the same profile moved into BGRA order directly, without going through
// the general converter; false for any other layout.
bool copyAsBGRA(const cg::Image &image, const cg::ColorSpaceRef &space, uint8_t *out) {
    // Bytes may be moved unconverted only if depth, component count and profile already match;
    // otherwise the colours would change meaning.
    if (image.isMask() || image.bitsPerComponent() != 8 || image.bitsPerPixel() != 32 ||
        !image.colorSpace() || !space || !image.colorSpace()->hasSameProfile(*space) ||
        image.colorSpace()->numberOfComponents() != 3)
        return false;
    const cg::AlphaInfo alpha = image.alphaInfo();
    const bool little = cg::byteOrderOf(image.bitmapInfo()) == cg::kBitmapByteOrder32Little;
    const bool big = cg::byteOrderOf(image.bitmapInfo()) == cg::kBitmapByteOrderDefault ||
                     cg::byteOrderOf(image.bitmapInfo()) == cg::kBitmapByteOrder32Big;
    // Byte offsets of the components in memory. A little-endian 32-bit order reverses them, so
    // alpha-first little-endian lies as B, G, R, A and gives b = 0 and a = 3.
    int r, g, b, a;
    if (alpha == cg::AlphaInfo::PremultipliedLast && big) {
        r = 0, g = 1, b = 2, a = 3;
    } else if (alpha == cg::AlphaInfo::PremultipliedFirst && little) {
        r = 2, g = 1, b = 0, a = 3;
    } else if (alpha == cg::AlphaInfo::PremultipliedLast && little) {
        r = 3, g = 2, b = 1, a = 0;
    } else if (alpha == cg::AlphaInfo::PremultipliedFirst && big) {
        r = 1, g = 2, b = 3, a = 0;
    } else {
        return false;
    }
    for (size_t y = 0; y < image.height(); ++y) {
        const uint8_t *in = image.constScanLine(y);
        // The output rows are tightly packed, while the input is fetched per scan line because its
        // rows may be padded.
        uint8_t *row = out + y * image.width() * 4;
        for (size_t x = 0; x < image.width(); ++x, in += 4, row += 4) {
            row[0] = in[b];
            row[1] = in[g];
            row[2] = in[r];
            row[3] = in[a];
        }
    }
    return true;
}

} // namespace

// Lays a channel out as the compression code 1, one 16-bit length per row, then the encoded rows.
// Two rows that encode to 5 and 2 bytes make 2 + 4 + 7 = 13 bytes.
QByteArray KLPSDEncodedPackBits(const uint8_t *plane, size_t rowStride, size_t rows, size_t rowLength) {
    // Rows are encoded on all cores; each task writes only its own row.
    std::vector<QByteArray> encoded(rows);
    // blockingMap works over a container, so the row numbers are put into one. It returns after
    // the last row is done, which makes it fine to capture locals by reference and to read the
    // results below.
    std::vector<size_t> indices(rows);
    std::iota(indices.begin(), indices.end(), size_t(0));
    QtConcurrent::blockingMap(indices,
                              [&](size_t r) { encoded[r] = encodeRow(plane + r * rowStride, rowLength); });
    // A row length must fit 16 bits. The empty result tells the caller that PackBits cannot hold
    // this plane.
    for (const auto &row : encoded)
        if (row.size() > 0xFFFF) return QByteArray();
    QByteArray channel;
    putInt16(channel, 1);
    for (const auto &row : encoded)
        putInt16(channel, uint16_t(row.size()));
    for (const auto &row : encoded)
        channel.append(row);
    return channel;
}

// Returns width_ * height_ * 4 bytes without row padding, or an empty array when there is no
// image, a side is below 1 or no context can be made. Callers treat empty as a layer without
// pixels.
QByteArray KLPSDLayer::bgraPixelsForWriting() const {
    if (!image_ || width_ < 1 || height_ < 1) return QByteArray();
    const auto doc = psd();
    const cg::ColorSpaceRef space = doc ? doc->colorSpace() : cg::ColorSpace::genericRGB();
    const auto format = cg::BitmapFormat::make(
        size_t(width_), size_t(height_), 8, cg::AlphaInfo::PremultipliedFirst | cg::kBitmapByteOrder32Little,
        space, size_t(width_) * 4);
    if (format.byteCount() == 0) return QByteArray();
    QByteArray pixels(qsizetype(format.byteCount()), '\0');
    bool drawn = false;
    // Direct copying needs an image of exactly the layer's size. The byte shuffle is tried first,
    // then the general converter; if neither works, the image is drawn into the layer's rectangle,
    // which also scales it.
    if (image_->width() == size_t(width_) && image_->height() == size_t(height_) && !image_->isMask())
        drawn = copyAsBGRA(*image_, space, reinterpret_cast<uint8_t *>(pixels.data())) ||
                image_->copyPixels(format, pixels.data());
    if (!drawn) {
        auto context = cg::BitmapContext::create(format, pixels.data());
        if (!context) return QByteArray();
        // Copy replaces the destination, alpha included, instead of blending over what the buffer
        // holds.
        context->setBlendMode(cg::BlendMode::Copy);
        context->drawImage(QRectF(0, 0, width_, height_), image_);
    }
    // Every plane the format stores is straight colour, the merged image's too: a reader that shows
    // only the merged image would otherwise show transparent pixels black and soft edges dark.
    {
        auto *p = reinterpret_cast<uint8_t *>(pixels.data());
        const size_t count = size_t(width_) * size_t(height_);
        for (size_t i = 0; i < count; ++i, p += 4) {
            const unsigned a = p[3];
            // Alpha 0 would divide by zero, and at 255 the premultiplied and straight values are
            // the same.
            if (a == 0 || a == 255) continue;
            // Adding a / 2 rounds to nearest: value 64 at alpha 128 gives (16320 + 64) / 128 =
            // 128. The cap catches components larger than their alpha, which would otherwise wrap
            // in the byte.
            for (int c = 0; c < 3; ++c)
                p[c] = uint8_t(std::min<unsigned>(255, (p[c] * 255u + a / 2) / a));
        }
    }
    return pixels;
}

// Returns one byte per mask pixel with no row padding, or empty when there is no usable mask or no
// context. maskChannelForWriting then fills the missing plane with 255.
QByteArray KLPSDLayer::maskPlaneForWriting() const {
    if (!mask_ || maskWidth_ < 1 || maskHeight_ < 1) return QByteArray();
    // A mask is coverage: a grey mask is copied in its own colour space, which changes the depth
    // only, never the values.
    cg::ColorSpaceRef space = mask_->colorSpace();
    if (!space || space->model() != cg::ColorSpaceModel::Monochrome)
        space = cg::ColorSpace::createWithName(cg::ColorSpaceName::GenericGray);
    const auto format = cg::BitmapFormat::make(size_t(maskWidth_), size_t(maskHeight_), 8,
                                               cg::AlphaInfo::None | 0, space, size_t(maskWidth_));
    QByteArray plane(qsizetype(format.byteCount()), '\0');
    bool drawn = false;
    if (mask_->width() == size_t(maskWidth_) && mask_->height() == size_t(maskHeight_) && !mask_->isMask())
        drawn = mask_->copyPixels(format, plane.data());
    if (!drawn) {
        auto context = cg::BitmapContext::create(format, plane.data());
        if (!context) return QByteArray();
        context->setBlendMode(cg::BlendMode::Copy);
        context->drawImage(QRectF(0, 0, maskWidth_, maskHeight_), mask_);
    }
    return plane;
}

// packed_ is set before the work, so a failed attempt is not repeated by the next call.
// packedDatas_ then stays empty, and both writing passes treat its channels as a bare 16-bit code.
void KLPSDLayer::packBitmapDataForWriting() {
    if (packed_) return;
    packed_ = true;
    const QByteArray pixels = bgraPixelsForWriting();
    if (pixels.isEmpty()) return;
    const size_t w = size_t(width_), h = size_t(height_), count = w * h;
    std::vector<QByteArray> entries;
    // Transparency, red, green, blue: bytes 3, 2, 1, 0 of each BGRA pixel.
    std::vector<uint8_t> plane(count);
    for (int byte : {3, 2, 1, 0}) {
        const auto *p = reinterpret_cast<const uint8_t *>(pixels.constData());
        for (size_t i = 0; i < count; ++i)
            plane[i] = p[4 * i + size_t(byte)];
        QByteArray channel = KLPSDEncodedPackBits(plane.data(), w, h, w);
        // One plane that cannot be encoded drops them all. entries is local until complete, so
        // this method leaves packedDatas_ either untouched or with all four channels.
        if (channel.isEmpty()) return;
        entries.push_back(channel);
    }
    packedDatas_ = std::move(entries);
}

// Groups have no pixels of their own and the composite is written raw, so neither is packed; the
// mask channel is prepared in all cases.
void KLPSDLayer::prepareChannelsForWriting(bool compress) {
    if (compress && !isGroup_ && !isComposite_) packBitmapDataForWriting();
    maskChannelForWriting(compress);
}

bool KLPSDLayer::hasMaskChannel() const {
    return mask_ && maskWidth_ > 0 && maskHeight_ > 0;
}

// The first call that finds a mask encodes it and later calls return the same bytes, which keeps
// the announced length and the written data equal. Once the cache is filled, compress has no
// further effect.
const QByteArray &KLPSDLayer::maskChannelForWriting(bool compress) {
    if (!maskChannel_.isEmpty() || !hasMaskChannel()) return maskChannel_;
    QByteArray plane = maskPlaneForWriting();
    // A mask that cannot be drawn hides nothing.
    plane.resize(qsizetype(maskWidth_) * maskHeight_, char(255));
    if (compress)
        maskChannel_ = KLPSDEncodedPackBits(reinterpret_cast<const uint8_t *>(plane.constData()),
                                            size_t(maskWidth_), size_t(maskHeight_), size_t(maskWidth_));
    if (maskChannel_.isEmpty()) {
        // Raw: rows too long for PackBits' 16-bit counts, or uncompressed writing.
        putInt16(maskChannel_, 0);
        maskChannel_.append(plane);
    }
    return maskChannel_;
}

QByteArray KLPSDLayer::extraDataForWriting(bool groupEnd) {
    QByteArray extra;
    const bool hasMask = !groupEnd && hasMaskChannel();
    if (hasMask) {
        // Four sides of 4 bytes, the colour, the flags and two bytes of padding make 20, the short
        // form that readMaskData accepts.
        putInt32(extra, 20);
        putInt32(extra, uint32_t(maskTop_));
        putInt32(extra, uint32_t(maskLeft_));
        putInt32(extra, uint32_t(maskBottom_));
        putInt32(extra, uint32_t(maskRight_));
        extra.append(char(255));
        extra.append(char(maskDisabled_ ? 2 : 0));
        extra.append('\0');
        extra.append('\0');
    } else {
        putInt32(extra, 0);
    }
    putInt32(extra, 0);
    const QString name = groupEnd ? QStringLiteral("</Layer group>") : layerName_;
    // The short name is cut to 31 characters; the full one follows in the "luni" block, which
    // readers of that block prefer.
    appendPascal(extra, name.left(31), 4);
    if (groupEnd) {
        putKey(extra, "8BIM");
        putKey(extra, "lsct");
        putInt32(extra, 4);
        // Type 3 marks the end of a group, and readAdditionalInfo maps it to divider type 2.
        putInt32(extra, 3);
    } else if (isGroup_) {
        putKey(extra, "8BIM");
        putKey(extra, "lsct");
        // 12 bytes: the type, a signature and the blend key, 4 each. Type 1 marks the group's own
        // record.
        putInt32(extra, 12);
        putInt32(extra, 1);
        putKey(extra, "8BIM");
        // The group's own key: a normal group written as "pass" would composite differently elsewhere.
        putInt32(extra, blendMode_);
    }
    appendUnicodeName(extra, name);
    if (!groupEnd && (dropShadow() || colorOverlay())) {
        auto effects = KLPSDStream::PSDStreamForWritingToMemory();
        // Two 32-bit values stand before the descriptor; readAdditionalInfo skips the same two.
        effects->writeInt32(0);
        effects->writeInt32(16);
        writeLayerEffectsDescriptorToStream(*effects);
        QByteArray block = effects->outputData();
        // Padded before the size is taken, so the announced length includes the padding byte.
        if (block.size() % 2) block.append('\0');
        putKey(extra, "8BIM");
        putKey(extra, "lfx2");
        putInt32(extra, uint32_t(block.size()));
        extra.append(block);
    }
    return extra;
}

void KLPSDLayer::writeChannelListEntry(KLPSDStream &stream, int16_t id, uint32_t length) {
    stream.writeSInt16(id);
    stream.writeInt32(length);
}

// The record that frames a group from the other end, with empty bounds and four channels of length
// 2. writeImageDataToStream has to back each of them with one 16-bit zero.
void KLPSDLayer::writeGroupMarkerToStream(KLPSDStream &stream) {
    for (int i = 0; i < 4; ++i)
        stream.writeInt32(0);
    stream.writeInt16(4);
    for (int16_t id : {-1, 0, 1, 2})
        writeChannelListEntry(stream, id, 2);
    stream.writeInt32(KLPSDFourCC("8BIM"));
    stream.writeInt32(KLPSDFourCC("norm"));
    stream.writeInt8(255);
    stream.writeInt8(0);
    // Bit 0 is protected transparency and bit 1 means hidden, so a hidden, unprotected group gives
    // 8 | 2 = 10.
    stream.writeInt8(uint8_t(8 | (visible_ ? 0 : 2) | (transparencyProtected_ ? 1 : 0)));
    stream.writeInt8(0);
    stream.writeDataWithLengthHeader(extraDataForWriting(true));
}

// A group becomes its end marker, then its children, then its own record, so it takes two records
// besides those of its children.
void KLPSDLayer::writeLayerInfoToStream(KLPSDStream &stream) {
    const auto doc = psd();
    const bool compress = !doc || doc->compressLayerData();
    if (isGroup_) {
        writeGroupMarkerToStream(stream);
        for (auto it = layers_.rbegin(); it != layers_.rend(); ++it)
            (*it)->writeLayerInfoToStream(stream);
    } else if (compress) {
        // Has to run before the lengths below are read from packedDatas_.
        packBitmapDataForWriting();
    }
    // A group's mask has its channel like a layer's.
    const bool hasMask = hasMaskChannel();
    stream.writeSInt32(top_);
    stream.writeSInt32(left_);
    stream.writeSInt32(bottom_);
    stream.writeSInt32(right_);
    stream.writeInt16(hasMask ? 5 : 4);
    const int16_t ids[5] = {-1, 0, 1, 2, -2};
    const bool hasPixels = image_ && width_ > 0 && height_ > 0 && !isGroup_;
    for (int i = 0; i < 4; ++i) {
        // An empty channel is still 2 bytes long, its compression code. An uncompressed plane adds
        // one byte per pixel: 10 by 4 gives 42.
        uint32_t length = 2;
        if (compress) {
            if (size_t(i) < packedDatas_.size()) length = uint32_t(packedDatas_[size_t(i)].size());
        } else if (hasPixels) {
            length = uint32_t(width_) * uint32_t(height_) + 2;
        }
        writeChannelListEntry(stream, ids[i], length);
    }
    if (hasMask) writeChannelListEntry(stream, ids[4], uint32_t(maskChannelForWriting(compress).size()));
    stream.writeInt32(KLPSDFourCC("8BIM"));
    stream.writeInt32(blendMode_);
    stream.writeInt8(opacity_);
    stream.writeInt8(0);
    stream.writeInt8(uint8_t(8 | (visible_ ? 0 : 2) | (transparencyProtected_ ? 1 : 0)));
    stream.writeInt8(0);
    stream.writeDataWithLengthHeader(extraDataForWriting(false));
}

// Writes the channels in exactly the order of the records. Nothing is packed here, so for
// compressed output writeLayerInfoToStream or prepareChannelsForWriting must have run before.
void KLPSDLayer::writeImageDataToStream(KLPSDStream &stream) {
    const auto doc = psd();
    const bool compress = !doc || doc->compressLayerData();
    const bool hasMask = !isComposite_ && hasMaskChannel();
    auto writeMask = [&] {
        if (hasMask) stream.writeData(maskChannelForWriting(compress));
    };
    if (isGroup_) {
        // These four belong to the group's end marker, the four after the children to the group's
        // own record.
        for (int i = 0; i < 4; ++i)
            stream.writeInt16(0);
        for (auto it = layers_.rbegin(); it != layers_.rend(); ++it)
            (*it)->writeImageDataToStream(stream);
        for (int i = 0; i < 4; ++i)
            stream.writeInt16(0);
        writeMask();
        return;
    }
    if (compress && !isComposite_) {
        for (int i = 0; i < 4; ++i) {
            if (size_t(i) < packedDatas_.size())
                stream.writeData(packedDatas_[size_t(i)]);
            else
                stream.writeInt16(0);
        }
        writeMask();
        return;
    }
    const QByteArray pixels = bgraPixelsForWriting();
    if (pixels.isEmpty()) {
        if (isComposite_) {
            // The composite always fills its planes: a transparent picture.
            stream.writeData(QByteArray(qsizetype(width_) * height_ * 4, '\0'));
            return;
        }
        for (int i = 0; i < 4; ++i)
            stream.writeInt16(0);
        writeMask();
        return;
    }
    const size_t count = size_t(width_) * size_t(height_);
    std::vector<uint8_t> plane(count);
    auto writePlane = [&](int byte) {
        const auto *p = reinterpret_cast<const uint8_t *>(pixels.constData());
        for (size_t i = 0; i < count; ++i)
            plane[i] = p[4 * i + size_t(byte)];
        stream.writeChars(reinterpret_cast<const char *>(plane.data()), qint64(count));
    };
    if (isComposite_) {
        // The composite takes red, green, blue and then alpha, with no code in front of each
        // plane; a layer starts with alpha and puts a code before every plane.
        for (int byte : {2, 1, 0, 3})
            writePlane(byte);
        return;
    }
    for (int byte : {3, 2, 1, 0}) {
        stream.writeInt16(0);
        writePlane(byte);
    }
    writeMask();
}

// Wraps the layer's image in a new document with a single layer and passes the same image as the
// composite. Colour space and resolution come from the layer's own document, if it has one; mask,
// effects and blend settings are not carried over.
bool KLPSDLayer::writeToFileAsPSD(const QString &path, ns::Error *error) {
    auto doc = KLPSD::create();
    const double w = image_ ? double(image_->width()) : 0, h = image_ ? double(image_->height()) : 0;
    doc->setWidth(uint32_t(w));
    doc->setHeight(uint32_t(h));
    if (auto own = psd()) {
        doc->setColorSpace(own->colorSpace());
        doc->setDpi(own->dpi());
    }
    auto layer = KLPSDLayer::layerWithSize(QSizeF(w, h), doc);
    layer->setImage(image_);
    layer->setLayerName(layerName_.isEmpty() ? QStringLiteral("Layer") : layerName_);
    doc->baseLayerGroup()->addLayer(layer);
    doc->setSavingCompositeImageRef(image_);
    return doc->writeToFile(path, error);
}
