/*
 * Finishes a document's copy, the group's part first, then clears the file address and scale.
 */
#include "svg/GVSVGDocument.h"

void GVSVGDocument::finishCopy() {
    GVSVGGroup::finishCopy();
    svgURL = QUrl();
    finalScale = 1.0f;
}
