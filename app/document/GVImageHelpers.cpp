/*
 * Turns bytes, files, PDF pages and pasteboard contents into images, makes drawing contexts to
 * match an image, encodes images to data or files, and finds the save target of a handed-over
 * photo. The decoders for data and files narrow down to two: one takes the first image as stored,
 * the other picks the widest frame and redraws it upright. Extra encoders, the reader of the
 * program's own files and the layer lookup are installed at run time through setters that share
 * one mutex; callers test for a service that is not installed. Decoding and encoding failures come
 * back as null, false or empty data.
 */
#include "document/GVImageHelpers.h"

#include "document/GVPDFPageRaster.h"

#include "cg/ColorConverter.h"
#include "cg/ColorSpace.h"
#include "foundation/GVBitmapContext.h"
#include "foundation/GVColorSpace.h"
#include "foundation/GVLog.h"
#include "foundation/GVLogAt.h"
#include "foundation/KLXAttributes.h"
#include "io/ImageDestination.h"
#include "io/ImageProperties.h"
#include "io/ImageSource.h"
#include "io/ImageTypes.h"
#include "io/Raster.h"
#include "ns/Dispatch.h"
#include "ns/Log.h"
#include "ns/PropertyList.h"
#include "ns/TypeIdentifier.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTransform>
#include <cmath>
#include <memory>
#include <mutex>

namespace {

// ---- services installed by higher subsystems

struct Services {
    std::mutex mutex;
    GVLayerImageProvider layerImage;
    GVFileImageReader orviaFile;
    GVImageDataEncoder webp;
    GVImageDataEncoder jpegXL;
};

Services &services() {
    static Services s;
    return s;
}

// Returns a copy so that the function runs outside the lock: a slow encoder holds up no other
// caller, and a service that calls back into this code does not deadlock on the non-recursive
// mutex. An empty function means that nothing is installed, which the callers test for.
template <typename T> T service(T Services::*member) {
    std::lock_guard lock(services().mutex);
    return services().*member;
}

// Installing an empty function takes the service away again. A call already running goes on with
// its own copy.
template <typename T> void setService(T Services::*member, T value) {
    std::lock_guard lock(services().mutex);
    services().*member = std::move(value);
}

// The WebP identifiers the system writes through its WebP encoder.
bool isWebP(const QString &type) {
    return type == io::kTypeWebP || type == QLatin1String("public.webp") ||
           ns::TypeIdentifier::conformsTo(type, io::kTypeWebP);
}

// Bit-depth modes of a document.
constexpr int kDepthMode8 = 0, kDepthMode16HalfFloat = 1, kDepthMode32Float = 2;

// The platform's rectangle-from-string form "{{x, y}, {w, h}}": the first four numbers in order.
QRectF rectFromString(const QString &text) {
    // Reads "{{10, 20}, {300, 200}}" as x 10, y 20, width 300 and height 200. Braces and commas
    // are skipped rather than checked, and numbers that are missing stay 0.
    static const QRegularExpression number(QStringLiteral("[-+]?(?:\\d+\\.?\\d*|\\.\\d+)(?:[eE][-+]?\\d+)?"));
    double v[4] = {0, 0, 0, 0};
    int n = 0;
    for (auto it = number.globalMatch(text); it.hasNext() && n < 4;)
        v[n++] = it.next().captured().toDouble();
    return QRectF(v[0], v[1], v[2], v[3]);
}

// The clipboard format of a pasteboard type.
QString formatForType(const QString &type) {
    if (type == io::kTypeTIFF) return QStringLiteral("image/tiff");
    if (type == io::kTypePDF) return QStringLiteral("application/pdf");
    if (type == io::kTypePNG) return QStringLiteral("image/png");
    return type;
}

// The first of the offered types in the order of preference: a file URL, TIFF, PNG (what programs here
// often offer alone), PDF (and, when asked, shape-layer graphics). Empty when none is there.
QString firstOfferedType(const QMimeData *pasteboard, bool withShapes) {
    // A URL wins over pixel data offered beside it, even when it is not a local file;
    // sourceForPasteboardType() sorts that case out.
    if (pasteboard->hasUrls()) return QStringLiteral("public.file-url");
    for (const QString &type : {io::kTypeTIFF, io::kTypePNG, io::kTypePDF})
        if (pasteboard->hasFormat(formatForType(type))) return type;
    if (withShapes && pasteboard->hasFormat(GVShapeLayerPasteboardType)) return GVShapeLayerPasteboardType;
    return {};
}

// noURL tells a pasteboard that names no local file from bytes that cannot be read. Both give
// null, but callers stop at the first and try the pasteboard's plain image after the second. Of
// several URLs the first is used.
io::ImageSourceRef sourceForPasteboardType(const QMimeData *pasteboard, const QString &type, bool *noURL) {
    *noURL = false;
    if (type == QLatin1String("public.file-url")) {
        const QList<QUrl> urls = pasteboard->urls();
        if (urls.isEmpty() || !urls.first().isLocalFile()) {
            *noURL = true;
            return nullptr;
        }
        return io::ImageSource::createWithPath(urls.first().toLocalFile());
    }
    return io::ImageSource::createWithData(pasteboard->data(formatForType(type)));
}

} // namespace

