/*
 * Checks how a path is matched to its entry in a mount table, first with a table given as text and
 * then with the one of the running system. The entry whose mount point covers the most whole path
 * components wins, and among equal mount points the later line wins.
 */
#include "foundation/KLNSFileManagerAdditions.h"

#include <QDir>
#include <gtest/gtest.h>

TEST(KLNSFileManagerAdditions, LongestWholeComponentMountPointWins) {
    // The doubled backslash puts the four characters \040 into the table, the escape that mount
    // tables use for a space, so the parsed mount point must hold a real space.
    const QByteArray table = "tmpfs /home/ann/tmp tmpfs rw 0 0\n"
                             "/dev/sdb1 /home ext4 rw,relatime 0 0\n"
                             "server:/share /mnt/my\\040disk nfs4 rw 0 0\n"
                             "/dev/sdc1 /home xfs rw 0 0\n"
                             "/dev/sda1 / ext4 rw 0 0\n";
    struct Case {
        const char *path, *mountPoint, *type, *from;
    };
    // Parent steps are resolved before matching: /home/ann/../../etc/passwd becomes /etc/passwd,
    // so it belongs to / and not to /home.
    const Case cases[] = {
        {"/homework/x", "/", "ext4", "/dev/sda1"}, // a textual prefix is not a component prefix
        {"/home", "/home", "xfs", "/dev/sdc1"},    // the later of two mounts on one point
        {"/home/ann/file", "/home", "xfs", "/dev/sdc1"},
        {"/home/ann/tmp/x", "/home/ann/tmp", "tmpfs", "tmpfs"}, // longer wins over later
        {"/mnt/my disk/a.png", "/mnt/my disk", "nfs4", "server:/share"},
        {"/home/ann/../../etc/passwd", "/", "ext4", "/dev/sda1"},
        {"/", "/", "ext4", "/dev/sda1"},
    };
    for (const Case &c : cases) {
        const auto entry = KLMountEntryForPath(c.path, table);
        ASSERT_TRUE(entry.has_value()) << c.path;
        EXPECT_EQ(entry->mountPoint, c.mountPoint) << c.path;
        EXPECT_EQ(entry->fileSystemType, c.type) << c.path;
        EXPECT_EQ(entry->mountedFrom, c.from) << c.path;
    }
    // Without an entry for / a path can be covered by no mount point, and the result is then
    // empty.
    EXPECT_EQ(KLMountEntryForPath("/etc", "/dev/sdb1 /home ext4 rw 0 0\n"), std::nullopt);
    EXPECT_EQ(KLMountEntryForPath("/etc", ""), std::nullopt);
}

TEST(KLNSFileManagerAdditions, ReadsTheSystemTable) {
    // The live table differs between machines, so only the presence of an answer is checked.
    const auto rootType = fileSystemTypeForPath("/");
    ASSERT_TRUE(rootType.has_value());
    EXPECT_FALSE(rootType->isEmpty());
    EXPECT_TRUE(fromMountNameForPath("/").has_value());
    EXPECT_TRUE(fileSystemTypeForPath(QDir::tempPath()).has_value());
}
