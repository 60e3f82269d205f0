#pragma once

#include "cg/Color.h"

#include <QString>
#include <limits>

// One "tspan" run (or loose text) inside a text. A NaN position means that it was not given; a font
// size of 0 or less, or an empty font field or fill colour, means that the text's value applies.
struct GVSVGTSpan {
    QString textContent;
    double x = std::numeric_limits<double>::quiet_NaN();
    double y = std::numeric_limits<double>::quiet_NaN();
    double dx = std::numeric_limits<double>::quiet_NaN();
    double dy = std::numeric_limits<double>::quiet_NaN();
    QString fontFamily;
    double fontSize = 0;
    QString fontWeight;
    QString fontStyle;
    cg::Color fillColor;
    cg::Color strokeColor;
};
