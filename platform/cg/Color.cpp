/*
 * Builds colours, compares them and converts them between colour spaces and to or from Qt. Every
 * constructor ends in assign, which stores exactly one value per component of the space plus a
 * final alpha, and the other methods rely on that shape. A colour without a space holds no
 * components and stands for invalid; failed conversions return it.
 */
#include "cg/Color.h"

#include "cg/ColorConverter.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace cg {

double ColorComponents::at(size_t i) const {
    if (i >= size_) throw std::out_of_range("colour component index out of range");
    return data_[i];
}

// The lengths must match too, and values are compared exactly, without a tolerance.
bool ColorComponents::operator==(const ColorComponents &other) const {
    return std::equal(begin(), end(), other.begin(), other.end());
}

bool ColorComponents::operator==(const std::vector<double> &other) const {
    return std::equal(begin(), end(), other.begin(), other.end());
}

Color::Color(ColorSpaceRef space, std::vector<double> components) : space_(std::move(space)) {
    assign(components.data(), components.size());
}

Color::Color(ColorSpaceRef space, std::initializer_list<double> components) : space_(std::move(space)) {
    assign(components.begin(), components.size());
}

Color::Color(ColorSpaceRef space, ColorComponents components) : space_(std::move(space)) {
    assign(components.data(), components.size());
}

// The space's components then alpha: missing components are 0 and a missing alpha 1, extra values
// are dropped; none without a space.
void Color::assign(const double *values, size_t count) {
    if (!space_) {
        count_ = 0;
        return;
    }
    const size_t wanted = space_->numberOfComponents() + 1;
    // The count must be set, and overflow_ sized, before data() is called, since data() picks the
    // inline or the overflow storage by count_.
    count_ = uint32_t(wanted);
    if (wanted > inlineCount) overflow_.assign(wanted, 0.0);
    double *target = data();
    // With a three-component space, {1, 0.5} becomes 1, 0.5, 0, 1: the third slot is filled with 0
    // and the last with opaque alpha.
    for (size_t i = 0; i < wanted; ++i)
        target[i] = i < count ? values[i] : i + 1 == wanted ? 1.0 : 0.0;
}

Color Color::rgb(double r, double g, double b, double a, ColorSpaceRef space) {
    return Color(space ? std::move(space) : ColorSpace::sRGB(), {r, g, b, a});
}

Color Color::gray(double white, double a, ColorSpaceRef space) {
    return Color(space ? std::move(space) : ColorSpace::deviceGray(), {white, a});
}

Color Color::cmyk(double c, double m, double y, double k, double a, ColorSpaceRef space) {
    return Color(space ? std::move(space) : ColorSpace::deviceCMYK(), {c, m, y, k, a});
}

Color Color::fromQColor(const QColor &color) {
    // Only the two RGB specs are read directly; extended ones get the extended space so that
    // values outside 0...1 survive.
    const QColor c =
        color.spec() == QColor::Rgb || color.spec() == QColor::ExtendedRgb ? color : color.toRgb();
    return c.spec() == QColor::ExtendedRgb
               ? Color(ColorSpace::extendedSRGB(), {c.redF(), c.greenF(), c.blueF(), c.alphaF()})
               : Color::rgb(c.redF(), c.greenF(), c.blueF(), c.alphaF());
}

Color Color::withAlpha(double alpha) const {
    Color copy = *this;
    // An invalid colour has no alpha slot and is returned unchanged. The new alpha is not clamped.
    if (copy.count_ > 0) copy.data()[copy.count_ - 1] = alpha;
    return copy;
}

Color Color::convertedTo(const ColorSpaceRef &space, RenderingIntent intent) const {
    if (!space_ || !space) return {};
    // Equal spaces skip the converter, so the components keep their double precision instead of
    // passing through float.
    if (ColorSpace::equal(space_, space)) return Color(space, components());
    std::vector<float> in(data(), data() + count_);
    std::vector<float> out(space->numberOfComponents() + 1);
    if (!ColorConverter::convertFloatPixels(space_, in.data(), space, out.data(), 1, intent)) return {};
    return Color(space, std::vector<double>(out.begin(), out.end()));
}

QColor Color::toQColor() const {
    if (!space_) return {};
    // Either target has three components, so the four reads below stay within the stored values.
    const Color srgb = convertedTo(space_->isExtended() ? ColorSpace::extendedSRGB() : ColorSpace::sRGB());
    if (!srgb.isValid()) return {};
    const double *c = srgb.data();
    return QColor::fromRgbF(float(c[0]), float(c[1]), float(c[2]), float(c[3]));
}

bool Color::operator==(const Color &other) const {
    // Two invalid colours are equal; an invalid and a valid one are not. Nothing is converted, so
    // the same visible colour in two different spaces compares unequal.
    if (!space_ || !other.space_) return !space_ && !other.space_;
    return ColorSpace::equal(space_, other.space_) && components() == other.components();
}

} // namespace cg
