// Channel data of PSD layers and of the composite: plane decoding (raw, PackBits, ZIP, ZIP with
// prediction) and the assembly of planes into the layer's image and mask. Every plane is checked
// against the bytes actually present and against the size caps before it is allocated; ZIP data is
// inflated with the plane size as a hard limit. Grey and CMYK planes become RGB through colour
// transforms into the document's colour space.

#include "cg/ColorConverter.h"
#include "foundation/GVLog.h"
#include "psd/KLPSD.h"
#include "psd/KLPSDLayer.h"
#include "psd/KLPSDStream.h"
#include "psd/KLPSDUtils.h"

#include <algorithm>
#include <cstring>
#include <zlib.h>

namespace {

// No case in readImageDataFromStream() matches this id, so a composite slot that keeps it is
// passed over without being read.
constexpr int16_t kIgnoredChannel = 0x7FFF;
// The largest pixel memory one layer's assembled image may take.
constexpr int64_t kMaximumImageBytes = int64_t(1) << 32;
// The largest layer made from no channel data at all.
constexpr int64_t kMaximumEmptyLayerPixels = int64_t(1) << 24;

// The error pointer may be null. Callers still have to return false themselves, since this just
// fills in the error.
void channelError(ns::Error *error) {
    if (error)
        *error =
            ns::Error(KLPSDChannelErrorDomain, 3, QStringLiteral("Invalid or unsupported PSD channel data."));
}

void zipError(ns::Error *error) {
    if (error) *error = ns::Error(KLPSDChannelErrorDomain, 3, QStringLiteral("Invalid ZIP channel data."));
}

// Each packet starts with a header byte c: below 128 it copies the next c + 1 bytes, above 128 it
// repeats the next byte 257 - c times, and 128 does nothing. For example FE AA 02 80 00 2A gives
// AA AA AA 80 00 2A: 254 means three repeats and 2 means three literals. The row is accepted when
// the whole input is used and exactly rowLength bytes came out.
bool decodePackBitsRow(const uint8_t *src, size_t srcLength, uint8_t *dst, size_t rowLength) {
    size_t i = 0, o = 0;
    while (i < srcLength) {
        const uint8_t c = src[i++];
        if (c == 128) continue;
        if (c < 128) {
            const size_t n = size_t(c) + 1;
            // i never passes srcLength and o never passes rowLength, so these subtractions cannot
            // wrap. Written as i + n > srcLength, the test would depend on the sum not
            // overflowing.
            if (n > srcLength - i || n > rowLength - o) return false;
            std::memcpy(dst + o, src + i, n);
            i += n;
            o += n;
        } else {
            const size_t n = 257 - size_t(c);
            // A run header may be the last input byte, so the presence of the value byte is tested
            // before src[i] is read.
            if (i >= srcLength || n > rowLength - o) return false;
            std::memset(dst + o, src[i], n);
            ++i;
            o += n;
        }
    }
    return o == rowLength;
}

// The fewest bytes a PackBits row of rowLength bytes can take: one 2-byte run packet per 128 bytes.
qint64 minimumPackedRow(int64_t rowLength) {
    // The division rounds up: a row of 300 bytes needs three packets, (300 + 127) / 128 = 3, hence
    // at least 6 bytes. An empty row needs none.
    return 2 * ((rowLength + 127) / 128);
}

} // namespace

