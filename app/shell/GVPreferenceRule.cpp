/*
 * Decides whether a preference change from outside is accepted and converts its value before
 * storing it. The key is checked first, then an invalid value means removal, and then the type in
 * the registered defaults table chooses the conversion.
 */
#include "shell/GVPreferenceRule.h"

#include "foundation/GVLog.h"
#include "ns/UserDefaults.h"
#include "shell/GVDefaults.h"

#include <QStringList>

namespace {

// Compared exactly, including case. GVDebugOn and showDebugMenu contain none of the refused words
// below, so this list alone stops them.
const QStringList kRefusedKeys = {"klNewsURL",   "testFeedbackURL",       "updateFeedURL", "enableScriptRun",
                                  "traceEvents", "DefaultRGBProfilePath", "themePath",     "nanoBananaAPIKey",
                                  "GVDebugOn",   "showDebugMenu"};

// Parts of names that mark a key as an address, a path, a credential or a script or trace switch.
const QStringList kRefusedWords = {"url",      "path",   "apikey", "token", "secret",
                                   "password", "script", "trace",  "feed"};

} // namespace

bool GVPreferenceMayBeSetFromOutside(const QString &key) {
    if (key.isEmpty() || kRefusedKeys.contains(key)) return false;
    // The words are lower case, so the key is lowered to match: "myThemePath" becomes
    // "mythemepath" and is refused for "path". A match anywhere counts, even inside a longer word.
    const QString lower = key.toLower();
    for (const QString &word : kRefusedWords)
        if (lower.contains(word)) return false;
    return true;
}

GVExternalPreferenceResult GVApplyExternalPreference(ns::UserDefaults &defaults, const QString &key,
                                                     const QVariant &value) {
    if (!GVPreferenceMayBeSetFromOutside(key)) {
        GVLog(QStringLiteral("Refusing to change the preference \"%1\" from outside").arg(key));
        return GVExternalPreferenceResult::RefusedKey;
    }
    // Removal comes after the key check, so a refused key cannot be removed from outside either.
    if (!value.isValid()) {
        defaults.removeObjectForKey(key);
        return GVExternalPreferenceResult::Removed;
    }
    // The type of the registered default, not that of the incoming value, decides how the text is
    // read.
    const QVariant registered = GVRegisteredDefaultsTable().value(key);
    if (!registered.isValid()) {
        defaults.setObject(value.typeId() == QMetaType::QString ? value : QVariant(value.toString()), key);
        return GVExternalPreferenceResult::Stored;
    }
    const QString text = value.toString().trimmed();
    QVariant typed;
    bool ok = false;
    switch (registered.typeId()) {
    case QMetaType::Bool: {
        const QString lower = text.toLower();
        if (value.typeId() == QMetaType::Bool)
            typed = value, ok = true;
        else if (lower == "1" || lower == "yes" || lower == "true")
            typed = true, ok = true;
        else if (lower == "0" || lower == "no" || lower == "false")
            typed = false, ok = true;
        break;
    }
    case QMetaType::Int:
    case QMetaType::LongLong: {
        // The whole trimmed text must be an integer: " 42 " gives 42, while "4.5" or empty text
        // leaves ok false and the stored value untouched.
        const qint64 number = text.toLongLong(&ok);
        typed = number;
        break;
    }
    case QMetaType::Float:
    case QMetaType::Double: {
        const double number = text.toDouble(&ok);
        typed = number;
        break;
    }
    case QMetaType::QString:
        typed = text;
        ok = true;
        break;
    default:
        break; // colours, dictionaries: not from outside
    }
    if (!ok) {
        GVLog(QStringLiteral("Refusing \"%1\" for the preference \"%2\": not a value of its kind")
                  .arg(text, key));
        return GVExternalPreferenceResult::RefusedValue;
    }
    defaults.setObject(typed, key);
    return GVExternalPreferenceResult::Stored;
}
