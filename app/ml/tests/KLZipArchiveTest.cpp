// Unpacking: deflated and stored files come out whole; a damaged checksum, a link, a name that leaves
// the folder, a truncated archive and a file that is no archive are refused with a reason.

#include "ml/KLZipArchive.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "AssetTestSupport.h"

using namespace asset_test;

namespace {

// Returns the path only after the local file object has closed, so the bytes are on disk when the
// archive is opened. A failed open is reported without stopping, since the fatal assertions of the
// test library need a void function.
QString writeArchive(const QTemporaryDir &dir, const QByteArray &bytes) {
    const QString path = dir.filePath(QStringLiteral("archive.zip"));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

QByteArray readFile(const QString &path) {
    QFile file(path);
    // A missing file and an empty one both give an empty array, so a test for an empty file has to
    // ask for its existence separately.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

TEST(KLZipArchive, DeflatedAndStoredFilesInFoldersComeOutWhole) {
    QTemporaryDir dir;
    // The content repeats every 7 bytes, so it deflates well, and a lost or doubled block shifts
    // the letters unless its length is a multiple of 7.
    QByteArray big;
    for (int i = 0; i < 20000; ++i)
        big.append(char('a' + i % 7));
    // Only model/ has an entry of its own. The folder model/deep is named by nothing but its file,
    // so unpacking has to create missing parents.
    const QString archive = writeArchive(dir, zipArchive({{"model/", ""},
                                                          {"model/weights.bin", big, true},
                                                          {"model/deep/notes.txt", "plain text", false},
                                                          {"empty.dat", "", true}}));
    const QString out = dir.filePath(QStringLiteral("out"));
    QDir().mkpath(out);
    QString reason;
    ASSERT_TRUE(KLZipArchive::extractToFolder(archive, out, &reason)) << reason.toStdString();
    EXPECT_EQ(readFile(out + "/model/weights.bin"), big);
    EXPECT_EQ(readFile(out + "/model/deep/notes.txt"), QByteArray("plain text"));
    EXPECT_TRUE(QFileInfo::exists(out + "/empty.dat"));
    // The entry was built without a file mode, and such a file must not come out executable.
    EXPECT_FALSE(QFileInfo(out + "/model/weights.bin").isExecutable());
}

TEST(KLZipArchive, DamagedOrUnsafeArchivesAreRefusedWithAReason) {
    // An archive that is whole, from which two of the cases below cut bytes.
    const QByteArray good = zipArchive({{"a.txt", "hello there", true}});
    struct Case {
        const char *name;
        QByteArray bytes;
    };
    // The octal mode 0120777 marks an entry as a symbolic link. A zip file ends with a record of
    // at least 22 bytes, so losing 30 bytes destroys it, while taking out bytes 20 to 39 keeps
    // that record but moves what it points to.
    const Case cases[] = {
        {"wrong checksum", zipArchive({{"a.txt", "hello", true, 0, 1}})},
        {"a link", zipArchive({{"link", "/etc/passwd", false, 0120777}})},
        {"a name climbing out", zipArchive({{"sub/../../x.txt", "x"}})},
        {"an absolute name", zipArchive({{"/tmp/x.txt", "x"}})},
        {"a backslash name", zipArchive({{"..\\x.txt", "x"}})},
        {"truncated", good.left(good.size() - 30)},
        {"cut in the data", good.left(20) + good.mid(40)},
        {"not an archive", QByteArray(300, 'z')},
        {"empty file", QByteArray()},
    };
    for (const Case &c : cases) {
        // A new folder for each case, so that a file left by one cannot fail or hide another.
        QTemporaryDir dir;
        const QString out = dir.filePath(QStringLiteral("out"));
        QDir().mkpath(out);
        QString reason;
        EXPECT_FALSE(KLZipArchive::extractToFolder(writeArchive(dir, c.bytes), out, &reason)) << c.name;
        EXPECT_FALSE(reason.isEmpty()) << c.name;
        // The target is the folder out inside the temporary one, so sub/../../x.txt would land
        // right beside it, where this looks.
        EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("x.txt")))) << c.name;
    }
}
