/*
 * Reads and writes extended attributes through the Linux xattr calls, translating between keys
 * without a prefix and the "user." names the system stores. Reading lists the names first and then
 * fetches each value into a map, which the two free functions look up without touching the file
 * again. Sizes are asked for before the data, and another process may change the file in between,
 * so both reading steps allow for a stale size.
 */
#include "foundation/KLXAttributes.h"

#include <QFile>
#include <QStringDecoder>
#include <cerrno>
#include <linux/limits.h>
#include <sys/xattr.h>

namespace {

const QByteArray kNamespace = QByteArrayLiteral("user.");

// A key that already has the prefix is taken as it is, so "note" and "user.note" address the same
// attribute.
QByteArray systemName(const QString &key) {
    const QByteArray utf8 = key.toUtf8();
    return utf8.startsWith(kNamespace) ? utf8 : kNamespace + utf8;
}

// The raw name list; false on an error.
bool listNames(const QByteArray &path, QByteArray *names) {
    for (int attempt = 0; attempt < 4; ++attempt) {
        const ssize_t size = listxattr(path.constData(), nullptr, 0);
        if (size < 0) return false;
        // Returns here because a second call with size 0 would only ask for the size again and
        // fetch nothing.
        if (size == 0) {
            names->clear();
            return true;
        }
        if (size > XATTR_LIST_MAX) return false;
        names->resize(size);
        const ssize_t read = listxattr(path.constData(), names->data(), size_t(size));
        // The list may have shrunk since the size was asked for, so the buffer is cut to what was
        // really read.
        if (read >= 0) {
            names->truncate(read);
            return true;
        }
        if (errno != ERANGE) return false; // the list grew in between: ask again
    }
    return false;
}

} // namespace

QStringList KLXAttributes::attributeKeysForPath(const QString &path) {
    QByteArray names;
    if (!listNames(QFile::encodeName(path), &names)) return {};
    QStringList keys;
    // Each name in the list ends with a zero byte, so the split leaves an empty last piece, which
    // the prefix test drops: "user.a", "security.b" and "" yield only "a".
    for (const QByteArray &name : names.split('\0'))
        if (name.startsWith(kNamespace) && name.size() > kNamespace.size())
            keys.append(QString::fromUtf8(name.mid(kNamespace.size())));
    return keys;
}

QMap<QString, QByteArray> KLXAttributes::attributeKeysAndValuesForPath(const QString &path) {
    const QByteArray nativePath = QFile::encodeName(path);
    QMap<QString, QByteArray> attributes;
    for (const QString &key : attributeKeysForPath(path)) {
        const QByteArray name = systemName(key);
        const ssize_t size = getxattr(nativePath.constData(), name.constData(), nullptr, 0);
        // Skips failures and empty values alike, so an attribute of zero length is missing from
        // the map although attributeKeysForPath lists it.
        if (size <= 0 || size > XATTR_SIZE_MAX) continue;
        // The spare byte lets a value that has grown by one since the size query still fit. If it
        // has grown more, getxattr fails and the attribute is left out.
        QByteArray value(size + 1, Qt::Uninitialized);
        const ssize_t read =
            getxattr(nativePath.constData(), name.constData(), value.data(), size_t(value.size()));
        if (read <= 0) continue;
        value.truncate(read);
        attributes.insert(key, value);
    }
    return attributes;
}

bool KLXAttributes::setAttributeData(const QByteArray &data, const QString &forKey, const QString &forPath) {
    const QByteArray path = QFile::encodeName(forPath);
    // Flag 0 lets the call both create and replace. The length is passed explicitly, so zero bytes
    // inside the data are stored too.
    return setxattr(path.constData(), systemName(forKey).constData(), data.constData(), size_t(data.size()),
                    0) == 0;
}

bool KLXAttributes::setAttributeString(const QString &string, const QString &forKey, const QString &forPath) {
    return setAttributeData(string.toUtf8(), forKey, forPath);
}

bool KLXAttributes::removeAttributeForKey(const QString &key, const QString &forPath) {
    const QByteArray path = QFile::encodeName(forPath);
    return removexattr(path.constData(), systemName(key).constData()) == 0;
}

QString stringAttributeForKey(const QMap<QString, QByteArray> &attributes, const QString &key) {
    const auto found = attributes.constFind(key);
    if (found == attributes.constEnd()) return {};
    // Stateless makes a sequence cut off at the end count as an error instead of being held back
    // for a next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoding runs when the result is converted to QString, so hasError has an answer only
    // after this line.
    QString text = decoder.decode(*found);
    if (decoder.hasError()) return {};
    if (text.isNull()) text = QLatin1String(""); // an empty value is an empty text, not a missing one
    return text;
}

QByteArray dataAttributeForKey(const QMap<QString, QByteArray> &attributes, const QString &key) {
    return attributes.value(key);
}