// Inflates exactly `expected` bytes; anything else fails. The output is never larger than the
// expected size, and a size no deflate stream of this input could reach is refused before allocating.
bool KLPSDInflate(const uint8_t *data, size_t length, size_t expected, QByteArray *out, ns::Error *error) {
    // The size cap is a multiple of the plane limit because the composite passes the size of all
    // its channels together, while a layer channel passes just its own plane.
    if (expected > length * 1032 + 1024 || expected > size_t(KLPSDLayer::kMaximumPlaneBytes) * 4) {
        zipError(error);
        return false;
    }
    QByteArray result(qsizetype(expected), Qt::Uninitialized);
    z_stream z{};
    if (inflateInit(&z) != Z_OK) {
        zipError(error);
        return false;
    }
    z.next_in = const_cast<Bytef *>(data);
    // zlib counts input in 32 bits, so the length is clamped instead of truncated by the cast. A
    // stream that needs more input than that does not reach its end and fails below.
    z.avail_in = uInt(std::min<size_t>(length, UINT32_MAX));
    z.next_out = reinterpret_cast<Bytef *>(result.data());
    z.avail_out = uInt(expected);
    // The whole output buffer is offered at once, so one Z_FINISH call must reach the end of the
    // stream. Data that would inflate beyond `expected` runs out of room and returns something
    // other than Z_STREAM_END. A shorter result is caught by comparing total_out. Input left over
    // after the end of the stream is tolerated.
    const int status = inflate(&z, Z_FINISH);
    const size_t produced = z.total_out;
    inflateEnd(&z);
    if (status != Z_STREAM_END || produced != expected) {
        zipError(error);
        return false;
    }
    *out = result;
    return true;
}

// Undoes horizontal prediction in place: each stored sample is the difference from its left
// neighbour, so a row has to be walked from left to right, adding the neighbour already restored.
// The first sample of each row is kept as it is, which makes rows independent of each other.
void KLPSDDecodePrediction(uint8_t *bytes, int64_t width, int64_t rows, int depth) {
    const int64_t rowBytes = width * depth / 8;
    for (int64_t r = 0; r < rows; ++r) {
        uint8_t *row = bytes + r * rowBytes;
        if (depth == 16) {
            for (int64_t j = 1; j < width; ++j) {
                // Samples are big-endian and the sum wraps at 65536, so the carry must cross the
                // two bytes: 00 FF followed by 00 02 becomes 01 01. Adding byte by byte would lose
                // that carry.
                const uint16_t prev = uint16_t((row[2 * (j - 1)] << 8) | row[2 * (j - 1) + 1]);
                const uint16_t cur = uint16_t((row[2 * j] << 8) | row[2 * j + 1]);
                const uint16_t sum = uint16_t(prev + cur);
                row[2 * j] = uint8_t(sum >> 8);
                row[2 * j + 1] = uint8_t(sum);
            }
        } else {
            // The byte sum wraps at 256: a restored 250 followed by a stored 10 gives 4.
            for (int64_t j = 1; j < width; ++j)
                row[j] = uint8_t(row[j] + row[j - 1]);
        }
    }
}

// Composite planes carry no ids of their own, so each slot gets its id from the colour mode. This
// must run before the composite is read, because readImageDataFromStream() sorts planes by these
// ids. Ignored slots always follow the used ones, which lets the reader pass over them without
// moving the stream.
void KLPSDLayer::setupChannelIdsForCompositeRead() {
    isComposite_ = true;
    channelIds_.fill(kIgnoredChannel);
    const auto doc = psd();
    const uint16_t mode = doc ? doc->colorMode() : 3;
    if (mode == 1) {
        channelIds_[0] = 0;
        channelIds_[1] = -1;
    } else if (mode == 4) {
        channelIds_[0] = 0;
        channelIds_[1] = 1;
        channelIds_[2] = 2;
        channelIds_[3] = 3;
        if (channels_ >= 5) channelIds_[4] = -1;
    } else {
        // With just three channels slot 3 is never visited, as the reading loop stops at
        // channels_, and the image comes out opaque.
        channelIds_[0] = 0;
        channelIds_[1] = 1;
        channelIds_[2] = 2;
        channelIds_[3] = -1;
    }
}

// The mask (id -2) has its own rectangle; the other channels share the layer's bounds. The edges
// are widened to 64 bits before subtracting, since the difference of two 32-bit values may not fit
// in 32 bits. Zero sizes pass, inverted bounds fail.
bool KLPSDLayer::planeSize(int16_t id, int64_t *width, int64_t *height) const {
    if (id == -2) {
        *width = maskWidth_;
        *height = maskHeight_;
    } else {
        *width = int64_t(right_) - int64_t(left_);
        *height = int64_t(bottom_) - int64_t(top_);
    }
    return *width >= 0 && *height >= 0;
}

