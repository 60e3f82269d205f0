/*
 * Maps between bit depths, depth modes and Core Image formats, makes bitmap contexts in matching
 * layouts, and reads single pixels back. Several creators settle the colour space first, because
 * its number of components decides the alpha and byte-order flags. The copying helpers build on
 * those creators and move pixels by drawing a snapshot image in the Copy blend mode. Apart from
 * the single-byte read, the readers answer either premultiplied or straight values, so the result
 * of one kind must not go to code that expects the other.
 */
#include "foundation/GVBitmapContext.h"

#include "foundation/GVColorSpace.h"
#include "foundation/GVLogAt.h"
#include "foundation/KLBitmapContext.h"

#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>

using namespace cg;

int GVBitDepthModeForBitDepth(long bits) {
    if (bits == 16) return 1;
    if (bits == 32) return 2;
    return 0;
}

long GVBitDepthForGVBitDepthMode(int mode) {
    if (mode == 1) return 16;
    if (mode == 2) return 32;
    return 8;
}

ci::CIFormat GVCIFormatForGVDocumentBitDepthMode(int mode) {
    if (mode == 1) return ci::CIFormat::RGBAh;
    if (mode == 2) return ci::CIFormat::RGBAf;
    return ci::CIFormat::RGBA8;
}

ci::CIFormat GVCIFormatForBitsPerComponent(long bits) {
    if (bits == 32) return ci::CIFormat::RGBAf;
    if (bits == 16) return ci::CIFormat::RGBAh;
    return ci::CIFormat::RGBA8;
}

// Both 16-bit formats give mode 1, whose own format is RGBAh, so a round trip through the mode
// turns integer RGBA16 into half float.
int GVBitDepthModeForCIFormat(ci::CIFormat format) {
    if (format == ci::CIFormat::RGBA16 || format == ci::CIFormat::RGBAh) return 1;
    if (format == ci::CIFormat::RGBAf) return 2;
    return 0;
}

namespace {

// Only 128 and 64 bits per pixel are told apart by size; other sizes, an 8-bit gray layout
// included, end in one of the four 8-bit formats.
ci::CIFormat formatForLayout(size_t bitsPerPixel, BitmapInfo info) {
    if (bitsPerPixel == 128) return ci::CIFormat::RGBAf;
    if (bitsPerPixel == 64) return isFloatInfo(info) ? ci::CIFormat::RGBAh : ci::CIFormat::RGBA16;
    // Bit 1 of the alpha info is set for premultiplied-first, skip-first and alpha-only layouts.
    const bool alphaFirst = (static_cast<uint32_t>(alphaInfoOf(info)) & 2) != 0;
    // A little-endian 32-bit word lies in memory with its bytes reversed: alpha first (A, R, G, B)
    // is stored as B, G, R, A, hence BGRA8.
    if (byteOrderOf(info) == kBitmapByteOrder32Little)
        return alphaFirst ? ci::CIFormat::BGRA8 : ci::CIFormat::ABGR8;
    return alphaFirst ? ci::CIFormat::ARGB8 : ci::CIFormat::RGBA8;
}

// The given space, or the default colour space for none.
ColorSpaceRef spaceOrDefault(ColorSpaceRef space) {
    return space ? std::move(space) : GVCreateDefaultColorSpace();
}

BitmapContextRef createContext(const ColorSpaceRef &space, size_t bpc, BitmapInfo info, double width,
                               double height, const char *caller) {
    size_t w = 0, h = 0;
    if (!KLCheckedBitmapSize(width, height, &w, &h, caller)) return nullptr;
    return BitmapContext::create(nullptr, w, h, bpc, 0, space, info);
}

} // namespace

ci::CIFormat GVCIFormatForImage(const cg::ImageRef &image) {
    return image ? formatForLayout(image->bitsPerPixel(), image->bitmapInfo()) : ci::CIFormat::RGBA8;
}

ci::CIFormat GVCIFormatForContext(const cg::BitmapContextRef &context) {
    return context ? formatForLayout(context->bitsPerPixel(), context->bitmapInfo()) : ci::CIFormat::RGBA8;
}

