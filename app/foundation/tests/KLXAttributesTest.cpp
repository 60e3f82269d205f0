/*
 * Writes extended attributes to a temporary file and reads them back as a key list, as a map of
 * values and through typed lookups. A probe attribute first finds out whether the file system
 * supports them at all. The edge cases are binary data, invalid UTF-8, empty values, repeated
 * removal and a file that does not exist.
 */
#include "foundation/KLXAttributes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(KLXAttributes, RoundTripOnATemporaryFile) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("attributed.txt");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("content");
    }
    // Lack of support is a property of the machine, so the test is skipped, not failed.
    if (!KLXAttributes::setAttributeString("probe", "com.kestrelloom.orvia.probe", path))
        GTEST_SKIP() << "the test file system does not store user extended attributes";
    // The probe has to go, because the key list is compared exactly further down.
    ASSERT_TRUE(KLXAttributes::removeAttributeForKey("com.kestrelloom.orvia.probe", path));
    EXPECT_TRUE(KLXAttributes::attributeKeysForPath(path).isEmpty());

    // The length is explicit because the data starts with a zero byte; 16 counts the 15 bytes
    // written plus the literal's closing zero.
    const QByteArray binary("\x00\x01\xff zero inside", 16);
    ASSERT_TRUE(KLXAttributes::setAttributeData(binary, "com.kestrelloom.orvia.binary", path));
    ASSERT_TRUE(KLXAttributes::setAttributeString("grüße", "com.kestrelloom.orvia.text", path));
    // 0xC3 opens a two-byte UTF-8 sequence, but 0x28 cannot continue it.
    ASSERT_TRUE(KLXAttributes::setAttributeData(QByteArray("\xc3\x28", 2), "invalid.utf8", path));
    ASSERT_TRUE(KLXAttributes::setAttributeData(QByteArray(), "empty", path));
    // Setting an existing key replaces its value, so the key count stays at four.
    ASSERT_TRUE(KLXAttributes::setAttributeString("replaced", "com.kestrelloom.orvia.text", path) &&
                KLXAttributes::setAttributeString("grüße", "com.kestrelloom.orvia.text", path));

    QStringList keys = KLXAttributes::attributeKeysForPath(path);
    // The file system gives no fixed order.
    keys.sort();
    EXPECT_EQ(keys, (QStringList{"com.kestrelloom.orvia.binary", "com.kestrelloom.orvia.text", "empty",
                                 "invalid.utf8"}));

    const QMap<QString, QByteArray> values = KLXAttributes::attributeKeysAndValuesForPath(path);
    EXPECT_EQ(values.size(), 3) << "a value of size 0 is left out";
    EXPECT_EQ(dataAttributeForKey(values, "com.kestrelloom.orvia.binary"), binary);
    EXPECT_EQ(stringAttributeForKey(values, "com.kestrelloom.orvia.text"), QString::fromUtf8("grüße"));
    // Null, not merely empty, marks both text that cannot be decoded and a missing key.
    EXPECT_TRUE(stringAttributeForKey(values, "invalid.utf8").isNull());
    EXPECT_TRUE(stringAttributeForKey(values, "missing").isNull());
    EXPECT_TRUE(dataAttributeForKey(values, "missing").isNull());

    EXPECT_TRUE(KLXAttributes::removeAttributeForKey("com.kestrelloom.orvia.binary", path));
    // The second removal finds nothing and reports failure.
    EXPECT_FALSE(KLXAttributes::removeAttributeForKey("com.kestrelloom.orvia.binary", path));
    EXPECT_FALSE(KLXAttributes::attributeKeysForPath(path).contains("com.kestrelloom.orvia.binary"));
}

TEST(KLXAttributes, MissingFileGivesNothing) {
    const QString missing = QDir::tempPath() + "/no-such-file-for-attributes";
    EXPECT_TRUE(KLXAttributes::attributeKeysForPath(missing).isEmpty());
    EXPECT_TRUE(KLXAttributes::attributeKeysAndValuesForPath(missing).isEmpty());
    EXPECT_FALSE(KLXAttributes::setAttributeString("x", "k", missing));
}
