/*
 * Reads look-up-table files through OpenColorIO and applies them to images as a filter. A path
 * passes cheap file checks first; then a text table goes to OpenColorIO's own reader, while a
 * graded identity image is turned pixel by pixel into a 3D lattice, and both end as one CPU
 * processor held by an immutable table. The filter resolves its bookmark to a path when a table is
 * first needed and keeps the result in `table_`, guarded by `mutex_`. Its output encodes the
 * image, maps unpremultiplied rows through the table, converts back and then fades or blends over
 * the input.
 */
#include "filters/GVLUTFilter.h"

#include "filters/GVBlendMode.h"
#include "foundation/GVBitmapContext.h"
#include "foundation/GVCIImageAdditions.h"
#include "foundation/GVColorSpace.h"
#include "foundation/GVLog.h"
#include "foundation/KLFileUtilities.h"
#include "io/ImageSource.h"

#include "ci/CIColorKernel.h"

#include <OpenColorIO/OpenColorIO.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <algorithm>
#include <cmath>
#include <exception>
#include <vector>

namespace OCIO = OCIO_NAMESPACE;

// The header only declares this struct, so OpenColorIO's types stay within this file.
struct GVLUTTable::Processor {
    OCIO::ConstCPUProcessorRcPtr cpu;
};

namespace {

const QString kBookmarkKey = QStringLiteral("inputLUTDataBookmarkURL");
const QString kOpacityKey = QStringLiteral("inputOpacity");
const QString kBlendKey = QStringLiteral("inputBlendFilterCode");

QString tr(const char *text) {
    return QCoreApplication::translate("GVFilters", text);
}

// Both suffix tests compare with lower-case names, so the caller has to lower the suffix first.
bool isTextTable(const QString &suffix) {
    return suffix == QLatin1String("cube") || suffix == QLatin1String("3dl") ||
           suffix == QLatin1String("csp") || suffix == QLatin1String("spi3d");
}

bool isImageTable(const QString &suffix) {
    return suffix == QLatin1String("png") || suffix == QLatin1String("tif") ||
           suffix == QLatin1String("tiff");
}

// The lattice sizes a ".cube" header asks for, checked before the reader allocates anything for them.
bool checkCubeHeader(const QByteArray &data, QString *error) {
    qsizetype start = 0;
    while (start < data.size()) {
        qsizetype end = data.indexOf('\n', start);
        // A last line without a newline ends at the end of the data; `start` then moves past the
        // size and the loop stops.
        if (end < 0) end = data.size();
        const QByteArray line = data.mid(start, end - start).trimmed();
        start = end + 1;
        if (line.isEmpty() || line.startsWith('#')) continue;
        const bool is3D = line.startsWith("LUT_3D_SIZE");
        const bool is1D = line.startsWith("LUT_1D_SIZE");
        if (!is3D && !is1D) {
            // The header ends at the first data line.
            if (!line.front() || (line.front() >= '0' && line.front() <= '9') || line.front() == '-' ||
                line.front() == '.')
                return true;
            // Other keywords, such as TITLE or DOMAIN_MIN, are passed over, because a size line
            // may still follow them.
            continue;
        }
        bool ok = false;
        // Both keywords are 11 characters long, so "LUT_3D_SIZE 33" leaves "33". Text that is no
        // whole number clears `ok` and is refused like a size out of range.
        const long size = line.mid(11).trimmed().toLong(&ok);
        // The 3D limit is per channel: 256 already means 256³ = 16,777,216 lattice points, whereas
        // a 1D size is the whole entry count.
        const long limit = is3D ? GVLUTTable::kMaxCube3DSize : GVLUTTable::kMaxCube1DSize;
        if (!ok || size < 2 || size > limit) {
            // The quoted size is cut to 32 characters, which keeps the message short when the line
            // is malformed and long.
            if (error)
                *error = QStringLiteral("%1 %2 is outside 2 to %3")
                             .arg(QLatin1String(is3D ? "LUT_3D_SIZE" : "LUT_1D_SIZE"),
                                  QString::fromLatin1(line.mid(11).trimmed().left(32)))
                             .arg(limit);
            return false;
        }
    }
    // A file without any size line also passes; judging it is left to OpenColorIO.
    return true;
}

// Turns a transform into a processor for 32-bit float input and output, the format `apply` hands
// over. A raw configuration is enough because the transforms built here name no colour spaces.
// OpenColorIO reports failure by throwing, so callers must run this inside the try block of
// `tableWithPath`.
std::shared_ptr<const GVLUTTable::Processor> processorFor(const OCIO::ConstTransformRcPtr &transform) {
    OCIO::ConstConfigRcPtr config = OCIO::Config::CreateRaw();
    OCIO::ConstProcessorRcPtr processor = config->getProcessor(transform);
    auto result = std::make_shared<GVLUTTable::Processor>();
    result->cpu = processor->getOptimizedCPUProcessor(OCIO::BIT_DEPTH_F32, OCIO::BIT_DEPTH_F32,
                                                      OCIO::OPTIMIZATION_DEFAULT);
    return result;
}

// A graded identity image: pixel k holds the colour of lattice point (k mod N, k div N mod N, k div N²).
std::shared_ptr<const GVLUTTable::Processor> processorForImage(const QString &path, QString *error) {
    ns::Error readError;
    io::ImageSourceRef source = io::ImageSource::createWithPath(path, {}, &readError);
    cg::ImageRef image = source ? source->createImageAtIndex(0, &readError) : nullptr;
    if (!image) {
        if (error)
            *error =
                readError.description().isEmpty() ? QStringLiteral("not an image") : readError.description();
        return nullptr;
    }
    const size_t width = image->width(), height = image->height();
    const double pixels = double(width) * double(height);
    // The cube root is rounded and then checked by multiplying back. A 512 × 512 image has 262,144
    // pixels, giving n = 64 and 64³ = 262,144; a 100 × 100 image gives n = 22, but 22³ = 10,648 is
    // not 10,000, so it is refused.
    const long n = std::lround(std::cbrt(pixels));
    // The reader's lattice holds at most 129 points per channel.
    if (width != height || n < 2 || n > 129 || double(n) * n * n != pixels) {
        if (error)
            *error = QStringLiteral("%1x%2 is no identity image of 2 to 129 lattice points")
                         .arg(width)
                         .arg(height);
        return nullptr;
    }
    // The context takes the image's own colour space, so the table is built from values in that
    // encoding and not from converted ones.
    cg::BitmapContextRef context =
        GVCGBitmapContextCreate(image->colorSpace(), double(width), double(height));
    if (!context) {
        if (error) *error = QStringLiteral("could not read the image");
        return nullptr;
    }
    context->drawImage(QRectF(0, 0, double(width), double(height)), image);
    OCIO::Lut3DTransformRcPtr lut = OCIO::Lut3DTransform::Create(unsigned(n));
    lut->setInterpolation(OCIO::INTERP_TETRAHEDRAL);
    // `k` runs on across row ends, since lattice rows and image rows differ in length. With n = 64
    // and width 512, the pixel x = 70, y = 1 has k = 582 and fills red 582 mod 64 = 6, green 9 and
    // blue 0.
    long k = 0;
    for (size_t y = 0; y < height; ++y) {
        const uint8_t *row = context->scanLine(y);
        for (size_t x = 0; x < width; ++x, ++k) {
            const uint8_t *p = row + x * 4;
            // The bytes are premultiplied, so each colour is divided by alpha: 64 at alpha 128
            // gives 0.5. A pixel without coverage has no colour to recover and becomes black,
            // which also avoids dividing by zero.
            float c[3];
            for (int i = 0; i < 3; ++i)
                c[i] = p[3] == 0 ? 0.0f : std::min(1.0f, float(p[i]) / float(p[3]));
            lut->setValue(unsigned(k % n), unsigned(k / n % n), unsigned(k / (n * n)), c[0], c[1], c[2]);
        }
    }
    return processorFor(lut);
}

// The one list of inputs behind both the constructor's keys and the class attributes, so an input
// added here reaches both. It is rebuilt on each call, and the display names are translated at
// that moment.
std::vector<GVImageFilter::Input> filterInputs() {
    GVImageFilter::Input image = GVImageFilter::imageInput(ci::kCIInputImageKey);
    image.second.insert(ci::kCIAttributeClass, QStringLiteral("CIImage"));
    return {image,
            {kBookmarkKey, QVariantMap{{ci::kCIAttributeDisplayName, tr("LUT")},
                                       {ci::kCIAttributeClass, QStringLiteral("NSData")},
                                       {GVInputKeyControllerClassName,
                                        QStringLiteral("GVZaredaAttributePullDownPresetInputKeyController")},
                                       {ci::kCIAttributeDefault, QByteArray()}}},
            GVImageFilter::numberInput(kOpacityKey, ci::kCIAttributeTypeDistance, tr("Opacity"), 1.0, {}, {},
                                       0.0, 1.0, {{GVDisplayAsPercentage, true}}),
            {kBlendKey, QVariantMap{{GVUsesBlendMenu, true},
                                    {ci::kCIAttributeClass, QStringLiteral("NSNumber")},
                                    {ci::kCIAttributeName, kBlendKey},
                                    {ci::kCIAttributeDefault, 0},
                                    {ci::kCIAttributeDisplayName, tr("Blending")}}}};
}

} // namespace