cg::BitmapContextRef GVCGBitmapContextCreate(cg::ColorSpaceRef given, double width, double height) {
    // Takes a copy and leaves `given` intact, because the tests below compare it with the space
    // finally used.
    ColorSpaceRef space = spaceOrDefault(given);
    if (given && !KLCGColorSpaceSupportsOutput(given)) {
        GV_LOG_HERE(
            QStringLiteral("%1 doesn't support output! Moving to sRGB").arg(given->debugDescription()));
        space = KLSharedSRGBColorSpace();
    }
    const size_t n = space->numberOfComponents();
    BitmapInfo info = AlphaInfo::PremultipliedLast | kBitmapByteOrder32Big;
    // Four 8-bit colour components already fill a 32-bit pixel, which leaves no room for alpha.
    // The test holds only when the caller's own space was kept: after the move to sRGB, `space`
    // differs from `given` and the RGBA layout stays.
    if (given && space == given && n == 4)
        info = AlphaInfo::None | kBitmapByteOrderDefault;
    else if (n == 1)
        info = AlphaInfo::PremultipliedLast | kBitmapByteOrderDefault;
    return createContext(space, 8, info, width, height, __func__);
}

cg::BitmapContextRef GVCGBitmapContextCreate16hf(cg::ColorSpaceRef given, double width, double height) {
    const ColorSpaceRef space = spaceOrDefault(std::move(given));
    // A one-component space gets a single half float per pixel without alpha; other spaces get
    // premultiplied alpha in last place.
    const BitmapInfo info =
        space->numberOfComponents() == 1
            ? AlphaInfo::None | kBitmapByteOrder16Little | kBitmapFloatComponents
            : AlphaInfo::PremultipliedLast | kBitmapByteOrder16Little | kBitmapFloatComponents;
    return createContext(space, 16, info, width, height, __func__);
}

cg::BitmapContextRef GVCGBitmapContextCreate16(cg::ColorSpaceRef space, double width, double height) {
    // Half float as well; the creator that serves the RGBA16 format is GVCGBitmapContextCreate16l.
    return GVCGBitmapContextCreate16hf(std::move(space), width, height);
}

cg::BitmapContextRef GVCGBitmapContextCreate16l(cg::ColorSpaceRef space, double width, double height) {
    return KLCGBitmapContextCreate16(spaceOrDefault(std::move(space)), width, height);
}

cg::BitmapContextRef GVCGBitmapFloatContextCreate(cg::ColorSpaceRef given, double width, double height) {
    // Must be read before `given` is moved from on the next line. A null space counts as not
    // having one component, so it gets the layout with alpha.
    const bool oneComponent = given && given->numberOfComponents() == 1;
    const ColorSpaceRef space = spaceOrDefault(std::move(given));
    const BitmapInfo info =
        oneComponent ? AlphaInfo::None | kBitmapByteOrder32Little | kBitmapFloatComponents
                     : AlphaInfo::PremultipliedLast | kBitmapByteOrder32Little | kBitmapFloatComponents;
    return createContext(space, 32, info, width, height, __func__);
}

cg::BitmapContextRef GVCGBitmapContextCreateWithDepth(cg::ColorSpaceRef space, int mode, double width,
                                                      double height) {
    if (mode == 2) return GVCGBitmapFloatContextCreate(std::move(space), width, height);
    if (mode == 1) return GVCGBitmapContextCreate16hf(std::move(space), width, height);
    // Mode 0 and unknown modes alike give the 8-bit context.
    return GVCGBitmapContextCreate(std::move(space), width, height);
}

cg::BitmapContextRef GVCGBitmapContextCreateWithCIFormat(cg::ColorSpaceRef space, ci::CIFormat format,
                                                         double width, double height) {
    if (format == ci::CIFormat::RGBAh) return GVCGBitmapContextCreate16hf(std::move(space), width, height);
    if (format == ci::CIFormat::RGBA16) return GVCGBitmapContextCreate16l(std::move(space), width, height);
    if (format == ci::CIFormat::RGBAf) return GVCGBitmapFloatContextCreate(std::move(space), width, height);
    // Differs from GVCGBitmapContextCreate in that the layout keeps premultiplied alpha whatever
    // the space, without the test for output support or the special case for four components.
    if (format == ci::CIFormat::RGBA8) {
        const ColorSpaceRef used = spaceOrDefault(std::move(space));
        const BitmapInfo info = used->numberOfComponents() == 1
                                    ? AlphaInfo::PremultipliedLast | kBitmapByteOrderDefault
                                    : AlphaInfo::PremultipliedLast | kBitmapByteOrder32Big;
        return createContext(used, 8, info, width, height, __func__);
    }
    // The remaining formats, such as BGRA8, do not get their own byte order here but the usual
    // 8-bit layout.
    return GVCGBitmapContextCreate(std::move(space), width, height);
}

