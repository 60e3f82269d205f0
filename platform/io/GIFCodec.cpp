/*
 * Reads and writes GIF through giflib, with the data held in memory on both sides. Decoding goes
 * over the bytes twice: frameExtent first finds how far the frames reach, then decodeFrames draws
 * them one after another on a single canvas and stores a full copy of that canvas for each frame.
 * The canvas carries over between frames, so they must be drawn in file order and each frame's
 * disposal applied before the next is drawn. Encoding writes whole frames at the top left corner,
 * each with its own palette built by indexFrame. The callbacks reach their buffers through
 * giflib's UserData pointer, so those buffers must outlive the handle.
 */
#include "io/GIFCodec.h"

#include "io/ImageIOError.h"
#include "io/ImageProperties.h"
#include "io/ImageTypes.h"

#include <QHash>
#include <cmath>
#include <cstring>
#include <gif_lib.h>

namespace io {

namespace {

// Read cursor over bytes it does not own: the QByteArray behind data has to live until the giflib
// handle is closed.
struct Reader {
    const uint8_t *data;
    qsizetype size;
    qsizetype position;
};

// Hands out at most what is left, so position never passes size. With 10 bytes left, a request for
// 16 returns 10 and the next one returns 0; giflib takes a short count as a read error, which is
// how truncated data shows up in the callers.
int readFromMemory(GifFileType *gif, GifByteType *out, int length) {
    auto *r = static_cast<Reader *>(gif->UserData);
    const qsizetype n = std::min<qsizetype>(length, r->size - r->position);
    if (n <= 0) return 0;
    memcpy(out, r->data + r->position, size_t(n));
    r->position += n;
    return int(n);
}

// Returns the full length because giflib compares the count with what it asked to write, and a
// smaller one would count as a write error.
int writeToArray(GifFileType *gif, const GifByteType *data, int length) {
    static_cast<QByteArray *>(gif->UserData)->append(reinterpret_cast<const char *>(data), length);
    return length;
}

// GifErrorString returns null for codes it does not know, so the number itself is shown then.
QString gifErrorText(int code) {
    const char *text = GifErrorString(code);
    return text ? QString::fromLatin1(text) : QStringLiteral("error %1").arg(code);
}

// Settings from a graphics control extension, which apply to the next image in the stream. The
// defaults stand for a frame that has no such extension.
struct Control {
    int disposal = DISPOSAL_UNSPECIFIED;
    int delay = 0; // hundredths of a second
    int transparent = NO_TRANSPARENT_COLOR;
};

// The far right and bottom edges of the frames the data holds, found without decoding any pixels.
// A logical screen far larger than every frame (a 43-byte file can declare 20000 × 20000) is not
// allocated: nothing could ever be drawn outside the frames.
void frameExtent(const QByteArray &data, int *right, int *bottom) {
    *right = *bottom = 0;
    // A reader and handle of its own, starting at byte 0, so the scan does not move the position
    // of the handle decode() already has open.
    Reader reader{reinterpret_cast<const uint8_t *>(data.constData()), data.size(), 0};
    int code = 0;
    GifFileType *gif = DGifOpen(&reader, readFromMemory, &code);
    if (!gif) return;
    for (;;) {
        GifRecordType record;
        if (DGifGetRecordType(gif, &record) == GIF_ERROR || record == TERMINATE_RECORD_TYPE) break;
        GifByteType *block = nullptr;
        if (record == EXTENSION_RECORD_TYPE) {
            int extension = 0;
            if (DGifGetExtension(gif, &extension, &block) == GIF_ERROR) break;
            // An extension is a chain of sub-blocks, and all must be consumed before the next
            // record can be read. A read error ends the chain like its normal end does.
            while (block)
                if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) block = nullptr;
            continue;
        }
        if (record != IMAGE_DESC_RECORD_TYPE) continue;
        if (DGifGetImageDesc(gif) == GIF_ERROR) break;
        *right = std::max(*right, std::clamp(gif->Image.Left + gif->Image.Width, 0, 65535));
        *bottom = std::max(*bottom, std::clamp(gif->Image.Top + gif->Image.Height, 0, 65535));
        // The compressed data is stepped over block by block without being unpacked. The frame's
        // edges are already recorded here, so a frame with damaged pixel data still counts towards
        // the extent.
        int size = 0;
        if (DGifGetCode(gif, &size, &block) == GIF_ERROR) break;
        bool damaged = false;
        while (block && !damaged)
            damaged = DGifGetCodeNext(gif, &block) == GIF_ERROR;
        if (damaged) break;
    }
    DGifCloseFile(gif, &code);
}

// Appends one full-canvas frame per image. It uses frames.empty() to tell whether an image has
// been read yet, so the list should come in empty. On false the list may hold a partial result,
// which decode() clears.
bool decodeFrames(GifFileType *gif, int screenWidth, int screenHeight, std::vector<DecodedFrame> &frames,
                  ns::Error *error) {
    if (!checkRasterSize(screenWidth, screenHeight, 4, error)) return false;
    // Allocated when the first frame is drawn, so that data without frames allocates nothing.
    Raster canvas;
    Control control;
    // -1 means that no loop record was seen, which differs from a stored count of 0; the property
    // is left out in the first case.
    int loopCount = -1;
    int64_t totalBytes = 0;
    std::vector<GifPixelType> line;
    for (;;) {
        GifRecordType record;
        if (DGifGetRecordType(gif, &record) == GIF_ERROR) {
            // Frames read before a damaged trailer still count; a damaged first frame is an error.
            if (!frames.empty()) return true;
            return fail(error, ErrorCorruptData,
                        QStringLiteral("Could not read the GIF data: %1").arg(gifErrorText(gif->Error)));
        }
        if (record == TERMINATE_RECORD_TYPE) break;
        if (record == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType *block = nullptr;
            if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) break;
            bool netscape = false;
            bool first = true;
            // Each sub-block starts with its own length, so block[0] is compared with the bytes
            // needed before those are read.
            while (block) {
                if (code == GRAPHICS_EXT_FUNC_CODE && first && block[0] >= 4) {
                    GraphicsControlBlock gcb;
                    DGifExtensionToGCB(block[0], block + 1, &gcb);
                    control = {gcb.DisposalMode, gcb.DelayTime, gcb.TransparentColor};
                } else if (code == APPLICATION_EXT_FUNC_CODE && first && block[0] >= 11) {
                    // The loop count comes in two steps: the first sub-block names the
                    // application, and a later one whose first data byte is 1 holds the count. The
                    // flag carries the match from one to the other, so that data of other
                    // applications is not taken for a count.
                    netscape = memcmp(block + 1, "NETSCAPE2.0", 11) == 0 ||
                               memcmp(block + 1, "ANIMEXTS1.0", 11) == 0;
                } else if (netscape && block[0] >= 3 && block[1] == 1) {
                    // The count is 16 bits, low byte first: bytes 10 and 1 give 10 + 256 = 266.
                    loopCount = block[2] | (block[3] << 8);
                }
                first = false;
                if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) {
                    block = nullptr;
                    break;
                }
            }
            continue;
        }
        if (record != IMAGE_DESC_RECORD_TYPE) continue;
        if (DGifGetImageDesc(gif) == GIF_ERROR) {
            if (!frames.empty()) return true;
            return fail(error, ErrorCorruptData,
                        QStringLiteral("Could not read the GIF data: %1").arg(gifErrorText(gif->Error)));
        }
        // A reference into giflib's own state, overwritten by the next DGifGetImageDesc. It stays
        // valid through the disposal step below because no other descriptor is read before then.
        const GifImageDesc &desc = gif->Image;
        // A frame's own colour table wins over the global one. Either may be missing, so map can
        // be null and is tested for each pixel.
        const ColorMapObject *map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
        if (desc.Width <= 0 || desc.Height <= 0 || desc.Width > 65535 || desc.Height > 65535)
            return fail(error, ErrorCorruptData, QStringLiteral("The GIF data has a frame of invalid size"));
        if (canvas.isNull() && !canvas.allocate(screenWidth, screenHeight, 4, SampleFormat::UInt8, error))
            return false;
        // Each stored frame is a complete canvas however small its own rectangle is, so the budget
        // counts the canvas size per frame: 1000 × 1000 adds 4,000,000 bytes each time. The check
        // comes before the frame's own raster is allocated.
        totalBytes += canvas.byteCount;
        if (totalBytes > maximumDecodeBytes())
            return fail(error, ErrorTooLarge, QStringLiteral("The GIF frames are too large to open"));

