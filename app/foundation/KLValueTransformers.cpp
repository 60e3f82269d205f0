/*
 * Converts numbers between stored model values and what a control shows: forward for display,
 * reverse for what the control sends back. The classes keep no state of their own, so the one
 * instance that KLRegisterValueTransformers puts under a name can be shared. Where a method
 * computes, it reads the input through QVariant, which turns text that is not a number into 0.
 */
#include "foundation/KLValueTransformers.h"

#include <cmath>
#include <limits>
#include <memory>

namespace {

qint32 truncatedInt32(double v) {
    // NaN would pass through the clamp, so it is answered first. The clamp comes before the cast
    // because casting an out-of-range double is undefined: 3e9 gives 2147483647, and -2.7 gives
    // -2.
    if (std::isnan(v)) return 0;
    return qint32(std::clamp(std::trunc(v), double(std::numeric_limits<qint32>::min()),
                             double(std::numeric_limits<qint32>::max())));
}

} // namespace

QVariant KLIntegerTransformer::transformedValue(const QVariant &value) const {
    return QVariant(value.toFloat());
}

QVariant KLIntegerTransformer::reverseTransformedValue(const QVariant &value) const {
    return QVariant(truncatedInt32(value.toDouble()));
}

QVariant KLPercentageTransformer::transformedValue(const QVariant &value) const {
    return QVariant(float(std::round(value.toDouble() * 100)));
}

QVariant KLPercentageTransformer::reverseTransformedValue(const QVariant &value) const {
    return QVariant(float(value.toDouble() / 100));
}

QVariant KLExponentialTransformer::transformedValue(const QVariant &value) const {
    double x = value.toDouble();
    // Each step works on the result of the one before, highest knee first, so the slopes multiply:
    // 1000 becomes 850, then 332.5, then 226.25, and the floor gives 226.
    if (x > 800) x = (x - 800) * 0.25 + 800;
    if (x > 160) x = (x - 160) * 0.25 + 160;
    if (x > 120) x = (x - 120) * 0.5 + 120;
    return QVariant(std::floor(x));
}

QVariant KLExponentialTransformer::reverseTransformedValue(const QVariant &value) const {
    double s = value.toDouble();
    // Undoes the forward steps in the opposite order, lowest knee first: 226 becomes 332, then
    // 848, then 992. The forward floor is why 1000 does not come back exactly.
    if (s > 120) s = (s - 120) * 2 + 120;
    if (s > 160) s = (s - 160) * 4 + 160;
    if (s > 800) s = (s - 800) * 4 + 800;
    // An odd whole part moves up to the next even one: 81.5 becomes 82.5 and is floored to 82. The
    // isfinite test keeps infinity out of the integer cast.
    if (s > 80 && std::isfinite(s) && (qint64(std::trunc(s)) & 1)) s += 1;
    return QVariant(std::floor(s));
}

QVariant KLCloseEnoughSliderTransformer::transformedValue(const QVariant &value) const {
    return value;
}

QVariant KLCloseEnoughSliderTransformer::reverseTransformedValue(const QVariant &value) const {
    const double v = value.toDouble();
    const double nearest = std::nearbyint(v);
    // 4.95 gives 5 while 4.8 stays as it is. A half is 0.5 away from either neighbour, so it is
    // never snapped.
    return QVariant(float(std::fabs(v - nearest) < 0.1 ? nearest : v));
}

QVariant GVFloatToIntTransformer::transformedValue(const QVariant &value) const {
    return value;
}

QVariant GVFloatToIntTransformer::reverseTransformedValue(const QVariant &value) const {
    return QVariant(float(std::nearbyint(value.toDouble())));
}

void KLRegisterValueTransformers() {
    using ns::ValueTransformer;
    ValueTransformer::setValueTransformer(std::make_shared<KLIntegerTransformer>(), "KLIntegerTransformer");
    ValueTransformer::setValueTransformer(std::make_shared<KLCloseEnoughSliderTransformer>(),
                                          "KLCloseEnoughSliderTransformer");
    ValueTransformer::setValueTransformer(std::make_shared<GVFloatToIntTransformer>(),
                                          "GVFloatToIntTransformer");
    ValueTransformer::setValueTransformer(std::make_shared<KLPercentageTransformer>(),
                                          "KLPercentageTransformer");
    ValueTransformer::setValueTransformer(std::make_shared<KLExponentialTransformer>(),
                                          "KLExponentialTransformer");
}