cg::BitmapContextRef GVCGBitmapContextCreateFromImageForSavingSkipAlpha(const cg::ImageRef &image) {
    if (!image) return nullptr;
    const size_t bpc = image->bitsPerComponent();
    // The image supplies only its size, depth and colour space; its pixels are not drawn here. The
    // skip flags keep a fourth channel in each pixel but give it no meaning as alpha. Depths other
    // than 16 and 32 become 8, with the unused byte first.
    const BitmapInfo info = bpc == 16   ? AlphaInfo::NoneSkipLast | kBitmapByteOrderDefault
                            : bpc == 32 ? AlphaInfo::NoneSkipLast | kBitmapFloatComponents
                                        : AlphaInfo::NoneSkipFirst | kBitmapByteOrder32Big;
    return createContext(image->colorSpace(), bpc == 16 || bpc == 32 ? bpc : 8, info, double(image->width()),
                         double(image->height()), __func__);
}

cg::BitmapContextRef GVCGBitmapContextCreateLegacy(void *data, cg::ColorSpaceRef space, double width,
                                                   double height) {
    // Raises sizes below 1 to 1, so a zero width or height gives a one-pixel side here, not
    // nullptr as in the other creators.
    const double w = std::max(width, 1.0), h = std::max(height, 1.0);
    size_t pixelsWide = 0, pixelsHigh = 0;
    BitmapContextRef context;
    if (KLCheckedBitmapSize(w, h, &pixelsWide, &pixelsHigh, __func__)) {
        // Rounds the row up to a multiple of 16 bytes: width 5 needs 20 bytes, 20 + 15 = 35, and
        // clearing the low four bits leaves 32. A caller who passes its own memory must lay out
        // rows with the same length.
        const size_t bytesPerRow = (size_t(4 * w) + 15) & ~size_t(15);
        context = BitmapContext::create(data, pixelsWide, pixelsHigh, 8, bytesPerRow,
                                        spaceOrDefault(std::move(space)),
                                        AlphaInfo::PremultipliedFirst | kBitmapByteOrderDefault);
    }
    if (!context) std::fputs("Could not create the context!\n", stderr);
    return context;
}

cg::BitmapContextRef GVCGBitmapContextCreateContextFromFrame(const cg::BitmapContextRef &context,
                                                             const QRectF &frame) {
    if (!context) return nullptr;
    // Judged by bits per pixel, so a 64-bit integer context yields a half-float part, and layouts
    // other than 64 or 128 bits yield an 8-bit one.
    const int mode = context->bitsPerPixel() == 64 ? 1 : context->bitsPerPixel() == 128 ? 2 : 0;
    BitmapContextRef part =
        GVCGBitmapContextCreateWithDepth(context->colorSpace(), mode, frame.width(), frame.height());
    if (!part) return nullptr;
    part->setBlendMode(BlendMode::Copy);
    // Shifts the whole source so that the frame's origin lands on (0, 0): with a frame at (10, 20)
    // the source is drawn at (-10, -20). The size stays that of the source, so nothing is scaled,
    // and areas of the frame outside the source receive no pixels.
    part->drawImage(QRectF(-frame.x(), -frame.y(), double(context->width()), double(context->height())),
                    context->createImage());
    part->setBlendMode(BlendMode::Normal);
    return part;
}

cg::BitmapContextRef GVCGBitmapContextCopyLocal(const cg::BitmapContextRef &context) {
    if (!context) return nullptr;
    // The copy is made by the 8-bit creator whatever the depth of the source, so a 16-bit or float
    // context loses precision here.
    BitmapContextRef copy =
        GVCGBitmapContextCreate(context->colorSpace(), double(context->width()), double(context->height()));
    if (copy) GVCGContextCopyImage(copy, context->createImage());
    return copy;
}

void GVCGContextCopyImage(const cg::BitmapContextRef &context, const cg::ImageRef &image) {
    if (!image) {
        GV_LOG_HERE(QStringLiteral("No image to draw!"));
        return;
    }
    if (!context) return;
    // Copy replaces the old pixels together with their alpha; in the normal mode a translucent
    // image would let the old content show through.
    context->setBlendMode(BlendMode::Copy);
    context->drawImage(QRectF(0, 0, double(image->width()), double(image->height())), image);
    context->setBlendMode(BlendMode::Normal);
}

