/*
 * Hands out the outline of the parsed data text, and rebuilds it on copying; null data text leaves
 * no path.
 */
#include "svg/GVSVGPathPath.h"

#include "svg/GVSVGParser.h"

std::optional<cg::Path> GVSVGPathPath::bezierPath() const {
    if (!parsedPath) return std::nullopt;
    return parsedPath->nspath();
}

void GVSVGPathPath::finishCopy() {
    GVSVGElement::finishCopy();
    parsedPath = dAttribute.isNull() ? nullptr : GVSVGParser::bezierPathFromDAttribute(dAttribute);
}