        Raster previous;
        // The canvas must be saved before this frame is drawn on it, since the disposal after the
        // frame puts back exactly this state.
        if (control.disposal == DISPOSE_PREVIOUS) {
            if (!previous.allocate(screenWidth, screenHeight, 4, SampleFormat::UInt8, error)) return false;
            memcpy(previous.data(), canvas.data(), size_t(canvas.byteCount));
        }
        // Interlaced frames arrive in four passes; rows land where the pass puts them.
        std::vector<int> order;
        order.reserve(size_t(desc.Height));
        if (desc.Interlace) {
            // For a height of 10 the passes give rows 0, 8, then 4, then 2, 6, then 1, 3, 5, 7, 9,
            // so each row comes up once.
            static const int start[] = {0, 4, 2, 1}, step[] = {8, 8, 4, 2};
            for (int pass = 0; pass < 4; ++pass)
                for (int y = start[pass]; y < desc.Height; y += step[pass])
                    order.push_back(y);
        } else {
            for (int y = 0; y < desc.Height; ++y)
                order.push_back(y);
        }
        line.resize(size_t(desc.Width));
        for (int y : order) {
            // Unlike a damaged record header, a damaged row fails the whole decode, even when
            // earlier frames were good.
            if (DGifGetLine(gif, line.data(), desc.Width) == GIF_ERROR)
                return fail(error, ErrorCorruptData,
                            QStringLiteral("The GIF data is truncated: %1").arg(gifErrorText(gif->Error)));
            const int cy = desc.Top + y;
            // Rows outside the canvas are skipped after being read, not before: the line has to be
            // taken from the decoder to keep the following rows in step.
            if (cy < 0 || cy >= screenHeight) continue;
            uint8_t *row = canvas.row(cy);
            for (int x = 0; x < desc.Width; ++x) {
                const int cx = desc.Left + x;
                const int index = line[size_t(x)];
                // Transparent pixels leave the canvas as it was, which is how earlier frames show
                // through. NO_TRANSPARENT_COLOR is -1 and so matches no index.
                if (cx < 0 || cx >= screenWidth || index == control.transparent) continue;
                uint8_t *p = row + cx * 4;
                if (map && index < map->ColorCount) {
                    p[0] = map->Colors[index].Red, p[1] = map->Colors[index].Green,
                    p[2] = map->Colors[index].Blue;
                } else {
                    // An index past the end of the colour table, or a frame without any table, is
                    // drawn as opaque black.
                    p[0] = p[1] = p[2] = 0;
                }
                p[3] = 255;
            }
        }
        // The frame is copied before disposal, because disposal prepares the canvas for the next
        // frame and must not show in this one.
        DecodedFrame frame;
        if (!frame.raster.allocate(screenWidth, screenHeight, 4, SampleFormat::UInt8, error)) return false;
        memcpy(frame.raster.data(), canvas.data(), size_t(canvas.byteCount));
        // Delays are stored in hundredths of a second and reported in seconds: 7 becomes 0.07.
        // Both keys get the same value, as no minimum is applied here.
        QVariantMap gifDictionary{{kPropertyGIFDelayTime, control.delay / 100.0},
                                  {QStringLiteral("UnclampedDelayTime"), control.delay / 100.0}};
        if (loopCount >= 0) gifDictionary.insert(kPropertyGIFLoopCount, loopCount);
        frame.properties.insert(kPropertyGIFDictionary, gifDictionary);
        frame.properties.insert(kPropertyIsIndexed, true);
        frames.push_back(std::move(frame));

