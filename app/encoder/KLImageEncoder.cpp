// The encoder's state, its options and the preparation of the picture (trim, scale, alpha, depth,
// matte, profile, metadata) before one encoding by type. The encoding itself never changes the
// caller's context or image: every step that alters the picture works on a new one.

#include "encoder/KLImageEncoder.h"

#include "cg/PDFContext.h"
#include "ci/CIContext.h"
#include "foundation/GVBitmapContext.h"
#include "foundation/GVImageConversions.h"
#include "foundation/GVLog.h"
#include "foundation/GVPixelScan.h"
#include "foundation/KLBitmapContext.h"
#include "foundation/KLColorArchive.h"
#include "foundation/KLFileUtilities.h"
#include "foundation/KLPixelTrim.h"
#include "io/ImageProperties.h"
#include "io/ImageTypes.h"
#include "ns/Application.h"
#include "ns/Dispatch.h"
#include "ns/TypeIdentifier.h"
#include "ns/UserDefaults.h"
#include "psd/KLPSD.h"
#include "psd/KLPSDLayer.h"

#include <QFile>
#include <cmath>

namespace {

// Compared with the raw type in isProviderType: SVG has no writer of its own here, so without data
// from a provider encodePreparedImageOnce refuses it.
const QString svgType = QStringLiteral("public.svg-image");

bool isPDFType(const QString &type) {
    return type == io::kTypePDF;
}

} // namespace

KLImageEncoder::KLImageEncoder() = default;
KLImageEncoder::~KLImageEncoder() = default;

std::shared_ptr<KLImageEncoder> KLImageEncoder::encoderWithUTI(const QString &type) {
    auto encoder = std::make_shared<KLImageEncoder>();
    encoder->setValueForEncodingOption(type, KLImageEncodeUTI);
    return encoder;
}

// ---- State ----

QVariantMap KLImageEncoder::options() const {
    // Answers a copy made under the lock, as the other accessors do, so a caller can go on reading
    // it while another thread stores new options. The mutex isn't recursive: no method that holds
    // it may call an accessor.
    std::lock_guard lock(mutex_);
    return options_;
}
void KLImageEncoder::setOptions(const QVariantMap &options) {
    std::lock_guard lock(mutex_);
    options_ = options;
}
QVariantMap KLImageEncoder::properties() const {
    std::lock_guard lock(mutex_);
    return properties_;
}
void KLImageEncoder::setProperties(const QVariantMap &properties) {
    std::lock_guard lock(mutex_);
    properties_ = properties;
}
QVariantMap KLImageEncoder::CIContextProperties() const {
    std::lock_guard lock(mutex_);
    return ciContextProperties_;
}
void KLImageEncoder::setCIContextProperties(const QVariantMap &properties) {
    std::lock_guard lock(mutex_);
    ciContextProperties_ = properties;
}
ns::Error KLImageEncoder::lastEncodingError() const {
    std::lock_guard lock(mutex_);
    return lastEncodingError_;
}
std::shared_ptr<KLImageEncodingDataProvider> KLImageEncoder::encodingDataProvider() const {
    std::lock_guard lock(mutex_);
    // The provider is held weakly, so this is null once its owner has let go of it. The caller
    // must keep the returned pointer for as long as it uses the provider, as dataFromProvider
    // does.
    return provider_.lock();
}
void KLImageEncoder::setEncodingDataProvider(const std::shared_ptr<KLImageEncodingDataProvider> &provider) {
    std::lock_guard lock(mutex_);
    provider_ = provider;
}
std::shared_ptr<KLImageEncoderProgressDelegate> KLImageEncoder::progressDelegate() const {
    std::lock_guard lock(mutex_);
    return progressDelegate_.lock();
}
void KLImageEncoder::setProgressDelegate(const std::shared_ptr<KLImageEncoderProgressDelegate> &delegate) {
    std::lock_guard lock(mutex_);
    progressDelegate_ = delegate;
}

