/*
 * Reads and writes OpenEXR images through the OpenEXR library, with in-memory streams in place of
 * files. Decoding first walks the raw headers itself and refuses malformed ones, then lets the
 * library fill an interleaved raster directly through a frame buffer that describes where each
 * channel lies. Encoding describes a converted raster in the same way and collects the output in a
 * byte array. The library reports failures by throwing, so both directions turn exceptions into
 * errors. The size limits are global to the library and are set once, before its first use here.
 */
#include "io/EXRCodec.h"

#include "cg/ColorSpace.h"

#include "io/ImageIOError.h"
#include "io/ImageProperties.h"
#include "io/ImageTypes.h"

#include <OpenEXR/ImfChannelList.h>
#include <OpenEXR/ImfFrameBuffer.h>
#include <OpenEXR/ImfHeader.h>
#include <OpenEXR/ImfIO.h>
#include <OpenEXR/ImfInputFile.h>
#include <OpenEXR/ImfOutputFile.h>
#include <OpenEXR/ImfStandardAttributes.h>
#include <OpenEXR/ImfTiledInputFile.h>
#include <QHash>
#include <cstring>
#include <exception>
#include <mutex>

namespace io {

namespace {

class MemoryInput : public Imf::IStream {
public:
    // Keeps a reference, not a copy, so the byte array must outlive the stream.
    explicit MemoryInput(const QByteArray &data) : Imf::IStream("memory"), data_(data) {}
    bool read(char c[], int n) override {
        // In this order: a position sought far beyond the data must not wrap around when added to.
        if (n < 0 || position_ > uint64_t(data_.size()) || uint64_t(n) > uint64_t(data_.size()) - position_)
            throw std::runtime_error("The OpenEXR data is truncated");
        memcpy(c, data_.constData() + position_, size_t(n));
        position_ += uint64_t(n);
        // The result tells the library whether data remains after this read; reading exactly to
        // the end is not an error.
        return position_ < uint64_t(data_.size());
    }
    uint64_t tellg() override { return position_; }
    // Accepts any position, because read checks it before touching the data.
    void seekg(uint64_t position) override { position_ = position; }
    void clear() override {}

private:
    const QByteArray &data_;
    uint64_t position_ = 0;
};

class MemoryOutput : public Imf::OStream {
public:
    explicit MemoryOutput(QByteArray &data) : Imf::OStream("memory"), data_(data) {}
    // Writes at the current position, over existing bytes or past the end, growing the array only
    // as needed. Overwriting matters because the library goes back to fill in its table of line
    // offsets once the pixels are written.
    void write(const char c[], int n) override {
        const qsizetype end = qsizetype(position_) + n;
        if (end > data_.size()) data_.resize(end);
        memcpy(data_.data() + position_, c, size_t(n));
        position_ = uint64_t(end);
    }
    uint64_t tellp() override { return position_; }
    void seekp(uint64_t position) override { position_ = position; }

private:
    QByteArray &data_;
    uint64_t position_ = 0;
};

// These limits are static settings of the library, shared by every thread, so they are set exactly
// once and both decode and encode call this first.
void setLimitsOnce() {
    static std::once_flag once;
    std::call_once(once, [] {
        Imf::Header::setMaxImageSize(int(kMaxDimension), int(kMaxDimension));
        Imf::Header::setMaxTileSize(8192, 8192);
    });
}

int32_t readInt32(const uint8_t *p) {
    return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

// Whether a value of the type has exactly the structure of its stated size (types the library does
// not know are read as opaque bytes of that size).
bool valueFitsItsType(const QByteArray &type, const uint8_t *value, qsizetype size, qsizetype maxName) {
    static const QHash<QByteArray, int> fixed{{"box2i", 16},
                                              {"box2f", 16},
                                              {"v2i", 8},
                                              {"v2f", 8},
                                              {"v2d", 16},
                                              {"v3i", 12},
                                              {"v3f", 12},
                                              {"v3d", 24},
                                              {"float", 4},
                                              {"double", 8},
                                              {"int", 4},
                                              {"compression", 1},
                                              {"lineOrder", 1},
                                              {"envmap", 1},
                                              {"deepImageState", 1},
                                              {"m33f", 36},
                                              {"m44f", 64},
                                              {"m33d", 72},
                                              {"m44d", 128},
                                              {"rational", 8},
                                              {"timecode", 8},
                                              {"keycode", 28},
                                              {"chromaticities", 32},
                                              {"tiledesc", 9}};
    // Types of fixed size need only this comparison: a v2i must be 8 bytes, a box2i 16.
    if (auto it = fixed.constFind(type); it != fixed.constEnd()) return size == it.value();
    if (type == "chlist") {
        // Channels: a name, then 16 bytes each; a zero byte ends the list.
        qsizetype at = 0;
        // A list with the single channel R takes 1 + 1 + 16 bytes and the closing zero, 19 in all:
        // at ends at 18 and 18 + 1 equals size. A list cut short leaves at at or beyond size, so
        // the last comparison fails, as it does for an empty value.
        while (at < size && value[at] != 0) {
            qsizetype end = at;
            while (end < size && value[end] != 0 && end - at <= maxName)
                ++end;
            if (end >= size || value[end] != 0) return false;
            at = end + 1 + 16;
        }
        return at + 1 == size;
    }
    if (type == "preview") {
        if (size < 8) return false;
        const int64_t width = uint32_t(readInt32(value)), height = uint32_t(readInt32(value + 4));
        // Two 32-bit dimensions, then 4 bytes a pixel: a 2 by 3 preview takes 8 + 24 = 32 bytes.
        return 8 + width * height * 4 == size;
    }
    if (type == "stringvector") {
        qsizetype at = 0;
        while (at < size) {
            if (size - at < 4) return false;
            const int32_t length = readInt32(value + at);
            // Each string is a 4-byte length and its bytes, so "ab" and "c" take 11. Comparing
            // with what is left, instead of adding to at first, keeps a huge length from
            // overflowing. An empty vector is valid.
            if (length < 0 || length > size - at - 4) return false;
            at += 4 + length;
        }
        return true;
    }
    if (type == "floatvector") return size % 4 == 0;
    return true;
}

// Walks the headers of the data before the library reads them: every attribute must fit in the data
// that follows it and within sane bounds, so that a header claiming a huge attribute (the library
// allocates an attribute's stated size before reading it) is refused before anything is allocated.
bool headersAreBounded(const QByteArray &data, QString *problem) {
    constexpr qsizetype kMaxAttributes = 4096;
    constexpr qint64 kMaxAttributeBytes = qint64(16) << 20;
    const auto *bytes = reinterpret_cast<const uint8_t *>(data.constData());
    const qsizetype size = data.size();
    // The comma expression stores the message and then returns false; the failures below use the
    // same form.
    if (size < 8) return *problem = QStringLiteral("the data is too short"), false;
    const uint32_t version =
        uint32_t(bytes[4]) | uint32_t(bytes[5]) << 8 | uint32_t(bytes[6]) << 16 | uint32_t(bytes[7]) << 24;
    const bool multipart = version & 0x1000;
    // The version flags decide the longest name: 255 bytes with the long-name flag, otherwise 31.
    const qsizetype maxName = (version & 0x400) ? 255 : 31;
    // The first header starts after the 4-byte magic number and the 4-byte version. The attribute
    // count runs on across all parts and is not reset for each header.
    qsizetype at = 8, attributes = 0;
    // A string ending in a zero byte within the data and the name limit; its length, or -1.
    auto string = [&]() -> qsizetype {
        for (qsizetype i = at; i < size && i - at <= maxName; ++i)
            if (bytes[i] == 0) return i - at;
        return -1;
    };
    for (int part = 0;; ++part) {
        for (;;) {
            const qsizetype nameLength = string();
            if (nameLength < 0) return *problem = QStringLiteral("an attribute name is damaged"), false;
            at += nameLength + 1;
            // An empty name ends a header, whereas an empty type is refused below.
            if (nameLength == 0) break; // the end of this header
            const qsizetype typeLength = string();
            if (typeLength <= 0) return *problem = QStringLiteral("an attribute type is damaged"), false;
            at += typeLength + 1;
            if (at + 4 > size) return *problem = QStringLiteral("the header is truncated"), false;
            const int32_t valueSize = readInt32(bytes + at);
            at += 4;
            // Compares with the bytes that remain after the size field, so at can later advance by
            // valueSize without passing the end.
            if (valueSize < 0 || valueSize > kMaxAttributeBytes || valueSize > size - at)
                return *problem = QStringLiteral("an attribute claims %1 bytes").arg(valueSize), false;
            // The library reads the values of known types by their structure, not by the stated
            // size: a value whose structure does not fill exactly its size would throw the reading of
            // every later attribute off (into sizes read from the middle of values).
            const QByteArray type(reinterpret_cast<const char *>(bytes + at - 4 - typeLength - 1),
                                  typeLength);
            // The type was read before at moved on, so its start is found by stepping back over
            // the size field, the zero byte and the text: for "int" at offset 20, at is 28, and 28
            // - 4 - 3 - 1 = 20.
            if (!valueFitsItsType(type, bytes + at, valueSize, maxName))
                return *problem = QStringLiteral("the value of a %1 attribute is malformed")
                                      .arg(QString::fromLatin1(type)),
                       false;
            at += valueSize;
            // Each further header of a multi-part file starts with a non-empty name, so this limit
            // also bounds the number of headers.
            if (++attributes > kMaxAttributes) return *problem = QStringLiteral("too many attributes"), false;
        }
        if (!multipart) return true;
        // Multi-part files end their list of headers with an empty one.
        if (at >= size) return *problem = QStringLiteral("the header list is truncated"), false;
        // Leaves at where it is: a zero here is the empty header that closes the list, anything
        // else is the first name of the next part.
        if (bytes[at] == 0) return true;
    }
}

} // namespace

QString EXRCodec::type() const {
    return kTypeOpenEXR;
}

bool EXRCodec::decode(const QByteArray &data, std::vector<DecodedFrame> &frames, ns::Error *error) const {
    setLimitsOnce();
    // Runs before the library sees the data, since the library would otherwise allocate whatever
    // sizes the attributes state.
    if (QString problem; !headersAreBounded(data, &problem))
        return fail(error, ErrorCorruptData,
                    QStringLiteral("The OpenEXR header is damaged: %1").arg(problem));
    DecodedFrame frame;
    try {
        // Declared before the file that reads from it, so it is destroyed after it.
        MemoryInput stream(data);
        Imf::InputFile file(stream);
        const Imath::Box2i window = file.header().dataWindow();
        // Both corners belong to the window, so 0 to 1919 is 1920 pixels wide. The subtraction is
        // done in 64 bits because the corners may lie anywhere in the int range.
        const int64_t width = int64_t(window.max.x) - window.min.x + 1;
        const int64_t height = int64_t(window.max.y) - window.min.y + 1;
        // Checked at 16 bytes a pixel, the largest layout that can follow: four 32-bit floats.
        if (!checkRasterSize(width, height, 16, error)) return false;
        const Imf::ChannelList &list = file.header().channels();
        // One of the three colour channels is enough to treat the image as RGB; the library fills
        // those the file lacks with 0. Y is used only when none of them exists.
        const bool rgb = list.findChannel("R") || list.findChannel("G") || list.findChannel("B");
        const bool grey = !rgb && list.findChannel("Y");
        if (!rgb && !grey)
            return fail(error, ErrorUnsupported, QStringLiteral("The OpenEXR file has no colour channels"));
        const bool alpha = list.findChannel("A") != nullptr;
        bool anyFloat = false;
        // One channel that is not half, even one that is not shown, makes the whole raster 32-bit
        // float. This includes unsigned integer channels, which the library converts while
        // reading.
        for (auto it = list.begin(); it != list.end(); ++it)
            anyFloat |= it.channel().type != Imf::HALF;
        const SampleFormat format = anyFloat ? SampleFormat::Float : SampleFormat::Half;
        const int channels = (rgb ? 3 : 1) + (alpha ? 1 : 0);
        if (!frame.raster.allocate(int(width), int(height), channels, format, error)) return false;
        frame.raster.premultiplied = alpha; // OpenEXR stores associated alpha
        const Imf::PixelType type = anyFloat ? Imf::FLOAT : Imf::HALF;
        const size_t sample = size_t(bytesPerSample(format));
        // The samples are interleaved: for RGBA in half a sample is 2 bytes and a pixel 8, so A
        // starts at byte 6.
        const size_t xStride = sample * size_t(channels);
        Imf::FrameBuffer buffer;
        const char *names[] = {"R", "G", "B"};
        int c = 0;
        if (rgb)
            for (const char *name : names)
                buffer.insert(name, Imf::Slice::Make(type, frame.raster.data() + sample * size_t(c++), window,
                                                     xStride, size_t(frame.raster.rowBytes)));
        else
            buffer.insert("Y", Imf::Slice::Make(type, frame.raster.data() + sample * size_t(c++), window,
                                                xStride, size_t(frame.raster.rowBytes)));
        if (alpha)
            buffer.insert("A", Imf::Slice::Make(type, frame.raster.data() + sample * size_t(c), window,
                                                xStride, size_t(frame.raster.rowBytes), 1, 1, 1.0));
        // The frame buffer must be set before the pixels are read. The lines are numbered in
        // window coordinates, not from 0.
        file.setFrameBuffer(buffer);
        file.readPixels(window.min.y, window.max.y);
    } catch (const std::exception &e) {
        return fail(error, ErrorCorruptData,
                    QStringLiteral("Could not decode the OpenEXR data: %1").arg(QString::fromUtf8(e.what())));
    }
    // OpenEXR pixels are scene-linear with the primaries of sRGB.
    frame.raster.colorSpaceName = cg::ColorSpaceName::ExtendedLinearSRGB;
    // Added only after everything succeeded, so a failed decode leaves frames as it was.
    frames.push_back(std::move(frame));
    return true;
}

bool EXRCodec::encode(const std::vector<EncodeFrame> &frames, const QVariantMap &, QByteArray &out,
                      ns::Error *error) const {
    setLimitsOnce();
    // Only the first frame is written, and the caller must pass at least one.
    const EncodeFrame &frame = frames.front();
    const int requested = codec::requestedDepth(frame.properties);
    SampleFormat format =
        frame.raster.format == SampleFormat::Float ? SampleFormat::Float : SampleFormat::Half;
    // Only a depth of 32 or 16 overrides the raster's own format. With any other value a float
    // raster stays float and the rest become half.
    if (requested == 32)
        format = SampleFormat::Float;
    else if (requested == 16)
        format = SampleFormat::Half;
    const bool alpha = frame.raster.hasAlpha() && frame.properties.value(kPropertyHasAlpha, true).toBool();
    const int colour = frame.raster.colorChannels();
    // The channel count here must equal the number of names below, because the pixel stride is
    // computed from the names.
    const Raster raster = frame.raster.converted(colour + (alpha ? 1 : 0), format, true);
    if (raster.isNull())
        return fail(error, ErrorEncodingFailed, QStringLiteral("Not enough memory to encode OpenEXR"));
    // The file is built in a local array, so out is not touched when encoding fails.
    QByteArray buffer;
    try {
        // The header's data window starts at (0, 0), so the slices below can use the raster's
        // address without an offset.
        Imf::Header header(raster.width, raster.height);
        header.compression() = Imf::ZIP_COMPRESSION;
        const Imf::PixelType type = format == SampleFormat::Float ? Imf::FLOAT : Imf::HALF;
        std::vector<const char *> names =
            colour == 3 ? std::vector<const char *>{"R", "G", "B"} : std::vector<const char *>{"Y"};
        if (alpha) names.push_back("A");
        for (const char *name : names)
            header.channels().insert(name, Imf::Channel(type));
        const double dpi = codec::dpiWidth(frame.properties);
        if (dpi > 0) Imf::addXDensity(header, float(dpi));
        MemoryOutput stream(buffer);
        Imf::OutputFile file(stream, header);
        Imf::FrameBuffer frameBuffer;
        const size_t sample = size_t(bytesPerSample(format));
        for (size_t c = 0; c < names.size(); ++c)
            frameBuffer.insert(
                names[c],
                Imf::Slice(type,
                           const_cast<char *>(reinterpret_cast<const char *>(raster.data())) + sample * c,
                           sample * names.size(), size_t(raster.rowBytes)));
        file.setFrameBuffer(frameBuffer);
        // Takes the number of lines to write, here all of them in one call.
        file.writePixels(raster.height);
    } catch (const std::exception &e) {
        return fail(error, ErrorEncodingFailed,
                    QStringLiteral("Could not encode OpenEXR: %1").arg(QString::fromUtf8(e.what())));
    }
    // Copied only after the block above has ended: the library completes the line offset table
    // when the output file is destroyed, so the array is not a finished file before that.
    out = buffer;
    return true;
}

} // namespace io
