#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

// Extended attributes of files. Names are the system's attribute names without a namespace: they
// live in the "user." namespace of the file system ("com.apple.quarantine" is stored as
// "user.com.apple.quarantine"), and only that namespace is listed. Symbolic links are followed. File
// systems without user attributes list none and refuse to store any.
class KLXAttributes {
public:
    KLXAttributes() = delete;

    // The names in the order the file system lists them; empty when there are none or on an error.
    static QStringList attributeKeysForPath(const QString &path);
    // Every readable attribute with a value; empty on a listing error.
    static QMap<QString, QByteArray> attributeKeysAndValuesForPath(const QString &path);
    // Creates or replaces the attribute; false on failure (errno tells why).
    static bool setAttributeData(const QByteArray &data, const QString &forKey, const QString &forPath);
    static bool setAttributeString(const QString &string, const QString &forKey, const QString &forPath);
    static bool removeAttributeForKey(const QString &key, const QString &forPath);
};

// The value of an attribute dictionary decoded as UTF-8; a null text when missing or not UTF-8.
QString stringAttributeForKey(const QMap<QString, QByteArray> &attributes, const QString &key);
// The value of an attribute dictionary; a null byte array when missing.
QByteArray dataAttributeForKey(const QMap<QString, QByteArray> &attributes, const QString &key);
