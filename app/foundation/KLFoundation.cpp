/*
 * Packs the platform constant for version tests: 26 becomes 260000.
 */
#include "foundation/KLFoundation.h"

int KLSystemVersionNumber() {
    return foundation::kPlatformMajorVersion * 10000;
}

bool KLHasLiquidGlass() {
    return false;
}
