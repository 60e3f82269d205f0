/*
 * Finds the mount-table entry that a path falls under and answers single fields of it. The public
 * lookups read the live table and pass its text to KLMountEntryForPath, which works on any text in
 * that format. There each line is split, decoded and tested against the cleaned path, and the
 * deepest match is kept.
 */
#include "foundation/KLNSFileManagerAdditions.h"

#include <QDir>
#include <QFile>
#include <cstdio>

namespace {

// Decodes the octal escapes (\040 space, \011 tab, \012 newline, \134 backslash) of a mount-table field.
QString unescapeField(const QByteArray &field) {
    QByteArray bytes;
    bytes.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        // Three characters must follow the backslash; anything that is not a full octal escape is
        // copied unchanged.
        if (field[i] == '\\' && i + 3 < field.size()) {
            const QByteArray digits = field.mid(i + 1, 3);
            bool ok = digits.size() == 3;
            for (char c : digits)
                ok = ok && c >= '0' && c <= '7';
            if (ok) {
                bytes.append(static_cast<char>(digits.toInt(nullptr, 8)));
                i += 3;
                continue;
            }
        }
        bytes.append(field[i]);
    }
    return QString::fromUtf8(bytes);
}

bool coversPath(const QString &mountPoint, const QString &path) {
    // The root needs its own case: adding a slash to it would give "//", which a cleaned path such
    // as "/home" does not start with.
    if (mountPoint == QLatin1String("/")) return path.startsWith(QLatin1Char('/'));
    return path == mountPoint || path.startsWith(mountPoint + QLatin1Char('/'));
}

std::optional<KLMountEntry> entryForPath(const QString &path) {
    QFile table(QStringLiteral("/proc/self/mounts"));
    if (!table.open(QIODevice::ReadOnly)) {
        std::fputs("Could not get mount info\n", stderr);
        return std::nullopt;
    }
    return KLMountEntryForPath(path, table.readAll());
}

} // namespace

std::optional<KLMountEntry> KLMountEntryForPath(const QString &path, const QByteArray &mountTable) {
    const QString cleaned =
        QDir::cleanPath(QDir::isAbsolutePath(path) ? path : QDir::current().absoluteFilePath(path));
    std::optional<KLMountEntry> best;
    for (const QByteArray &line : mountTable.split('\n')) {
        // Splitting comes before decoding because a space inside a name is written as \040 and
        // would otherwise break the field apart.
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 3) continue;
        KLMountEntry entry{unescapeField(fields[0]), unescapeField(fields[1]), unescapeField(fields[2])};
        if (!coversPath(entry.mountPoint, cleaned)) continue;
        // All candidates are prefixes of one path, so longer means deeper. For "/home/ann" and the
        // mount points "/", "/home", "/home", the third entry remains.
        if (!best || entry.mountPoint.size() >= best->mountPoint.size()) best = std::move(entry);
    }
    return best;
}

std::optional<QString> fileSystemTypeForPath(const QString &path) {
    const auto entry = entryForPath(path);
    if (!entry) return std::nullopt;
    return entry->fileSystemType;
}

std::optional<QString> fromMountNameForPath(const QString &path) {
    const auto entry = entryForPath(path);
    if (!entry) return std::nullopt;
    return entry->mountedFrom;
}
