#pragma once

// Adds the own filters that are created by name to the filter registry (see GVRegisterFilters).
void GVRegisterFilterClasses();
