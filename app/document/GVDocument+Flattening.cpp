// The picture of a document: every visible layer composited in canvas space, handed out as a Core Image
// image, a bitmap context, a bitmap image or encoded data of a flat type.

#include "ci/CIContext.h"
#include "ci/CIFilter.h"
#include "document/GVDocument.h"
#include "document/GVImageHelpers.h"
#include "filters/GVBlendMode.h"
#include "foundation/GVLog.h"
#include "foundation/GVPixelScan.h"
#include "io/ImageProperties.h"
#include "io/ImageTypes.h"
#include "layers/GVBitmapLayer.h"
#include "layers/GVDrawingContext.h"
#include "layers/GVGroupLayer.h"
#include "ns/TypeIdentifier.h"
#include "ns/UserDefaults.h"

#include <QDateTime>
#include <QLocale>
#include <vector>

namespace {

// Depth modes are 0 for 8-bit, 1 for half float and 2 for full float; a value outside 1 and 2
// falls back to 8-bit.
ci::CIFormat formatForMode(int mode) {
    return mode == 1 ? ci::CIFormat::RGBAh : mode == 2 ? ci::CIFormat::RGBAf : ci::CIFormat::RGBA8;
}

// The drawing state of a composite: no draw handlers, this document current.
struct CompositeContext {
    // Pushes a drawing context for the lifetime of the object, so the settings made here end with
    // the scope. With inCanvas true the drawing-in-canvas flag is left as the new context has it.
    CompositeContext(GVDocument *document, bool inCanvas) {
        GVDrawingContext::push();
        if (auto context = GVDrawingContext::currentContext()) {
            context->setIgnoreDrawHandlers(true);
            context->setCurrentDocument(document ? document->sharedDocument() : nullptr);
            if (!inCanvas) context->setDrawingInCanvas(false);
        }
    }
    // Pairs with the push in the constructor, also on an early return, so composites can nest.
    ~CompositeContext() { GVDrawingContext::pop(); }
};

// The picture without its alpha channel, for a picture whose every pixel is opaque: the same size,
// depth and colour space, the fourth component of each pixel skipped. nullptr when it cannot be made.
cg::ImageRef imageWithoutAlpha(const cg::ImageRef &image) {
    // Builds a four-component pixel layout whose last component is marked as skipped, has the
    // picture copied into it, and makes a new image from that buffer. The caller must have checked
    // that the pixels are opaque, since the alpha values are simply dropped.
    if (!image) return nullptr;
    const size_t depth = image->bitsPerComponent();
    cg::BitmapFormat format;
    format.width = image->width();
    format.height = image->height();
    format.bitsPerComponent = depth;
    // Still four components per pixel, as the skipped one keeps its place. A 16-bit picture 100
    // pixels wide has 64 bits per pixel and 800 bytes per row.
    format.bitsPerPixel = 4 * depth;
    format.bytesPerRow = format.width * format.bitsPerPixel / 8;
    format.bitmapInfo = static_cast<cg::BitmapInfo>(cg::AlphaInfo::NoneSkipLast);
    if (image->format().isFloat()) format.bitmapInfo |= cg::kBitmapFloatComponents;
    // Components wider than a byte need a byte order; 8-bit ones have none to state.
    if (depth == 16) format.bitmapInfo |= cg::kBitmapByteOrder16Host;
    if (depth == 32) format.bitmapInfo |= cg::kBitmapByteOrder32Host;
    format.colorSpace = image->colorSpace();
    if (!format.isValid()) return nullptr;
    std::vector<uint8_t> pixels(format.byteCount());
    if (!image->copyPixels(format, pixels.data())) return nullptr;
    return cg::Image::create(format, pixels.data());
}

} // namespace

// Renders a lazy Core Image picture into pixels at the document's depth and in its colour space. A
// null image gives nullptr.
cg::ImageRef GVDocument::createCGImageFromCIImage(const ci::CIImagePtr &image, const QRectF &rect) const {
    if (!image) return nullptr;
    auto context =
        ci::CIContext::context({{ci::kCIContextOutputColorSpace, QVariant::fromValue(colorSpace_)}});
    return context->createCGImage(image, rect, formatForMode(bitDepthMode_), colorSpace_);
}

// Composites the base group over an empty image and crops the result to the canvas. The picture is
// not rendered yet; createCGImageFromCIImage does that for the callers here that need pixels.
ci::CIImagePtr GVDocument::unflattenedCIImage() {
    CompositeContext state(this, false);
    ci::CIImagePtr image;
    if (baseGroup_) image = baseGroup_->CIImageByBlendingOntoImage(ci::CIImage::emptyImage(), 1.0);
    if (image) image = image->imageByCroppingToRect(canvasBounds());
    // Nothing visible draws: a clear picture that still covers the canvas.
    if (!image || image->extent().isEmpty())
        image = ci::CIImage::imageWithColor(ci::CIColor::clearColor())->imageByCroppingToRect(canvasBounds());
    return image;
}

