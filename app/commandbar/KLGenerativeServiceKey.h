#pragma once

#include <QString>
#include <functional>

namespace ns {
class UserDefaults;
}

// The user's key for the generative image service. It lives in the desktop's secret store (schema
// "com.kestrelloom.Orvia.GenerativeService"), never in the preferences file, the logs or a
// preferences export. A key left under the old preference "nanoBananaAPIKey" is moved into the store
// and removed from the preferences; when no secret service runs it is kept in memory for the session
// and the user is told once. Main thread.
namespace KLGenerativeServiceKey {

// Where keys are kept: the secret store by default; tests put a fake in its place. `lookup` answers
// a null string when there is no key; both fill `error` when the store cannot be reached.
struct Store {
    std::function<QString(QString *error)> lookup;
    std::function<bool(const QString &key, QString *error)> store;
};
Store &store();
// The secret store of the desktop (libsecret).
Store secretServiceStore();

// The key (null when the user has none), after moving an old preference into the store.
QString apiKey(ns::UserDefaults &defaults);
// Keeps a new key: in the store, else for this session only (false then, with the reason).
bool setAPIKey(const QString &key, QString *error = nullptr);
// Moves "nanoBananaAPIKey" out of the preferences (into the store, else into memory).
void migrateFromPreferences(ns::UserDefaults &defaults);
// Forgets the key kept in memory and the "told once" (tests).
void resetSessionForTesting();

} // namespace KLGenerativeServiceKey
