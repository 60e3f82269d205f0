/*
 * Checks the string helpers with fixed inputs: suffixes, trimming, percent escapes, UUIDs, UTF-8
 * decoding, link resolution and hex parsing. Where decoding can fail, the helpers return an
 * optional, so that failure (std::nullopt) stays distinct from a valid empty string. The file and
 * link tests write under fixed names in the temporary folder and leave the results there, so they
 * must cope with leftovers from an earlier run.
 */
#include "foundation/KLNSStringAdditions.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {
// QFile's destructor flushes and closes the file on return, so the caller can read it at once.
// Truncate drops anything left under the same name. A failed open is recorded as a test failure,
// but the path is still returned.
QString writeTemporaryFile(const QString &name, const QByteArray &contents) {
    const QString path = QDir::temp().filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(contents);
    return path;
}
} // namespace

TEST(KLNSStringAdditions, SuffixesTrimAndFileNames) {
    EXPECT_TRUE(hasSuffixFromArray("photo.PNG", {".png", ".PNG"}));
    EXPECT_FALSE(hasSuffixFromArray("photo.png", {".jpg", ".tif"}));
    EXPECT_FALSE(hasSuffixFromArray("photo.png", {}));
    EXPECT_EQ(trim(" \n\t x y\t\r\n"), "x y");
    EXPECT_EQ(klFilenameFriendlyString("a/b:c"), "a_b_c");
    EXPECT_TRUE(containsUnichar("a€b", u'€'));
    EXPECT_FALSE(containsUnichar("abc", u'd'));
}

TEST(KLNSStringAdditions, PercentEscapes) {
    struct Case {
        const char *in;
        std::optional<QString> out;
    };
    const Case cases[] = {
        {"a%20b", QString("a b")},   {"%E2%82%ac", QString("€")},
        {"plain", QString("plain")}, {"%2525", QString("%25")}, // one level only
        {"%zz", std::nullopt},       {"abc%2", std::nullopt},
        {"100%", std::nullopt},      {"%FF", std::nullopt}, // not UTF-8
    };
    for (const Case &c : cases)
        EXPECT_EQ(klStringByReplacingPercentEscapes(c.in), c.out) << c.in;
}

TEST(KLNSStringAdditions, UUIDsAreLowerCaseAndFresh) {
    const QString a = klStringWithUUID(), b = klStringWithUUID();
    EXPECT_TRUE(QRegularExpression("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$")
                    .match(a)
                    .hasMatch())
        << a.toStdString();
    EXPECT_NE(a, b);
}

TEST(KLNSStringAdditions, DecodingFilesAndData) {
    EXPECT_EQ(stringWithContentsOfUTF8File(writeTemporaryFile("good.txt", "gr\xc3\xbc\xc3\x9f")),
              QString("grüß"));
    // 0xC3 starts a two-byte sequence and 0x28 cannot continue it, so the whole file is refused
    // rather than decoded in part.
    EXPECT_EQ(stringWithContentsOfUTF8File(writeTemporaryFile("bad.txt", "bad \xc3\x28")), std::nullopt);
    EXPECT_EQ(stringWithContentsOfUTF8File(QDir::temp().filePath("missing.txt")), std::nullopt);
    EXPECT_EQ(stringWithContentsOfUTF8File(QDir::tempPath()), std::nullopt); // a folder
    // Empty data is valid input: the optional holds an empty string. The ASSERT stops the test
    // before an empty optional could be dereferenced.
    const auto empty = stringWithData(QByteArray());
    ASSERT_TRUE(empty.has_value());
    EXPECT_TRUE(empty->isEmpty());
    EXPECT_EQ(stringWithData("\xed\xa0\x80"), std::nullopt); // an encoded surrogate is not UTF-8
}

TEST(KLNSStringAdditions, ResolvingLinks) {
    const QString target = writeTemporaryFile("target.txt", "x");
    const QString link = QDir::temp().filePath("link.txt");
    const QString broken = QDir::temp().filePath("broken.txt");
    // QFile::link fails if the link name already exists, so links from an earlier run have to go
    // first.
    QFile::remove(link);
    QFile::remove(broken);
    ASSERT_TRUE(QFile::link(target, link));
    ASSERT_TRUE(QFile::link(QDir::temp().filePath("nowhere"), broken));
    EXPECT_EQ(stringByResolvingFinderAlias(link), QFileInfo(target).canonicalFilePath());
    EXPECT_EQ(stringByResolvingFinderAlias(broken), broken);
    EXPECT_EQ(stringByResolvingFinderAlias(target), target);
}

TEST(KLNSStringAdditions, HexValue) {
    // Parsing stops at the first character that is not a hex digit: "1f" gives 16 + 15 = 31, then
    // Z ends it.
    EXPECT_EQ(hexValue("1fZ"), 31u);
    EXPECT_EQ(hexValue("zz"), 0u);
    EXPECT_EQ(hexValue(""), 0u);
    EXPECT_EQ(hexValue("DeadBeef"), 0xDEADBEEFu);
    EXPECT_EQ(hexValue("123456789"), 0x23456789u); // higher digits shifted out
}