// Takes the fused 8-bit result when there is one and otherwise renders the Core Image composite,
// so callers get a picture by either route.
cg::ImageRef GVDocument::newCGImage() {
    if (cg::ImageRef fused = fusedFlattenedImage()) return fused;
    const ci::CIImagePtr image = unflattenedCIImage();
    return createCGImageFromCIImage(image, canvasBounds());
}

cg::ImageRef GVDocument::fusedFlattenedImage() {
    const std::function<cg::ImageRef()> render = fusedFlattening();
    return render ? render() : nullptr;
}

// Returns a function that renders later, or an empty one when the fused route does not apply: in
// modes 1 and 2, without a base group, or when the group declines. Test it before calling, as
// fusedFlattenedImage does.
std::function<cg::ImageRef()> GVDocument::fusedFlattening() {
    if (bitDepthMode_ != 0 || !baseGroup_) return nullptr;
    // Covers only the making of the function; it is popped before the caller runs the result.
    CompositeContext state(this, false);
    return baseGroup_->fusedFlattening8(canvasBounds().toAlignedRect(), colorSpace_);
}

// An invalid colour means no background, so transparency is kept. Only that case may use the fused
// picture, because a background has to be composited under the layers before rendering.
cg::BitmapContextRef GVDocument::newContextRefUsingVisibleLayersIncludeShape(bool, const QColor &background) {
    if (!background.isValid())
        if (const cg::ImageRef fused = fusedFlattenedImage()) return GVCreateCGContextRefFromImage(fused);
    ci::CIImagePtr image = unflattenedCIImage();
    if (background.isValid()) {
        // A colour image has no bounds of its own, so the background is cropped to the canvas
        // before the layers go over it.
        const QColor c = background.toRgb();
        image = image->imageByCompositingOverImage(
            ci::CIImage::imageWithColor(ci::CIColor(c.redF(), c.greenF(), c.blueF(), c.alphaF()))
                ->imageByCroppingToRect(canvasBounds()));
    }
    const cg::ImageRef picture = createCGImageFromCIImage(image, canvasBounds());
    return picture ? GVCreateCGContextRefFromImage(picture) : nullptr;
}

// Turns the flag into a colour: true gives white, false gives the invalid colour that keeps
// transparency.
cg::BitmapContextRef GVDocument::newContextRefUsingVisibleLayersIncludeShape(bool includeShape,
                                                                             bool whiteBackground) {
    return newContextRefUsingVisibleLayersIncludeShape(includeShape,
                                                       whiteBackground ? QColor(Qt::white) : QColor());
}

cg::BitmapContextRef GVDocument::newContextRefUsingVisibleLayers() {
    return newContextRefUsingVisibleLayersIncludeShape(true, QColor());
}

// Flattens to pixels first and wraps those, so the returned image does not depend on later changes
// to the layers.
ci::CIImagePtr GVDocument::CIImage() {
    if (!baseGroup_) return nullptr;
    const cg::ImageRef image = newCGImage();
    return image ? ci::CIImage::imageWithCGImage(image) : nullptr;
}

