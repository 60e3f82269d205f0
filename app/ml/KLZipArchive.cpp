// A small zip reader: the end record, the central directory, then each entry's local header and
// data. Every offset and length is checked against the file before it is used.

#include "ml/KLZipArchive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <zlib.h>

namespace {

// Zip numbers are little-endian. Putting them together byte by byte works at odd addresses and on
// any host: bytes 50 4b give 0x4b50. The caller checks the bounds first.
uint16_t u16(const uchar *p) {
    return uint16_t(p[0] | (p[1] << 8));
}
uint32_t u32(const uchar *p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// Always returns false, so a caller can set the reason and leave in one statement; a null reason
// is allowed.
bool fail(QString *reason, const QString &text) {
    if (reason) *reason = text;
    return false;
}

// What the directory says about one entry. Sizes and offset are 32-bit in the archive but kept in
// 64 bits, so the sums made with them cannot wrap.
struct Entry {
    QString name;
    uint16_t method = 0;
    uint32_t crc = 0;
    qint64 compressedSize = 0, size = 0, localOffset = 0;
    bool isFolder = false;
};

// A relative path of plain components ("a/b.txt"), or empty when the name is not one.
QString safeRelativePath(const QString &name) {
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
        name.contains(QLatin1Char(':')))
        return {};
    // Empty parts are dropped, so "a//b/" becomes "a/b". The trailing slash that marks a folder is
    // lost here, which is why the caller tests the raw name for it.
    const QStringList parts = name.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString &part : parts)
        if (part == QLatin1String("..") || part == QLatin1String(".")) return {};
    return parts.join(QLatin1Char('/'));
}

// Inflates in one call into a buffer of exactly the claimed size. Negative window bits select raw
// deflate, as zip entries carry no zlib header.
bool inflateData(const QByteArray &in, qint64 size, QByteArray *out) {
    out->resize(qsizetype(size));
    z_stream stream{};
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) return false;
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(in.constData()));
    stream.avail_in = uInt(in.size());
    stream.next_out = reinterpret_cast<Bytef *>(out->data());
    stream.avail_out = uInt(out->size());
    const int status = inflate(&stream, Z_FINISH);
    // Both tests are needed: a stream longer than `size` does not reach its end in the buffer, and
    // a shorter one ends with a smaller total.
    const bool whole = status == Z_STREAM_END && stream.total_out == uLong(size);
    inflateEnd(&stream);
    return whole;
}

} // namespace