// Takes the mutex itself, so it must be called with the mutex free. The empty array lets a caller
// record the error and leave in one return statement.
QByteArray KLImageEncoder::failWith(KLImageEncoderErrorCode code, const QString &message) {
    std::lock_guard lock(mutex_);
    lastEncodingError_ = ns::Error(KLImageEncoderErrorDomain, int(code), message);
    return QByteArray();
}

// ---- Options ----

QString KLImageEncoder::uti() const {
    std::lock_guard lock(mutex_);
    return options_.value(KLImageEncodeUTI).toString();
}

// Only the file's name and extension need this mapping. The encoding goes by the raw identifier,
// because MozJPEG, for example, has a writer of its own although its files are ordinary JPEG
// files.
QString KLImageEncoder::massageUTIToValidType(const QString &type) {
    if (type == kUTTypeKLAnimatedGIF) return io::kTypeGIF;
    if (type == kUTTypeKLAnimatedPNG) return io::kTypePNG;
    if (type == kUTTypeKLMultiPageTIFF) return io::kTypeTIFF;
    if (type == kUTTypeKLLayerdPhotoshop) return kUTTypeKLPhotoshopImage;
    if (type == kUTTypeKLMozJPEG) return io::kTypeJPEG;
    return type;
}

// Asks the system's type table first and the image library's second, so a type that only the
// second one knows still gets its extension. The name never ends up without one: the last resort
// is "unknown".
QString KLImageEncoder::fileExtension() const {
    const QString type = massageUTIToValidType(uti());
    QString extension = ns::TypeIdentifier::preferredFilenameExtension(type);
    if (extension.isEmpty()) extension = io::preferredExtension(type);
    return extension.isEmpty() ? QStringLiteral("unknown") : extension;
}

bool KLImageEncoder::hasOpt(const QString &key) const {
    std::lock_guard lock(mutex_);
    return options_.contains(key);
}
bool KLImageEncoder::boolOpt(const QString &key) const {
    std::lock_guard lock(mutex_);
    return options_.value(key).toBool();
}
qint64 KLImageEncoder::intOpt(const QString &key) const {
    std::lock_guard lock(mutex_);
    const QVariant value = options_.value(key);
    // A number given as a real (a preset's 300.0) reads as its whole part, as the platform's number does.
    return value.typeId() == QMetaType::Double ? qint64(value.toDouble()) : value.toLongLong();
}
quint64 KLImageEncoder::uintOpt(const QString &key) const {
    std::lock_guard lock(mutex_);
    const QVariant value = options_.value(key);
    // Converting a negative, infinite or NaN double to an unsigned integer is undefined in C++, so
    // those read as 0. A positive real loses its fraction: 1500.7 reads as 1500.
    if (value.typeId() == QMetaType::Double) {
        const double d = value.toDouble();
        return d > 0 && std::isfinite(d) ? quint64(d) : 0;
    }
    return value.toULongLong();
}
double KLImageEncoder::floatOpt(const QString &key) const {
    std::lock_guard lock(mutex_);
    return options_.value(key).toDouble();
}
void KLImageEncoder::setValueForEncodingOption(const QVariant &value, const QString &key) {
    std::lock_guard lock(mutex_);
    // Removing the key is not the same as storing 0 or false. Several steps of the encoding ask
    // whether the key is present, and an absent key leaves the caller's properties as they are.
    if (value.isValid())
        options_.insert(key, value);
    else
        options_.remove(key);
}

// ---- Types ----

bool KLImageEncoder::isLossyStillType(const QString &type) {
    // Decides two things in encodeUnguarded: whether a target file size is accepted, and whether
    // quality and progressive settings are put into the properties. The identifier is the raw one,
    // so MozJPEG has to be listed beside JPEG.
    return type == io::kTypeJPEG || type == kUTTypeKLJPEG2000 || type == kUTTypeKLJPEGXL ||
           KLUTIIsWebP(type) || type == io::kTypeHEIC || type == kUTTypeKLMozJPEG || type == kUTTypeKLAVIF;
}