cg::ImageRef GVCreateInvertedMaskFromContext(const cg::BitmapContextRef &context) {
    if (!context || context->bitsPerComponent() != 8) return nullptr;
    // The mask keeps the pixels of this moment alive: it never reads memory the context has freed.
    const ImageRef snapshot = context->createImage();
    // Size and row length are taken from the context while the bytes come from the snapshot, so
    // both must share one row layout. The decode pair {1, 0} reads sample 0 as 1 and sample 255 as
    // 0.
    return Image::createMaskWithStorage(
        context->width(), context->height(), 8, context->bitsPerPixel(), context->bytesPerRow(),
        PixelStorage(snapshot->storage(), const_cast<uint8_t *>(snapshot->constData())), {1.0, 0.0}, false);
}

cg::BitmapContextRef GVStatic1by1Context() {
    static const BitmapContextRef shared = GVCGBitmapContextCreate(KLSharedSRGBColorSpace(), 1, 1);
    // The same context is handed out each time, so a caller still holding it from an earlier call
    // loses its pixel here.
    shared->clearRect(QRectF(0, 0, 1, 1));
    return shared;
}

// Single-pixel reads.

uint32_t GVUnpremultiplyPixel(uint32_t pixel) {
    const uint32_t alpha = pixel >> 24;
    // Without this the division below would be by zero.
    if (alpha == 0) return pixel;
    uint32_t result = alpha << 24;
    for (int shift = 0; shift < 24; shift += 8) {
        const uint32_t c = pixel >> shift & 0xFF;
        // Adding half of alpha rounds to nearest: c = 64 with alpha 128 gives (16320 + 64) / 128 =
        // 128. The mask keeps a colour byte larger than alpha from spilling into the neighbouring
        // channel.
        result |= ((c * 255 + alpha / 2) / alpha & 0xFF) << shift;
    }
    return result;
}

uint32_t *GVPixelAddressForPointInLocalContext(const cg::BitmapContextRef &context, long x, long y) {
    return KLPixel888AAddressForPointInLocalContext(context, double(x), double(y));
}

uint32_t GVPremultipliedPixelForPointInContext(const cg::BitmapContextRef &context, long x, long y) {
    uint32_t stored = 0;
    bool premultiplied = true;
    if (!context || !KLStoredRGBA8(context->format(), KLPixelPointerForPoint(context, double(x), double(y)),
                                   &stored, &premultiplied))
        return 0;
    if (premultiplied) return stored;
    // A straight layout: premultiply so that the answer has the same meaning in every layout.
    const uint32_t alpha = stored >> 24;
    // The 127 rounds the division by 255: colour 128 with alpha 128 gives (16384 + 127) / 255 =
    // 64, which GVUnpremultiplyPixel turns back into 128.
    uint32_t result = alpha << 24;
    for (int shift = 0; shift < 24; shift += 8)
        result |= ((stored >> shift & 0xFF) * alpha + 127) / 255 << shift;
    return result;
}

namespace {

// The pixel as premultiplied r, g, b, a floats, whatever the layout.
bool premultipliedRGBA(const cg::BitmapContextRef &context, long x, long y, float rgba[4]) {
    if (!context ||
        !KLReadStraightRGBA(context->format(), KLPixelPointerForPoint(context, double(x), double(y)), rgba))
        return false;
    // The reader delivers straight values, so only the three colours are scaled by alpha; alpha
    // itself stays.
    for (int i = 0; i < 3; ++i)
        rgba[i] *= rgba[3];
    return true;
}

bool straightRGBA(const cg::BitmapContextRef &context, long x, long y, float rgba[4]) {
    return context &&
           KLReadStraightRGBA(context->format(), KLPixelPointerForPoint(context, double(x), double(y)), rgba);
}

} // namespace

uint64_t GVPremultipliedPixelForPointInContext16(const cg::BitmapContextRef &context, long x, long y) {
    if (!context || context->bitsPerComponent() != 16) return 0;
    const BitmapFormat &f = context->format();
    const uint8_t *pixel = KLPixelPointerForPoint(context, double(x), double(y));
    if (!pixel) return 0;
    // This layout already has the word order of the result, so its bits are returned as stored,
    // without a trip through float.
    if (f.colorComponents() == 3 && f.alphaInfo() == AlphaInfo::PremultipliedLast &&
        byteOrderOf(f.bitmapInfo) == kBitmapByteOrder16Little) {
        uint64_t stored;
        // memcpy reads the eight bytes without demanding an aligned address or breaking the
        // aliasing rules.
        std::memcpy(&stored, pixel, 8);
        return stored;
    }
    float rgba[4];
    if (!premultipliedRGBA(context, x, y, rgba)) return 0;
    uint64_t result = 0;
    for (int i = 0; i < 4; ++i) {
        // The words keep the context's own number type. Half floats go in as bit patterns and may
        // lie outside 0 to 1; integers are clamped first, and 0.5 becomes 32768. Red lands in the
        // low 16 bits, alpha in the high ones.
        const uint16_t word = f.isFloat() ? std::bit_cast<uint16_t>(qfloat16(rgba[i]))
                                          : uint16_t(std::lround(std::clamp(rgba[i], 0.0f, 1.0f) * 65535.0f));
        result |= uint64_t(word) << (16 * i);
    }
    return result;
}

