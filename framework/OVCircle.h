#pragma once

#include "OVGraphic.h"

// An oval graphic: the oval inscribed in its bounds.
class OVCircle : public OVGraphic {
public:
    std::optional<OVBezierPath> bezierPath() const override;
};