// Serves two layouts. With needReadPlaneInfo, the plane is a layer channel that starts with its
// own compression code and spans channelLengths_[planeNum] bytes. Without it, the plane is part of
// the composite: raw, or PackBits when lineLengths is given, and the stream must already stand at
// its first byte. planeNum selects the id and length, compositePlane the plane's share of the row
// table.
bool KLPSDLayer::readPlaneFromStream(KLPSDStream &stream, const std::vector<uint16_t> *lineLengths,
                                     bool needReadPlaneInfo, int planeNum, int compositePlane,
                                     QByteArray *plane, ns::Error *error) {
    const auto doc = psd();
    const int depth = doc ? doc->depth() : 8;
    const int bytesPerSample = depth / 8;
    int64_t width = 0, height = 0;
    if (!planeSize(channelIds_[size_t(planeNum)], &width, &height)) return false;
    // The sides are limited one by one before they are multiplied; the plane limit below then
    // applies to their product.
    if (width > kMaximumSide || height > kMaximumSide) {
        channelError(error);
        return false;
    }
    const int64_t rowBytes = width * bytesPerSample;
    const int64_t planeBytes = rowBytes * height;
    if (planeBytes > kMaximumPlaneBytes) {
        channelError(error);
        return false;
    }

    // Works in two passes. The first checks every row's packed size and the total against the
    // bytes at hand, and only then is the plane allocated and decoded. The minimum per row keeps a
    // table of tiny counts from claiming a large plane: a 300-byte row with a count below 6 is
    // refused. `plane` is assigned only once all rows have decoded.
    auto decodeRows = [&](const std::vector<uint16_t> &counts, size_t first, qint64 available) -> bool {
        qint64 total = 0;
        for (int64_t r = 0; r < height; ++r) {
            const qint64 count = counts[first + size_t(r)];
            if (count < minimumPackedRow(rowBytes)) return false;
            total += count;
        }
        if (total > available) return false;
        QByteArray result(qsizetype(planeBytes), Qt::Uninitialized);
        for (int64_t r = 0; r < height; ++r) {
            const qint64 count = counts[first + size_t(r)];
            const uint8_t *row = stream.readBytesInPlace(count);
            if (!decodePackBitsRow(row, size_t(count),
                                   reinterpret_cast<uint8_t *>(result.data()) + r * rowBytes,
                                   size_t(rowBytes)))
                return false;
        }
        *plane = result;
        return true;
    };

    if (!needReadPlaneInfo) {
        if (lineLengths) {
            // The composite table lists all rows of plane 0, then those of plane 1, and so on.
            // With a height of 100, the counts of plane 2 start at entry 200.
            const size_t first = size_t(compositePlane) * size_t(height);
            if (first + size_t(height) > lineLengths->size()) {
                channelError(error);
                return false;
            }
            if (!decodeRows(*lineLengths, first, stream.length() - stream.location())) {
                channelError(error);
                return false;
            }
            return true;
        }
        if (!stream.hasLengthToRead(planeBytes)) {
            channelError(error);
            return false;
        }
        *plane = stream.readDataOfLength(planeBytes);
        return true;
    }

    // The declared length includes the 2-byte compression code, so 10002 means 10000 bytes of
    // data, and anything below 2 is invalid.
    const qint64 length = channelLengths_[size_t(planeNum)];
    if (length < 2 || !stream.hasLengthToRead(length)) {
        channelError(error);
        return false;
    }
    const qint64 end = stream.location() + length;
    const uint16_t code = stream.readInt16();
    // A plane without pixels still occupies its declared bytes in the stream. They are skipped
    // whatever the code says, and the caller treats the empty result as a missing plane.
    if (planeBytes == 0) {
        stream.seekToLocation(end);
        *plane = QByteArray();
        return true;
    }
    switch (code) {
    case 0:
        // The channel may hold more than the plane needs; the surplus is skipped by the final
        // seek. Fewer bytes fail.
        if (end - stream.location() < planeBytes) {
            channelError(error);
            return false;
        }
        *plane = stream.readDataOfLength(planeBytes);
        break;
    case 1: {
        // One 2-byte count per row comes before the packed rows. Room for the table is checked
        // before the vector is allocated: 100 rows need 200 bytes.
        if ((end - stream.location()) / 2 < height) {
            channelError(error);
            return false;
        }
        std::vector<uint16_t> counts(static_cast<size_t>(height));
        for (auto &count : counts)
            count = stream.readInt16();
        if (!decodeRows(counts, 0, end - stream.location())) {
            channelError(error);
            return false;
        }
        break;
    }
    case 2:
    case 3: {
        // The zlib stream has no length of its own here, so everything up to the channel's end is
        // handed over.
        const qint64 n = end - stream.location();
        const uint8_t *data = stream.readBytesInPlace(n);
        if (!KLPSDInflate(data, size_t(n), size_t(planeBytes), plane, error)) return false;
        if (code == 3)
            KLPSDDecodePrediction(reinterpret_cast<uint8_t *>(plane->data()), width, height, depth);
        break;
    }
    default:
        channelError(error);
        return false;
    }
    if (stream.location() > end) {
        channelError(error);
        return false;
    }
    // Decoding may stop short of the declared end, and the next channel starts there, so the
    // position is set explicitly.
    stream.seekToLocation(end);
    return true;
}

