/*
 * Checks the byte array helpers: SHA-1 and hex output, strict UTF-8 decoding, a readable
 * comparison report, and zlib compression with a bounded inflate. Failure comes back as an empty
 * optional, which keeps it apart from a valid result of zero length. The comparison helper writes
 * its report to a FILE stream, which reportOf captures as lines.
 */
#include "foundation/KLNSDataAdditions.h"

#include "ReportCapture.h"

#include <QStringList>
#include <cstdio>
#include <gtest/gtest.h>

namespace {
// Runs the comparison with its report captured.
QStringList reportOf(const QByteArray &self, const QByteArray *other, bool *equal = nullptr) {
    // The report is the return value, so the verdict goes out through equal, which may be null
    // when a test needs only the lines.
    return capturedLines([&](FILE *out) {
        const bool result = kl_isEqualToDataAndPrintDiffToStdout(self, other, out);
        if (equal) *equal = result;
    });
}
} // namespace

TEST(KLNSDataAdditions, DigestAndHex) {
    EXPECT_EQ(hexString(sha1Hash("abc")), "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(hexString(sha1Hash(QByteArray())), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
    // The explicit length is needed because the first byte is zero and would otherwise end the
    // literal at once. The result also shows that small bytes keep their leading zero.
    EXPECT_EQ(hexString(QByteArray("\x00\xAB\x10", 3)), "00ab10");
    EXPECT_EQ(hexString(QByteArray()), "");
}

TEST(KLNSDataAdditions, Utf8) {
    EXPECT_EQ(utf8String("caf\xc3\xa9"), QString("café"));
    // 0xC3 opens a two-byte sequence whose second byte is absent. Decoding fails as a whole
    // instead of yielding a replacement character.
    EXPECT_EQ(utf8String("\xc3"), std::nullopt);
    // A leading byte order mark is kept as a character, not stripped.
    EXPECT_EQ(utf8String("\xef\xbb\xbfx"), QString(QChar(0xFEFF)) + "x");
}

TEST(KLNSDataAdditions, DifferenceReport) {
    bool equal = false;
    const QByteArray same("same");
    EXPECT_TRUE(reportOf("same", &same, &equal).isEmpty());
    EXPECT_TRUE(equal);

    EXPECT_EQ(reportOf("x", nullptr, &equal), QStringList({"NSData comparison failed", "otherData is nil"}));
    EXPECT_FALSE(equal);

    const QByteArray longer("abcd");
    // The three shared bytes agree, so the first difference is index 3, where the shorter array
    // ends, and no differing byte is listed.
    EXPECT_EQ(reportOf("abc", &longer),
              QStringList({"NSData comparison failed", "self length:  3", "other length: 4",
                           "length differs by 1 byte", "first difference: byte 3",
                           "different bytes in shared range: 0"}));

    const QByteArray zeros(40, '\0'), ones(42, '\x01');
    const QStringList lines = reportOf(zeros, &ones);
    // Three header lines, at most 32 listed bytes and four closing lines. All 40 shared bytes
    // differ, which leaves 40 - 32 = 8 for the last line. The assertion stops the test before the
    // fixed indexes below could run past the end.
    ASSERT_EQ(lines.size(), 3 + 32 + 4);
    EXPECT_EQ(lines[3], "byte 0: self 0x00, other 0x01");
    EXPECT_EQ(lines[34], "byte 31: self 0x00, other 0x01");
    EXPECT_EQ(lines[35], "length differs by 2 bytes");
    EXPECT_EQ(lines[36], "first difference: byte 0");
    EXPECT_EQ(lines[37], "different bytes in shared range: 40");
    EXPECT_EQ(lines[38], "... 8 more byte differences not shown");
}

TEST(KLNSDataAdditions, CompressAndInflate) {
    QByteArray text;
    for (int i = 0; i < 5000; ++i)
        text += "layer " + QByteArray::number(i % 37) + ";";
    const auto compressed = zlibCompress(text);
    ASSERT_TRUE(compressed.has_value());
    EXPECT_LT(compressed->size(), text.size());
    EXPECT_EQ(zlibInflate(*compressed, text.size()), text);
    // The second argument is an upper limit, not the expected size, so a far larger value gives
    // the same text.
    EXPECT_EQ(zlibInflate(*compressed, 1 << 30), text);

    // A stream that stops early, a damaged one and plain garbage give nil.
    EXPECT_EQ(zlibInflate(compressed->left(compressed->size() - 4), 1 << 30), std::nullopt);
    // The cut of 4 bytes above removes only the Adler-32 checksum that ends a zlib stream, while
    // this one loses compressed data. Both must fail, even where most of the output could be
    // decoded.
    EXPECT_EQ(zlibInflate(compressed->left(compressed->size() / 2), 1 << 30), std::nullopt);
    QByteArray damaged = *compressed;
    damaged[damaged.size() / 2] = char(damaged[damaged.size() / 2] ^ 0x55);
    EXPECT_EQ(zlibInflate(damaged, 1 << 30), std::nullopt);
    EXPECT_EQ(zlibInflate("x", 1 << 30), std::nullopt);
    EXPECT_EQ(zlibInflate("not a zlib stream at all", 1 << 30), std::nullopt);

    const auto empty = zlibInflate(QByteArray(), 0);
    ASSERT_TRUE(empty.has_value());
    EXPECT_TRUE(empty->isEmpty());
    const auto compressedEmpty = zlibCompress(QByteArray());
    ASSERT_TRUE(compressedEmpty.has_value());
    const auto roundTrip = zlibInflate(*compressedEmpty, 0);
    ASSERT_TRUE(roundTrip.has_value());
    EXPECT_TRUE(roundTrip->isEmpty());
}

TEST(KLNSDataAdditions, InflateStopsAtItsLimit) {
    const QByteArray zeros(8 << 20, '\0');
    const auto bomb = zlibCompress(zeros);
    ASSERT_TRUE(bomb.has_value());
    ASSERT_LT(bomb->size(), 16 << 10);
    // One byte under the real size already fails. The output is refused as a whole, never returned
    // truncated, and a limit equal to the size passes.
    EXPECT_EQ(zlibInflate(*bomb, zeros.size() - 1), std::nullopt);
    EXPECT_EQ(zlibInflate(*bomb, 4096), std::nullopt);
    EXPECT_EQ(zlibInflate(*bomb, 0), std::nullopt);
    const auto exact = zlibInflate(*bomb, zeros.size());
    ASSERT_TRUE(exact.has_value());
    EXPECT_EQ(*exact, zeros);
}
