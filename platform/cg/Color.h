#pragma once

#include "cg/BitmapInfo.h"
#include "cg/ColorSpace.h"

#include <QColor>
#include <QMetaType>
#include <vector>

namespace cg {

// A colour: a colour space and its components followed by alpha.
class Color {
public:
    Color() = default;
    // components = colour components of the space, then alpha; a missing alpha is 1.
    Color(ColorSpaceRef space, std::vector<double> components);
    static Color rgb(double r, double g, double b, double a = 1.0, ColorSpaceRef space = {}); // sRGB default
    static Color gray(double white, double a = 1.0, ColorSpaceRef space = {});                // device grey
    static Color cmyk(double c, double m, double y, double k, double a = 1.0, ColorSpaceRef space = {});
    static Color clear() { return gray(0, 0); }
    // An sRGB colour of a Qt colour (any Qt spec is first turned into RGB).
    static Color fromQColor(const QColor &color);

    bool isValid() const { return space_ != nullptr; }
    const ColorSpaceRef &colorSpace() const { return space_; }
    // Colour components then alpha.
    const std::vector<double> &components() const { return components_; }
    size_t numberOfComponents() const { return components_.size(); }
    double alpha() const { return components_.empty() ? 0.0 : components_.back(); }
    Color withAlpha(double alpha) const;

    // The colour in another space (alpha kept); extended spaces keep values outside 0...1.
    Color convertedTo(const ColorSpaceRef &space, RenderingIntent intent = RenderingIntent::Default) const;
    // The colour as a Qt colour in sRGB (extended values kept as Qt's extended RGB).
    QColor toQColor() const;

    bool operator==(const Color &other) const;

private:
    ColorSpaceRef space_;
    std::vector<double> components_;
};

} // namespace cg

Q_DECLARE_METATYPE(cg::Color)