// The sum includes each channel's 2-byte compression code, because the stored lengths do.
qint64 KLPSDLayer::channelDataLength() const {
    qint64 total = 0;
    for (int slot = 0; slot < channels_; ++slot)
        total += channelLengths_[size_t(slot)];
    return total;
}

// Walks the slots in stream order and files each plane by its id: 0 to 2 are colour, 3 is the
// fourth CMYK ink, 4 is alpha, and the mask is kept apart. The assemble functions depend on this
// fixed order, not on the order in the file. needReadPlaneInfo is true for layer channels and
// false for the composite.
bool KLPSDLayer::readImageDataFromStream(KLPSDStream &stream, const std::vector<uint16_t> *lineLengths,
                                         bool needReadPlaneInfo, ns::Error *error) {
    const auto doc = psd();
    const bool cmyk = doc && doc->colorMode() == 4;
    const int depth = doc ? doc->depth() : 8;
    QByteArray planes[5];
    bool present[5] = {};
    QByteArray maskPlane;
    for (int slot = 0; slot < channels_; ++slot) {
        const int16_t id = channelIds_[size_t(slot)];
        const qint64 length = channelLengths_[size_t(slot)];
        // A length of 2 is a bare compression code without data. The plane stays absent and its
        // fallback value is used during assembly.
        if (needReadPlaneInfo && length == 2) {
            stream.skipLength(2);
            continue;
        }
        int index = -1;
        switch (id) {
        case 0:
        case 1:
        case 2:
            index = id;
            break;
        case 3:
            index = cmyk ? 3 : -1;
            break;
        case -1:
            index = 4;
            break;
        default:
            break;
        }
        const bool isMask = id == -2;
        if (index < 0 && !isMask) {
            // Composite slots have no declared length to skip by, and none is needed, since
            // ignored slots come after the used ones.
            if (needReadPlaneInfo) stream.skipLength(length);
            continue;
        }
        // Taken before reading, because a failed read can leave the stream anywhere inside the
        // channel.
        const qint64 channelEnd = stream.location() + length;
        QByteArray plane;
        if (!readPlaneFromStream(stream, lineLengths, needReadPlaneInfo, slot, slot, &plane, error)) {
            // Only an 8-bit mask can be dropped: assemble8() goes on without one, whereas
            // assemble16() fails when a non-empty mask rectangle has no matching plane. The error
            // is reset so that a layer that loads does not report one.
            if (isMask && depth == 8 && needReadPlaneInfo) {
                GVLog(QStringLiteral("Dropping the unreadable mask of the PSD layer '%1'").arg(layerName_));
                if (error) *error = ns::Error();
                stream.seekToLocation(channelEnd);
                continue;
            }
            return false;
        }
        if (isMask) {
            maskPlane = plane;
        } else {
            planes[index] = plane;
            present[index] = !plane.isEmpty();
        }
    }
    // Every plane read so far was backed by data in the file; a layer without any would still ask for
    // its whole bitmap, so a large one of that kind is refused instead of letting a few bytes allocate
    // gigabytes.
    // The sides are checked before they are multiplied: bounds of ±2^31 give sides near 2^32, whose
    // product does not fit in 64 signed bits.
    const bool anyPlane = std::any_of(present, present + 5, [](bool p) { return p; });
    const int64_t layerWidth = std::max<int64_t>(0, int64_t(right_) - int64_t(left_));
    const int64_t layerHeight = std::max<int64_t>(0, int64_t(bottom_) - int64_t(top_));
    // An area of 4096 x 4096 is exactly the limit and passes; 4097 x 4096 does not. One non-empty
    // colour or alpha plane lifts this limit, a mask alone does not.
    const bool emptyAndLarge =
        layerWidth > 0 && layerHeight > 0 &&
        (layerWidth > kMaximumEmptyLayerPixels || layerHeight > kMaximumEmptyLayerPixels ||
         layerWidth * layerHeight > kMaximumEmptyLayerPixels);
    if (!anyPlane && emptyAndLarge) {
        channelError(error);
        return false;
    }
    return depth == 16 ? assemble16(planes, present, maskPlane, error)
                       : assemble8(planes, present, maskPlane, error);
}

