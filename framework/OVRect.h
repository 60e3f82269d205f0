#pragma once

#include "OVGraphic.h"

// A rectangle graphic, drawn half a pixel up and left of its bounds; rounded with a corner radius.
class OVRect : public OVGraphic {
public:
    std::optional<OVBezierPath> bezierPath() const override;
};