// Works in two passes. The first reads and checks the whole directory before anything is written;
// the second follows each entry to its data, unpacks, verifies and writes it. A failure in the
// second pass can therefore leave earlier entries on disk.
bool KLZipArchive::extractToFolder(const QString &archivePath, const QString &folder, QString *reason) {
    QFile file(archivePath);
    if (!file.open(QIODevice::ReadOnly)) return fail(reason, QStringLiteral("The archive cannot be opened"));
    const qint64 length = file.size();
    // The mapping lasts until `file` is destroyed on return, so every pointer into `data` is good
    // for the whole function. 22 bytes is the end record without its comment.
    uchar *data = length > 0 ? file.map(0, length) : nullptr;
    if (!data || length < 22) return fail(reason, QStringLiteral("The file is not a zip archive"));

    // The end record sits in the last 64 KiB + 22 bytes.
    qint64 end = -1;
    // The scan runs backwards because a comment of up to 65535 bytes may follow the record. For a
    // file of 100 bytes it tries offsets 78 down to 0.
    for (qint64 at = length - 22; at >= std::max<qint64>(0, length - 22 - 65535); --at)
        if (u32(data + at) == 0x06054b50) {
            end = at;
            break;
        }
    if (end < 0) return fail(reason, QStringLiteral("The file is not a zip archive"));
    const int count = u16(data + end + 10);
    const qint64 directorySize = u32(data + end + 12), directoryOffset = u32(data + end + 16);
    if (count > kMaximumEntries) return fail(reason, QStringLiteral("The archive holds too many entries"));
    if (directoryOffset + directorySize > end)
        return fail(reason, QStringLiteral("The archive's directory is damaged"));

    std::vector<Entry> entries;
    qint64 at = directoryOffset, total = 0;
    for (int i = 0; i < count; ++i) {
        // 46 bytes is the fixed part of a directory record; it must fit before the end record
        // before any field is read. The same test catches a previous record whose extra or comment
        // length led too far.
        if (at + 46 > end || u32(data + at) != 0x02014b50)
            return fail(reason, QStringLiteral("The archive's directory is damaged"));
        const uchar *h = data + at;
        const uint16_t flags = u16(h + 8), nameLength = u16(h + 28), extraLength = u16(h + 30),
                       commentLength = u16(h + 32);
        const uint32_t external = u32(h + 38);
        if (at + 46 + nameLength > end)
            return fail(reason, QStringLiteral("The archive's directory is damaged"));
        Entry entry;
        entry.method = u16(h + 10);
        entry.crc = u32(h + 16);
        entry.compressedSize = u32(h + 20);
        entry.size = u32(h + 24);
        entry.localOffset = u32(h + 42);
        const QString raw = QString::fromUtf8(reinterpret_cast<const char *>(h + 46), nameLength);
        if (flags & 1) return fail(reason, QStringLiteral("The archive is encrypted"));
        // The upper half of the external attributes holds the Unix mode. 0170000 masks the file
        // type and 0120000 is a symbolic link, so a mode of 0120777 is refused.
        const uint32_t unixMode = external >> 16;
        if ((unixMode & 0170000) == 0120000)
            return fail(reason, QStringLiteral("The archive holds a link: %1").arg(raw));
        entry.isFolder = raw.endsWith(QLatin1Char('/'));
        entry.name = safeRelativePath(raw);
        if (entry.name.isEmpty())
            return fail(reason, QStringLiteral("The archive holds an unsafe name: %1").arg(raw));
        if (!entry.isFolder && entry.method != 0 && entry.method != 8)
            return fail(reason, QStringLiteral("The archive uses an unknown compression for %1").arg(raw));
        // Stored data is copied as it is, so its two sizes must agree.
        if (entry.method == 0 && entry.size != entry.compressedSize)
            return fail(reason, QStringLiteral("The archive's directory is damaged"));
        // Deflate gives at most about 1032 : 1; a larger claim is a damaged or hostile directory, refused
        // before any memory is taken for it.
        if (entry.size > 1100 * entry.compressedSize + 1024)
            return fail(reason, QStringLiteral("The archive claims an impossible size for %1").arg(raw));
        // Checked after each addition, so the limit covers the sum of all entries and not just a
        // single large one.
        total += entry.size;
        if (total > kMaximumUnpackedBytes)
            return fail(reason, QStringLiteral("The archive is too large to unpack"));
        entries.push_back(entry);
        at += 46 + nameLength + extraLength + commentLength;
    }

    const QDir root(folder);
    for (const Entry &entry : entries) {
        const QString path = root.filePath(entry.name);
        if (entry.isFolder) {
            if (!root.mkpath(entry.name))
                return fail(reason, QStringLiteral("A folder cannot be made: %1").arg(entry.name));
            continue;
        }
        const qint64 local = entry.localOffset;
        if (local + 30 > length || u32(data + local) != 0x04034b50)
            return fail(reason, QStringLiteral("The archive is damaged at %1").arg(entry.name));
        // The name and extra lengths come from the local header, since its extra field may differ
        // from the directory's. A header at 0 with a 5-byte name and no extra field puts the data
        // at 35.
        const qint64 start = local + 30 + u16(data + local + 26) + u16(data + local + 28);
        if (start + entry.compressedSize > length)
            return fail(reason, QStringLiteral("The archive is damaged at %1").arg(entry.name));
        // This wraps the mapped bytes without copying them.
        const QByteArray stored = QByteArray::fromRawData(reinterpret_cast<const char *>(data + start),
                                                          qsizetype(entry.compressedSize));
        QByteArray bytes;
        if (entry.method == 0)
            bytes = QByteArray(stored.constData(), stored.size());
        else if (!inflateData(stored, entry.size, &bytes))
            return fail(reason, QStringLiteral("The archive is damaged at %1").arg(entry.name));
        // The sum is taken over the unpacked bytes before the output is opened, so a mismatch
        // writes nothing for this entry.
        if (uint32_t(crc32(0, reinterpret_cast<const Bytef *>(bytes.constData()), uInt(bytes.size()))) !=
            entry.crc)
            return fail(reason,
                        QStringLiteral("The archive's checksum does not match at %1").arg(entry.name));
        // An archive need not list its folders: "docs/a.txt" alone has "docs" made here. The
        // result can be ignored because opening the file fails when its folder is missing.
        root.mkpath(QFileInfo(entry.name).path());
        QFile out(path);
        // Truncate replaces an existing file, so of two entries with the same name the later one
        // stays.
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(bytes) != bytes.size())
            return fail(reason, QStringLiteral("A file cannot be written: %1").arg(entry.name));
        // Data only: nothing unpacked is executable.
        out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    return true;
}