// Expects the channel ids to be set up for the composite. One encoding covers all planes, so the
// row table or the inflated block is prepared here and the planes are then read one after another.
// Sizes here come from width_ and height_, while planeSize() uses the layer's bounds, so both must
// describe the same area.
bool KLPSDLayer::readCompositeImageDataFromStream(KLPSDStream &stream, uint16_t encoding, ns::Error *error) {
    switch (encoding) {
    case 0:
        return readImageDataFromStream(stream, nullptr, false, error);
    case 1: {
        // The counts of all planes are stored together ahead of the pixel data: 3 channels of 1000
        // rows make 3000 entries, or 6000 bytes.
        const qint64 count = qint64(height_) * channels_;
        if (!stream.hasLengthToRead(count * 2)) return false;
        std::vector<uint16_t> table(static_cast<size_t>(count));
        for (auto &entry : table)
            entry = stream.readInt16();
        return readImageDataFromStream(stream, &table, false, error);
    }
    case 2:
    case 3: {
        const auto doc = psd();
        const int depth = doc ? doc->depth() : 8;
        // All planes are inflated as one block: 100 x 50 pixels with 3 channels at 16 bits make
        // 30000 bytes.
        const int64_t total = int64_t(width_) * height_ * channels_ * depth / 8;
        const qint64 n = stream.length() - stream.location();
        const uint8_t *data = stream.readBytesInPlace(n);
        QByteArray inflated;
        if (!KLPSDInflate(data, size_t(n), size_t(total), &inflated, error)) return false;
        // The planes are treated as one tall plane of height_ * channels_ rows, which works
        // because prediction starts afresh on every row.
        if (encoding == 3)
            KLPSDDecodePrediction(reinterpret_cast<uint8_t *>(inflated.data()), width_,
                                  int64_t(height_) * channels_, depth);
        // Once inflated, the data has the raw composite layout, so it is read as such from a
        // stream of its own.
        auto planes = KLPSDStream::PSDStreamForReadingData(inflated);
        return readImageDataFromStream(*planes, nullptr, false, error);
    }
    default:
        if (error)
            *error =
                ns::Error(KLPSDChannelErrorDomain, 3, QStringLiteral("Unsupported composite compression."));
        return false;
    }
}

namespace {

// The sides are tested first, so the product is only computed for sides within the bitmap limit.
// At 4 bytes per pixel the byte limit allows 2^30 pixels, at 8 bytes half as many.
bool imageTooLarge(int64_t width, int64_t height, int bytesPerPixel) {
    return width > int64_t(cg::kMaximumBitmapDimension) || height > int64_t(cg::kMaximumBitmapDimension) ||
           width * height * bytesPerPixel > kMaximumImageBytes;
}

} // namespace