// The checks run from cheap to costly, and nothing is opened until type and size have passed. The
// helpers for images and ".cube" headers write `error` themselves, which is why their failures
// return nullptr directly and do not go through `fail`.
GVLUTTableRef GVLUTTable::tableWithPath(const QString &path, QString *error) {
    auto fail = [error](const QString &message) {
        if (error) *error = message;
        return GVLUTTableRef();
    };
    const QFileInfo info(path);
    // The path comes from a document: read only a regular file of a table type within the size limit.
    if (path.isEmpty() || !info.exists()) return fail(QStringLiteral("no such file"));
    if (!info.isFile()) return fail(QStringLiteral("not a regular file"));
    if (!info.isReadable()) return fail(QStringLiteral("not readable"));
    // Only the part after the last dot counts, in any case: "film.v2.CUBE" is treated as "cube".
    const QString suffix = info.suffix().toLower();
    if (!isTextTable(suffix) && !isImageTable(suffix))
        return fail(
            QStringLiteral("not a look-up-table file (.cube, .3dl, .csp, .spi3d, .png, .tif, .tiff)"));
    if (info.size() > kMaxFileBytes)
        return fail(QStringLiteral("%1 bytes is above the limit of %2").arg(info.size()).arg(kMaxFileBytes));
    const QString absolute = info.absoluteFilePath();
    // OpenColorIO throws on files it cannot read; the handler turns that into the same nullptr and
    // message as the other failures, so callers need no handler for these errors.
    try {
        std::shared_ptr<const Processor> processor;
        if (isImageTable(suffix)) {
            processor = processorForImage(absolute, error);
            if (!processor) return nullptr;
        } else {
            if (suffix == QLatin1String("cube")) {
                QFile file(absolute);
                if (!file.open(QIODevice::ReadOnly)) return fail(file.errorString());
                // The read is bounded as well, so a file that grew after the size check still
                // cannot fill more memory than the limit.
                if (!checkCubeHeader(file.read(kMaxFileBytes), error)) return nullptr;
            }
            OCIO::FileTransformRcPtr transform = OCIO::FileTransform::Create();
            // The absolute path keeps the lookup independent of the working directory.
            transform->setSrc(absolute.toStdString().c_str());
            transform->setInterpolation(OCIO::INTERP_TETRAHEDRAL);
            transform->setDirection(OCIO::TRANSFORM_DIR_FORWARD);
            processor = processorFor(transform);
        }
        return std::make_shared<GVLUTTable>(absolute, processor);
    } catch (const std::exception &e) {
        // The reader's messages run over several lines: the log takes one.
        return fail(QString::fromUtf8(e.what()).simplified());
    }
}

