#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// Which mounted file system a path lives on, from the system's mount table (/proc/self/mounts, read
// afresh on every call).

struct KLMountEntry {
    QString mountedFrom;    // the device or server share
    QString mountPoint;     // absolute path
    QString fileSystemType; // such as ext4, btrfs, nfs4, tmpfs
};

// The entry of a mount table text (the /proc/self/mounts format, octal escapes such as \040 decoded)
// whose mount point is the longest whole-component prefix of the path: "/home" covers "/home" and
// "/home/ann" but not "/homework". A later entry for the same mount point wins (it covers the
// earlier one). Relative paths are taken from the current folder; "." and ".." are cleaned first.
std::optional<KLMountEntry> KLMountEntryForPath(const QString &path, const QByteArray &mountTable);

// The file-system type name of the path's file system; nullopt when no mount point covers it. When
// the mount table cannot be read, writes "Could not get mount info\n" to standard error and answers
// nullopt.
std::optional<QString> fileSystemTypeForPath(const QString &path);
// Likewise the name the path's file system was mounted from.
std::optional<QString> fromMountNameForPath(const QString &path);