        // Clears just this frame's rectangle, clipped to the canvas, to transparent black. The
        // other modes, apart from restoring the saved canvas, leave the pixels in place.
        if (control.disposal == DISPOSE_BACKGROUND) {
            for (int y = std::max(0, desc.Top); y < std::min(screenHeight, desc.Top + desc.Height); ++y) {
                const int x0 = std::max(0, desc.Left), x1 = std::min(screenWidth, desc.Left + desc.Width);
                if (x1 > x0) memset(canvas.row(y) + x0 * 4, 0, size_t(x1 - x0) * 4);
            }
        } else if (control.disposal == DISPOSE_PREVIOUS) {
            memcpy(canvas.data(), previous.data(), size_t(canvas.byteCount));
        }
        // Control settings hold for one image. Without the reset, a following frame that has no
        // extension would inherit this one's delay, transparency and disposal.
        control = Control();
    }
    if (frames.empty()) return fail(error, ErrorCorruptData, QStringLiteral("The GIF data holds no image"));
    return true;
}

// A palette for one frame: the exact colours when there are few enough, else a median cut; the
// last entry is transparent when the frame has transparent pixels.
bool indexFrame(const Raster &rgba, std::vector<GifByteType> &indices, ColorMapObject *&map,
                int &transparent) {
    // Pixels are addressed as one run of count × 4 bytes, so the raster must be RGBA with 8 bits
    // per channel and no padding between rows.
    const qsizetype count = qsizetype(rgba.width) * rgba.height;
    indices.assign(size_t(count), 0);
    bool hasTransparent = false;
    QHash<uint32_t, int> colours;
    bool exact = true;
    for (qsizetype i = 0; i < count && exact; ++i) {
        const uint8_t *p = rgba.data() + i * 4;
        // GIF pixels are either opaque or transparent, so alpha is cut at the middle: 127 becomes
        // transparent, 128 opaque.
        if (p[3] < 128) {
            hasTransparent = true;
            continue;
        }
        // Packs the colour into one number, so (255, 128, 0) becomes 0xFF8000. Alpha stays out of
        // it, so pixels that differ just in an alpha of 128 or more share an entry.
        const uint32_t key = (uint32_t(p[0]) << 16) | (p[1] << 8) | p[2];
        if (!colours.contains(key)) {
            // The limit is 255, not 256, to keep one index free for the transparent entry.
            if (colours.size() >= 255)
                exact = false;
            else
                colours.insert(key, int(colours.size()));
        }
    }
    std::vector<GifColorType> palette;
    if (exact) {
        palette.resize(size_t(colours.size()));
        // The hash has no fixed order, so each colour is placed by the index it was given when
        // first met; the pixels are mapped through the same values below.
        for (auto it = colours.begin(); it != colours.end(); ++it)
            palette[size_t(it.value())] = {GifByteType(it.key() >> 16), GifByteType(it.key() >> 8),
                                           GifByteType(it.key())};
        for (qsizetype i = 0; i < count; ++i) {
            const uint8_t *p = rgba.data() + i * 4;
            if (p[3] >= 128)
                indices[size_t(i)] = GifByteType(colours.value((uint32_t(p[0]) << 16) | (p[1] << 8) | p[2]));
        }
    } else {
        // The quantizer wants separate red, green and blue planes. Transparent pixels go in with
        // their stored colour too, and are given their own index afterwards.
        std::vector<GifByteType> r(static_cast<size_t>(count)), g(r), b(r);
        for (qsizetype i = 0; i < count; ++i) {
            const uint8_t *p = rgba.data() + i * 4;
            r[size_t(i)] = p[0], g[size_t(i)] = p[1], b[size_t(i)] = p[2];
        }
        // The size is both input and output: at most 255 colours are asked for, and the number
        // obtained comes back. Indices are then held within the shortened palette.
        int size = 255;
        palette.resize(256);
        if (GifQuantizeBuffer(unsigned(rgba.width), unsigned(rgba.height), &size, r.data(), g.data(),
                              b.data(), indices.data(), palette.data()) == GIF_ERROR)
            return false;
        palette.resize(size_t(std::min(size, 255)));
        for (qsizetype i = 0; i < count; ++i)
            if (indices[size_t(i)] >= palette.size()) indices[size_t(i)] = GifByteType(palette.size() - 1);
    }
    transparent = NO_TRANSPARENT_COLOR;
    if (hasTransparent) {
        // The palette has at most 255 entries at this point, so the new index is at most 255 and
        // fits in a byte.
        transparent = int(palette.size());
        palette.push_back({0, 0, 0});
        for (qsizetype i = 0; i < count; ++i)
            if (rgba.data()[i * 4 + 3] < 128) indices[size_t(i)] = GifByteType(transparent);
    }
    if (palette.empty()) palette.push_back({0, 0, 0});
    // giflib accepts only colour maps whose size is a power of two. Six entries are padded with
    // black to 8; one entry is padded to 2.
    int mapSize = 2;
    while (mapSize < int(palette.size()))
        mapSize *= 2;
    palette.resize(size_t(mapSize), GifColorType{0, 0, 0});
    // giflib copies the colours into the new map, so the local palette may go. The caller owns the
    // map and frees it with GifFreeMapObject.
    map = GifMakeMapObject(mapSize, palette.data());
    return map != nullptr;
}

} // namespace