// Describes the buffer as an image `count` wide and 1 high with 4 channels, without copying it, so
// the results overwrite the input. Without a processor or pixels the buffer stays as it is.
void GVLUTTable::apply(float *rgba, long count) const {
    if (!processor_ || !processor_->cpu || count <= 0) return;
    OCIO::PackedImageDesc desc(rgba, count, 1, 4);
    processor_->cpu->apply(desc);
}

// ---- The filter ----

GVLUTFilter::GVLUTFilter() : GVImageFilter(customClassAttributes(), GVImageFilter::keysOf(filterInputs())) {}

std::shared_ptr<GVLUTFilter> GVLUTFilter::filterWithName(const QString &) {
    return std::make_shared<GVLUTFilter>();
}

QVariantMap GVLUTFilter::customClassAttributes() {
    return GVImageFilter::classAttributes(QStringLiteral("GVLUTFilter"), tr("Lookup Table (LUT)"),
                                          {ci::kCICategoryColorAdjustment},
                                          tr("Adjust the look of an image."), filterInputs());
}

void GVLUTFilter::setValue(const QVariant &value, const QString &key) {
    if (key == kBookmarkKey) {
        // A different file reference drops the loaded table; the same one keeps it.
        const QByteArray old = valueForKey(kBookmarkKey).toByteArray();
        // An unset value and empty data both convert to an empty byte array; comparing `isValid`
        // tells these two apart.
        if (value.toByteArray() != old || value.isValid() != valueForKey(kBookmarkKey).isValid()) {
            std::lock_guard lock(mutex_);
            table_.reset();
        }
    }
    GVImageFilter::setValue(value, key);
}

// The lock covers only the access to `table_`, not the file reading, so a slow load does not block
// other threads. Two threads may therefore load the same file at once.
GVLUTTableRef GVLUTFilter::processingLUT() const {
    {
        std::lock_guard lock(mutex_);
        if (table_) return table_;
    }
    const QByteArray bookmark = valueForKey(kBookmarkKey).toByteArray();
    if (bookmark.isEmpty()) return nullptr;
    const QUrl url = GVResoloveBookmarkData(bookmark);
    // This also catches a bookmark that gives an empty or invalid URL.
    if (!url.isLocalFile()) {
        GVLog(QStringLiteral("Unable to unarchive bookmark data for LUT filter"));
        return nullptr;
    }
    QString error;
    GVLUTTableRef table = GVLUTTable::tableWithPath(url.toLocalFile(), &error);
    if (!table) {
        // Nothing is kept, so that the next output tries again.
        GVLog(QStringLiteral("Exception trying to load LUT: %1").arg(error));
        GVLog(QStringLiteral("path: %1").arg(url.toLocalFile()));
        return nullptr;
    }
    std::lock_guard lock(mutex_);
    // Whoever stored a table first wins, whether another load or `setProcessingLUT`; the later one
    // is discarded and callers share a single table.
    if (!table_) table_ = table;
    return table_;
}

