/*
 * Describes pixel formats through one table and converts between them and bitmap descriptions. The
 * query functions all read a format's row through entry, so size, alpha, greyness and name cannot
 * disagree. CIFormatForBitmapFormat picks a format by depth, alpha position, byte order and colour
 * model, and CIBitmapFormatForFormat builds the description for a format. These two hold their own
 * case lists, so a new format needs a table row and a branch in each of them.
 */
#include "ci/CIFormat.h"

#include <cstring>

namespace ci {

namespace {
struct FormatEntry {
    CIFormat format;
    const char *name;
    CIFormatLayout layout;
};

// After the component type and count come the positions of red, green, blue and alpha in memory,
// with -1 for absent, then the grey flag. BGRA8 thus has red at 2, green at 1, blue at 0 and alpha
// at 3. RGBX8 counts four components but has no alpha, its fourth being padding. Grey formats
// point all three colours at component 0.
constexpr FormatEntry kFormats[] = {
    {CIFormat::RGBA8, "RGBA8", {CIComponentType::UInt8, 4, 0, 1, 2, 3, false}},
    {CIFormat::BGRA8, "BGRA8", {CIComponentType::UInt8, 4, 2, 1, 0, 3, false}},
    {CIFormat::ARGB8, "ARGB8", {CIComponentType::UInt8, 4, 1, 2, 3, 0, false}},
    {CIFormat::ABGR8, "ABGR8", {CIComponentType::UInt8, 4, 3, 2, 1, 0, false}},
    {CIFormat::RGBX8, "RGBX8", {CIComponentType::UInt8, 4, 0, 1, 2, -1, false}},
    {CIFormat::XRGB8, "XRGB8", {CIComponentType::UInt8, 4, 1, 2, 3, -1, false}},
    {CIFormat::RGBA16, "RGBA16", {CIComponentType::UInt16, 4, 0, 1, 2, 3, false}},
    {CIFormat::RGBAh, "RGBAh", {CIComponentType::Half, 4, 0, 1, 2, 3, false}},
    {CIFormat::RGBAf, "RGBAf", {CIComponentType::Float, 4, 0, 1, 2, 3, false}},
    {CIFormat::RGBXh, "RGBXh", {CIComponentType::Half, 4, 0, 1, 2, -1, false}},
    {CIFormat::RGBXf, "RGBXf", {CIComponentType::Float, 4, 0, 1, 2, -1, false}},
    {CIFormat::RGB8, "RGB8", {CIComponentType::UInt8, 3, 0, 1, 2, -1, false}},
    {CIFormat::RGBf, "RGBf", {CIComponentType::Float, 3, 0, 1, 2, -1, false}},
    {CIFormat::A8, "A8", {CIComponentType::UInt8, 1, -1, -1, -1, 0, false}},
    {CIFormat::Af, "Af", {CIComponentType::Float, 1, -1, -1, -1, 0, false}},
    {CIFormat::Ah, "Ah", {CIComponentType::Half, 1, -1, -1, -1, 0, false}},
    {CIFormat::L8, "L8", {CIComponentType::UInt8, 1, 0, 0, 0, -1, true}},
    {CIFormat::L16, "L16", {CIComponentType::UInt16, 1, 0, 0, 0, -1, true}},
    {CIFormat::Lh, "Lh", {CIComponentType::Half, 1, 0, 0, 0, -1, true}},
    {CIFormat::Lf, "Lf", {CIComponentType::Float, 1, 0, 0, 0, -1, true}},
    {CIFormat::LA8, "LA8", {CIComponentType::UInt8, 2, 0, 0, 0, 1, true}},
    {CIFormat::LA16, "LA16", {CIComponentType::UInt16, 2, 0, 0, 0, 1, true}},
    {CIFormat::LAh, "LAh", {CIComponentType::Half, 2, 0, 0, 0, 1, true}},
    {CIFormat::LAf, "LAf", {CIComponentType::Float, 2, 0, 0, 0, 1, true}},
};

const FormatEntry &entry(CIFormat format) {
    for (const auto &e : kFormats)
        if (e.format == format) return e;
    // A value without a row is treated as RGBA8, so that row must stay first.
    return kFormats[0];
}

size_t componentBytes(CIComponentType type) {
    switch (type) {
    case CIComponentType::UInt8:
        return 1;
    case CIComponentType::UInt16:
    case CIComponentType::Half:
        return 2;
    case CIComponentType::Float:
        return 4;
    }
    // Reached only by a value outside the enumerators above.
    return 1;
}
} // namespace

CIFormatLayout CIFormatGetLayout(CIFormat format) {
    return entry(format).layout;
}

// Padding counts as a component: RGBXf takes 4 x 4 = 16 bytes, RGB8 takes 3 x 1 = 3, and LAh takes
// 2 x 2 = 4.
size_t CIFormatBytesPerPixel(CIFormat format) {
    const auto &l = entry(format).layout;
    return componentBytes(l.type) * size_t(l.components);
}

// Tests for 0 or more, since A8 keeps its alpha at position 0.
bool CIFormatHasAlpha(CIFormat format) {
    return entry(format).layout.alpha >= 0;
}

bool CIFormatIsGrey(CIFormat format) {
    return entry(format).layout.grey;
}

const char *CIFormatName(CIFormat format) {
    return entry(format).name;
}

// The match is exact and case-sensitive. On failure *format is left untouched; a null `format`
// just tests whether the name exists.
bool CIFormatFromName(const char *name, CIFormat *format) {
    if (!name) return false;
    for (const auto &e : kFormats) {
        if (std::strcmp(e.name, name) == 0) {
            if (format) *format = e.format;
            return true;
        }
    }
    return false;
}

} // namespace ci

