#include "GVStartup.h"

#include "filters/GVFilterFrame.h"
#include "filterstack/GVZaredaFilter.h"

void GVRegisterAtStartup() {
    GVRegisterFilters();
    GVZaredaFilter::installLayerCoders();
}