QVariant GVLUTFilter::generatedProcessingLut() const {
    GVLUTTableRef table = processingLUT();
    return table ? QVariant::fromValue(table) : QVariant();
}

// A variant of another type clears the table, and the next request loads from the bookmark again.
// Set the bookmark before calling this, because `setValue` with different bookmark data drops the
// table.
void GVLUTFilter::setProcessingLUT(const QVariant &table) {
    std::lock_guard lock(mutex_);
    table_ = table.canConvert<GVLUTTableRef>() ? table.value<GVLUTTableRef>() : nullptr;
}

ci::CIImagePtr GVLUTFilter::outputImage() const {
    const ci::CIImagePtr image = imageValue(ci::kCIInputImageKey);
    if (!image) return nullptr;
    const GVLUTTableRef table = processingLUT();
    if (!table) return image;

    // The table maps the values the identity image and the cube writer see: unpremultiplied and
    // encoded in the image's colour space (sRGB when it has none).
    const cg::ColorSpaceRef space = image->colorSpace() ? image->colorSpace() : GVSharedSRGBColorSpace();
    // The kernel holds its own reference to the table, so it stays usable after the filter drops
    // or replaces `table_`.
    const auto kernel = ci::CIColorKernel::kernelWithFunction(
        QStringLiteral("GVLUTFilterKernel"),
        [table](const float *const *inputs, float *out, int count, int, int) {
            const float *in = inputs[0];
            for (int i = 0; i < count * 4; i += 4) {
                const float a = in[i + 3];
                // Pixels without coverage get scale 0 and so avoid a division by zero. Whatever
                // colour the table then gives them is multiplied by alpha 0 afterwards.
                const float scale = a > 0 ? 1.0f / a : 0.0f;
                out[i] = in[i] * scale;
                out[i + 1] = in[i + 1] * scale;
                out[i + 2] = in[i + 2] * scale;
                out[i + 3] = a;
            }
            table->apply(out, count);
            // Premultiplies again: 0.25 at alpha 0.5 entered the table as 0.5, and a result of 0.8
            // is stored as 0.4.
            for (int i = 0; i < count * 4; i += 4) {
                const float a = out[i + 3];
                out[i] *= a;
                out[i + 1] *= a;
                out[i + 2] *= a;
            }
        });
    // The encoding must come before the kernel and its inverse after it; otherwise the table would
    // be looked up with working-space values and shift the colours.
    const ci::CIImagePtr encoded = image->imageByColorMatchingWorkingSpaceToColorSpace(space);
    ci::CIImagePtr mapped = kernel->applyWithExtent(image->extent(), {encoded});
    if (!mapped) return image;
    mapped = mapped->imageByColorMatchingColorSpaceToWorkingSpace(space);

    const double opacity = number(kOpacityKey, 1);
    // The tolerance 2⁻²³, about 1.2e-7, is the float step at 1, so rounding alone does not count
    // as fading. An unset opacity counts as 1.
    const bool faded = hasValue(kOpacityKey) && std::abs(opacity - 1) > std::ldexp(1.0, -23);
    const int code = int(number(kBlendKey, 0));
    if (code == 0 && !faded) return mapped;
    const ci::CIFilterPtr blend = GVCIFilterForCGBlendMode(code);
    if (!blend) return mapped;
    // The unfiltered image is the background and the mapped one lies on top, so an opacity of 0.4
    // lets the original show through. Opacities out of range are clamped: 1.5 acts as 1.
    blend->setValue(GVImageValue(image), ci::kCIInputBackgroundImageKey);
    blend->setValue(GVImageValue(faded ? imageWithOpacity(mapped, std::clamp(opacity, 0.0, 1.0)) : mapped),
                    ci::kCIInputImageKey);
    const ci::CIImagePtr result = blend->outputImage();
    return result ? result : mapped;
}

void GVRegisterLUTFilter() {
    qRegisterMetaType<GVLUTTableRef>();
    // The registry receives a factory, so each creation by name makes a separate filter with its
    // own table. Call this before creating the filter by name.
    ci::CIFilter::registerFilterName(QStringLiteral("GVLUTFilter"),
                                     [] { return std::make_shared<GVLUTFilter>(); });
}