#include "cg/BitmapFormat.h"

namespace ci {

// Returns false, leaving both outputs untouched, when no format has exactly this layout. Either
// output pointer may be null.
bool CIFormatForBitmapFormat(const cg::BitmapFormat &f, CIFormat *format, bool *premultiplied) {
    using cg::AlphaInfo;
    const AlphaInfo a = f.alphaInfo();
    const cg::BitmapInfo order = cg::byteOrderOf(f.bitmapInfo);
    const bool isFloat = f.isFloat();
    // Zero without a colour space, which is what the alpha-only branch requires.
    const size_t colors = f.colorSpace ? f.colorSpace->numberOfComponents() : 0;
    const bool rgb = f.colorSpace && f.colorSpace->model() == cg::ColorSpaceModel::RGB;
    const bool grey = f.colorSpace && f.colorSpace->model() == cg::ColorSpaceModel::Monochrome;
    const bool last = a == AlphaInfo::Last || a == AlphaInfo::PremultipliedLast;
    const bool first = a == AlphaInfo::First || a == AlphaInfo::PremultipliedFirst;
    // Holds a value only once pick has run; the `found` test below returns before an unset one
    // could be read.
    CIFormat out;
    bool found = true;
    auto pick = [&](CIFormat v) { out = v; };
    const size_t bpc = f.bitsPerComponent, bpp = f.bitsPerPixel;
    // The default order counts as big for 8-bit components in 32-bit pixels, so bytes lie in the
    // named order, but as little for the 16-bit and 32-bit components tested by the next two
    // flags.
    const bool hostOrBig32 = order == cg::kBitmapByteOrderDefault || order == cg::kBitmapByteOrder32Big;
    const bool little16 = order == cg::kBitmapByteOrderDefault || order == cg::kBitmapByteOrder16Little;
    const bool little32 = order == cg::kBitmapByteOrderDefault || order == cg::kBitmapByteOrder32Little;
    if (a == AlphaInfo::Only && colors == 0) {
        if (bpc == 8 && bpp == 8 && !isFloat)
            pick(CIFormat::A8);
        else if (bpc == 16 && bpp == 16 && isFloat && little16)
            pick(CIFormat::Ah);
        else if (bpc == 32 && bpp == 32 && isFloat && little32)
            pick(CIFormat::Af);
        else
            found = false;
    } else if (rgb && colors == 3) {
        if (bpc == 8 && bpp == 32 && !isFloat) {
            // Little order reverses the four bytes of the pixel: alpha last turns RGBA into ABGR,
            // and alpha first turns ARGB into BGRA. The table has no reversed form of RGBX8 or
            // XRGB8, so those need default or big order.
            if (last)
                pick(hostOrBig32 ? CIFormat::RGBA8 : CIFormat::ABGR8);
            else if (first)
                pick(hostOrBig32 ? CIFormat::ARGB8 : CIFormat::BGRA8);
            else if (a == AlphaInfo::NoneSkipLast && hostOrBig32)
                pick(CIFormat::RGBX8);
            else if (a == AlphaInfo::NoneSkipFirst && hostOrBig32)
                pick(CIFormat::XRGB8);
            else
                found = false;
        } else if (bpc == 8 && bpp == 24 && a == AlphaInfo::None && !isFloat) {
            // Byte order is not consulted here, as each component is a single byte.
            pick(CIFormat::RGB8);
        } else if (bpc == 16 && bpp == 64 && last && little16) {
            pick(isFloat ? CIFormat::RGBAh : CIFormat::RGBA16);
        } else if (bpc == 16 && bpp == 64 && a == AlphaInfo::NoneSkipLast && isFloat && little16) {
            // Float only, because the table has no 16-bit integer format with a skipped component.
            pick(CIFormat::RGBXh);
        } else if (bpc == 32 && bpp == 128 && isFloat && little32 && last) {
            pick(CIFormat::RGBAf);
        } else if (bpc == 32 && bpp == 128 && isFloat && little32 && a == AlphaInfo::NoneSkipLast) {
            pick(CIFormat::RGBXf);
        } else if (bpc == 32 && bpp == 96 && isFloat && little32 && a == AlphaInfo::None) {
            pick(CIFormat::RGBf);
        } else {
            found = false;
        }
    } else if (grey && colors == 1) {
        // The grey formats with alpha store it second, so alpha first is refused, as are the
        // skipped-alpha kinds.
        const bool alpha = last;
        if (a != AlphaInfo::None && !alpha)
            found = false;
        else if (bpc == 8 && !isFloat)
            pick(alpha ? CIFormat::LA8 : CIFormat::L8);
        else if (bpc == 16 && !isFloat && little16)
            pick(alpha ? CIFormat::LA16 : CIFormat::L16);
        else if (bpc == 16 && isFloat && little16)
            pick(alpha ? CIFormat::LAh : CIFormat::Lh);
        else if (bpc == 32 && isFloat && little32)
            pick(alpha ? CIFormat::LAf : CIFormat::Lf);
        else
            found = false;
        // The branches above looked only at the component size. This refuses padded pixels: LA16
        // needs 2 x 16 = 32 bits, and an 8-bit grey without alpha in 16-bit pixels fails.
        if (found && bpp != bpc * (alpha ? 2 : 1)) found = false;
    } else {
        found = false;
    }
    if (!found) return false;
    if (format) *format = out;
    // Alpha-only data is reported as premultiplied, having no colour that could be unmultiplied.
    if (premultiplied) *premultiplied = cg::isPremultiplied(a) || a == AlphaInfo::Only;
    return true;
}

// The counterpart of CIFormatForBitmapFormat. The description maps back to the same format only if
// `space` suits it, RGB for the colour formats and monochrome for the grey ones; that is not
// checked here. `premultiplied` matters only to formats with both colour and alpha.
cg::BitmapFormat CIBitmapFormatForFormat(CIFormat format, size_t width, size_t height, bool premultiplied,
                                         const cg::ColorSpaceRef &space) {
    using cg::AlphaInfo;
    const CIFormatLayout l = CIFormatGetLayout(format);
    cg::BitmapFormat f;
    f.width = width;
    f.height = height;
    // UInt16 and Half both give 16 bits; the float flag in the bitmap info tells them apart.
    f.bitsPerComponent = l.type == CIComponentType::UInt8 ? 8 : (l.type == CIComponentType::Float ? 32 : 16);
    f.bitsPerPixel = f.bitsPerComponent * size_t(l.components);
    // Alpha-only formats have red at -1 and get no colour space, as the reverse lookup expects.
    // Grey formats have red at 0 and keep theirs.
    f.colorSpace = l.red >= 0 ? space : nullptr;
    const AlphaInfo last = premultiplied ? AlphaInfo::PremultipliedLast : AlphaInfo::Last;
    const AlphaInfo first = premultiplied ? AlphaInfo::PremultipliedFirst : AlphaInfo::First;
    cg::BitmapInfo info = 0;
    switch (format) {
    case CIFormat::RGBA8:
        info = last | cg::kBitmapByteOrder32Big;
        break;
    case CIFormat::ABGR8:
        info = last | cg::kBitmapByteOrder32Little;
        break;
    case CIFormat::ARGB8:
        info = first | cg::kBitmapByteOrder32Big;
        break;
    case CIFormat::BGRA8:
        // Alpha first in a 32-bit value stored little end first puts blue at byte 0 and alpha at
        // byte 3, matching the BGRA8 row.
        info = first | cg::kBitmapByteOrder32Little;
        break;
    case CIFormat::RGBX8:
        info = AlphaInfo::NoneSkipLast | cg::kBitmapByteOrder32Big;
        break;
    case CIFormat::XRGB8:
        info = AlphaInfo::NoneSkipFirst | cg::kBitmapByteOrder32Big;
        break;
    case CIFormat::RGB8:
        info = 0;
        break;
    case CIFormat::RGBA16:
        info = last | cg::kBitmapByteOrder16Little;
        break;
    case CIFormat::RGBAh:
        info = last | (cg::kBitmapByteOrder16Little | cg::kBitmapFloatComponents);
        break;
    case CIFormat::RGBXh:
        info = AlphaInfo::NoneSkipLast | (cg::kBitmapByteOrder16Little | cg::kBitmapFloatComponents);
        break;
    case CIFormat::RGBAf:
        info = last | (cg::kBitmapByteOrder32Little | cg::kBitmapFloatComponents);
        break;
    case CIFormat::RGBXf:
        info = AlphaInfo::NoneSkipLast | (cg::kBitmapByteOrder32Little | cg::kBitmapFloatComponents);
        break;
    case CIFormat::RGBf:
        // No alpha constant is combined here, unlike RGBXf, because the pixel has just three
        // components, 96 bits.
        info = cg::kBitmapByteOrder32Little | cg::kBitmapFloatComponents;
        break;
    case CIFormat::A8:
        info = static_cast<cg::BitmapInfo>(AlphaInfo::Only);
        break;
    case CIFormat::Ah:
        info = AlphaInfo::Only | (cg::kBitmapByteOrder16Little | cg::kBitmapFloatComponents);
        break;
    case CIFormat::Af:
        info = AlphaInfo::Only | (cg::kBitmapByteOrder32Little | cg::kBitmapFloatComponents);
        break;
    case CIFormat::L8:
        info = 0;
        break;
    case CIFormat::L16:
        info = cg::kBitmapByteOrder16Little;
        break;
    case CIFormat::Lh:
        info = cg::kBitmapByteOrder16Little | cg::kBitmapFloatComponents;
        break;
    case CIFormat::Lf:
        info = cg::kBitmapByteOrder32Little | cg::kBitmapFloatComponents;
        break;
    case CIFormat::LA8:
        info = static_cast<cg::BitmapInfo>(last);
        break;
    case CIFormat::LA16:
        info = last | cg::kBitmapByteOrder16Little;
        break;
    case CIFormat::LAh:
        info = last | (cg::kBitmapByteOrder16Little | cg::kBitmapFloatComponents);
        break;
    case CIFormat::LAf:
        info = last | (cg::kBitmapByteOrder32Little | cg::kBitmapFloatComponents);
        break;
    }
    f.bitmapInfo = info;
    // Computed last, once the width and pixel depth are filled in.
    f.bytesPerRow = f.minimumBytesPerRow();
    return f;
}

} // namespace ci
