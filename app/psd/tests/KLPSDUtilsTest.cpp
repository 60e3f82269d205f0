/*
 * Checks the byte-level helpers against results worked out by hand: four-character codes, blend
 * names, PackBits in both directions, and the undoing of prediction. The encoder returns a whole
 * channel, so packedRow strips its header to compare bare packets, while the decoder cases give
 * the output size explicitly.
 */
#include "PSDTestSupport.h"

#include <gtest/gtest.h>

// Declared here by hand, so the parameter types must stay the same as in the definitions or the
// test does not link.
QByteArray KLPSDEncodedPackBits(const uint8_t *plane, size_t rowStride, size_t rows, size_t rowLength);
void KLPSDDecodePrediction(uint8_t *bytes, int64_t width, int64_t rows, int depth);

namespace {

QByteArray packedRow(const QByteArray &row) {
    const QByteArray channel = KLPSDEncodedPackBits(reinterpret_cast<const uint8_t *>(row.constData()),
                                                    size_t(row.size()), 1, size_t(row.size()));
    // Drops the two-byte compression code and the two-byte count of the single row.
    return channel.mid(4);
}

} // namespace

TEST(KLPSDUtils, FourCharacterCodesAndDescriptorBlendNames) {
    EXPECT_EQ(KLPSDStringForHFSTypeCode(0x3842494D), QStringLiteral("8BIM"));
    EXPECT_EQ(KLPSDBlendModeFromDescriptorString(QStringLiteral("Mltp")), KLPSDFourCC("mul "));
    EXPECT_EQ(KLPSDBlendModeFromDescriptorString(QStringLiteral("multiply")), KLPSDFourCC("mul "));
    EXPECT_EQ(KLPSDBlendModeFromDescriptorString(QStringLiteral("Normal")), KLPSDFourCC("norm"));
    EXPECT_EQ(KLPSDBlendModeFromDescriptorString(QStringLiteral("linearBurn")), KLPSDFourCC("lbrn"));
}

TEST(KLPSDUtils, PackBitsEncoderPackets) {
    // FD repeats AA 257 - 253 = 4 times; 00 copies one byte.
    EXPECT_EQ(packedRow(QByteArray::fromHex("AAAAAAAA01")), QByteArray::fromHex("FDAA0001"));
    // A run of two stays inside the literal packet: 02 copies three bytes.
    EXPECT_EQ(packedRow(QByteArray::fromHex("AAAA01")), QByteArray::fromHex("02AAAA01"));
    // A packet covers at most 128 bytes, so 200 splits into 128 (0x81) and 72 (0xB9).
    EXPECT_EQ(packedRow(QByteArray(200, char(7))), QByteArray::fromHex("8107B907"));
    QByteArray distinct;
    for (int i = 0; i < 129; ++i)
        distinct.append(char(i));
    const QByteArray packed = packedRow(distinct);
    ASSERT_EQ(packed.size(), 1 + 128 + 1 + 1);
    EXPECT_EQ(uint8_t(packed[0]), 127);
    EXPECT_EQ(uint8_t(packed[129]), 0);
    // The channel starts with its compression code and one byte count per row.
    const QByteArray channel =
        KLPSDEncodedPackBits(reinterpret_cast<const uint8_t *>(distinct.constData()), 129, 1, 129);
    // 0x83 is 131, the packed size: 1 + 128 for the full literal packet and 1 + 1 for the rest.
    EXPECT_EQ(channel.left(4), QByteArray::fromHex("00010083"));
}

TEST(KLPSDUtils, StandAloneRLEDecoderStopsAtTheDestinationsCapacity) {
    // Two bytes of 07, two literals, then 80, which adds nothing: exactly four bytes. A capacity
    // of 4 passes and 3 fails.
    const QByteArray source = QByteArray::fromHex("FF0701414280");
    uint8_t out[8] = {};
    ASSERT_TRUE(KLPSDDecodeRLE(reinterpret_cast<const uint8_t *>(source.constData()), 0,
                               size_t(source.size()), out, 0, 4));
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(out), 4), QByteArray::fromHex("07074142"));
    EXPECT_FALSE(KLPSDDecodeRLE(reinterpret_cast<const uint8_t *>(source.constData()), 0,
                                size_t(source.size()), out, 0, 3));
    // 0x81 asks for 128 bytes where eight fit.
    const QByteArray longRun = QByteArray::fromHex("8101");
    EXPECT_FALSE(KLPSDDecodeRLE(reinterpret_cast<const uint8_t *>(longRun.constData()), 0, 2, out, 0, 8));
    // 05 promises six literals, but only three bytes follow.
    const QByteArray cut = QByteArray::fromHex("05414243");
    EXPECT_FALSE(KLPSDDecodeRLE(reinterpret_cast<const uint8_t *>(cut.constData()), 0, 4, out, 0, 8));
}

TEST(KLPSDUtils, PredictionIsUndoneModuloTheSampleSize) {
    // Samples are big-endian differences: 0x0001 + 0xFFFF wraps to 0x0000. Adding byte by byte
    // would lose the carry.
    uint8_t row16[4] = {0x00, 0x01, 0xFF, 0xFF};
    KLPSDDecodePrediction(row16, 2, 1, 16);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(row16), 4), QByteArray::fromHex("00010000"));
    // 250 + 10 wraps to 4, then 4 + 1 = 5.
    uint8_t row8[3] = {250, 10, 1};
    KLPSDDecodePrediction(row8, 3, 1, 8);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char *>(row8), 3), QByteArray::fromHex("FA0405"));
}