// ---- decoding

cg::ImageRef GVCreateImageFromDataWithHintGettingProperties(const QByteArray &data, const QString &typeHint,
                                                            QVariantMap *properties) {
    QVariantMap options;
    if (!typeHint.isEmpty()) options.insert(io::kSourceTypeIdentifierHint, typeHint);
    const io::ImageSourceRef source = io::ImageSource::createWithData(data, options);
    if (!source) {
        ns::log(QStringLiteral("Could not turn the file into an image"));
        return nullptr;
    }
    // Only the first image is taken, as stored: its orientation is handed out with the properties
    // and not applied.
    cg::ImageRef image = source->createImageAtIndex(0);
    if (image) {
        if (properties) *properties = source->copyPropertiesAtIndex(0);
        return image;
    }
    // Bytes that the image source cannot decode may be a PDF. Page 1 is drawn at 144 dots per
    // inch, 144 / 72 = 2 pixels per point, so a 612 × 792 point page becomes 1224 × 1584 pixels.
    // The invalid colour leaves the paper transparent, and the properties are not written on this
    // path.
    if (data.size() > 5 && data.startsWith("%PDF-"))
        return GVCreateCGImageFromPDFData(data, 1, 144, QColor());
    ns::log(QStringLiteral("Could not create an image from CGImageSourceCreateImageAtIndex"));
    return nullptr;
}

cg::ImageRef GVCreateImageFromDataWithHint(const QByteArray &data, const QString &typeHint) {
    return GVCreateImageFromDataWithHintGettingProperties(data, typeHint, nullptr);
}

cg::ImageRef GVCreateImageFromData(const QByteArray &data) {
    return GVCreateImageFromDataWithHintGettingProperties(data, QString(), nullptr);
}

cg::ImageRef GVCreateImageFromDataGettingPropertiesAndRotatingCorrectly(const QByteArray &data,
                                                                        QVariantMap *properties,
                                                                        const QString &typeHint) {
    QVariantMap options;
    if (!typeHint.isEmpty()) options.insert(io::kSourceTypeIdentifierHint, typeHint);
    const io::ImageSourceRef source = io::ImageSource::createWithData(data, options);
    if (!source) {
        ns::log(QStringLiteral("GVCreateImageFromDataGettingProperties could not create image from data"));
        return nullptr;
    }
    const QVariantMap imageProperties = source->copyPropertiesAtIndex(0);
    // The widest frame; a later one replaces it only when strictly wider.
    cg::ImageRef kept;
    // Frames 16, 512 and 512 pixels wide yield the second one. A frame that fails to decode is
    // skipped, and null is returned only when none decodes.
    for (size_t i = 0; i < source->count(); ++i) {
        cg::ImageRef frame = source->createImageAtIndex(i);
        if (frame && (!kept || frame->width() > kept->width())) kept = frame;
    }
    if (!kept) return nullptr;
    cg::ColorSpaceRef space = kept->colorSpace();
    if (!imageProperties.contains(io::kPropertyProfileName)) {
        space = GVCreateDefaultColorSpace();
        ns::log(
            QStringLiteral("No color profile for image data, using %1 instead").arg(space->localizedName()));
    }
    // The depth of the redraw follows the image's: 64 or 128 bits per pixel as the platform lays out
    // RGBA, and also 16 or 32 bits per component without alpha (48 or 96 bits per pixel), so that a
    // deep image without alpha is not redrawn at 8 bits.
    int mode = kDepthMode8;
    // The later test wins: 16-bit RGBA (64 bits per pixel) and 16-bit RGB (48) get half floats,
    // 32-bit RGBA (128) and 32-bit RGB (96) get full floats, and 8-bit images stay at 8 bits.
    if (kept->bitsPerPixel() == 64 || kept->bitsPerComponent() == 16) mode = kDepthMode16HalfFloat;
    if (kept->bitsPerPixel() == 128 || kept->bitsPerComponent() == 32) mode = kDepthMode32Float;
    cg::ImageRef upright = GVCreateFixOrientationForCGImage(kept, imageProperties, mode, space);
    // The properties go out as read, so their orientation still describes the stored file;
    // applying it to the returned image would turn the picture twice.
    if (properties) *properties = imageProperties;
    return upright;
}

