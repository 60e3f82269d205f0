#include "cg/Color.h"

#include "cg/ColorConverter.h"

#include <vector>

namespace cg {

Color::Color(ColorSpaceRef space, std::vector<double> components)
    : space_(std::move(space)), components_(std::move(components)) {
    if (!space_) {
        components_.clear();
        return;
    }
    const size_t wanted = space_->numberOfComponents() + 1;
    if (components_.size() < wanted) components_.resize(wanted - 1, 0.0), components_.push_back(1.0);
    components_.resize(wanted);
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
    const QColor c =
        color.spec() == QColor::Rgb || color.spec() == QColor::ExtendedRgb ? color : color.toRgb();
    return c.spec() == QColor::ExtendedRgb
               ? Color(ColorSpace::extendedSRGB(), {c.redF(), c.greenF(), c.blueF(), c.alphaF()})
               : Color::rgb(c.redF(), c.greenF(), c.blueF(), c.alphaF());
}

Color Color::withAlpha(double alpha) const {
    Color copy = *this;
    if (!copy.components_.empty()) copy.components_.back() = alpha;
    return copy;
}

Color Color::convertedTo(const ColorSpaceRef &space, RenderingIntent intent) const {
    if (!space_ || !space) return {};
    if (ColorSpace::equal(space_, space)) return Color(space, components_);
    std::vector<float> in(components_.begin(), components_.end());
    std::vector<float> out(space->numberOfComponents() + 1);
    if (!ColorConverter::convertFloatPixels(space_, in.data(), space, out.data(), 1, intent)) return {};
    return Color(space, std::vector<double>(out.begin(), out.end()));
}

QColor Color::toQColor() const {
    if (!space_) return {};
    const Color srgb = convertedTo(space_->isExtended() ? ColorSpace::extendedSRGB() : ColorSpace::sRGB());
    if (!srgb.isValid()) return {};
    const auto &c = srgb.components_;
    return QColor::fromRgbF(float(c[0]), float(c[1]), float(c[2]), float(c[3]));
}

bool Color::operator==(const Color &other) const {
    if (!space_ || !other.space_) return !space_ && !other.space_;
    return ColorSpace::equal(space_, other.space_) && components_ == other.components_;
}

} // namespace cg
