#include "GVStartup.h"

#include "filters/GVFilterFrame.h"
#include "filterstack/GVZaredaFilter.h"
#include "foundation/KLValueTransformers.h"
#include "svg/GVSVGPath.h"

void GVRegisterAtStartup() {
    GVRegisterFilters();
    GVZaredaFilter::installLayerCoders();
    // Bindings find their value transformers by name.
    KLRegisterValueTransformers();
    // The path model reaches SVG path data through the coder the SVG library installs.
    GVSVGRegisterPathData();
}