// Builds the mask first, so that a layer with empty bounds still gets one. Pixels are written as
// B, G, R, A bytes with premultiplied alpha. RGB planes are interleaved directly; other modes are
// first converted without alpha and multiplied afterwards.
bool KLPSDLayer::assemble8(const QByteArray planes[5], bool present[5], const QByteArray &maskPlane,
                           ns::Error *error) {
    const auto doc = psd();
    // A missing plane or one of the wrong size leaves the layer without a mask and is not an error
    // here.
    if (maskWidth_ > 0 && maskHeight_ > 0 && maskPlane.size() == qsizetype(maskWidth_) * maskHeight_) {
        const auto format = cg::BitmapFormat::make(
            size_t(maskWidth_), size_t(maskHeight_), 8, cg::AlphaInfo::None | 0,
            cg::ColorSpace::createWithName(cg::ColorSpaceName::GenericGray), size_t(maskWidth_));
        mask_ = cg::Image::create(format, maskPlane.constData(), false);
    }
    const int64_t width = int64_t(right_) - left_, height = int64_t(bottom_) - top_;
    // A layer without area is valid: it succeeds without creating an image.
    if (width < 1 || height < 1) return true;
    if (imageTooLarge(width, height, 4)) {
        channelError(error);
        return false;
    }
    const uint16_t mode = doc ? doc->colorMode() : 3;
    const cg::ColorSpaceRef space = doc ? doc->colorSpace() : cg::ColorSpace::genericRGB();
    const size_t count = size_t(width) * size_t(height);
    const size_t rowBytes = size_t(width) * 4;
    cg::PixelStorage storage(new uint8_t[count * 4]);
    uint8_t *out = storage.get();
    const auto bgra = cg::BitmapFormat::make(size_t(width), size_t(height), 8,
                                             cg::AlphaInfo::PremultipliedFirst | cg::kBitmapByteOrder32Little,
                                             space, rowBytes);
    // The fallback stands in for a plane that is absent or of the wrong size. Callers choose it by
    // meaning: 255 for opaque alpha, 0 for black, and 255 for a CMYK sample without ink.
    auto sample = [&](int index, size_t i, uint8_t fallback) -> uint8_t {
        return present[index] && size_t(planes[index].size()) == count ? uint8_t(planes[index].constData()[i])
                                                                       : fallback;
    };
    if (mode == 3) {
        for (size_t i = 0; i < count; ++i) {
            // Adding 127 before dividing rounds to the nearest value: colour 200 at alpha 128
            // gives (25600 + 127) / 255 = 100.
            const unsigned a = sample(4, i, 255);
            out[4 * i + 0] = uint8_t((sample(2, i, 0) * a + 127) / 255);
            out[4 * i + 1] = uint8_t((sample(1, i, 0) * a + 127) / 255);
            out[4 * i + 2] = uint8_t((sample(0, i, 0) * a + 127) / 255);
            out[4 * i + 3] = uint8_t(a);
        }
    } else {
        // Same byte layout as bgra but with the fourth byte ignored, so the converter can write
        // straight into the final storage and alpha can be applied in place later.
        const auto bgrx = cg::BitmapFormat::make(size_t(width), size_t(height), 8,
                                                 cg::AlphaInfo::NoneSkipFirst | cg::kBitmapByteOrder32Little,
                                                 space, rowBytes);
        bool converted = false;
        if (mode == 1) {
            std::vector<uint8_t> gray(count);
            for (size_t i = 0; i < count; ++i)
                gray[i] = sample(0, i, 0);
            const auto from =
                cg::BitmapFormat::make(size_t(width), size_t(height), 8, cg::AlphaInfo::None | 0,
                                       doc ? doc->sourceGrayscaleColorSpace() : nullptr, size_t(width));
            converted = cg::ColorConverter::convert(from, gray.data(), bgrx, out);
        } else {
            // PSD stores CMYK inverted, 255 being no ink, so samples are flipped for the
            // converter: 255 becomes 0 and 0 becomes full ink. Every mode other than 1 and 3 takes
            // this path.
            std::vector<uint8_t> cmyk(count * 4);
            for (size_t i = 0; i < count; ++i)
                for (int c = 0; c < 4; ++c)
                    cmyk[4 * i + size_t(c)] = uint8_t(255 - sample(c, i, 255));
            const auto from =
                cg::BitmapFormat::make(size_t(width), size_t(height), 8, cg::AlphaInfo::None | 0,
                                       doc ? doc->sourceCMYKColorSpace() : nullptr, rowBytes);
            converted = cg::ColorConverter::convert(from, cmyk.data(), bgrx, out);
        }
        if (!converted) {
            channelError(error);
            return false;
        }
        // Alpha is applied after the conversion, because the colour transform needs unmultiplied
        // colours. The byte the converter ignored receives the alpha here.
        for (size_t i = 0; i < count; ++i) {
            const unsigned a = sample(4, i, 255);
            for (int c = 0; c < 3; ++c)
                out[4 * i + size_t(c)] = uint8_t((out[4 * i + size_t(c)] * a + 127) / 255);
            out[4 * i + 3] = uint8_t(a);
        }
    }
    image_ = cg::Image::createWithStorage(bgra, storage);
    if (!image_) {
        channelError(error);
        return false;
    }
    return true;
}

