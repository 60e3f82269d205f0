#pragma once

// Preferences set by tests for as long as they need them.

#include "ns/UserDefaults.h"

#include <QString>
#include <QVariant>

// Sets a preference for the life of the object.
class ScopedPreference {
public:
    ScopedPreference(const QString &key, const QVariant &value) : key_(key) {
        ns::UserDefaults::standardUserDefaults().setObject(value, key);
    }
    ~ScopedPreference() { ns::UserDefaults::standardUserDefaults().removeObjectForKey(key_); }

private:
    QString key_;
};
