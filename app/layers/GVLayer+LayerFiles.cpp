// One layer on its own as encoded data or as a file of any writable type: PNG without interlacing,
// TIFF with the asked compression, the lossy quality of the options over the preference, a CMYK
// picture of the layer over white, the flat-PDF type as a standard PDF, and the native type as a
// one-layer document. Every path answers failure when the picture cannot be made or written; the
// encoders log their own reasons.

#include "cg/BitmapContext.h"
#include "ci/CIImage.h"
#include "foundation/GVLog.h"
#include "io/ImageProperties.h"
#include "io/ImageTypes.h"
#include "layers/GVBitmapLayer.h"
#include "layers/GVDocumentInterface.h"
#include "layers/GVDrawingContext.h"
#include "layers/GVImageAccumulator.h"
#include "layers/GVLayer.h"
#include "layers/GVLayerFileServices.h"
#include "ns/TypeIdentifier.h"
#include "ns/UserDefaults.h"

#include <QUrl>

namespace {

// Turns one layer into encoded bytes or a file. exportToURL picks the route: the native type is
// written from a drawn context, a CMYK request goes through newCMYKCGImageRef, and the rest is
// encoded by bitmapWithOptions and then written atomically. The layer renders itself, while the
// encoding and the image and native file writing are left to the installed layer file services.
// Document metadata and the quality preference enter only through bitmapWithOptions.
const QString nativeType = QStringLiteral("com.kestrelloom.orvia");
const QString flatPDFType = QStringLiteral("com.kestrelloom.orvia.flat-pdf");

// Any mode other than 1 or 2 counts as 8 bits. newCMYKCGImageRef derives its bitmap depth from the
// same modes (1 gives 16, 2 gives 32), so the two mappings must change together.
ci::CIFormat formatOfDepth(int mode) {
    return mode == 1 ? ci::CIFormat::RGBAh : mode == 2 ? ci::CIFormat::RGBAf : ci::CIFormat::RGBA8;
}

// The preference "jpegCompression", 0.85 when it was never set.
double preferredQuality() {
    // The object is asked for first, so that a stored 0 is kept as a real choice and only a
    // missing value gives 0.85.
    const ns::UserDefaults &defaults = ns::UserDefaults::standardUserDefaults();
    const QString key = QStringLiteral("jpegCompression");
    return defaults.objectForKey(key).isValid() ? defaults.doubleForKey(key) : 0.85;
}

} // namespace

// Starts from the document's metadata, if the document offers any, and lays the settings of this
// export over it. An empty result means failure, either because no picture was made or because the
// encoder returned nothing.
QByteArray GVLayer::bitmapWithOptions(const QVariantMap &options) {
    const QString type = options.value(QStringLiteral("uti")).toString();
    auto *services = dynamic_cast<GVBitmapLayerDocument *>(document_.get());
    QVariantMap properties = services ? services->exifPropertiesForSaving() : QVariantMap();
    const cg::ImageRef image = newCGImageRefWithOptions(options);
    if (!image) return QByteArray();
    double quality = preferredQuality();
    // Tested by presence and not by value: an explicit quality of 0 still wins over the
    // preference.
    if (options.contains(io::kDestinationLossyCompressionQuality))
        quality = options.value(io::kDestinationLossyCompressionQuality).toDouble();
    properties.insert(io::kDestinationLossyCompressionQuality, quality);
    // toMap gives a copy, so the edited dictionary has to be inserted again to take effect. The
    // TIFF branch does the same, and leaves the document's own compression entry alone when the
    // options ask for none.
    if (ns::TypeIdentifier::conformsTo(type, io::kTypePNG)) {
        // No interlacing setting of the document's metadata reaches the file.
        QVariantMap png = properties.value(io::kPropertyPNGDictionary).toMap();
        png.remove(QStringLiteral("InterlaceType"));
        properties.insert(io::kPropertyPNGDictionary, png);
    } else if (ns::TypeIdentifier::conformsTo(type, io::kTypeTIFF)) {
        if (options.contains(io::kPropertyTIFFCompression)) {
            QVariantMap tiff = properties.value(io::kPropertyTIFFDictionary).toMap();
            tiff.insert(io::kPropertyTIFFCompression, options.value(io::kPropertyTIFFCompression));
            properties.insert(io::kPropertyTIFFDictionary, tiff);
        }
    }
    return GVInstalledLayerFileServices().encodeImage(image, type, properties);
}