// For these types the provider is asked first. PDF is the one among them that can also be made
// from the picture alone; the others give empty data when the provider has none.
bool KLImageEncoder::isProviderType(const QString &type) {
    return type == kUTTypeKLLayerdPhotoshop || type == kUTTypeKLAnimatedGIF || type == kUTTypeKLAnimatedPNG ||
           isPDFType(type) || type == svgType || type == kUTTypeKLMultiPageTIFF;
}

cg::ColorSpaceRef KLImageEncoder::sRGBProfile() {
    // A function-local static is initialised once, even when several threads arrive together.
    // Sharing one object also lets matted test with a plain comparison whether it is already using
    // this space.
    static const cg::ColorSpaceRef space = cg::ColorSpace::sRGB();
    return space;
}

cg::ColorSpaceRef KLImageEncoder::genericGrayGamma22Profile() {
    static const cg::ColorSpaceRef space = cg::ColorSpace::genericGrayGamma22();
    return space;
}

// ---- Encoding ----

QByteArray KLImageEncoder::encodeContext(const cg::BitmapContextRef &context) {
    return encode(context, nullptr);
}

QByteArray KLImageEncoder::encodeImage(const cg::ImageRef &image) {
    return encode(nullptr, image);
}

// The callers pass either a context or an image and leave the other null. This is the barrier for
// exceptions: none that is thrown during the encoding on this thread reaches the caller, who gets
// empty data instead.
QByteArray KLImageEncoder::encode(cg::BitmapContextRef context, cg::ImageRef image) {
    try {
        return encodeUnguarded(std::move(context), std::move(image));
    } catch (...) {
        // The application's exception report, on its own thread.
        const std::exception_ptr exception = std::current_exception();
        // Calling uti() is possible here because unwinding has already released any lock_guard on
        // the mutex. The exception pointer is copied into the block, which keeps the exception
        // alive until the main thread reports it. No encoding error is set on this path.
        GVLog(QStringLiteral("An exception was thrown while encoding %1").arg(uti()));
        if (ns::Application *application = ns::Application::sharedApplication())
            ns::dispatchAsyncMain([application, exception] { application->reportException(exception); });
        return QByteArray();
    }
}

namespace {

// A whole number of bytes in 1 … 2^64 − 1, given as a number (not as text, data or a boolean).
bool isValidByteCount(const QVariant &value) {
    // The type is looked at before the value because a QVariant would readily turn the text "5000"
    // or the boolean true into a number.
    const int type = value.typeId();
    if (type == QMetaType::QString || type == QMetaType::QByteArray || type == QMetaType::Bool ||
        !value.canConvert<double>())
        return false;
    // Unsigned 64-bit values are compared as integers. As a double, 2^64 − 1 rounds up to 2^64 and
    // would fail the upper bound below, although it is a valid count.
    if (type == QMetaType::ULongLong || type == QMetaType::ULong) return value.toULongLong() >= 1;
    // Reals are accepted when they are whole: 20000.0 passes, while 1500.5, 0.5, NaN and infinity
    // are refused.
    const double d = value.toDouble();
    return std::isfinite(d) && d >= 1 && d < 18446744073709551616.0 && std::floor(d) == d;
}

// The matte colour of the options: a four-component (RGB and alpha) colour, else white.
cg::Color matteColorOf(const QVariant &value) {
    cg::Color color;
    // The colour may come as a colour object or as its archived bytes. Anything else, or an
    // archive that yields no usable colour, leads to white.
    if (value.canConvert<cg::Color>() && value.typeId() == qMetaTypeId<cg::Color>())
        color = value.value<cg::Color>();
    else if (value.typeId() == QMetaType::QByteArray)
        color = klColorFromArchivedData(value.toByteArray(), nullptr);
    // A grey colour has two components and a CMYK one five, counting alpha, so both fall back to
    // white here and are not converted.
    if (color.isValid() && color.numberOfComponents() == 4 && color.colorSpace() &&
        color.colorSpace()->model() == cg::ColorSpaceModel::RGB)
        return color;
    return cg::Color::rgb(1, 1, 1, 1);
}

// Limits the matte context to 8, 16 or 32 bits per component. An image of 5 or 10 bits, for
// example, is drawn at 8.
size_t matteDepth(size_t bits) {
    return bits == 8 || bits == 16 || bits == 32 ? bits : 8;
}

} // namespace