// Prepares the metadata, renders the visible layers, drops alpha where possible, then encodes. An
// empty result means that no context could be made or the encoding gave nothing.
QByteArray GVDocument::bitmapUsingType(const QString &type, const QVariantMap &options) {
    auto conforms = [&](const QString &super) { return ns::TypeIdentifier::conformsTo(type, super); };
    const bool jpeg = conforms(io::kTypeJPEG), jp2 = conforms(QStringLiteral("public.jpeg-2000")),
               tiff = conforms(io::kTypeTIFF), png = conforms(io::kTypePNG), heic = conforms(io::kTypeHEIC),
               gif = conforms(io::kTypeGIF);

    QVariantMap properties = exifPropertiesForSaving();
    QVariantMap exif = properties.value(io::kPropertyExifDictionary).toMap();
    QVariantMap tiffDictionary = properties.value(io::kPropertyTIFFDictionary).toMap();
    if (tiff)
        tiffDictionary.insert(io::kPropertyTIFFCompression, options.contains(QStringLiteral("Compression"))
                                                                ? options.value(QStringLiteral("Compression"))
                                                                : QVariant(5));
    else
        tiffDictionary.remove(io::kPropertyTIFFCompression);
    // A fixed locale keeps the digits and separators the same whatever the user's own settings
    // are.
    const QString now = QLocale(QStringLiteral("en_US"))
                            .toString(QDateTime::currentDateTime(), QStringLiteral("yyyy:MM:dd HH:mm:ss"));
    // The time of writing; the photo's own capture date (DateTimeOriginal) stays as it was.
    exif.insert(QStringLiteral("DateTime"), now);
    tiffDictionary.insert(QStringLiteral("DateTime"), now);
    properties.insert(io::kPropertyExifDictionary, exif);
    properties.insert(io::kPropertyTIFFDictionary, tiffDictionary);
    properties.insert(io::kPropertyDepth, bitsPerComponent());
    // A leftover orientation tag would make readers turn pixels that are already laid out as the
    // canvas shows them.
    properties.remove(io::kPropertyOrientation);

    const bool cmyk = options.value(QStringLiteral("CMYK")).toBool();
    // JPEG has no alpha channel, so its transparent areas are filled with white through the last
    // argument.
    const cg::BitmapContextRef context = cmyk ? newCMKYContextRefUsingVisibleLayers()
                                              : newContextRefUsingVisibleLayersIncludeShape(true, jpeg);
    if (!context) return QByteArray();
    cg::ImageRef image = context->createImage();
    // Formats that can do without alpha get none when every pixel is opaque.
    if (!cmyk && (jp2 || tiff || png || gif || heic) && !KLCGContextHasAlphaPixels(context))
        if (cg::ImageRef opaque = imageWithoutAlpha(image)) {
            image = opaque;
            properties.insert(io::kPropertyHasAlpha, false);
        }
    // Only a log line; the PNG is still written.
    if (png && bitsPerComponent() == 32)
        GVLog(QStringLiteral("Warning: PNG does not support 32 bits per component images."));
    if (png) {
        // An interlaced PNG that was opened does not pass its interlacing on to the saved file.
        QVariantMap pngDictionary = properties.value(io::kPropertyPNGDictionary).toMap();
        pngDictionary.remove(QStringLiteral("InterlaceType"));
        properties.insert(io::kPropertyPNGDictionary, pngDictionary);
    }
    // The quality chosen in the save panel's accessory, else the preference.
    if (jpeg || heic || jp2)
        properties.insert(
            io::kDestinationLossyCompressionQuality,
            options.contains(io::kDestinationLossyCompressionQuality)
                ? options.value(io::kDestinationLossyCompressionQuality).toDouble()
            : ns::UserDefaults::standardUserDefaults()
                    .objectForKey(QStringLiteral("jpegCompression"))
                    .isValid()
                ? ns::UserDefaults::standardUserDefaults().doubleForKey(QStringLiteral("jpegCompression"))
                : 0.85);
    return GVImageDataFromImageRefWithType(image, type, properties);
}

// Encodes the transparent-background composite with just the resolution as metadata, bypassing the
// Exif and alpha steps of bitmapUsingType.
QByteArray GVDocument::BMPRepresentation() {
    const cg::BitmapContextRef context = newContextRefUsingVisibleLayers();
    if (!context) return QByteArray();
    return GVImageDataFromImageRefWithType(
        context->createImage(), io::kTypeBMP,
        {{io::kPropertyDPIWidth, float(dpi_.width())}, {io::kPropertyDPIHeight, float(dpi_.height())}});
}

QByteArray GVDocument::dataOfType(const QString &type, ns::Error *) {
    // The accessory's options of the panel in use: kept for the Save As being written, else the
    // panel still up; none for a plain save.
    QVariantMap options;
    if (saveOptionsInUse_)
        options = *saveOptionsInUse_;
    else if (currentSaveController_)
        options = currentSaveController_->orviaBitmapOptions();
    // Refused before any rendering: 48 by 48 passes, while 64 by 64 fails because 64 is not among
    // the listed sizes, and 32 by 48 fails because it is not square.
    if (ns::TypeIdentifier::conformsTo(type, QStringLiteral("com.microsoft.ico"))) {
        const int w = int(canvasSize_.width()), h = int(canvasSize_.height());
        if (w != h || (w != 16 && w != 32 && w != 48 && w != 128 && w != 256)) {
            GVLog(QStringLiteral(
                "Can't save ICO: ICO files must be square and 16, 32, 48, 128, or 256 pixels in size."));
            return QByteArray();
        }
    }
    // PDF has its own writer; other types go through the flat bitmap path.
    if (ns::TypeIdentifier::conformsTo(type, io::kTypePDF)) return PDFRepresentationWithOptions(options);
    return bitmapUsingType(type, options);
}
