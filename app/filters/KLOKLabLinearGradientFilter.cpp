// The OKLab gradient filters: the ramp is built on the processor, one conversion per sample (the
// caller asks for about one sample per pixel of gradient length), and laid over the plane by an
// affine transform (linear) or by the kernel "GVOKlabRadialMultistopGradient" (radial).

#include "filters/KLOKLabLinearGradientFilter.h"

#include "ci/CIRect.h"

#include <cmath>

KLOKLabLinearGradientFilter::KLOKLabLinearGradientFilter()
    : OKLabGradientFilter(QStringLiteral("KLOKLabLinearGradientFilter"),
                          {QStringLiteral("inputPoint0"), QStringLiteral("inputPoint1"),
                           QStringLiteral("inputColorStops"), QStringLiteral("inputRampSampleCount")}) {
    setInputPoint0(ci::CIVector::vectorWithX(0, 0));
    setInputPoint1(ci::CIVector::vectorWithX(640, 360));
    setInputRampSampleCount(512);
}

ci::CIImagePtr KLOKLabLinearGradientFilter::outputImage() const {
    const int n = OKLabSampleCount(inputRampSampleCount());
    const ci::CIImagePtr ramp = makeRampImageWithSampleCount(n);
    if (!ramp) return nullptr;
    const QPointF p0 = inputPoint0().pointValue(), p1 = inputPoint1().pointValue();
    const double vx = p1.x() - p0.x(), vy = p1.y() - p0.y();
    const double len = std::hypot(vx, vy);
    if (len <= 1e-6) return OKLabFlatImage(ramp);
    const QTransform along(vx / (n - 1), vy / (n - 1), -vy / len, vx / len, p0.x(), p0.y());
    return OKLabDither(ramp->imageByClampingToExtent()->imageByApplyingTransform(along));
}
