// Small helpers of the PSD code: four-character codes, descriptor blend names, the stand-alone
// PackBits decoder (bounded by its destination's capacity), pixel access and the developer check of a
// document's composite against a reference image.

#include "psd/KLPSDUtils.h"
#include "ci/CIContext.h"
#include "ci/CIImage.h"
#include "foundation/GVLog.h"
#include "io/ImageDestination.h"
#include "io/ImageSource.h"
#include "psd/KLPSD.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUuid>
#include <cstring>

// Takes the bytes from the top down, so 0x38425053 gives "8BPS": 0x38 is '8', then come 0x42, 0x50
// and 0x53. The result has four characters for any code; a zero byte becomes a NUL character
// inside the text and doesn't end it.
QString KLPSDStringForHFSTypeCode(uint32_t code) {
    QString text;
    for (int shift = 24; shift >= 0; shift -= 8)
        text.append(QChar(uint8_t(code >> shift)));
    return text;
}

uint32_t KLPSDBlendModeFromDescriptorString(const QString &name) {
    // Built once, on the first call. Modes stand here twice, as a four-character value and as a
    // long name, except linearBurn and linearDodge, which have the long one alone. The padding
    // spaces in "H   " and "Clr " are part of the key, so a trimmed name would miss its entry.
    static const QHash<QString, uint32_t> table = {
        {QStringLiteral("Nrml"), KLPSDFourCC("norm")},
        {QStringLiteral("normal"), KLPSDFourCC("norm")},
        {QStringLiteral("Dslv"), KLPSDFourCC("diss")},
        {QStringLiteral("dissolve"), KLPSDFourCC("diss")},
        {QStringLiteral("Drkn"), KLPSDFourCC("dark")},
        {QStringLiteral("darken"), KLPSDFourCC("dark")},
        {QStringLiteral("Mltp"), KLPSDFourCC("mul ")},
        {QStringLiteral("multiply"), KLPSDFourCC("mul ")},
        {QStringLiteral("CBrn"), KLPSDFourCC("idiv")},
        {QStringLiteral("colorBurn"), KLPSDFourCC("idiv")},
        {QStringLiteral("linearBurn"), KLPSDFourCC("lbrn")},
        {QStringLiteral("Lghn"), KLPSDFourCC("lite")},
        {QStringLiteral("lighten"), KLPSDFourCC("lite")},
        {QStringLiteral("Scrn"), KLPSDFourCC("scrn")},
        {QStringLiteral("screen"), KLPSDFourCC("scrn")},
        {QStringLiteral("CDdg"), KLPSDFourCC("div ")},
        {QStringLiteral("colorDodge"), KLPSDFourCC("div ")},
        {QStringLiteral("linearDodge"), KLPSDFourCC("lddg")},
        {QStringLiteral("Ovrl"), KLPSDFourCC("over")},
        {QStringLiteral("overlay"), KLPSDFourCC("over")},
        {QStringLiteral("SftL"), KLPSDFourCC("sLit")},
        {QStringLiteral("softLight"), KLPSDFourCC("sLit")},
        {QStringLiteral("HrdL"), KLPSDFourCC("hLit")},
        {QStringLiteral("hardLight"), KLPSDFourCC("hLit")},
        {QStringLiteral("VvdL"), KLPSDFourCC("vLit")},
        {QStringLiteral("vividLight"), KLPSDFourCC("vLit")},
        {QStringLiteral("LnrL"), KLPSDFourCC("lLit")},
        {QStringLiteral("linearLight"), KLPSDFourCC("lLit")},
        {QStringLiteral("PnLt"), KLPSDFourCC("pLit")},
        {QStringLiteral("pinLight"), KLPSDFourCC("pLit")},
        {QStringLiteral("HrdM"), KLPSDFourCC("hMix")},
        {QStringLiteral("hardMix"), KLPSDFourCC("hMix")},
        {QStringLiteral("Dfrn"), KLPSDFourCC("diff")},
        {QStringLiteral("difference"), KLPSDFourCC("diff")},
        {QStringLiteral("Xclu"), KLPSDFourCC("smud")},
        {QStringLiteral("exclusion"), KLPSDFourCC("smud")},
        {QStringLiteral("H   "), KLPSDFourCC("hue ")},
        {QStringLiteral("hue"), KLPSDFourCC("hue ")},
        {QStringLiteral("Strt"), KLPSDFourCC("sat ")},
        {QStringLiteral("saturation"), KLPSDFourCC("sat ")},
        {QStringLiteral("Clr "), KLPSDFourCC("colr")},
        {QStringLiteral("color"), KLPSDFourCC("colr")},
        {QStringLiteral("Lmns"), KLPSDFourCC("lum ")},
        {QStringLiteral("luminosity"), KLPSDFourCC("lum ")},
    };
    return table.value(name, KLPSDFourCC("norm"));
}

