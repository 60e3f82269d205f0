#pragma once

#include <QString>

// Unpacks a zip archive into a folder, in process (no outside archiver). Only plain files and folders
// are written, with stored or deflated data whose sizes and CRC-32 are checked; an entry whose name is
// absolute, climbs out with "..", or is a link, and an archive larger than the limits, is refused
// before anything of it is written. Safe on any thread.
namespace KLZipArchive {
// The most the entries may hold once unpacked, and the most entries.
inline constexpr qint64 kMaximumUnpackedBytes = qint64(4) << 30;
inline constexpr int kMaximumEntries = 100000;

// False with a reason when the archive cannot be read or an entry is refused; files written before
// the failure are left for the caller to remove.
bool extractToFolder(const QString &archivePath, const QString &folder, QString *reason);
} // namespace KLZipArchive