cg::ImageRef GVCreateImageFromFilePath(const QString &path) {
    // The program's own files go through the installed reader, and without one they give null.
    // Other files are decoded here, with the type found for the path as a hint.
    if (path.endsWith(QLatin1String(".orvia"))) {
        const GVFileImageReader reader = service(&Services::orviaFile);
        return reader ? reader(path) : nullptr;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return nullptr;
    return GVCreateImageFromDataGettingPropertiesAndRotatingCorrectly(
        file.readAll(), nullptr, ns::TypeIdentifier::typeOfFileAtPath(path));
}

cg::ImageRef GVCreateImageFromFileURL(const QUrl &url) {
    return GVCreateImageFromFilePath(url.toLocalFile());
}

cg::ImageRef GVCGImageFromWebPURLGettingProperties(const QUrl &url, QVariantMap *properties) {
    // Nothing below is specific to WebP: a local file is decoded by its type, with the widest
    // frame kept and turned upright. Unlike GVCreateImageFromFilePath(), this hands out the
    // properties and has no branch for the program's own files.
    const QString path = url.toLocalFile();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return nullptr;
    return GVCreateImageFromDataGettingPropertiesAndRotatingCorrectly(
        file.readAll(), properties, ns::TypeIdentifier::typeOfFileAtPath(path));
}

cg::ImageRef GVCreateCGImageFromPDFData(const QByteArray &data, int pageNumber, double resolution,
                                        const QColor &background, const cg::ColorSpaceRef &space) {
    // The PDF library keeps global state: one page is made at a time.
    static std::mutex renderLock;
    std::lock_guard lock(renderLock);
    const GVPDFPageRaster pdf(data);
    if (!pdf.isOpen() || pageNumber < 1 || pageNumber > pdf.pageCount()) {
        ns::log(QStringLiteral("Could not make pdf"));
        return nullptr;
    }
    // Below 2 dots per inch the page is rasterised at one pixel per point.
    const double scale = resolution < 2 ? 1.0 : resolution / 72.0;
    const QRectF bounds = pdf.cropBox(pageNumber);
    // Drops everything past eleven decimals, so that rounding noise does not grow the picture: a
    // width of 1224.000000000001 is cut to 1224, where ceil() would otherwise make it 1225.
    auto cut = [](double v) { return std::floor(v * 1e11) / 1e11; };
    const double x = cut(bounds.x() * scale), y = cut(bounds.y() * scale);
    const double w = cut(bounds.width() * scale), h = cut(bounds.height() * scale);
    // The pixel frame starts at the floored origin and reaches the ceiling of the far edge. With x
    // = 10.5 and w = 100.2 the origin is 10 and the width ceil(0.5 + 100.2) = 101, so partly
    // covered edge pixels are kept.
    const double originX = std::floor(x), originY = std::floor(y);
    const double width = std::ceil(x - originX + w), height = std::ceil(y - originY + h);
    // Checked as doubles, whose product cannot wrap around, before the casts to integers and the
    // allocation below.
    if (width < 1 || height < 1 || width > io::kMaxDimension || height > io::kMaxDimension ||
        width * height > double(io::kMaxPixels)) {
        ns::log(QStringLiteral("NSPDFImageRep gave Orvia an empty image"));
        return nullptr;
    }
    const cg::BitmapFormat format = cg::BitmapFormat::make(
        size_t(width), size_t(height), 8, cg::AlphaInfo::PremultipliedLast | cg::kBitmapByteOrder32Big,
        cg::ColorSpace::sRGB());
    if (!format.isValid()) return nullptr;
    // The memory is not cleared here: the loop below writes all four bytes of every pixel it
    // visits, using the paper where the page has no coverage.
    cg::PixelStorage storage(new uint8_t[format.byteCount()]);
    // The background colour, premultiplied; none is transparent.
    int paper[4] = {0, 0, 0, 0};
    if (background.isValid()) {
        const QColor rgb = background.toRgb();
        // Each channel is scaled by the alpha: red 200 at alpha 128 gives 200 * 128 / 255 = 100.
        paper[3] = rgb.alpha();
        paper[0] = rgb.red() * paper[3] / 255;
        paper[1] = rgb.green() * paper[3] / 255;
        paper[2] = rgb.blue() * paper[3] / 255;
    }
    // One render keeps each pixel's coverage; the page is rendered whole, not in bands (a band's own
    // origin moves the edges of some shapes by a row). Its pixels go straight into the layout of the
    // program's 8-bit contexts (premultiplied R, G, B, A bytes in sRGB), over the background colour
    // when one is asked for, rows on every core.
    const bool rendered = pdf.render(
        pageNumber, scale, 0, 0, int(width), int(height), [&](const GVPDFPageRaster::Pixels &page) {
            const int bandRows = 64;
            // Rounded up to whole bands: 130 rows make (130 + 63) / 64 = 3 bands, the last with 2
            // rows. Each band writes only its own rows, so the bands need no lock among them.
            ns::dispatchApply(size_t((page.height + bandRows - 1) / bandRows), [&](size_t band) {
                for (int row = int(band) * bandRows; row < std::min(page.height, int(band + 1) * bandRows);
                     ++row) {
                    const uint8_t *colour = page.colour + size_t(row) * page.colourBytesPerRow;
                    const uint8_t *alpha = page.alpha + size_t(row) * page.alphaBytesPerRow;
                    uint8_t *out = storage.get() + size_t(row) * format.bytesPerRow;
                    // B, G, R bytes of the page; R, G, B bytes out. Most pixels of a page are either
                    // untouched or fully covered.
                    for (int px = 0; px < page.width; ++px, colour += 4, out += 4) {
                        const int a = alpha[px];
                        if (a == 0) {
                            out[0] = uint8_t(paper[0]), out[1] = uint8_t(paper[1]);
                            out[2] = uint8_t(paper[2]), out[3] = uint8_t(paper[3]);
                        } else if (a == 255) {
                            out[0] = colour[2], out[1] = colour[1], out[2] = colour[0], out[3] = 255;
                        } else {
                            // The page's colour is weighted by its coverage here, while the paper
                            // is already premultiplied; adding 127 rounds to the nearest value.
                            // Colour 200 at coverage 128 over opaque white gives (200 * 128 + 255
                            // * 127 + 127) / 255 = 227, and the alpha comes to 128 + 127 = 255.
                            const int under = 255 - a;
                            for (int c = 0; c < 3; ++c)
                                out[c] = uint8_t((colour[2 - c] * a + paper[c] * under + 127) / 255);
                            out[3] = uint8_t(a + (paper[3] * under + 127) / 255);
                        }
                    }
                }
            });
        });
    if (!rendered) {
        ns::log(QStringLiteral("Could not make pdf"));
        return nullptr;
    }
    // Only another RGB space is converted to, as the pixels stay four bytes of R, G, B and A; for
    // a space of another model, such as CMYK, the image stays in sRGB. The two formats differ in
    // nothing but the colour space, which is why one buffer can serve as source and result.
    if (space && space->model() == cg::ColorSpaceModel::RGB &&
        !cg::ColorSpace::equal(space, format.colorSpace)) {
        cg::BitmapFormat converted = format;
        converted.colorSpace = space;
        if (cg::ColorConverter::convert(format, storage.get(), converted, storage.get()))
            return cg::Image::createWithStorage(converted, std::move(storage));
        ns::log(QStringLiteral("Could not convert the PDF page to %1").arg(space->localizedName()));
    }
    return cg::Image::createWithStorage(format, std::move(storage));
}

cg::ImageRef GVCreateFixOrientationForCGImage(const cg::ImageRef &image, const QVariantMap &properties,
                                              int depthMode, const cg::ColorSpaceRef &colorSpace) {
    if (!image) return nullptr;
    // A missing property reads as 0. That, 1 and any value outside 2 to 8 return the same image,
    // not a copy, and the depth and colour space then go unused.
    const int orientation = properties.value(io::kPropertyOrientation).toInt();
    if (orientation < 2 || orientation > 8) return image;
    const double W = double(image->width()), H = double(image->height());
    // The affine matrix (a, b, c, d, tx, ty) that maps the stored image upright, in the bottom-left-
    // origin space of the context.
    QTransform t;
    // QTransform maps (x, y) to (a * x + c * y + tx, b * x + d * y + ty). For orientation 6 and a
    // stored image of 400 × 300 that is (y, 400 - x): the bottom-left corner (0, 0) goes to (0,
    // 400), the top-left of a 300 × 400 context, which is a quarter turn clockwise. The
    // translations bring the turned picture back into positive coordinates.
    switch (orientation) {
    case 2:
        t = QTransform(-1, 0, 0, 1, W, 0);
        break;
    case 3:
        t = QTransform(-1, 0, 0, -1, W, H);
        break;
    case 4:
        t = QTransform(1, 0, 0, -1, 0, H);
        break;
    case 5:
        t = QTransform(0, -1, -1, 0, H, W);
        break;
    case 6:
        t = QTransform(0, -1, 1, 0, 0, W);
        break;
    case 7:
        t = QTransform(0, 1, 1, 0, 0, 0);
        break;
    default:
        t = QTransform(0, 1, -1, 0, H, 0);
        break; // 8
    }
    const bool turned = orientation >= 5;
    cg::BitmapContextRef context = GVCGBitmapContextCreateWithDepth(
        colorSpace ? colorSpace : image->colorSpace(), depthMode, turned ? H : W, turned ? W : H);
    if (!context) return nullptr;
    context->concatCTM(t);
    // Copy replaces the destination pixels, alpha included, instead of blending with them. The
    // rectangle below is in stored coordinates, as the matrix does the turning.
    context->setBlendMode(cg::BlendMode::Copy);
    context->drawImage(QRectF(0, 0, W, H), image);
    return context->createImage();
}

cg::ImageRef GVCreateImageFromNSImage(const QImage &image) {
    if (image.isNull()) return nullptr;
    return cg::Image::createFromQImage(image);
}

// ---- contexts

cg::BitmapContextRef GVCreateCGContextRefFromImage(const cg::ImageRef &image) {
    if (!image || !image->colorSpace()) return nullptr;
    const double width = double(image->width()), height = double(image->height());
    cg::BitmapContextRef context;
    // The depth per component picks the context: 16 bits go into half floats, while depths such as
    // 1 or 10 bits have no context here and give null.
    switch (image->bitsPerComponent()) {
    case 8:
        context = GVCGBitmapContextCreate(image->colorSpace(), width, height);
        break;
    case 16:
        context = GVCGBitmapContextCreate16hf(image->colorSpace(), width, height);
        break;
    case 32:
        context = GVCGBitmapFloatContextCreate(image->colorSpace(), width, height);
        break;
    default:
        return nullptr;
    }
    if (context) GVCGContextCopyImage(context, image);
    return context;
}

cg::BitmapContextRef GVCreateBitmapContextFromImage(const cg::ImageRef &image) {
    if (!image || !image->colorSpace()) return nullptr;
    cg::BitmapContextRef context = GVCGBitmapContextCreateWithCIFormat(
        image->colorSpace(), GVCIFormatForImage(image), double(image->width()), double(image->height()));
    if (context) GVCGContextCopyImage(context, image);
    return context;
}

// ---- encoding and writing

QByteArray GVImageDataFromImageRefWithType(const cg::ImageRef &image, const QString &type,
                                           const QVariantMap &properties) {
    if (isWebP(type) || type == io::kTypeJPEGXL) {
        // An installed encoder has the last word: its result is returned even when empty. Without
        // one the type goes on to the image destination like any other.
        const GVImageDataEncoder external = service(isWebP(type) ? &Services::webp : &Services::jpegXL);
        if (external) return external(image, properties);
    }
    QByteArray data;
    ns::Error error;
    // The destination fills data, which counts as complete only after finalize() succeeds, so a
    // failure returns fresh empty bytes instead.
    const io::ImageDestinationRef destination = io::ImageDestination::createWithData(&data, type, 1, &error);
    if (!destination) {
        GV_LOG_HERE(QStringLiteral("Could not make image destination for %1").arg(type));
        return {};
    }
    destination->addImage(image, properties);
    if (!destination->finalize(&error)) {
        GV_LOG_HERE(
            QStringLiteral("CGImageDestinationFinalize failed trying to turn %1 into an image of type %2")
                .arg(image ? QStringLiteral("<image %1 × %2>").arg(image->width()).arg(image->height())
                           : QStringLiteral("(null)"),
                     type));
        ns::log(QStringLiteral("Colorspace: %1")
                    .arg(image && image->colorSpace() ? image->colorSpace()->debugDescription()
                                                      : QStringLiteral("(null)")));
        ns::log(QStringLiteral("This looks like a system bug."));
        return {};
    }
    return data;
}

bool GVWriteCGImageToURLWithUTIAndOptions(const cg::ImageRef &image, const QUrl &url, const QString &type,
                                          const QVariantMap &properties) {
    const QString path = url.toLocalFile();
    // These types are encoded in memory first, since the installed encoders return bytes.
    // QSaveFile writes to a temporary file and commit() renames it over the target, so a failed
    // encode or a short write leaves an existing file as it was.
    if (isWebP(type) || type == io::kTypeJPEGXL) {
        const QByteArray data = GVImageDataFromImageRefWithType(image, type, properties);
        if (data.isEmpty()) return false;
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit()) {
            ns::log(QStringLiteral("Could not write to %1").arg(url.toString()));
            ns::log(file.errorString());
            return false;
        }
        return true;
    }
    ns::Error error;
    const io::ImageDestinationRef destination = io::ImageDestination::createWithPath(path, type, 1, &error);
    if (!destination) {
        ns::log(QStringLiteral("Could not make an image destination to %1").arg(url.toString()));
        return false;
    }
    destination->addImage(image, properties);
    if (!destination->finalize(&error)) {
        ns::log(QStringLiteral("CGImageDestinationFinalize failed for %1 / %2").arg(type, url.toString()));
        return false;
    }
    return true;
}