// Draws the image over an opaque fill in a new context without alpha and answers that picture, or
// null when no context can be made. On null the caller keeps the picture with its alpha and
// doesn't mark it as opaque.
cg::ImageRef KLImageEncoder::matted(const cg::ImageRef &image) {
    const cg::Color color = matteColorOf(options().value(KLImageEncodeMatteColorData));
    const cg::ColorSpaceRef own = image->colorSpace();
    const size_t bits = image->bitsPerComponent();
    cg::ColorSpaceRef space;
    size_t depth = matteDepth(bits);
    // An RGB picture keeps its own space, so flattening doesn't change its profile. Grey is kept
    // at 8 and 16 bits only; grey at other depths, CMYK, indexed and untagged pictures are drawn
    // in sRGB.
    if (own && own->model() == cg::ColorSpaceModel::RGB) {
        space = own;
    } else if (own && own->model() == cg::ColorSpaceModel::Monochrome && (bits == 8 || bits == 16)) {
        space = own;
        depth = bits;
    } else {
        space = sRGBProfile();
    }
    cg::BitmapContextRef target =
        KLCGBitmapContextCreateSkipAlpha(space, depth, double(image->width()), double(image->height()));
    // A second attempt makes sense only when the first used another space. The depth stays the
    // same, so a 16-bit grey picture is tried again as 16-bit sRGB.
    if (!target && space != sRGBProfile()) {
        // A grey space this platform cannot draw opaque: its colours in sRGB.
        space = sRGBProfile();
        target =
            KLCGBitmapContextCreateSkipAlpha(space, depth, double(image->width()), double(image->height()));
    }
    if (!target) {
        GVLog(
            QStringLiteral("Couldn't make a matte context for %1 at %2 bits per component - encoding without "
                           "a matte.")
                .arg(space ? space->debugDescription() : QStringLiteral("(null)"))
                .arg(depth));
        return nullptr;
    }
    const QRectF bounds(0, 0, double(image->width()), double(image->height()));
    // The matte's own alpha is ignored, since a translucent fill would not give the chosen colour.
    // The fill has to come before the image, whose transparent parts then show it.
    target->setFillColor(color.withAlpha(1.0));
    target->fillRect(bounds);
    target->drawImage(bounds, image);
    return target->createImage();
}

