// The in-memory comparisons write their images into the diagnostics' temporary folder and compare
// the files, so that one comparison (and its report) serves files and images alike.

#include "diagnostics/GVTestUtils.h"

#include "diagnostics/GVDiagnosticsServices.h"
#include "diagnostics/GVImageComparison.h"
#include "document/GVImageHelpers.h"
#include "filters/GVBlendMode.h"
#include "foundation/GVDebug.h"
#include "foundation/GVGeometry.h"
#include "foundation/GVLog.h"
#include "foundation/GVPixelScan.h"
#include "foundation/GVUnits.h"
#include "foundation/KLNSStringAdditions.h"
#include "graphics/GVGraphic.h"
#include "io/ImageProperties.h"
#include "io/ImageSource.h"
#include "layers/GVImageAccumulator.h"
#include "ns/Geometry.h"
#include "ns/Log.h"
#include "ns/PropertyList.h"

#include <QFile>
#include <cmath>
#include <mutex>
#include <optional>

namespace {

const QString kPNG = QStringLiteral("public.png");

// Both public comparisons come through here, always with the colour spaces to match. An equal pair
// returns before any window is opened.
bool compareFiles(const QString &a, const QString &b, int tolerance) {
    if (GVImagesEqualAtPathsWithTolerance(a, b, tolerance, true)) return true;
    GVDiagnosticsOpenDocument(a);
    GVDiagnosticsOpenDocument(b);
    GVDiagnosticsOpenComparison(a, b);
    GVDiagnosticsBeep();
    return false;
}

// An image written as PNG under a new UUID name; the path, or empty when it could not be written.
QString writeTemporaryPNG(const cg::ImageRef &image, const QString &suffix) {
    // The new UUID keeps one comparison from overwriting the files of an earlier one, which stay
    // in the folder. The suffix stands before the extension, so a pair ends in -a.png and -b.png.
    const QString path = GVDiagnosticsTemporaryPath(klStringWithUUID() + suffix + QStringLiteral(".png"));
    if (!image || !GVWriteCGImageToFileWithUTI(image, path, kPNG)) {
        GVLog(QStringLiteral("Could not write the test image to %1").arg(path));
        return {};
    }
    return path;
}

QByteArray readWhole(const QString &path) {
    QFile file(path);
    // A file that can't be opened and a file of no bytes give the same empty array, so callers
    // can't tell the two apart.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The properties of the data decoded with the PNG hint, or none (with the two log lines).
std::optional<QVariantMap> pngProperties(const QByteArray &data, const char *function, int line) {
    const io::ImageSourceRef source =
        io::ImageSource::createWithData(data, {{io::kSourceTypeIdentifierHint, kPNG}});
    // A source may exist and still hold no image, so the count is tested too before index 0 is
    // used.
    if (!source || source->count() == 0) {
        // The function and line come from the caller's __func__ and __LINE__, so the log names the
        // probe that failed and not this helper.
        ns::log(QStringLiteral("%1:%2").arg(QLatin1String(function)).arg(line));
        ns::log(QStringLiteral("Could not make image from %1 bytes").arg(data.size()));
        return std::nullopt;
    }
    return source->copyPropertiesAtIndex(0);
}

// Holds the current context. It is handed out by reference so that callers can replace it, and
// contextMutex must be held for as long as that reference is used. As a local static it is built
// at the first call.
std::shared_ptr<GVTestContext> &contextSlot() {
    static std::shared_ptr<GVTestContext> slot;
    return slot;
}

std::mutex &contextMutex() {
    static std::mutex mutex;
    return mutex;
}

} // namespace

bool GVTestUtils::compareImageAtPath(const QString &pathA, const cg::ImageRef &image, int tolerance) {
    const QString pathB = writeTemporaryPNG(image, QString());
    return compareFiles(pathA, pathB, tolerance);
}

bool GVTestUtils::compareCGImage(const cg::ImageRef &a, const cg::ImageRef &b, int tolerance) {
    const QString pathA = writeTemporaryPNG(a, QStringLiteral("-a"));
    const QString pathB = writeTemporaryPNG(b, QStringLiteral("-b"));
    return compareFiles(pathA, pathB, tolerance);
}

void GVTestUtils::viewCIImage(const ci::CIImagePtr &image) {
    GVViewCIImage(image);
}

void GVTestUtils::viewCGImage(const cg::ImageRef &image) {
    GVViewCGImage(image);
}

void GVTestUtils::viewCGContext(const cg::BitmapContextRef &context) {
    GVViewCGContext(context);
}

QRectF GVTestUtils::preciseExtentForCI(const QRectF &rect) {
    return GVPreciseExtentForCI(rect);
}

bool GVTestUtils::equalsFloat(double a, double b) {
    // The limit is absolute, not relative: 1000000 and 1000000.00001 count as different. A NaN on
    // either side gives false, and so do two equal infinities, because their difference is NaN.
    return std::fabs(a - b) <= 0.000001;
}

bool GVTestUtils::testIntegralRect(const QRectF &rect, const QRectF &expected) {
    const QRectF got = GVIntegralRect(rect);
    // QRectF's == is approximate, so a tiny rounding difference in a coordinate still passes.
    if (got == expected) return true;
    ns::log(QStringLiteral("GVIntegralRect(%1) should be equal to %2, got %3")
                .arg(ns::stringFromRect(rect), ns::stringFromRect(expected), ns::stringFromRect(got)));
    return false;
}

QRectF GVTestUtils::opaqueBoundsForAccumulator(GVImageAccumulator &buffer) {
    QRectF bounds;
    // The context is fetched and scanned inside the lock. The block writes to a local variable, so
    // it must have run by the time readWriteLock returns.
    buffer.readWriteLock([&] { bounds = GVOpaqueBoundsForBitmapContext2(buffer.drawableContext()); });
    return bounds;
}

QRectF GVTestUtils::opaqueBoundsForBitmapContext(const cg::BitmapContextRef &context) {
    return context ? GVOpaqueBoundsForBitmapContext2(context) : QRectF();
}

int GVTestUtils::blendModeForString(const QString &name) {
    return GVBlendModeForString(name);
}

QVariant GVTestUtils::propertiesForImageData(const QByteArray &data) {
    const io::ImageSourceRef source = io::ImageSource::createWithData(data);
    if (!source || source->count() == 0) return {};
    QVariantMap properties = source->copyPropertiesAtIndex(0);
    if (!source->type().isEmpty()) properties.insert(QStringLiteral("uti"), source->type());
    return properties;
}

QVariant GVTestUtils::propertiesForImageAtPath(const QString &path) {
    return propertiesForImageData(readWhole(path));
}

int GVTestUtils::numberOfChannelsForImageData(const QByteArray &data) {
    const io::ImageSourceRef source = io::ImageSource::createWithData(data);
    const cg::ImageRef image = source ? source->createImageAtIndex(0) : nullptr;
    // Counts the components of the colour space, which has no alpha: an RGB image gives 3 with or
    // without transparency. An image without a colour space gives 0.
    return image && image->colorSpace() ? int(image->colorSpace()->numberOfComponents()) : 0;
}

bool GVTestUtils::imageDataHasAlpha(const QByteArray &data) {
    const auto properties = pngProperties(data, __func__, __LINE__);
    return properties && properties->value(io::kPropertyHasAlpha).toBool();
}

int GVTestUtils::bitsPerPixel(const QByteArray &data) {
    const auto properties = pngProperties(data, __func__, __LINE__);
    // This is the decoder's Depth value as it stands; nothing here multiplies it by the number of
    // channels. GVTestImage::bitsPerPixel asks the decoded image instead.
    return properties ? properties->value(io::kPropertyDepth).toInt() : 0;
}

QVariant GVTestUtils::dictOrArrayFromPlistString(const QString &text) {
    ns::Error error;
    const QVariant value = ns::PropertyList::propertyListWithData(text.toUtf8(), nullptr, &error);
    if (!value.isValid())
        GVLogUp(QStringLiteral("dictOrArrayFromPlistString error: %1").arg(error.localizedDescription()));
    return value;
}

QString GVTestUtils::errorFromCreatingGraphicViaBadDictionary(const QVariantMap &dictionary) {
    ns::Error error;
    // The graphic itself is dropped; what counts is whether one was made. Since an empty answer
    // means success, a failure without a description gets a fixed text in its place.
    if (GVGraphic::graphicWithPropertyListRepresentation(dictionary, nullptr, &error)) return {};
    return error.localizedDescription().isEmpty() ? QStringLiteral("No graphic was made")
                                                  : error.localizedDescription();
}

double GVTestUtils::convertValue(double value, double resolution, int fromUnitTag, int toUnitTag) {
    // The order changes on the way: the callee takes both units first, then the value and the
    // resolution. The casts turn a negative tag into a very large unsigned one.
    return GVConvertUnitToUnit(static_cast<unsigned long>(fromUnitTag), static_cast<unsigned long>(toUnitTag),
                               value, resolution);
}

// ---- GVTestImage ----

std::shared_ptr<GVTestImage> GVTestImage::testImageWithData(const QByteArray &data) {
    // The object is returned even when nothing could be decoded. Its image is then null and its
    // map empty, which is why the accessors below test the image before they read from it.
    auto test = std::make_shared<GVTestImage>();
    const io::ImageSourceRef source = io::ImageSource::createWithData(data);
    if (source && source->count() > 0) {
        test->loadedProps_ = source->copyPropertiesAtIndex(0);
        test->loadedImage_ = source->createImageAtIndex(0);
        test->loadedUTI_ = source->type();
    }
    return test;
}

size_t GVTestImage::bitsPerComponent() const {
    return loadedImage_ ? loadedImage_->bitsPerComponent() : 0;
}

size_t GVTestImage::bitsPerPixel() const {
    return loadedImage_ ? loadedImage_->bitsPerPixel() : 0;
}

bool GVTestImage::hasAlpha() const {
    return loadedProps_.value(io::kPropertyHasAlpha).toBool();
}

size_t GVTestImage::numberOfChannelsInColorProfile() const {
    return loadedImage_ && loadedImage_->colorSpace() ? loadedImage_->colorSpace()->numberOfComponents() : 0;
}

QString GVTestImage::colorProfileName() const {
    const cg::ColorSpaceRef space = loadedImage_ ? loadedImage_->colorSpace() : nullptr;
    if (!space) return {};
    return space->name().isEmpty() ? space->localizedName() : space->name();
}

// ---- GVTestContext ----

std::shared_ptr<GVTestContext> GVTestContext::currentContext() {
    std::lock_guard guard(contextMutex());
    // The pointer is copied while the lock is held, so the caller's context stays alive even if
    // pop() runs right after.
    return contextSlot();
}

void GVTestContext::setCurrentContext(const std::shared_ptr<GVTestContext> &context) {
    std::lock_guard guard(contextMutex());
    contextSlot() = context;
}

std::shared_ptr<GVTestContext> GVTestContext::push() {
    std::lock_guard guard(contextMutex());
    // Pushes do not nest: a second push returns the context already there, and a single pop clears
    // it however many pushes came before.
    if (!contextSlot()) contextSlot() = std::make_shared<GVTestContext>();
    return contextSlot();
}

void GVTestContext::pop() {
    std::lock_guard guard(contextMutex());
    contextSlot().reset();
}
