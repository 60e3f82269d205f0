#include "GVStartup.h"

#include "filters/GVFilterFrame.h"
#include "filterstack/GVZaredaFilter.h"
#include "foundation/KLValueTransformers.h"

void GVRegisterAtStartup() {
    GVRegisterFilters();
    GVZaredaFilter::installLayerCoders();
    // Bindings find their value transformers by name.
    KLRegisterValueTransformers();
}