// Local references carry the picture through the steps. When image is set it is the current
// picture; when it is null, work holds it. A step that makes a new picture must keep to this, or
// later steps go on with the old one.
QByteArray KLImageEncoder::encodeUnguarded(cg::BitmapContextRef context, cg::ImageRef image) {
    // 1. A fresh error; the type and the caller's properties.
    {
        // The inner block releases the mutex before options() below locks it again; holding it any
        // longer would deadlock.
        std::lock_guard lock(mutex_);
        lastEncodingError_ = ns::Error();
    }
    // Both maps are copies. Changes to props stay within this encoding, and the encoder's own
    // properties remain what the caller set. The intOpt and uintOpt calls further down read the
    // live options instead, so the options should not be changed while an encoding runs.
    const QVariantMap opts = options();
    const QString type = opts.value(KLImageEncodeUTI).toString();
    QVariantMap props = properties();

    // 2. A target size is a whole positive byte count, for a lossy still type without lossless.
    if (opts.contains(KLImageEncodeTargetFileSize)) {
        // Checked before any work on the picture. An explicit target of 0 is refused here, while
        // an absent one reads as 0 at the end and means a single encoding. The lossless option
        // rules out a target for every type, even one that can't be lossless.
        if (!isValidByteCount(opts.value(KLImageEncodeTargetFileSize)) || !isLossyStillType(type) ||
            opts.value(KLImageEncodeLosslessEncoding).toBool())
            return failWith(KLImageEncoderErrorCode::InvalidTarget,
                            QStringLiteral("Target file size requires a positive integer byte count and a "
                                           "supported lossy still-image format."));
    }

    // 3. Metadata.
    if (opts.value(KLImageEncodeRemoveMetadata).toBool()) props = QVariantMap();

    // 4. Resolution.
    if (opts.contains(KLImageEncodeShouldAssignDPI)) {
        // This follows the removal of metadata, so a resolution that was asked for is written even
        // then. There are three cases: on with a DPI value sets both axes, off or on without a
        // value removes the caller's resolution, and an absent option leaves it alone.
        if (opts.value(KLImageEncodeShouldAssignDPI).toBool() && opts.contains(KLImageEncodeDPI)) {
            const double dpi = opts.value(KLImageEncodeDPI).toDouble();
            props.insert(io::kPropertyDPIWidth, dpi);
            props.insert(io::kPropertyDPIHeight, dpi);
        } else {
            props.remove(io::kPropertyDPIWidth);
            props.remove(io::kPropertyDPIHeight);
        }
    }

    // 5. TIFF compression.
    if ((type == io::kTypeTIFF || type == kUTTypeKLMultiPageTIFF) &&
        opts.contains(KLImageEncodeTIFFCompressionAlgorithm)) {
        // The dictionary is taken out, changed and put back, so other TIFF entries of the caller
        // survive. When there was none, a new one is made.
        QVariantMap tiff = props.value(io::kPropertyTIFFDictionary).toMap();
        tiff.insert(io::kPropertyTIFFCompression, uint(uintOpt(KLImageEncodeTIFFCompressionAlgorithm)));
        props.insert(io::kPropertyTIFFDictionary, tiff);
    }

    // 6. Trim to the part that differs from the edge colour.
    cg::BitmapContextRef work = context;
    if (opts.value(KLImageEncodeShouldTrim).toBool()) {
        // The trim reads pixels from a context, so an image is first drawn into one. If that
        // fails, the picture goes on untrimmed.
        if (!work) work = KLCreateCGContextRefFromImage(image);
        if (work) {
            const KLPixelValue edge = KLPixelValueForEdgeInBitmapContext(work).value_or(KLPixelValue());
            const QRectF bounds = KLTrimBoundsForBitmapContextUsingPixelBoundedByWH(work, edge, work->width(),
                                                                                    work->height(), 0);
            // Empty bounds mean there is nothing to cut out, and the whole picture is kept, since
            // a file can't hold a picture without pixels.
            if (bounds.width() > 0 && bounds.height() > 0) {
                if (cg::BitmapContextRef part = GVCGBitmapContextCreateContextFromFrame(work, bounds)) {
                    work = part;
                    // Without this the untrimmed image would win over the trimmed context in the
                    // steps below.
                    image = nullptr;
                }
            }
        }
    }

    // 7. Scale, only when both sides are given.
    const qint64 scaledWidth = intOpt(KLImageEncodeScaledWidth),
                 scaledHeight = intOpt(KLImageEncodeScaledHeight);
    // Runs after the trim, so the given size is that of the trimmed picture. An absent side reads
    // as 0: a width of 200 without a height scales nothing. The sides are used as given, with no
    // regard to proportion.
    if (scaledWidth > 0 && scaledHeight > 0) {
        const cg::ImageRef source = image ? image : (work ? work->createImage() : nullptr);
        if (cg::BitmapContextRef scaled =
                KLCreateScaledCGContextToSize(source, double(scaledWidth), double(scaledHeight))) {
            work = scaled;
            // The image replaces whatever was there, so both the alpha test and the picture that
            // is encoded come from the scaled pixels.
            image = scaled->createImage();
        }
    }

    // 8. Alpha.
    const bool hasAlpha = work && !image ? KLCGContextHasAlphaPixels(work) : KLCGImageHasAlphaPixels(image);
    // Only the absence of alpha is recorded; when there is some, the caller's entry stays as it
    // was. The result is also kept for the matte step, which skips pictures without alpha.
    if (!hasAlpha) props.insert(io::kPropertyHasAlpha, false);
    cg::ImageRef picture = image ? image : (work ? work->createImage() : nullptr);
    if (!picture) {
        GVLog(QStringLiteral("There is no picture to encode as %1").arg(type));
        return QByteArray();
    }

    // 9. Depth.
    if (opts.contains(KLImageEncodeBitsPerComponent)) {
        const qint64 bits = intOpt(KLImageEncodeBitsPerComponent);
        // The wanted depth is recorded even when the pixels are left alone, as they are when the
        // picture already has as many bits or more.
        props.insert(io::kPropertyDepth, bits);
        if (bits > qint64(picture->bitsPerComponent())) {
            // Rounds up to the next depth that pixels are stored in: 10 bits asked of an 8-bit
            // picture give 16-bit pixels, while the recorded depth stays 10. If the conversion
            // fails, the picture keeps its depth.
            const size_t family = bits <= 8 ? 8 : bits <= 16 ? 16 : 32;
            if (cg::ImageRef deeper = KLCreateCGImageFromImageWithBitsPerComponent(picture, family))
                picture = deeper;
        }
    }

    // 10. Matte: JPEG always, other types when asked.
    const bool jpeg = type == io::kTypeJPEG || type == kUTTypeKLMozJPEG;
    // JPEG can't store alpha, so it is flattened even when the matte option is off. The matte
    // comes after the depth step, to blend at the deeper pixels, and before the profile step,
    // which then treats the matte colour like the rest of the picture.
    if (hasAlpha && (jpeg || opts.value(KLImageEncodeMatteColorEnabled).toBool())) {
        if (cg::ImageRef flat = matted(picture)) {
            picture = flat;
            props.insert(io::kPropertyHasAlpha, false);
        }
    }

    // 11. Colour profile.
    cg::ColorSpaceRef profile;
    // The order of the tests matters: the conversion in the second one fills in the profile that
    // the later ones use. A picture already in that space is not copied, and if the copy fails the
    // picture keeps the space it had.
    if (opts.contains(KLImageEncodeColorProfile) &&
        ci::CIColorSpaceFromVariant(opts.value(KLImageEncodeColorProfile), &profile) && profile &&
        !cg::ColorSpace::equal(profile, picture->colorSpace())) {
        const cg::ImageRef copy = opts.value(KLImageEncodeMatchProfileColors).toBool()
                                      ? KLCreateCGImageWithMatchToColorSpace(picture, profile)
                                      : KLCreateCGImageWithTaggedColorSpace(picture, profile);
        if (copy) picture = copy;
    }

    // 12. Lossy settings.
    if (isLossyStillType(type)) {
        // Clamped to 0…1, so a stored 1.4 counts as 1.0. Without the option, a quality already in
        // the caller's properties stays and is the ceiling of a size search.
        if (opts.contains(KLImageEncodeCompressionQuality))
            props.insert(io::kDestinationLossyCompressionQuality,
                         std::clamp(opts.value(KLImageEncodeCompressionQuality).toDouble(), 0.0, 1.0));
        const bool losslessCapable = KLUTIIsWebP(type) || type == kUTTypeKLJPEGXL || type == kUTTypeKLAVIF;
        // Lossless wins over quality: the quality is taken out even if it was set just above. For
        // JPEG, HEIC and JPEG 2000 the option changes nothing here.
        if (losslessCapable && opts.value(KLImageEncodeLosslessEncoding).toBool()) {
            props.remove(io::kDestinationLossyCompressionQuality);
            props.insert(io::kDestinationLossless, true);
        }
        QVariantMap jfif = props.value(io::kPropertyJFIFDictionary).toMap();
        if (opts.contains(KLImageEncodeProgressiveEncoding))
            jfif.insert(io::kPropertyJFIFIsProgressive,
                        opts.value(KLImageEncodeProgressiveEncoding).toBool());
        props.insert(io::kPropertyJFIFDictionary, jfif);
    }

    // 13. Provider types.
    QByteArray data;
    // The provider is given only the encoder, not the prepared picture or the local properties.
    // Trim, scale, matte and the other steps above therefore reach its data only as far as it
    // reads the options and applies them itself.
    if (isProviderType(type)) data = dataFromProvider();

    // 14. Everything else, and a provider type the provider had nothing for.
    if (data.isEmpty()) data = encodePreparedImage(picture, props, uintOpt(KLImageEncodeTargetFileSize));
    return data;
}