// The 16-bit counterpart writes R, G, B, A words, not the B, G, R, A order of assemble8(), and is
// stricter about the mask: a non-empty mask rectangle must come with a plane of exactly two bytes
// per pixel.
bool KLPSDLayer::assemble16(const QByteArray planes[5], bool present[5], const QByteArray &maskPlane,
                            ns::Error *error) {
    const auto doc = psd();
    if (maskWidth_ > 0 && maskHeight_ > 0) {
        if (maskPlane.size() != qsizetype(maskWidth_) * maskHeight_ * 2) {
            channelError(error);
            return false;
        }
        // The mask bytes stay in the file's big-endian order, and the format says so; no swapping
        // takes place.
        const auto format = cg::BitmapFormat::make(
            size_t(maskWidth_), size_t(maskHeight_), 16, cg::AlphaInfo::None | cg::kBitmapByteOrder16Big,
            cg::ColorSpace::createWithName(cg::ColorSpaceName::GenericGray), size_t(maskWidth_) * 2);
        mask_ = cg::Image::create(format, maskPlane.constData(), false);
        if (!mask_) {
            channelError(error);
            return false;
        }
    }
    const int64_t width = int64_t(right_) - left_, height = int64_t(bottom_) - top_;
    if (width < 1 || height < 1) return true;
    if (imageTooLarge(width, height, 8)) {
        channelError(error);
        return false;
    }
    const size_t count = size_t(width) * size_t(height);
    cg::PixelStorage storage(new uint8_t[count * 8]);
    auto *out = reinterpret_cast<uint16_t *>(storage.get());
    auto sample = [&](int index, size_t i, uint16_t fallback) -> uint16_t {
        if (!present[index] || size_t(planes[index].size()) != count * 2) return fallback;
        const auto *p = reinterpret_cast<const uint8_t *>(planes[index].constData()) + 2 * i;
        // Colour samples are big-endian in the plane and are combined into a native value, as the
        // arithmetic below needs.
        return uint16_t((p[0] << 8) | p[1]);
    };
    for (size_t i = 0; i < count; ++i) {
        // The 32-bit unsigned type matters: 65535 * 65535 + 32767 is 4294868992, which still fits
        // in it but would overflow a signed int.
        const uint32_t a = sample(4, i, 65535);
        for (int c = 0; c < 3; ++c)
            out[4 * i + size_t(c)] = uint16_t((a * sample(c, i, 0) + 32767) / 65535);
        out[4 * i + 3] = uint16_t(a);
    }
    const auto format = cg::BitmapFormat::make(
        size_t(width), size_t(height), 16, cg::AlphaInfo::PremultipliedLast | cg::kBitmapByteOrder16Little,
        doc ? doc->colorSpace() : cg::ColorSpace::genericRGB(), size_t(width) * 8);
    image_ = cg::Image::createWithStorage(format, storage);
    if (!image_) {
        channelError(error);
        return false;
    }
    return true;
}
