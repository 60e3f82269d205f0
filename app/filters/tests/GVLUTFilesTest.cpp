// Identity look-up images and the cube writer: the lattice order, the text, the refusals.
#include "filters/GVLUTFiles.h"

#include "foundation/GVBitmapContext.h"
#include "foundation/GVColorSpace.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

// Takes k in row-major order and reads four bytes per pixel: on a 64-wide image k = 256 is row 4,
// column 0. There is no range check, so k must stay below width × height.
std::array<int, 4> pixel(const cg::ImageRef &image, size_t k) {
    const uint8_t *p = image->constScanLine(k / image->width()) + (k % image->width()) * 4;
    return {p[0], p[1], p[2], p[3]};
}

} // namespace

TEST(GVLUTFiles, IdentityImagesLayTheLatticeRedFastest) {
    struct Case {
        long n;
        size_t side;
    };
    // An n-point lattice has n³ entries and must fill a square exactly: 16³ = 4096 = 64², 25³ =
    // 15625 = 125², 64³ = 262144 = 512².
    for (const Case c : {Case{16, 64}, Case{25, 125}, Case{64, 512}}) {
        const cg::ImageRef hald = GVCreateHALD(c.n);
        ASSERT_TRUE(hald) << c.n;
        EXPECT_EQ(hald->width(), c.side);
        EXPECT_EQ(hald->height(), c.side);
        EXPECT_TRUE(cg::ColorSpace::equal(hald->colorSpace(), GVSharedSRGBColorSpace()));
        EXPECT_EQ(pixel(hald, 0), (std::array<int, 4>{0, 0, 0, 255}));
        EXPECT_EQ(pixel(hald, c.side * c.side - 1), (std::array<int, 4>{255, 255, 255, 255})) << "white last";
    }
    const cg::ImageRef hald = GVCreateHALD(16);
    // One lattice step at 16 points is 255 / 15 = 17 = 0x11. Red moves at every index, green after
    // 16 and blue after 16² = 256.
    EXPECT_EQ(pixel(hald, 1), (std::array<int, 4>{0x11, 0, 0, 255}));
    EXPECT_EQ(pixel(hald, 16), (std::array<int, 4>{0, 0x11, 0, 255}));
    EXPECT_EQ(pixel(hald, 256), (std::array<int, 4>{0, 0, 0x11, 255}));
    // Both sizes would give a whole side (1 and 4096), so it is their magnitude that is refused,
    // with a null image.
    EXPECT_FALSE(GVCreateHALD(1));
    EXPECT_FALSE(GVCreateHALD(256));
}

TEST(GVLUTFiles, TheCubeOfAnIdentityImageListsTheLattice) {
    QString error;
    const QString cube = GVGenerateCube(GVCreateHALD(16), &error);
    EXPECT_TRUE(error.isEmpty());
    const QStringList lines = cube.split(u'\n');
    ASSERT_GE(lines.size(), 5 + 4096);
    EXPECT_TRUE(lines[0].startsWith(u"# "));
    EXPECT_EQ(lines[2], "TITLE GV_TITLE_HERE");
    EXPECT_EQ(lines[3], "LUT_3D_SIZE 16");
    EXPECT_EQ(lines[4], "");
    EXPECT_EQ(lines[5], "0.000000 0.000000 0.000000");
    // The second entry is 0x11 / 255 = 17 / 255, written with six decimals.
    EXPECT_EQ(lines[6], "0.066667 0.000000 0.000000");
    EXPECT_EQ(lines[5 + 16], "0.000000 0.066667 0.000000");
    EXPECT_EQ(lines[5 + 4095], "1.000000 1.000000 1.000000");
    EXPECT_TRUE(cube.endsWith(u'\n'));
    // Splitting after the last line feed adds one empty string, hence the extra 1.
    EXPECT_EQ(lines.size(), 5 + 4096 + 1) << "4096 data lines, each ending with a line feed";
}

TEST(GVLUTFiles, ImagesThatAreNoCubeAreRefusedWithTheirSize) {
    struct Case {
        double width, height;
        const char *size;
    };
    // 5000 and 10000 pixels have no whole cube root. One pixel does, yet a 1-point table is
    // refused as well.
    for (const Case c : {Case{100, 50, "100x50"}, Case{100, 100, "100x100"}, Case{1, 1, "1x1"}}) {
        const cg::BitmapContextRef context =
            GVCGBitmapContextCreate(GVSharedSRGBColorSpace(), c.width, c.height);
        ASSERT_TRUE(context);
        QString error;
        EXPECT_TRUE(GVGenerateCube(context->createImage(), &error).isEmpty()) << c.size;
        EXPECT_TRUE(error.contains(QLatin1String(c.size))) << error.toStdString();
    }
}

TEST(GVLUTFiles, TheCubeHoldsUnpremultipliedColours) {
    // An 8 × 8 image is a 4-point lattice; half-transparent pixels give their colours, not the
    // premultiplied bytes.
    const cg::BitmapContextRef context = GVCGBitmapContextCreate(GVSharedSRGBColorSpace(), 8, 8);
    ASSERT_TRUE(context);
    for (size_t y = 0; y < 8; ++y) {
        uint8_t *row = context->scanLine(y);
        for (size_t x = 0; x < 8; ++x) {
            uint8_t *p = row + x * 4;
            p[0] = 100, p[1] = 50, p[2] = 0, p[3] = 128; // premultiplied (200, 100, 0) at half alpha
        }
    }
    QString error;
    const QStringList lines = GVGenerateCube(context->createImage(), &error).split(u'\n');
    ASSERT_GT(lines.size(), 6) << error.toStdString();
    EXPECT_EQ(lines[3], "LUT_3D_SIZE 4");
    const QStringList rgb = lines[5].split(u' ');
    ASSERT_EQ(rgb.size(), 3);
    // Dividing by alpha cancels the 255 scale: 100 / 128 = 0.78125, where the premultiplied byte
    // alone would give 100 / 255 = 0.392.
    EXPECT_NEAR(rgb[0].toDouble(), 100.0 / 128, 1e-5);
    EXPECT_NEAR(rgb[1].toDouble(), 50.0 / 128, 1e-5);
    EXPECT_NEAR(rgb[2].toDouble(), 0, 1e-9);
}