// The local shared pointer keeps the provider alive during the call. The mutex is not held
// meanwhile, because the provider may read the encoder's type and options.
QByteArray KLImageEncoder::dataFromProvider() {
    const std::shared_ptr<KLImageEncodingDataProvider> provider = encodingDataProvider();
    if (!provider) return QByteArray();
    const bool onMain =
        uti() == kUTTypeKLLayerdPhotoshop ||
        ns::UserDefaults::standardUserDefaults().boolForKey(QStringLiteral("mainThreadLayeredExport"));
    QByteArray data;
    // The block can capture by reference because this thread waits for it to finish. For the same
    // reason the main thread must not be blocked waiting for this encoding, or neither could go
    // on.
    if (onMain)
        ns::dispatchSyncMain([&] { data = provider->dataForImageEncoder(*this); });
    else
        data = provider->dataForImageEncoder(*this);
    return data;
}

// Chooses the writer by the raw type. The order matters for PDF, which is also a provider type and
// has to be answered before the test that refuses the rest of them.
QByteArray KLImageEncoder::encodePreparedImageOnce(const cg::ImageRef &image, const QVariantMap &properties) {
    const QString type = uti();
    if (type == io::kTypePNG) return makePNGDataFromImage(image, properties);
    if (type == kUTTypeKLMozJPEG) return makeMozJPEGDataFromImage(image, properties);
    if (KLUTIIsWebP(type)) return makeWebPFromImage(image, properties);
    if (type == kUTTypeKLJPEGXL) return makeJPEGXLFromImage(image, properties);
    if (isPDFType(type)) return makePDFFromImage(image, properties);
    if (type == kUTTypeKLAVIF) {
        // AVIF depends on an outside tool, so its availability is tested at each encoding. Without
        // the tool the result is empty and only logged, with no encoding error set.
        if (canEncodeAVIF()) return makeAVIFFromImage(image, properties);
        GVLog(QStringLiteral("Can't encode as AVIF!"));
        return QByteArray();
    }
    if (type == kUTTypeKLPhotoshopImage) {
        // The one-layer writer of the PSD files, through a private temporary file.
        const QString path = KLImageEncoderTemporaryFolder() + QStringLiteral("/%1.psd").arg(KLStringUUID());
        // The PSD writer works only with a file, so the bytes make a round trip through the
        // temporary folder. The unique name keeps encodings that run at the same time apart, and
        // the file is removed whether or not the writing worked.
        auto psd = KLPSD::create();
        psd->setColorSpace(image->colorSpace());
        // The resolution the other writers take from the properties.
        if (const double dpi = properties.value(io::kPropertyDPIWidth).toDouble(); dpi > 0)
            psd->setDpi(float(dpi));
        auto layer = KLPSDLayer::layerWithSize(QSizeF(double(image->width()), double(image->height())), psd);
        layer->setImage(image);
        ns::Error error;
        QByteArray data;
        if (layer->writeToFileAsPSD(path, &error)) {
            QFile file(path);
            if (file.open(QIODevice::ReadOnly)) data = file.readAll();
        } else {
            GVLog(QStringLiteral("Could not write the PSD file: %1").arg(error.description()));
        }
        QFile::remove(path);
        return data;
    }
    if (isProviderType(type)) {
        GVLog(QStringLiteral("Nothing to encode as %1: its data comes from the document").arg(type));
        return QByteArray();
    }
    return KLImageDataFromImageRefWithType(image, type, properties);
}

