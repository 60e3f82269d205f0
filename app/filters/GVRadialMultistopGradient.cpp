/*
 * Draws a multi-stop gradient in rings by one of two routes. The usual route decodes the archived
 * gradient in the document's colour space, renders it into a one-row-style lookup ramp and lets a
 * kernel pick the ramp colour by distance from the centre. Interpolation code 6 instead extracts
 * Oklab stops and passes them to a separate filter. Both routes read the same centre, radii and
 * gradient data, and both give null when the data yields no gradient.
 */
#include "filters/GVRadialMultistopGradient.h"

#include "ci/CIRect.h"
#include "filters/GVFilterDrawingContext.h"
#include "filters/KLOKLabRadialGradientFilter.h"
#include "ns/Log.h"

#include <QCoreApplication>
#include <cmath>

namespace {

const QString kRadius0 = QStringLiteral("inputRadius0");
const QString kRadius1 = QStringLiteral("inputRadius1");

GVKernelStatic kKernel(QStringLiteral("GVRadialMultistopGradient"), GVKernel::Class::General);

std::vector<GVImageFilter::Input> filterInputs() {
    // Shared builder for the two radius inputs, which differ just in key, texts and default value.
    auto radius = [](const QString &key, const char *name, const char *description, double defaultValue) {
        GVImageFilter::Input input = GVImageFilter::numberInput(
            key, ci::kCIAttributeTypeDistance, QCoreApplication::translate("GVFilters", name), defaultValue,
            0, {}, 0, 2000);
        input.second.insert(ci::kCIAttributeDescription,
                            QCoreApplication::translate("GVFilters", description));
        return input;
    };
    return {GVMultistopGradientDataInput(true), GVMultistopGradientInterpolationInput(),
            GVImageFilter::vectorInput(ci::kCIInputCenterKey, ci::kCIAttributeTypePosition,
                                       QCoreApplication::translate("GVFilters", "Center"),
                                       ci::CIVector::vectorWithX(50, 50)),
            radius(kRadius0, "Radius 1", "The radius of the starting circle to use in the gradient.", 50),
            radius(kRadius1, "Radius 2", "The radius of the ending circle to use in the gradient.", 100)};
}

QVariantMap filterAttributes() {
    return GVImageFilter::classAttributes(
        QStringLiteral("GVRadialMultistopGradient"),
        QCoreApplication::translate("GVFilters", "Radial Multi-Stop Gradient"), {ci::kCICategoryGradient},
        QCoreApplication::translate("GVFilters", "Creates a nice multi-stop gradient for your image."),
        filterInputs());
}

} // namespace

GVRadialMultistopGradient::GVRadialMultistopGradient()
    : GVImageFilter(filterAttributes(), GVImageFilter::keysOf(filterInputs())) {
    // Fills in the declared defaults at once, so a new instance starts with values before a caller
    // sets its own.
    setDefaults();
}

std::shared_ptr<GVRadialMultistopGradient> GVRadialMultistopGradient::filterWithName(const QString &) {
    return std::make_shared<GVRadialMultistopGradient>();
}

// Replaces just the gradient data; centre, radii and interpolation code keep their values.
void GVRadialMultistopGradient::resetFilterWithStartColor(const cg::Color &startColor,
                                                          const cg::Color &endColor) {
    setValue(GVMultistopGradientTwoStopData(startColor, endColor, true), kGVInputGradientConfigDataKey);
}

ci::CIImagePtr GVRadialMultistopGradient::outputImage() const {
    // Tested before the data is decoded, because the Oklab route does its own decoding. An unset
    // code counts as 0 and takes the ramp route.
    if (number(kGVInputColorInterpolationKey, 0) == 6) return OKLABOutputImageCO();
    const QByteArray data = values_.value(kGVInputGradientConfigDataKey).toByteArray();
    if (data.isEmpty()) return nullptr;
    const GVGradientConfigPtr config = GVGradientConfig::gradientConfigWithArchivedData(
        data, GVFilterDrawingContextService::documentColorSpace());
    if (!config) {
        ns::log(QStringLiteral("GVRadialMultistopGradient: the gradient data does not decode"));
        return nullptr;
    }
    // The ramp is 1024 samples wide whatever the radii, so very wide rings share samples: across
    // 2048 units, one sample covers about two.
    const ci::CIImagePtr ramp = gradientLUTWithStops(*config, 1024, false);
    const GVKernelRef kernel = kKernel.fetch();
    if (!ramp || !kernel) return nullptr;
    const QPointF c = vectorValue(ci::kCIInputCenterKey).pointValue();
    const QRectF rampExtent = ramp->extent();
    // The output has no bounds of its own, since the end colours go on beyond the radii. The
    // callback asks for the whole ramp whichever part is drawn, as a small tile can still need
    // colours from anywhere along it; the tile's own rectangle would name the wrong ramp pixels.
    return kernel->applyWithExtent(
        ci::CIRectInfinite(), {ramp}, {c.x(), c.y(), number(kRadius0, 50), number(kRadius1, 100)},
        [rampExtent](int index, const QRectF &destination) { return index == 0 ? rampExtent : destination; });
}

ci::CIImagePtr GVRadialMultistopGradient::OKLABOutputImageCO() const {
    // The code is raised to at least 0 before the cast, as converting a negative double to an
    // unsigned integer is undefined.
    std::optional<std::vector<OKLabColorStop>> stops =
        GVMultistopGradientOKLabStops(values_.value(kGVInputGradientConfigDataKey).toByteArray(),
                                      quint64(std::max(0.0, number(kGVInputColorInterpolationKey, 0))));
    if (!stops) return nullptr;
    KLOKLabRadialGradientFilter oklab;
    oklab.setInputCenter(vectorValue(ci::kCIInputCenterKey));
    const double r0 = number(kRadius0, 50), r1 = number(kRadius1, 100);
    oklab.setInputRadius0(r0);
    oklab.setInputRadius1(r1);
    // One sample per whole unit between the radii, in either order: 50 and 100 give 50, and 100
    // and 50 do too. Equal radii, or a gap such as 0.5, would truncate to 0, so the count is kept
    // at 1 or more.
    oklab.setInputRampSampleCount(std::max<qint64>(1, qint64(std::trunc(std::fabs(r1 - r0)))));
    oklab.setInputColorStops(std::move(*stops));
    return oklab.outputImage();
}
