/*
 * Keeps one key in two possible places: the replaceable store, and a session variable that is
 * filled only when the store does not take the key. Reading first moves an old preference over,
 * then prefers the session's key, then asks the store. Throughout, a null string means no key
 * while an empty one is a key that was set, so conversions must not turn one into the other.
 */
#include "commandbar/KLGenerativeServiceKey.h"

#include "foundation/GVAlertPanels.h"
#include "foundation/GVLog.h"
#include "ns/UserDefaults.h"

// libsecret's headers (through GLib's) name a field "signals", which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <libsecret/secret.h>
#pragma pop_macro("signals")

namespace KLGenerativeServiceKey {

namespace {

// Static because the calls get a pointer to it. Lookup and store must use the same schema and
// attribute, or a saved key is not found again; the null entry ends the attribute list.
const SecretSchema *schema() {
    static const SecretSchema schema = {
        "com.kestrelloom.Orvia.GenerativeService",
        SECRET_SCHEMA_NONE,
        {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SecretSchemaAttributeType(0)}},
        0,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr};
    return &schema;
}

constexpr const char *serviceName = "generative-image";
const QString oldPreference = QStringLiteral("nanoBananaAPIKey");

struct Session {
    QString key; // null: none kept in memory
    bool told = false;
};
Session &session() {
    static Session s;
    return s;
}

// Takes over the error and frees it, so the caller must not touch it afterwards.
QString takeError(GError *error) {
    if (!error) return {};
    const QString text = QString::fromUtf8(error->message);
    g_error_free(error);
    return text;
}

} // namespace

Store secretServiceStore() {
    Store s;
    s.lookup = [](QString *error) -> QString {
        GError *failure = nullptr;
        // The attributes are name and value pairs ended by a null pointer. A null result without
        // an error means that no key is stored.
        gchar *found =
            secret_password_lookup_sync(schema(), nullptr, &failure, "service", serviceName, nullptr);
        if (failure) {
            const QString reason = takeError(failure);
            if (error) *error = reason;
            return {};
        }
        if (!found) return {};
        QString key = QString::fromUtf8(found);
        secret_password_free(found);
        // Keeps a stored empty key apart from "no key", which is null.
        if (key.isNull()) key = QStringLiteral("");
        return key;
    };
    s.store = [](const QString &key, QString *error) {
        GError *failure = nullptr;
        const QByteArray bytes = key.toUtf8();
        // Saving under the same attributes replaces the earlier key instead of adding a second
        // one.
        const gboolean stored = secret_password_store_sync(
            schema(), SECRET_COLLECTION_DEFAULT, "Orvia generative image service key", bytes.constData(),
            nullptr, &failure, "service", serviceName, nullptr);
        if (failure) {
            const QString reason = takeError(failure);
            if (error) *error = reason;
            return false;
        }
        // Can be false without an error; the reason then stays empty and the user's message says
        // "no answer".
        return bool(stored);
    };
    return s;
}

Store &store() {
    static Store s = secretServiceStore();
    return s;
}

bool setAPIKey(const QString &key, QString *error) {
    QString reason;
    if (store().store && store().store(key, &reason)) {
        // apiKey prefers the session's key, so one left from an earlier failed save would hide the
        // key just stored.
        session().key = QString();
        return true;
    }
    // No secret service: the key lives for this session only, and the user hears of it once.
    session().key = key.isNull() ? QStringLiteral("") : key;
    if (error) *error = reason;
    if (!session().told) {
        // Set before the alert, so that a further failed save, even while it is open, does not ask
        // again.
        session().told = true;
        GVRunAlertPanel(
            QStringLiteral("Your key is kept for this session only"),
            QStringLiteral("No secret store of the desktop could be reached (%1), so the key for the "
                           "generative image service is not saved. Enter it again after the next start.")
                .arg(reason.isEmpty() ? QStringLiteral("no answer") : reason),
            QStringLiteral("OK"));
    }
    return false;
}

void migrateFromPreferences(ns::UserDefaults &defaults) {
    const QString old = defaults.stringForKey(oldPreference);
    // A value that reads as a null string but exists as an object still counts as left over and is
    // removed.
    if (old.isNull() && !defaults.objectForKey(oldPreference).isValid()) return;
    // Out of the preferences in every case: they are a plain file.
    defaults.removeObjectForKey(oldPreference);
    GVLog(QStringLiteral("The generative image service key was moved out of the preferences."));
    setAPIKey(old.isNull() ? QStringLiteral("") : old);
}

QString apiKey(ns::UserDefaults &defaults) {
    migrateFromPreferences(defaults);
    // A session key exists only when the latest save did not reach the store, so it is newer than
    // what the store may hold.
    if (!session().key.isNull()) return session().key;
    QString reason;
    // A failed lookup gives null here, the same answer as having no key; its reason is not passed
    // on.
    return store().lookup ? store().lookup(&reason) : QString();
}

void resetSessionForTesting() {
    session() = Session();
}

} // namespace KLGenerativeServiceKey
