#pragma once

#include "svg/GVSVGGradient.h"

// A "linearGradient".
class GVSVGLinearGradient : public GVSVGGradient {
public:
    std::shared_ptr<GVSVGGradient> copy() const override {
        return std::make_shared<GVSVGLinearGradient>(*this);
    }
    QString kindName() const override { return QStringLiteral("linearGradient"); }
    double x1 = 0, y1 = 0, x2 = 1, y2 = 0; // across the box from left to right
};
