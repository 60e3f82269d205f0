#pragma once

#include "cg/Color.h"

// One stop of an SVG gradient: the offset as the file gave it (a percentage already divided by 100).
struct GVSVGGradientStop {
    double offset = 0;
    cg::Color color = cg::Color::rgb(0, 0, 0);
    double opacity = 1.0;
};
