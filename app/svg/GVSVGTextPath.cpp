#include "svg/GVSVGTextPath.h"

GVSVGTextPathRef GVSVGTextPath::copy() const {
    auto result = std::make_shared<GVSVGTextPath>(*this);
    result->parentText.reset();
    return result;
}