bool KLPSDDecodeRLE(const uint8_t *source, size_t start, size_t sourceLength, uint8_t *destination,
                    size_t destinationOffset, size_t destinationCapacity) {
    // sourceLength and destinationCapacity are end positions counted from the start of the
    // buffers, not from the two offsets. Checking the offsets first keeps the unsigned
    // subtractions below from wrapping.
    if (!source || !destination || start > sourceLength || destinationOffset > destinationCapacity)
        return false;
    // Each round reads one packet at i, with o never past the capacity. FE AA 01 10 20 decodes
    // like this: FE is -2, so AA is written 1 + 2 = 3 times; 01 copies the next 2 bytes; the
    // output is AA AA AA 10 20.
    size_t i = start, o = destinationOffset;
    while (i < sourceLength) {
        const int8_t c = int8_t(source[i]);
        // -128 is the filler byte of PackBits and carries no data. It has to be caught before the
        // negative case, which would take it for a run of 129.
        if (c == -128) {
            ++i;
            continue;
        }
        if (c < 0) {
            const size_t n = size_t(1 - c);
            // The run's value byte must still lie in the source, and the run is measured against
            // the room left in the destination.
            if (i + 1 >= sourceLength || n > destinationCapacity - o) return false;
            std::memset(destination + o, source[i + 1], n);
            o += n;
            i += 2;
        } else {
            const size_t n = size_t(c) + 1;
            if (n > sourceLength - i - 1 || n > destinationCapacity - o) return false;
            std::memcpy(destination + o, source + i + 1, n);
            o += n;
            i += n + 1;
        }
    }
    // True means that the source ended on a packet boundary, not that the destination is full; the
    // count written isn't returned. After a false, the packets decoded earlier stay in the
    // destination.
    return true;
}

QRectF KLPSDCGImageGetRect(const cg::ImageRef &image) {
    return image ? QRectF(0, 0, image->width(), image->height()) : QRectF();
}

uint32_t *KLPSDPixelAddressForPointInLocalContext(const cg::BitmapContext &bitmap, int x, int y) {
    if (!bitmap.constData() || bitmap.bitsPerPixel() != 32 || x < 0 || y < 0 || size_t(x) >= bitmap.width() ||
        size_t(y) >= bitmap.height())
        return nullptr;
    // Rows are counted from the end of memory: at height 10, y = 0 is row 9 and y = 9 is row 0.
    // Stepping by bytesPerRow allows for rows longer than their pixels. The const is cast away, so
    // a write through the returned address changes the bitmap.
    auto *row =
        const_cast<uint8_t *>(bitmap.constData()) + (bitmap.height() - size_t(y) - 1) * bitmap.bytesPerRow();
    return reinterpret_cast<uint32_t *>(row) + x;
}

uint32_t KLPSDPixelForPointInContext(const cg::BitmapContext &bitmap, int x, int y) {
    const uint32_t *address = KLPSDPixelAddressForPointInLocalContext(bitmap, x, y);
    if (!address) return 0;
    const uint32_t pixel = *address;
    const uint32_t a = pixel >> 24;
    // Nothing can be divided by an alpha of zero, so such a pixel goes back with its colour bytes
    // as stored.
    if (a == 0) return pixel;
    uint32_t result = a << 24;
    for (int shift = 16; shift >= 0; shift -= 8) {
        // Adding a / 2 rounds to the nearest: c = 64 at a = 128 gives (16320 + 64) / 128 = 128.
        // The limit catches a colour above its alpha, where c = 200 at a = 100 would give 510 and
        // spill into the next channel.
        const uint32_t c = (pixel >> shift) & 0xFF;
        result |= std::min<uint32_t>(255, (c * 255 + a / 2) / a) << shift;
    }
    return result;
}

QString KLPSDUtils::stringWithUUID() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
}

