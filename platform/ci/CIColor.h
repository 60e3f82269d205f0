#pragma once

#include "cg/ColorSpace.h"

#include <QMetaType>
#include <QString>

namespace ci {

// A colour for filters and constant images: red, green, blue and alpha, not premultiplied, in a
// colour space (sRGB unless given; a null space means the values are taken as working values).
class CIColor {
public:
    CIColor() = default;
    CIColor(double red, double green, double blue, double alpha = 1.0);
    CIColor(double red, double green, double blue, double alpha, cg::ColorSpaceRef colorSpace);
    static CIColor colorWithRed(double red, double green, double blue, double alpha = 1.0) {
        return CIColor(red, green, blue, alpha);
    }
    static CIColor clearColor() { return CIColor(0, 0, 0, 0); }
    static CIColor blackColor() { return CIColor(0, 0, 0, 1); }
    static CIColor whiteColor() { return CIColor(1, 1, 1, 1); }

    double red() const { return r_; }
    double green() const { return g_; }
    double blue() const { return b_; }
    double alpha() const { return a_; }
    const cg::ColorSpaceRef &colorSpace() const { return space_; }
    // "r g b a" in the C locale.
    QString stringRepresentation() const;
    bool operator==(const CIColor &o) const;

private:
    double r_ = 0, g_ = 0, b_ = 0, a_ = 0;
    cg::ColorSpaceRef space_ = cg::ColorSpace::sRGB();
};

} // namespace ci

Q_DECLARE_METATYPE(ci::CIColor)