cg::ImageRef GVLayer::newCMYKCGImageRef() {
    auto *services = dynamic_cast<GVBitmapLayerDocument *>(document_.get());
    const QRectF canvas = document_ ? document_->canvasBounds() : QRectF();
    // Fractions are cut off: a canvas 100.6 wide gives 100 pixels, and one narrower than 1 gives 0
    // and ends here with null.
    const size_t width = size_t(canvas.width()), height = size_t(canvas.height());
    if (width == 0 || height == 0) return nullptr;
    const int mode = services ? services->bitDepthMode() : 0;
    const size_t depth = mode == 1 ? 16 : mode == 2 ? 32 : 8;
    cg::BitmapInfo info = static_cast<cg::BitmapInfo>(cg::AlphaInfo::None);
    // Samples wider than a byte need the host's byte order stated, and 32-bit ones are also
    // floating point. At 8 bits the info stays at "no alpha" alone.
    if (depth == 32) info |= cg::kBitmapFloatComponents | cg::kBitmapByteOrder32Host;
    if (depth == 16) info |= cg::kBitmapByteOrder16Host;
    auto cmyk =
        cg::BitmapContext::create(nullptr, width, height, depth, 0, cg::ColorSpace::genericCMYK(), info);
    if (!cmyk) return nullptr;
    // The layer's export rendering blended onto opaque white: its blend mode acts against white.
    cg::ColorSpaceRef space = services ? services->colorSpace() : nullptr;
    if (!space) space = cg::ColorSpace::sRGB();
    // The blending happens in the document's colour space and depth, with sRGB standing in when
    // there is none. The conversion to CMYK comes only when the flat picture is drawn into the
    // CMYK context.
    auto accumulator = GVImageAccumulator::initWithExtent(
        canvas, formatOfDepth(mode), space, services ? services->contextOptions() : QVariantMap(), false);
    if (!accumulator) return nullptr;
    {
        // This push is matched by the pop at the end of the block. A return added in between would
        // leave the context on the stack for later drawing.
        GVDrawingContext::push()->setCurrentDocument(document_);
        const ci::CIImagePtr white =
            ci::CIImage::imageWithColor(ci::CIColor(1, 1, 1, 1))->imageByCroppingToRect(canvas);
        const ci::CIImagePtr image = CIImageByBlendingOntoImage(white, 1.0);
        // A layer that yields no picture comes out as a plain white page, not as a failure.
        accumulator->fastCopyImage(image ? image : white, accumulator->extent());
        GVDrawingContext::pop();
    }
    const cg::ImageRef flat = accumulator->CGImage();
    if (!flat) return nullptr;
    cmyk->setBlendMode(cg::BlendMode::Copy);
    cmyk->drawImage(canvas, flat);
    return cmyk->createImage();
}

// Renders with no options and passes the caller's properties on as they are: neither the
// document's metadata nor the quality preference is added here.
bool GVLayer::writeToFile(const QString &path, const QString &type, const QVariantMap &properties) {
    const cg::ImageRef image = newCGImageRefWithOptions({});
    if (!image) return false;
    return GVInstalledLayerFileServices().writeImage(image, path, type, properties);
}

bool GVLayer::exportToURL(const QUrl &url, const QString &type, ns::Error *error,
                          const QVariantMap &options) {
    const QString path = url.isLocalFile() ? url.toLocalFile() : url.toString();
    // The native type is tested first, so a "CMYK" option has no effect on it.
    if (type == nativeType) {
        const auto context = newCGContextWithOptions(options);
        const cg::ImageRef image = context ? context->createImage() : nullptr;
        if (!image) return false;
        return GVInstalledLayerFileServices().writeNativeFile(image, path, document_.get());
    }
    if (options.value(QStringLiteral("CMYK")).toBool()) {
        const cg::ImageRef image = newCMYKCGImageRef();
        if (!image) return false;
        return GVInstalledLayerFileServices().writeImage(image, path, type, {});
    }
    QVariantMap bitmapOptions = options;
    // Replaces any "uti" the caller put in the options. The flat-PDF type is the app's own name,
    // so the encoder is given the standard PDF type instead.
    bitmapOptions.insert(QStringLiteral("uti"), type == flatPDFType ? io::kTypePDF : type);
    const QByteArray data = bitmapWithOptions(bitmapOptions);
    if (data.isEmpty())
        return ns::fail(error, ns::Error(QStringLiteral("NSCocoaErrorDomain"), 512,
                                         QStringLiteral("The layer could not be encoded as %1").arg(type)));
    return GVWriteDataAtomically(data, path, error);
}

// Unlike bitmapWithOptions, this asks for the layer filters to be applied and encodes with no
// properties at all.
QByteArray GVLayer::layerDataForUTI(const QString &type) {
    const cg::ImageRef image = newCGImageRefWithOptions({{GVLayerShouldApplyLayerFiltersKey, true}});
    if (!image) return QByteArray();
    return GVInstalledLayerFileServices().encodeImage(image, type, {});
}

QByteArray GVLayer::TIFFRepresentation() {
    return layerDataForUTI(io::kTypeTIFF);
}