bool KLPSDUtils::writeComposite(const std::shared_ptr<const ci::CIImage> &image,
                                const cg::ColorSpaceRef &space, const QRectF &bounds, const QString &path) {
    if (!image || bounds.isEmpty()) return false;
    auto context = ci::CIContext::context({{ci::kCIContextOutputColorSpace, QVariant::fromValue(space)}});
    const cg::ImageRef rendered = context->createCGImage(image, bounds, ci::CIFormat::RGBA8, space);
    if (!rendered) return false;
    auto destination = io::ImageDestination::createWithPath(path, QStringLiteral("public.tiff"), 1);
    if (!destination) return false;
    destination->addImage(rendered, {});
    return destination->finalize();
}

namespace {

// BGRA premultiplied-first pixels of the image at the given size in the image's own space.
std::shared_ptr<cg::BitmapContext> drawnContext(const cg::ImageRef &image, size_t width, size_t height) {
    // The format asks for the image's own space, so its numbers come through without a conversion;
    // sRGB stands in when the image has none.
    const auto format = cg::BitmapFormat::make(
        width, height, 8, cg::AlphaInfo::PremultipliedFirst | cg::kBitmapByteOrder32Little,
        image->colorSpace() ? image->colorSpace() : cg::ColorSpace::sRGB());
    auto context = cg::BitmapContext::create(format, nullptr);
    if (!context) return nullptr;
    // There is no scaling: at another size the pixels aren't copied. compareComposite checks the
    // sizes before it calls.
    if (image->width() == width && image->height() == height) image->copyPixels(format, context->data());
    return context;
}

} // namespace

// Writes the composite to a TIFF and reads it back, so both sides of the comparison come through
// the same image reader. The first pixel out of tolerance ends it.
bool KLPSDUtils::compareComposite(KLPSD *psd, const QString &referencePath, int tolerance) {
    if (!psd) return false;
    auto referenceSource = io::ImageSource::createWithPath(referencePath);
    const cg::ImageRef reference = referenceSource ? referenceSource->createImageAtIndex(0) : nullptr;
    if (!reference) {
        GVLog(QStringLiteral("Can't load an image at %1").arg(referencePath));
        return false;
    }
    // A private folder of this user, never a fixed name in the shared temporary folder.
    QString base = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
    // Static, so one folder serves the whole process and is removed when the process exits; a
    // written file named in the log can be opened until then. The UUID keeps the files of several
    // calls apart.
    static QTemporaryDir folder(base + QStringLiteral("/orvia-psd-XXXXXX"));
    if (!folder.isValid()) return false;
    const QString path = folder.filePath(stringWithUUID() + QStringLiteral(".tiff"));
    if (!writeComposite(psd->compositeCIImage(), psd->colorSpace(),
                        QRectF(0, 0, reference->width(), reference->height()), path))
        return false;
    auto writtenSource = io::ImageSource::createWithPath(path);
    const cg::ImageRef written = writtenSource ? writtenSource->createImageAtIndex(0) : nullptr;
    if (!written || written->width() != reference->width() || written->height() != reference->height()) {
        GVLog(QStringLiteral("Sizes are wrong!"));
        return false;
    }
    auto a = drawnContext(written, written->width(), written->height());
    auto b = drawnContext(reference, written->width(), written->height());
    if (!a || !b) return false;
    for (int x = 0; x < int(written->width()); ++x)
        for (int y = 0; y < int(written->height()); ++y) {
            const uint32_t p = KLPSDPixelForPointInContext(*a, x, y),
                           q = KLPSDPixelForPointInContext(*b, x, y);
            const int pa = int(p >> 24), qa = int(q >> 24);
            // Where both pixels have the same alpha, at or below the tolerance, colour isn't
            // compared, because dividing by a tiny alpha blows up rounding: at alpha 2 a stored 1
            // becomes 128 and a stored 2 becomes 255. With tolerance 0 this skips just the pixels
            // transparent in both.
            if (pa <= tolerance && pa == qa) continue;
            bool same = true;
            for (int shift = 0; shift <= 24; shift += 8)
                same = same && std::abs(int((p >> shift) & 0xFF) - int((q >> shift) & 0xFF)) <= tolerance;
            if (same) continue;
            // y counts from the last row in memory, as in KLPSDPixelAddressForPointInLocalContext.
            GVLog(QStringLiteral("different pixel at: %1,%2 tolerance is %3").arg(x).arg(y).arg(tolerance));
            GVLog(QStringLiteral("Composite mismatch: reference %1, written %2").arg(referencePath, path));
            return false;
        }
    return true;
}