bool GVWriteCGImageToFileWithUTIAndOptions(const cg::ImageRef &image, const QString &path,
                                           const QString &type, const QVariantMap &properties) {
    return GVWriteCGImageToURLWithUTIAndOptions(image, QUrl::fromLocalFile(path), type, properties);
}

bool GVWriteCGImageToFileWithUTI(const cg::ImageRef &image, const QString &path, const QString &type) {
    return GVWriteCGImageToFileWithUTIAndOptions(image, path, type, QVariantMap());
}

void GVWriteCGImageToFile(const cg::ImageRef &image, const QString &path) {
    const io::ImageDestinationRef destination = io::ImageDestination::createWithPath(path, io::kTypeTIFF, 1);
    if (!destination) return;
    destination->addImage(image, QVariantMap());
    ns::Error error;
    if (!destination->finalize(&error)) GV_LOG_HERE(error.localizedDescription());
}

// ---- pasteboard

bool GVHasImageOnPasteboard(const QMimeData *pasteboard) {
    if (!pasteboard) return false;
    if (pasteboard->hasImage()) return true;
    if (pasteboard->hasFormat(formatForType(io::kTypeTIFF)) ||
        pasteboard->hasFormat(formatForType(io::kTypePDF)))
        return true;
    for (const QUrl &url : pasteboard->urls())
        if (url.isLocalFile() && !io::typeForExtension(QFileInfo(url.toLocalFile()).suffix()).isEmpty())
            return true;
    return false;
}

