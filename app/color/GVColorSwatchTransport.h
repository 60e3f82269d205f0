#pragma once

#include "cg/Color.h"

#include <memory>

// One saved colour of the swatch grid. A swatch's identity is its transport object: two swatches
// of equal colour are different swatches.
class GVColorSwatchTransport {
public:
    explicit GVColorSwatchTransport(cg::Color color) : color(std::move(color)) {}
    static std::shared_ptr<GVColorSwatchTransport> transportWithColor(const cg::Color &color) {
        return std::make_shared<GVColorSwatchTransport>(color);
    }
    cg::Color color;
};

using GVColorSwatchTransportRef = std::shared_ptr<GVColorSwatchTransport>;
