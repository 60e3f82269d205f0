/*
 * Stores colour components exactly as given, with no clamping or conversion, and prints and
 * compares them.
 */
#include "ci/CIColor.h"

namespace ci {

CIColor::CIColor(double red, double green, double blue, double alpha)
    : r_(red), g_(green), b_(blue), a_(alpha) {}

CIColor::CIColor(double red, double green, double blue, double alpha, cg::ColorSpaceRef colorSpace)
    : r_(red), g_(green), b_(blue), a_(alpha), space_(std::move(colorSpace)) {}

QString CIColor::stringRepresentation() const {
    auto n = [](double v) { return QString::number(v, 'g', 9); };
    return QStringLiteral("%1 %2 %3 %4").arg(n(r_), n(g_), n(b_), n(a_));
}

bool CIColor::operator==(const CIColor &o) const {
    // Components compare exactly; the pointer test settles a shared space, or two null ones,
    // without the full comparison.
    return r_ == o.r_ && g_ == o.g_ && b_ == o.b_ && a_ == o.a_ &&
           (space_ == o.space_ || cg::ColorSpace::equal(space_, o.space_));
}

} // namespace ci