QString GIFCodec::type() const {
    return kTypeGIF;
}

// Opening the handle reads the header and the screen size, which the canvas size below depends on.
// On failure the list is left empty, including anything it held before the call.
bool GIFCodec::decode(const QByteArray &data, std::vector<DecodedFrame> &frames, ns::Error *error) const {
    Reader reader{reinterpret_cast<const uint8_t *>(data.constData()), data.size(), 0};
    int code = 0;
    GifFileType *gif = DGifOpen(&reader, readFromMemory, &code);
    if (!gif)
        return fail(error, ErrorCorruptData,
                    QStringLiteral("Could not read the GIF header: %1").arg(gifErrorText(code)));
    // The canvas is the logical screen, cut down to the far edges of the frames (or those edges alone
    // when the screen claims no size).
    int right = 0, bottom = 0;
    frameExtent(data, &right, &bottom);
    // A 20000 wide screen whose one frame starts at 10 and is 50 wide gives a canvas of 60. The
    // lower bound of 1 keeps the width from becoming 0 when no frame was found.
    const int width = gif->SWidth > 0 ? std::min(gif->SWidth, std::max(right, 1)) : right;
    const int height = gif->SHeight > 0 ? std::min(gif->SHeight, std::max(bottom, 1)) : bottom;
    const bool ok = decodeFrames(gif, width, height, frames, error);
    DGifCloseFile(gif, &code);
    if (!ok) frames.clear();
    return ok;
}

