#pragma once

#include "svg/GVSVGGradient.h"

// A "radialGradient"; the focal point counts only when `hasFocalPoint`.
class GVSVGRadialGradient : public GVSVGGradient {
public:
    std::shared_ptr<GVSVGGradient> copy() const override {
        return std::make_shared<GVSVGRadialGradient>(*this);
    }
    QString kindName() const override { return QStringLiteral("radialGradient"); }
    double cx = 0.5, cy = 0.5, r = 0.5;
    double fx = 0, fy = 0;
    bool hasFocalPoint = false;
};