cg::ImageRef GVCreateImageFromPasteboard(const QMimeData *pasteboard) {
    if (!pasteboard) return nullptr;
    // A layer session id goes to the installed provider first. Without a provider, or when it
    // returns no image for the id, the formats below are tried.
    if (pasteboard->hasFormat(GVLayerSessionIdPasteboardType)) {
        const QString sessionId = QString::fromUtf8(pasteboard->data(GVLayerSessionIdPasteboardType));
        const GVLayerImageProvider provider = service(&Services::layerImage);
        if (provider)
            if (cg::ImageRef image = provider(sessionId)) return image;
    }
    const QString type = firstOfferedType(pasteboard, false);
    if (!type.isEmpty()) {
        bool noURL = false;
        const io::ImageSourceRef source = sourceForPasteboardType(pasteboard, type, &noURL);
        if (noURL) return nullptr;
        if (source) {
            if (cg::ImageRef image = source->createImageAtIndex(0)) return image;
        } else {
            ns::log(QStringLiteral("Could not turn the file into an image"));
        }
    }
    if (pasteboard->hasImage())
        return GVCreateImageFromNSImage(qvariant_cast<QImage>(pasteboard->imageData()));
    return nullptr;
}

QSizeF GVSizeOfImageOnPasteboard(const QMimeData *pasteboard) {
    if (!pasteboard) return {};
    QSizeF size;
    const QString type = firstOfferedType(pasteboard, true);
    if (type == GVShapeLayerPasteboardType) {
        const QVariantMap archive =
            ns::PropertyList::propertyListWithData(pasteboard->data(GVShapeLayerPasteboardType)).toMap();
        QRectF united;
        // Marks whether a first rectangle was taken, because a union started from an empty one
        // would draw in the point (0, 0). Bounds of {{10, 20}, {30, 40}} and {{100, 0}, {10, 10}}
        // reach from (10, 0) to (110, 60), a size of 100 × 60. Graphics without bounds are left
        // out.
        bool any = false;
        for (const QVariant &graphic : archive.value(QStringLiteral("GraphicsList")).toList()) {
            const QVariant bounds = graphic.toMap().value(QStringLiteral("Bounds"));
            if (!bounds.isValid()) continue;
            const QRectF r = rectFromString(bounds.toString());
            // The plain union: smallest origin and largest far edge, empty rectangles included.
            united = any ? QRectF(QPointF(std::min(united.left(), r.left()), std::min(united.top(), r.top())),
                                  QPointF(std::max(united.right(), r.right()),
                                          std::max(united.bottom(), r.bottom())))
                         : r;
            any = true;
        }
        size = any ? united.size() : QSizeF();
    } else if (!type.isEmpty()) {
        bool noURL = false;
        const io::ImageSourceRef source = sourceForPasteboardType(pasteboard, type, &noURL);
        if (noURL) return {};
        if (!source) {
            ns::log(QStringLiteral("Could not turn the file into an image"));
        } else {
            const QVariantMap properties = source->copyPropertiesAtIndex(0);
            // The properties give the size without decoding the pixels; the image is decoded only
            // when there are none.
            if (!properties.isEmpty()) {
                size = QSizeF(properties.value(io::kPropertyPixelWidth).toInt(),
                              properties.value(io::kPropertyPixelHeight).toInt());
            } else if (cg::ImageRef image = source->createImageAtIndex(0)) {
                size = QSizeF(double(image->width()), double(image->height()));
            }
        }
    }
    // isEmpty() is true when either side is 0 or less, so a size left unset by the branches above
    // is taken from the pasteboard's plain image, if it has one.
    if (size.isEmpty() && pasteboard->hasImage()) {
        const QImage image = qvariant_cast<QImage>(pasteboard->imageData());
        if (!image.isNull()) size = QSizeF(image.size());
    }
    return size;
}