QByteArray KLImageEncoder::makePNGDataFromImage(const cg::ImageRef &image, const QVariantMap &properties) {
    QVariantMap props = properties;
    // Makes sure a PNG dictionary is present, an empty one if need be, and keeps the entries of
    // one that is already there.
    props.insert(io::kPropertyPNGDictionary, properties.value(io::kPropertyPNGDictionary).toMap());
    QByteArray png = KLImageDataFromImageRefWithType(image, io::kTypePNG, props);
    // Stored in the encoder's own options, where a caller can compare it with the size of the
    // final data. It is written before the test for empty data, so a failed encoding leaves 0.
    setValueForEncodingOption(quint64(png.size()), KLImageEncodePreOptimizedFileSize);
    if (png.isEmpty()) {
        GVLog(QStringLiteral("Couldn't make any PNG data to optimize."));
        return QByteArray();
    }
    if (boolOpt(KLImageEncodePNGShouldIndex)) {
        // Indexing runs before crushing, so the crusher works on the reduced picture. Cancelling
        // is tested before the empty result: a cancelled tool also gives no data, and that must
        // end the encoding, not fall back to the PNG from before.
        const QByteArray indexed = callPNGQuantWithData(png);
        if (cancelEncoding()) return QByteArray();
        if (indexed.isEmpty())
            GVLog(QStringLiteral("pngquant didn't give us any data back - using the unindexed PNG instead."));
        else
            png = indexed;
    }
    if (boolOpt(KLImageEncodePNGShouldCrush)) {
        const QByteArray crushed = callPNGCrushWithData(png);
        if (cancelEncoding()) return QByteArray();
        if (crushed.isEmpty())
            GVLog(QStringLiteral("pngcrush didn't give us any data back - using the uncrushed PNG instead."));
        else
            png = crushed;
    }
    return png;
}

