#pragma once

#include <QString>
#include <QVariantMap>

namespace ns {
class UserDefaults;
}

// The application's registered defaults and the process-wide flags copied from preferences.
// Main thread.

// The table of every registered default (colours archived as data with GVArchiveObject).
QVariantMap GVRegisteredDefaultsTable();
// The feed address of the update check: a build setting, empty by default.
QString GVUpdateFeedURLString();

// Flags recomputed by GVUpdateGlobalPreferences.
extern bool GVPreCanvasBlit;
extern bool GVIOSurfaceBatchDabs;
extern bool GVFullMetalDraw;
extern bool GVColorUI;
extern int GVIOSurfaceBatchDabsCount;
extern bool GVDebugOn;
