#include "svg/GVSVGText.h"

void GVSVGText::finishCopy() {
    GVSVGElement::finishCopy();
    for (GVSVGTextPathRef &path : textPaths)
        path = path->copy();
}

qsizetype GVSVGText::contentSize() const {
    qsizetype size = textPaths.size();
    for (const GVSVGTextPathRef &path : textPaths)
        if (path->referencedBezierPath) size += path->referencedBezierPath->elementCount();
    return size;
}
