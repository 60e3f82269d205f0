#pragma once

#include "ns/Error.h"
#include "ns/NotificationCenter.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace ns {

// The application's preferences: a persistent domain kept in an INI file over a registration domain
// of defaults given at start-up. A value is looked up in the persistent domain first, then in the
// registration domain.
//
// Values are property-list values and keep their exact type through the file: bool, qint64 (every
// signed or unsigned integer type that fits; larger unsigned values stay quint64), double (float too),
// QString, QByteArray, QDateTime (kept to the millisecond, read back in UTC), QVariantList and
// QVariantMap of such values (a QStringList is kept as a list of strings). Other types are refused.
//
// Changes are written to the file at the next turn of the main event loop, by synchronize(), and when
// the object is destroyed. All functions are thread-safe; observers run on the thread that made the
// change, without the lock held.
class UserDefaults {
public:
    // Called with the effective value before and after a change (an invalid QVariant for none).
    using KeyObserver = std::function<void(const QVariant &oldValue, const QVariant &newValue)>;

    // A private instance over the INI file at `filePath` (read now when it exists). Tests make their
    // own with a path in their temporary folder.
    explicit UserDefaults(QString filePath);
    ~UserDefaults();
    UserDefaults(const UserDefaults &) = delete;
    UserDefaults &operator=(const UserDefaults &) = delete;

    // The application's instance, over standardFilePath().
    static UserDefaults &standardUserDefaults();
    // "$XDG_CONFIG_HOME/Orvia/com.kestrelloom.Orvia.ini" ($HOME/.config when the variable is unset).
    static QString standardFilePath();

    const QString &filePath() const { return filePath_; }

    // Adds the values to the registration domain (kept in memory only). Observers of keys whose
    // effective value changes are called.
    void registerDefaults(const QVariantMap &registrationDictionary);
    QVariantMap registeredDefaults() const;
    QVariantMap persistentDomain() const;
    // Both domains merged, the persistent values winning.
    QVariantMap dictionaryRepresentation() const;

    // The value, or an invalid QVariant when the key has none.
    QVariant objectForKey(const QString &defaultName) const;
    // Numbers count as true when not zero; strings when they read "YES" or "true" (any case) or
    // start with a non-zero integer.
    bool boolForKey(const QString &defaultName) const;
    // Numbers (reals truncated), booleans (0 or 1) and strings holding a number (C locale); else 0.
    qint64 integerForKey(const QString &defaultName) const;
    double doubleForKey(const QString &defaultName) const;
    // Strings, and numbers written in the C locale; else a null string.
    QString stringForKey(const QString &defaultName) const;
    QByteArray dataForKey(const QString &defaultName) const;
    QVariantList arrayForKey(const QString &defaultName) const;
    QVariantMap dictionaryForKey(const QString &defaultName) const;
    // An array whose elements are all strings; else empty.
    QStringList stringArrayForKey(const QString &defaultName) const;

    // Stores the value in the persistent domain; an invalid QVariant removes the key. Returns false
    // (and stores nothing) for a value that is not a property-list value.
    bool setObject(const QVariant &value, const QString &defaultName);
    void setBool(bool value, const QString &defaultName);
    void setInteger(qint64 value, const QString &defaultName);
    void setDouble(double value, const QString &defaultName);
    void removeObjectForKey(const QString &defaultName);

    // Writes pending changes to the file now. False (with the error) when the file cannot be written.
    bool synchronize(Error *error = nullptr);

    // Observes the effective value of one key.
    ObserverToken addObserverForKey(const QString &defaultName, KeyObserver observer);
    void removeObserver(ObserverToken token);

    // The value in the form the defaults keep it (see above), or an invalid QVariant when it is not a
    // property-list value. Exposed for the preference bindings and tests.
    static QVariant normalizedValue(const QVariant &value);

    // The error domain of file failures.
    static const QString ErrorDomain;

    struct Observer;

private:
    struct Change {
        QString key;
        QVariant oldValue, newValue;
    };
    QVariant effectiveLocked(const QString &key) const;
    void setPersistentLocked(const QString &key, const QVariant &value, std::vector<Change> &changes);
    void notify(const std::vector<Change> &changes);
    void load();
    bool writeLocked(Error *error);
    void scheduleWriteLocked();

    QString filePath_;
    mutable std::mutex mutex_;
    QVariantMap registered_;
    QVariantMap persistent_;
    // Lines of the file that could not be read, by key (or by their whole text when the key itself
    // was unreadable): written back unchanged until the key is set, so that nothing is lost.
    QMap<QString, QString> unreadable_;
    QStringList unreadableLines_;
    bool dirty_ = false;
    bool writeScheduled_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    std::vector<std::shared_ptr<Observer>> observers_;
    quint64 nextObserverId_ = 1;
};

} // namespace ns
