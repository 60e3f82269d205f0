#include "svg/GVSVGText.h"

void GVSVGText::finishCopy() {
    GVSVGElement::finishCopy();
    for (GVSVGTextPathRef &path : textPaths)
        path = path->copy();
}
