/*
 * Checks how KLPSDStream reads and writes strings, where it stops at the end of its input, and how
 * a failed write to a device shows. Readers work on byte arrays and are checked by both value and
 * location, since one wrong step would shift everything read after it.
 */
#include "PSDTestSupport.h"

#include <gtest/gtest.h>

namespace {

std::unique_ptr<KLPSDStream> reading(const QByteArray &bytes) {
    return KLPSDStream::PSDStreamForReadingData(bytes);
}

} // namespace

// Length byte, text and padding together take an even number of bytes: "abcd" needs 1 + 4 + 1 = 6,
// "abcde" exactly 1 + 5 = 6.
TEST(KLPSDStream, PascalStringsKeepTheirFieldEven) {
    struct Case {
        QByteArray bytes;
        QString text;
        qint64 consumed;
    } cases[] = {
        {QByteArray("\x00\x00", 2), QString(), 2},
        {QByteArray("\x04"
                    "abcd"
                    "\x00",
                    6),
         QStringLiteral("abcd"), 6},
        {QByteArray("\x05"
                    "abcde",
                    6),
         QStringLiteral("abcde"), 6},
    };
    for (const auto &c : cases) {
        // The extra bytes let a reader that goes too far do so without an overrun, so the location
        // check catches it.
        auto stream = reading(c.bytes + QByteArray(4, 'x'));
        EXPECT_EQ(stream->readPascalString(), c.text);
        EXPECT_EQ(stream->location(), c.consumed);
    }
}

TEST(KLPSDStream, StringFormsAndUnicodeStopAfterAZeroUnit) {
    // A length of 0 announces a four-byte code instead of text. The two codes take 8 bytes each,
    // which gives the location 16 below.
    auto stream = reading(Bytes().u32(0).key("abcd").u32(0).key("Nrml").u32(3).u16('A').u16(0).u16('B').data);
    EXPECT_EQ(stream->readPSDString(), QStringLiteral("abcd"));
    uint32_t id = 0;
    EXPECT_TRUE(stream->readPSDStringOrGetFourByteID(&id).isNull());
    EXPECT_EQ(id, KLPSDFourCC("Nrml"));
    EXPECT_EQ(stream->location(), 16);
    EXPECT_EQ(stream->readPSDString16(), QStringLiteral("A"));
    // The count says three units, but the read ends after the zero unit and leaves 'B' for the
    // next one.
    EXPECT_EQ(stream->readInt16(), uint16_t('B'));
}

TEST(KLPSDStream, ReadsSkipsAndSeeksNeverLeaveTheInput) {
    auto stream = reading(QByteArray("\x01\x02\x03\x04\x05\x06", 6));
    stream->skipLength(4);
    EXPECT_TRUE(stream->hasLengthToRead(2));
    EXPECT_THROW(stream->readInt32(), KLPSDStreamOverrun);
    // A read that fails must not move the location; the two remaining bytes can still be read.
    EXPECT_EQ(stream->location(), 4);
    EXPECT_EQ(stream->readInt16(), 0x0506);
    EXPECT_TRUE(stream->hasLengthToRead(0));
    EXPECT_THROW(stream->skipLength(1), KLPSDStreamOverrun);
    EXPECT_THROW(stream->seekToLocation(7), KLPSDStreamOverrun);
    EXPECT_THROW(stream->seekToLocation(-1), KLPSDStreamOverrun);
    EXPECT_THROW(stream->readDataOfLength(qint64(1) << 62), KLPSDStreamOverrun);
    EXPECT_EQ(stream->location(), 6);
}

TEST(KLPSDStream, PascalStringWritingPadsTheWholeField) {
    auto stream = KLPSDStream::PSDStreamForWritingToMemory();
    stream->writePascalString(QString(), 2);
    EXPECT_EQ(stream->outputData(), QByteArray(2, '\0'));
    auto group = KLPSDStream::PSDStreamForWritingToMemory();
    // The length byte and 14 characters make 15 bytes, padded to 16, the next multiple of 4.
    group->writePascalString(QStringLiteral("</Layer group>"), 4);
    EXPECT_EQ(group->outputData().size(), 16);
    EXPECT_EQ(group->location(), 16);
}

TEST(KLPSDStream, AFileStreamReportsAShortWrite) {
    QFile full(QStringLiteral("/dev/full"));
    if (!full.open(QIODevice::WriteOnly)) GTEST_SKIP() << "no /dev/full";
    auto stream = KLPSDStream::PSDStreamForWritingToDevice(&full);
    stream->writeData(QByteArray(1 << 20, 'x'));
    stream->writeInt32(1);
    // The device accepts no data, and buffering may delay the error, so it may show up in close()
    // or only in flush().
    EXPECT_FALSE(stream->close() && full.flush());
}