QByteArray KLImageEncoder::makePDFFromImage(const cg::ImageRef &image, const QVariantMap &properties) {
    double resolution = properties.contains(io::kPropertyDPIWidth)
                            ? properties.value(io::kPropertyDPIWidth).toDouble()
                            : 72.0;
    // This lower-case key is a different one from "DPI", whose value arrives through the
    // properties. When it is present it wins, even over a resolution set there.
    if (hasOpt(QStringLiteral("dpi"))) {
        if (properties.contains(io::kPropertyDPIWidth))
            GVLog(QStringLiteral("Overriding CGProps DPI w/ encoder option dpi"));
        resolution = floatOpt(QStringLiteral("dpi"));
    }
    // Points per pixel: 300 dpi gives 0.24, so a picture 600 pixels wide makes a page of 144
    // points, and one of 101 pixels (24.24 points) a page of 25. Resolutions below 1 or not finite
    // give one point per pixel. The tiny amount subtracted below keeps rounding noise from adding
    // a point.
    const double scale = resolution < 1 || !std::isfinite(resolution) ? 1.0 : 72.0 / resolution;
    // The smallest whole-point box that holds the picture.
    const QRectF page(0, 0, std::ceil(double(image->width()) * scale - 1e-9),
                      std::ceil(double(image->height()) * scale - 1e-9));
    if (page.isEmpty()) return QByteArray();
    ns::Error error;
    cg::PDFContextRef pdf = cg::PDFContext::create(page, &error);
    if (!pdf) {
        GVLog(QStringLiteral("Could not make a PDF context: %1").arg(error.description()));
        return QByteArray();
    }
    pdf->beginPage(page);
    // The picture is drawn to fill the page, so where the size was rounded up it is stretched by
    // less than a point and leaves no blank edge.
    pdf->drawImage(page, image);
    pdf->endPage();
    // The document is complete only once it is closed, so its bytes are taken after that.
    pdf->close();
    return pdf->data();
}
