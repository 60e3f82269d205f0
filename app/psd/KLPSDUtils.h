#pragma once

#include "cg/BitmapContext.h"
#include "cg/Image.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>

class KLPSD;
namespace ci {
class CIImage;
}

// Four characters as a number, the first in the most significant byte.
constexpr uint32_t KLPSDFourCC(const char (&c)[5]) {
    return (uint32_t(uint8_t(c[0])) << 24) | (uint32_t(uint8_t(c[1])) << 16) |
           (uint32_t(uint8_t(c[2])) << 8) | uint32_t(uint8_t(c[3]));
}

// The four characters of a code, the highest byte first.
QString KLPSDStringForHFSTypeCode(uint32_t code);
// The PSD blend key of a descriptor's blend-mode name (four-character value or long name); "norm" for
// anything else. Names are compared exactly.
uint32_t KLPSDBlendModeFromDescriptorString(const QString &name);
// Decodes PackBits from source[start … sourceLength) into destination[destinationOffset …
// destinationCapacity). False when a packet would write past the capacity or read past the source.
bool KLPSDDecodeRLE(const uint8_t *source, size_t start, size_t sourceLength, uint8_t *destination,
                    size_t destinationOffset, size_t destinationCapacity);
// (0, 0, width, height), or the zero rectangle without an image.
QRectF KLPSDCGImageGetRect(const cg::ImageRef &image);
// The 32-bit pixel at column x of row (height − y − 1) of an 8-bit four-component bitmap; none when
// the point lies outside or the bitmap has no memory.
uint32_t *KLPSDPixelAddressForPointInLocalContext(const cg::BitmapContext &bitmap, int x, int y);
// That pixel un-premultiplied: alpha in the top byte, then red, green, blue; 0 without a pixel.
uint32_t KLPSDPixelForPointInContext(const cg::BitmapContext &bitmap, int x, int y);

class KLPSDUtils {
public:
    static QString stringWithUUID();
    // Renders the rectangle of the image as an 8-bit TIFF in the colour space at the path.
    static bool writeComposite(const std::shared_ptr<const ci::CIImage> &image,
                               const cg::ColorSpaceRef &space, const QRectF &bounds, const QString &path);
    // Developer check: the document's rendered composite against a reference image file. The
    // composite is written into a private temporary folder; a mismatch logs both paths.
    static bool compareComposite(KLPSD *psd, const QString &referencePath, int tolerance);
};
