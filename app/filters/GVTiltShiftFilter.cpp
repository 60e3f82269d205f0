/*
 * Prepares three versions of the input and lets a final kernel mix them with the original. One is
 * made more saturated and then sharpened; the other two are disc blurs of the untouched image,
 * each passed through a normalising kernel. The canvas extent held by the base class, when set,
 * bounds the blurs and is passed to the mix. All three versions and both kernels must be there, or
 * there is no output.
 */
#include "filters/GVTiltShiftFilter.h"

#include "ci/CIVector.h"

#include <QCoreApplication>

namespace {

GVKernelStatic kNormalize(QStringLiteral("GVTiltShiftAlphaNormalize"), GVKernel::Class::General);
GVKernelStatic kMini(QStringLiteral("GVTiltShiftMini"), GVKernel::Class::General);

const QString kLarge = QStringLiteral("inputLargeBlurRadius");
const QString kSmall = QStringLiteral("inputSmallBlurRadius");
const QString kWidth = QStringLiteral("inputWidth");
const QString kIntensity = QStringLiteral("inputIntensity");
const QString kUnsharp = QStringLiteral("inputUnsharpRadius");
const QString kLocation = QStringLiteral("inputLocation");

QString tr(const char *text) {
    return QCoreApplication::translate("GVFilters", text);
}

std::vector<GVImageFilter::Input> filterInputs() {
    // Fills the five sliders alike: only the range lo to hi is given, and the pair of arguments
    // before it is left empty.
    const auto scalar = [](const QString &key, const char *name, double def, double lo, double hi) {
        return GVImageFilter::namedInput(
            GVImageFilter::numberInput(key, ci::kCIAttributeTypeScalar, tr(name), def, {}, {}, lo, hi));
    };
    return {GVImageFilter::imageInput(ci::kCIInputImageKey),
            scalar(kLarge, "Outside Blur", 20, 5, 40),
            scalar(kSmall, "Inside Blur", 6, 1, 30),
            scalar(kWidth, "Width", 0.4, 0, 1),
            scalar(kIntensity, "Intensity", 1.6, 0, 3),
            scalar(kUnsharp, "Unsharp Radius", 2.5, 0, 10),
            GVImageFilter::namedInput(GVImageFilter::vectorInput(
                kLocation, ci::kCIAttributeTypePosition, tr("Location"), ci::CIVector::vectorWithX(50, 50)))};
}

} // namespace

GVTiltShiftFilter::GVTiltShiftFilter()
    : GVImageFilter(classAttributes(QStringLiteral("GVTiltShiftFilter"), tr("Tilt Shift"),
                                    {ci::kCICategoryStylize},
                                    tr("Simulate a pricy tilt-shift lens with your image."), filterInputs()),
                    keysOf(filterInputs())) {
    // Fetching here gets the kernels asked for before the first output; outputImage fetches them
    // again and uses those results.
    kNormalize.fetch();
    kMini.fetch();
}

ci::CIImagePtr GVTiltShiftFilter::outputImage() const {
    const ci::CIImagePtr image = imageValue(ci::kCIInputImageKey);
    const GVKernelRef normalize = kNormalize.fetch(), mini = kMini.fetch();
    if (!image || !normalize || !mini) return nullptr;
    const QRectF E = image->extent();
    // Without a canvas extent of positive width, the image's own extent takes its place.
    const QRectF F = inputCanvasExtent_.width() > 0 ? inputCanvasExtent_ : E;
    const ci::CIImagePtr boosted =
        GVApplyFilter(QStringLiteral("CIColorControls"), {{ci::kCIInputImageKey, GVImageValue(image)},
                                                          {QStringLiteral("inputSaturation"), 1.5}});
    // Sharpening works on the saturated picture, so the order matters: the blurs below start from
    // the original and do not get the extra saturation.
    const ci::CIImagePtr sharp = GVApplyFilter(QStringLiteral("CIUnsharpMask"),
                                               {{ci::kCIInputImageKey, GVImageValue(boosted)},
                                                {ci::kCIInputRadiusKey, number(kUnsharp, 2.5)},
                                                {QStringLiteral("inputIntensity"), number(kIntensity, 1.6)}});
    // Makes one blurred layer. A blur spreads past the picture's edges, so it is cut to F before
    // the kernel runs, and the kernel's output covers just what is left.
    const auto disc = [&](double radius) -> ci::CIImagePtr {
        const ci::CIImagePtr blurred =
            GVApplyFilter(QStringLiteral("CIDiscBlur"),
                          {{ci::kCIInputImageKey, GVImageValue(image)}, {ci::kCIInputRadiusKey, radius}});
        if (!blurred) return nullptr;
        const ci::CIImagePtr cropped = blurred->imageByCroppingToRect(F);
        return normalize->applyWithExtent(cropped->extent(), {cropped});
    };
    // The two layers differ in radius alone, 20 for the outside and 6 for the inside when unset.
    const ci::CIImagePtr large = disc(number(kLarge, 20)), small = disc(number(kSmall, 6));
    if (!sharp || !large || !small) return nullptr;
    // Only the height of the location is used; its x has no effect.
    const double y = vectorValue(kLocation).valueAtIndex(1);
    // The layer order and number order must match the kernel. The last four numbers are (0, y) and
    // (F.width(), y), two points at the same height: a location of (50, 50) on an 800 wide canvas
    // gives (0, 50) and (800, 50). The first two are the canvas size as stored, without the
    // fallback to the image that F has. The output covers E even where F is larger.
    return mini->applyWithExtent(
        E, {sharp, image, small, large},
        {inputCanvasExtent_.width(), inputCanvasExtent_.height(), number(kWidth, 0.4), 0, y, F.width(), y});
}

// The lambda builds a new instance for each request, so filters made by name do not share input
// values.
void GVRegisterTiltShiftFilter() {
    ci::CIFilter::registerFilterName(QStringLiteral("GVTiltShiftFilter"),
                                     [] { return std::make_shared<GVTiltShiftFilter>(); });
}
