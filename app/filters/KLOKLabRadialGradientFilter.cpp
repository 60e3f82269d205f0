/*
 * Paints a gradient in rings by giving a one-row ramp of colour samples to a kernel that runs over
 * a large square around the origin. outputImage builds the ramp first, leaves early when there are
 * no stops or no distance between the radii, and then loads the process-wide kernel and dithers.
 */
#include "filters/KLOKLabRadialGradientFilter.h"

#include <cmath>
#include <mutex>

namespace {

std::once_flag kernelOnce;
GVKernelRef radialKernel;

} // namespace

KLOKLabRadialGradientFilter::KLOKLabRadialGradientFilter()
    : OKLabGradientFilter(QStringLiteral("KLOKLabRadialGradientFilter"),
                          {QStringLiteral("inputCenter"), QStringLiteral("inputRadius0"),
                           QStringLiteral("inputRadius1"), QStringLiteral("inputColorStops"),
                           QStringLiteral("inputRampSampleCount")}) {
    setInputCenter(ci::CIVector::vectorWithX(320, 240));
    setInputRadius0(0);
    setInputRadius1(300);
    setInputRampSampleCount(512);
}

ci::CIImagePtr KLOKLabRadialGradientFilter::outputImage() const {
    const int n = OKLabSampleCount(inputRampSampleCount());
    const ci::CIImagePtr ramp = makeRampImageWithSampleCount(n);
    if (!ramp) return nullptr;
    const double r0 = inputRadius0(), r1 = inputRadius1();
    // The ring position divides by r1 − r0, so nearly equal radii must be answered before the
    // kernel is used.
    if (std::fabs(r1 - r0) <= 1e-6) return OKLabFlatImage(ramp);
    // Fetched once for the process; a missing kernel stays missing.
    std::call_once(kernelOnce, [] {
        radialKernel = GVMetalKernelNamedOfClass(QStringLiteral("GVOKlabRadialMultistopGradient"));
    });
    if (!radialKernel) return nullptr;
    const QPointF c = inputCenter().pointValue();
    // Half the side of the square, enough to hold both circles with 4096 to spare: the default
    // centre (320, 240) and radii 0 and 300 give 320 + 0 + 300 + 4096 = 4716.
    const double e = std::max(std::fabs(c.x()), std::fabs(c.y())) + std::fabs(r0) + std::fabs(r1) + 4096;
    // Any output tile may need any sample, so the region callback asks for the whole ramp each
    // time.
    const QRectF rampExtent(0, 0, n, 1);
    const ci::CIImagePtr rings = radialKernel->applyWithExtent(
        QRectF(-e, -e, 2 * e, 2 * e), {ramp}, {c.x(), c.y(), r0, r1 - r0, double(n - 1)},
        [rampExtent](int, const QRectF &) { return rampExtent; });
    return OKLabDither(rings);
}