// ---- services

void GVSetLayerImageProvider(GVLayerImageProvider provider) {
    setService(&Services::layerImage, std::move(provider));
}
void GVSetOrviaFileImageReader(GVFileImageReader reader) {
    setService(&Services::orviaFile, std::move(reader));
}
void GVSetWebPDataEncoder(GVImageDataEncoder encoder) {
    setService(&Services::webp, std::move(encoder));
}
void GVSetJPEGXLDataEncoder(GVImageDataEncoder encoder) {
    setService(&Services::jpegXL, std::move(encoder));
}

// ---- The photo-editing hand-off ----

namespace {

const QString photosEditSaveToPathKey = QStringLiteral("KLPhotosEditSaveToPath");
const QString photosEditMarker = QStringLiteral("(com.kestrelloom.photoedit.rawto.");

// The program writes its own format and every type an image destination encodes.
bool isWritableHandOffType(const QString &type) {
    if (type.isEmpty()) return false;
    if (type == QLatin1String("com.kestrelloom.orvia")) return true;
    return io::ImageDestination::typeIdentifiers().contains(type);
}

// Only a target beside the handed-over file, not a link, of a writable type.
bool acceptableHandOffTarget(const QString &sourcePath, const QString &targetPath, const QString &type) {
    // The target comes from a file attribute or a file name, so it is tested before a caller is
    // told to write there. Folders are compared in canonical form, which makes two spellings of
    // one folder equal. A link is refused because writing through it could land in another folder.
    const QFileInfo source(sourcePath), target(targetPath);
    QString reason;
    if (!target.isAbsolute())
        reason = QStringLiteral("it is not an absolute path");
    else if (target.isSymLink())
        reason = QStringLiteral("it is a symbolic link");
    else if (QFileInfo(target.absolutePath()).canonicalFilePath() != source.absoluteDir().canonicalPath() ||
             target.fileName().isEmpty() || target.fileName() == QLatin1String(".") ||
             target.fileName() == QLatin1String(".."))
        reason = QStringLiteral("it is not in the folder of the handed-over file");
    else if (!isWritableHandOffType(type))
        reason = QStringLiteral("Orvia cannot write its type");
    if (reason.isEmpty()) return true;
    GVLog(QStringLiteral("Not saving the handed-over file %1 to %2: %3").arg(sourcePath, targetPath, reason));
    return false;
}

} // namespace

