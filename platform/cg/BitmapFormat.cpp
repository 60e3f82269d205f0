/*
 * Derives the row and pixel sizes of a bitmap layout from its fields and decides whether those
 * fields agree with each other. The size functions report overflow as 0 instead of wrapping, and
 * isValid turns that 0 into a refusal. isValid checks in a fixed order, because later tests divide
 * by or dereference what earlier ones have established.
 */
#include "cg/BitmapFormat.h"

#include <limits>

namespace cg {

size_t BitmapFormat::colorComponents() const {
    if (alphaInfo() == AlphaInfo::Only || !colorSpace) return 0;
    return colorSpace->numberOfComponents();
}

// A skipped component takes up memory like alpha does, so three colour components with
// NoneSkipLast count as 4.
size_t BitmapFormat::componentsPerPixel() const {
    if (alphaInfo() == AlphaInfo::Only) return 1;
    return colorComponents() + (hasExtraComponent(alphaInfo()) ? 1 : 0);
}

size_t BitmapFormat::minimumBytesPerRow() const {
    const size_t bytesPerPixel = (bitsPerPixel + 7) / 8;
    // Half the range is the limit so that adding 15 below cannot wrap. The 0 returned here later
    // fails the row length test in isValid.
    if (width > std::numeric_limits<size_t>::max() / 2 / (bytesPerPixel ? bytesPerPixel : 1)) return 0;
    // Five pixels of 4 bytes need 20: 20 + 15 = 35, and clearing the low four bits gives 32. An
    // exact 16 stays 16.
    return (width * bytesPerPixel + 15) & ~size_t(15);
}

size_t BitmapFormat::byteCount() const {
    if (height != 0 && bytesPerRow > std::numeric_limits<size_t>::max() / height) return 0;
    return bytesPerRow * height;
}

bool BitmapFormat::isValid(QString *why) const {
    auto refuse = [why](const char *reason) {
        if (why) *why = QString::fromLatin1(reason);
        return false;
    };
    if (width == 0 || height == 0) return refuse("the width or height is 0");
    if (width > kMaximumBitmapDimension || height > kMaximumBitmapDimension)
        return refuse("the width or height is beyond the maximum");
    // The mask lets values up to 31 through, but the enum ends at 7.
    const uint32_t alpha = bitmapInfo & kBitmapAlphaInfoMask;
    if (alpha > static_cast<uint32_t>(AlphaInfo::Only)) return refuse("unknown alpha info");
    if (bitmapInfo & ~(kBitmapAlphaInfoMask | kBitmapFloatComponents | kBitmapByteOrderMask))
        return refuse("unknown bits in the bitmap info");
    const BitmapInfo order = byteOrderOf(bitmapInfo);
    if (order > kBitmapByteOrder32Big) return refuse("unknown byte order");
    if (alphaInfo() == AlphaInfo::Only) {
        if (colorSpace) return refuse("an alpha-only bitmap has no colour space");
    } else {
        if (!colorSpace) return refuse("no colour space");
        if (colorSpace->model() == ColorSpaceModel::Unknown) return refuse("unsupported colour model");
    }
    switch (bitsPerComponent) {
    case 8:
        if (isFloat()) return refuse("8-bit components cannot be float");
        break;
    case 16:
        if (order == kBitmapByteOrder32Little || order == kBitmapByteOrder32Big)
            return refuse("32-bit byte order with 16-bit components");
        break;
    case 32:
        if (!isFloat()) return refuse("32-bit components must be float");
        if (order == kBitmapByteOrder16Little || order == kBitmapByteOrder16Big)
            return refuse("16-bit byte order with 32-bit components");
        break;
    default:
        return refuse("unsupported bits per component");
    }
    // Three colour components plus alpha at 8 bits must give exactly 32. The depth is 8, 16 or 32
    // by now, so bytesPerPixel() loses no remainder.
    if (bitsPerPixel != componentsPerPixel() * bitsPerComponent)
        return refuse("bits per pixel do not match the components");
    if (bitsPerComponent == 8) {
        if ((order == kBitmapByteOrder32Little || order == kBitmapByteOrder32Big) && bitsPerPixel != 32)
            return refuse("32-bit byte order needs 4 bytes per pixel");
        if ((order == kBitmapByteOrder16Little || order == kBitmapByteOrder16Big) && bitsPerPixel % 16 != 0)
            return refuse("16-bit byte order needs an even number of bytes per pixel");
    }
    // Dividing first keeps the product from wrapping. Longer rows are accepted as padding.
    if (width > std::numeric_limits<size_t>::max() / bytesPerPixel() || bytesPerRow < width * bytesPerPixel())
        return refuse("the rows are too short for the width");
    // Height and row length are nonzero here, so 0 can only mean overflow.
    if (byteCount() == 0) return refuse("the size overflows");
    return true;
}

// Row padding counts, so equal pixels with different strides compare unequal.
bool BitmapFormat::operator==(const BitmapFormat &other) const {
    return width == other.width && height == other.height && bitsPerComponent == other.bitsPerComponent &&
           bitsPerPixel == other.bitsPerPixel && bytesPerRow == other.bytesPerRow &&
           bitmapInfo == other.bitmapInfo &&
           (colorSpace == other.colorSpace || ColorSpace::equal(colorSpace, other.colorSpace));
}

} // namespace cg