KLPixel32 GVPremultipliedPixelForPointInContext32(const cg::BitmapContextRef &context, long x, long y) {
    float rgba[4];
    if (!context || context->bitsPerComponent() != 32 || !premultipliedRGBA(context, x, y, rgba)) return {};
    return {rgba[0], rgba[1], rgba[2], rgba[3]};
}

uint32_t GVPixelForPointInContext(const cg::BitmapContextRef &context, long x, long y) {
    if (!context) return 0;
    // The pointer test also sends points outside an 8-bit context to the image path, whose bounds
    // check answers 0.
    if (context->bitsPerComponent() == 8 && KLPixelPointerForPoint(context, double(x), double(y)))
        return KLPixelForPointInContext(context, double(x), double(y));
    // Other depths and layouts: through an image, which converts into sRGB at 8 bits.
    return GVPixelForPointInImage(context->createImage(), x, y);
}

uint32_t GVPixelForPointInImage(const cg::ImageRef &image, long x, long y) {
    // The signs are tested before the casts, since a negative value cast to size_t would turn into
    // a huge one.
    if (!image || x < 0 || y < 0 || size_t(x) >= image->width() || size_t(y) >= image->height()) return 0;
    // The crop rectangle counts rows from the top while y counts from the bottom: in an image 10
    // pixels high, y = 0 picks row 9.
    const ImageRef one =
        Image::createWithImageInRect(image, QRectF(double(x), double(image->height() - 1 - size_t(y)), 1, 1));
    const BitmapContextRef pixel = BitmapContext::create(
        nullptr, 1, 1, 8, 0, KLSharedSRGBColorSpace(), AlphaInfo::PremultipliedLast | kBitmapByteOrder32Big);
    if (!one || !pixel) return 0;
    pixel->setBlendMode(BlendMode::Copy);
    // Drawing into a one-pixel sRGB context does the conversion of colour space, depth and channel
    // order in one step. The stored pixel is premultiplied, so it is made straight before it is
    // returned.
    pixel->drawImage(QRectF(0, 0, 1, 1), one);
    uint32_t stored;
    std::memcpy(&stored, pixel->constData(), 4);
    return GVUnpremultiplyPixel(stored);
}

uint8_t GVPixelForPointInContextc1(const cg::BitmapContextRef &context, long x, long y) {
    // Tests bits per pixel, not per component, so only contexts with a single 8-bit channel are
    // read; an 8-bit RGBA context gives 0.
    if (!context || context->bitsPerPixel() != 8) return 0;
    const uint8_t *pixel = KLPixelPointerForPoint(context, double(x), double(y));
    return pixel ? *pixel : 0;
}

KLPixel16 KLPixelForPointInContext16(const cg::BitmapContextRef &context, long x, long y) {
    float rgba[4];
    if (!context || context->bitsPerComponent() != 16 || !straightRGBA(context, x, y, rgba)) return {};
    // Clamps to the integer range, so a half-float value of 1.5 reads as 65535.
    // KLPixelForPointInContext16F keeps such values.
    auto word = [](float v) { return uint16_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 65535.0f)); };
    return {word(rgba[0]), word(rgba[1]), word(rgba[2]), word(rgba[3])};
}

KLPixel16F KLPixelForPointInContext16F(const cg::BitmapContextRef &context, long x, long y) {
    float rgba[4];
    // Only the component size is tested, so integer contexts are accepted too and their values
    // converted to half float.
    if (!context || context->bitsPerComponent() != 16 || !straightRGBA(context, x, y, rgba)) return {};
    return {qfloat16(rgba[0]), qfloat16(rgba[1]), qfloat16(rgba[2]), qfloat16(rgba[3])};
}

KLPixel32 KLPixelForPointInContext32F(const cg::BitmapContextRef &context, long x, long y) {
    float rgba[4];
    // Answers straight colour; GVPremultipliedPixelForPointInContext32 reads the same pixel
    // multiplied by alpha.
    if (!context || context->bitsPerComponent() != 32 || !straightRGBA(context, x, y, rgba)) return {};
    return {rgba[0], rgba[1], rgba[2], rgba[3]};
}