// Finds where a handed-over photo is to be saved and in which type, from the file's extended
// attribute or else from its name. The type and saveURL are written only on success, and either
// pointer may be null.
bool GVPhotosEditNewGetSaveFormatForURLAndName(const QUrl &url, QString *type, QUrl *saveURL) {
    if (url.isEmpty() || !url.isLocalFile()) return false;
    const QString path = QFileInfo(url.toLocalFile()).absoluteFilePath();
    const QString attribute =
        stringAttributeForKey(KLXAttributes::attributeKeysAndValuesForPath(path), photosEditSaveToPathKey);
    QString targetPath, targetType;
    if (!attribute.isEmpty()) {
        targetPath = attribute;
        targetType = ns::TypeIdentifier::typeWithFilenameExtension(QFileInfo(attribute).suffix());
    }
    // Reached without an attribute and also when its extension has no known type; the name then
    // replaces both values.
    if (targetType.isEmpty()) {
        const QFileInfo file(path);
        const QString name = file.fileName();
        // For a name made of "IMG_1", the marker, "jpeg" and ").tiff", the text between the marker
        // and ")." is the extension jpeg, and the target becomes IMG_1.jpeg in the same folder. A
        // name without the marker or the closing part names no target.
        const qsizetype marker = name.indexOf(photosEditMarker);
        if (marker < 0) return false;
        const qsizetype start = marker + photosEditMarker.size();
        const qsizetype end = name.indexOf(QStringLiteral(")."), start);
        if (end < 0) return false;
        const QString extension = name.mid(start, end - start);
        if (extension.isEmpty() || extension.contains(QLatin1Char('/'))) return false;
        targetPath = file.dir().filePath(name.left(marker) + QLatin1Char('.') + extension);
        targetType = ns::TypeIdentifier::typeWithFilenameExtension(extension);
        if (targetType.isEmpty()) return false;
    }
    if (!acceptableHandOffTarget(path, targetPath, targetType)) return false;
    if (type) *type = targetType;
    if (saveURL) *saveURL = QUrl::fromLocalFile(QFileInfo(targetPath).absoluteFilePath());
    return true;
}