bool GIFCodec::encode(const std::vector<EncodeFrame> &frames, const QVariantMap &containerProperties,
                      QByteArray &out, ns::Error *error) const {
    QByteArray buffer;
    int code = 0;
    GifFileType *gif = EGifOpen(&buffer, writeToArray, &code);
    if (!gif) return fail(error, ErrorEncodingFailed, QStringLiteral("Could not start the GIF encoder"));
    // Errors after the handle is open go through here, so that it is closed before returning. The
    // bytes written so far stay in the local buffer and never reach out.
    auto failWith = [&](const QString &text) {
        EGifCloseFile(gif, &code);
        return fail(error, ErrorEncodingFailed, text);
    };
    // The screen takes the largest width and the largest height, possibly from different frames;
    // smaller frames sit in its top left corner.
    int width = 0, height = 0;
    for (const auto &f : frames)
        width = std::max(width, f.raster.width), height = std::max(height, f.raster.height);
    if (width > 65535 || height > 65535) return failWith(QStringLiteral("The image is too large for GIF"));
    // Selects the 89a version of the format, which the control and application extensions written
    // below belong to.
    EGifSetGifVersion(gif, true);
    if (EGifPutScreenDesc(gif, width, height, 8, 0, nullptr) == GIF_ERROR)
        return failWith(QStringLiteral("Could not encode GIF"));
    if (frames.size() > 1) {
        QVariant loop =
            containerProperties.value(kPropertyGIFDictionary).toMap().value(kPropertyGIFLoopCount);
        if (!loop.isValid())
            loop =
                frames.front().properties.value(kPropertyGIFDictionary).toMap().value(kPropertyGIFLoopCount);
        // A missing value or one that is not a number converts to 0, which in this extension means
        // looping without end. The upper bound is what the two bytes of the block can hold: 266 is
        // written as 10, 1.
        const int loopCount = std::clamp(loop.toInt(), 0, 65535);
        const GifByteType netscape[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
        const GifByteType loopBlock[] = {1, GifByteType(loopCount & 0xff), GifByteType(loopCount >> 8)};
        if (EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
            EGifPutExtensionBlock(gif, sizeof netscape, netscape) == GIF_ERROR ||
            EGifPutExtensionBlock(gif, sizeof loopBlock, loopBlock) == GIF_ERROR ||
            EGifPutExtensionTrailer(gif) == GIF_ERROR)
            return failWith(QStringLiteral("Could not encode GIF"));
    }
    for (const EncodeFrame &frame : frames) {
        const Raster rgba = frame.raster.converted(4, SampleFormat::UInt8);
        if (rgba.isNull()) return failWith(QStringLiteral("Not enough memory to encode GIF"));
        std::vector<GifByteType> indices;
        ColorMapObject *map = nullptr;
        int transparent = NO_TRANSPARENT_COLOR;
        if (!indexFrame(rgba, indices, map, transparent))
            return failWith(QStringLiteral("Could not build a GIF palette"));
        // The delay as given, else the unclamped one (what an export with its own frame rate sets).
        const QVariantMap gifDictionary = frame.properties.value(kPropertyGIFDictionary).toMap();
        const double delay = gifDictionary.contains(kPropertyGIFDelayTime)
                                 ? gifDictionary.value(kPropertyGIFDelayTime).toDouble()
                                 : gifDictionary.value(kPropertyGIFUnclampedDelayTime).toDouble();
        GraphicsControlBlock gcb;
        // Each frame is written whole, so the previous one has to be cleared first; otherwise it
        // would show through the transparent pixels of the next.
        gcb.DisposalMode = frames.size() > 1 ? DISPOSE_BACKGROUND : DISPOSAL_UNSPECIFIED;
        gcb.UserInputFlag = false;
        // Seconds become hundredths: 0.04 is written as 4. The bound of 655 seconds gives 65500,
        // which fits the 16-bit field. A missing delay gives 0.
        gcb.DelayTime = int(std::lround(std::clamp(delay, 0.0, 655.0) * 100));
        gcb.TransparentColor = transparent;
        GifByteType extension[4];
        const size_t extensionLength = EGifGCBToExtension(&gcb, extension);
        bool ok =
            EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, int(extensionLength), extension) != GIF_ERROR &&
            EGifPutImageDesc(gif, 0, 0, rgba.width, rgba.height, false, map) != GIF_ERROR;
        for (int y = 0; ok && y < rgba.height; ++y)
            ok = EGifPutLine(gif, indices.data() + qsizetype(y) * rgba.width, rgba.width) != GIF_ERROR;
        // Freed before ok is looked at, so the map is released on both paths.
        GifFreeMapObject(map);
        if (!ok) return failWith(QStringLiteral("Could not encode GIF"));
    }
    // Closing writes the trailer, so it can fail too, and out is set only once it has succeeded.
    if (EGifCloseFile(gif, &code) == GIF_ERROR)
        return fail(error, ErrorEncodingFailed, QStringLiteral("Could not encode GIF"));
    out = buffer;
    return true;
}

} // namespace io
