#pragma once

#include <QString>
#include <QVariant>

namespace ns {
class UserDefaults;
}

// Which preferences may be set from outside the preferences window (a preference URL, a theme's
// "Prefs", the news list), and how. Keys that hold addresses, paths, credentials, or switch scripts
// and traces are refused. A registered key takes a value only when it reads as the registered type
// and is stored with that type; other keys are stored as given (text). Main thread.

bool GVPreferenceMayBeSetFromOutside(const QString &key);

enum class GVExternalPreferenceResult { Stored, Removed, RefusedKey, RefusedValue };
// Applies one outside change: `value` invalid removes the key. Refusals are logged.
GVExternalPreferenceResult GVApplyExternalPreference(ns::UserDefaults &defaults, const QString &key,
                                                     const QVariant &value);
