#pragma once

// The version of the platform the system's behaviour follows. Where behaviour differs by platform
// version, Orvia behaves as on version 26 without the glass style; this is the one place that says
// so, and every such branch asks these functions.
namespace foundation {
constexpr int kPlatformMajorVersion = 26;
}

// Answers the packed system version (major * 10000 + minor * 100 + patch) the system's branches test.
int KLSystemVersionNumber();
// No glass style on this platform.
bool KLHasLiquidGlass();
