/*
 * Checks the keyed archive form of colours from both sides: which keys are written for each colour
 * model, and what the readers rebuild from them. Writing tests look into the raw property list, so
 * a mistake shared by writer and reader cannot hide. Reading tests pass archives with and without
 * an embedded profile, and with and without a target space. The last test goes through the generic
 * object archiver, which must recognise and restore colours too.
 */
#include "foundation/KLColorArchive.h"
#include "foundation/KLFileUtilities.h"
#include "ns/KeyedArchive.h"
#include "ns/Log.h"
#include "ns/PropertyList.h"

#include <gtest/gtest.h>

using cg::Color;
using cg::ColorSpace;

namespace {

// Reads the top-level values without the colour reader. Data that is not a property list ends as
// an empty map, so the key comparisons fail instead of crashing.
QVariantMap topOf(const QByteArray &archive) {
    return ns::PropertyList::propertyListWithData(archive).toMap().value("$top").toMap();
}

// The sizes must agree before the loop, which indexes the components by the expected count.
void expectComponents(const Color &c, std::vector<double> expected) {
    ASSERT_EQ(c.components().size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(c.components()[i], expected[i], 1e-9) << "component " << i;
}

} // namespace

TEST(KLColorArchive, WritesTheKeysOfItsModel) {
    const Color rgb = Color::rgb(0.1, 0.2, 0.3, 0.4, ColorSpace::displayP3());
    QVariantMap top = topOf(klArchiveColorDataShouldIncludeColorSpace(rgb, false));
    // QVariantMap returns its keys sorted, so the expected lists are alphabetical, not in writing
    // order. There is no icc key because the space was not asked for.
    EXPECT_EQ(QStringList(top.keys()), (QStringList{"a", "b", "g", "m", "r", "v"}));
    EXPECT_EQ(top.value("v").toLongLong(), 1);
    EXPECT_EQ(top.value("m").toLongLong(), 1);
    EXPECT_EQ(top.value("g").toDouble(), 0.2);
    top = topOf(gvArchiveDataShouldIncludeColorSpace(rgb, true));
    EXPECT_EQ(top.value("icc").toByteArray(), ColorSpace::displayP3()->iccData());

    const Color grey = Color(ColorSpace::genericGrayGamma22(), {0.3, 0.5});
    top = topOf(klArchiveColorDataShouldIncludeColorSpace(grey, false));
    // A grey has one value, w, in place of r, g and b, and m is 0 where RGB colours have 1.
    EXPECT_EQ(QStringList(top.keys()), (QStringList{"a", "m", "v", "w"}));
    EXPECT_EQ(top.value("m").toLongLong(), 0);

    // CMYK is archived as its sRGB conversion.
    const Color cmyk = Color::cmyk(0, 1, 1, 0, 1, ColorSpace::genericCMYK());
    top = topOf(klArchiveColorDataShouldIncludeColorSpace(cmyk, false));
    EXPECT_EQ(top.value("m").toLongLong(), 1);
    EXPECT_TRUE(top.contains("r"));
}

TEST(KLColorArchive, ReadsBackGreyAsGreyAndRGBAsRGB) {
    const Color rgb = Color::rgb(0.1, 0.2, 0.3, 0.4, ColorSpace::displayP3());
    Color back = klColorFromArchivedData(klArchiveColorDataShouldIncludeColorSpace(rgb, false), nullptr);
    // With neither a stored nor a requested space, the reader takes sRGB and keeps the numbers,
    // although they were Display P3 values.
    EXPECT_TRUE(ColorSpace::equal(back.colorSpace(), ColorSpace::sRGB()));
    expectComponents(back, {0.1, 0.2, 0.3, 0.4});
    back = gvColorFromArchivedData(klArchiveColorDataWithColorProfile(rgb), nullptr);
    EXPECT_TRUE(back.colorSpace()->hasSameProfile(*ColorSpace::displayP3()));
    expectComponents(back, {0.1, 0.2, 0.3, 0.4});
    // Re-tagged with the document's space: same numbers.
    back = klColorFromArchivedData(klArchiveColorDataWithColorProfile(rgb), ColorSpace::genericRGB());
    EXPECT_TRUE(ColorSpace::equal(back.colorSpace(), ColorSpace::genericRGB()));
    expectComponents(back, {0.1, 0.2, 0.3, 0.4});

    const Color grey = Color(ColorSpace::genericGrayGamma22(), {0.3, 0.5});
    // Without a target space the grey model survives with two components; passing sRGB, as below,
    // turns the same archive into four components with the same alpha.
    back = klColorFromArchivedData(klArchiveColorDataShouldIncludeColorSpace(grey, false), nullptr);
    EXPECT_EQ(back.colorSpace()->model(), cg::ColorSpaceModel::Monochrome);
    expectComponents(back, {0.3, 0.5});
    back =
        klColorFromArchivedData(klArchiveColorDataShouldIncludeColorSpace(grey, false), ColorSpace::sRGB());
    EXPECT_EQ(back.colorSpace()->model(), cg::ColorSpaceModel::RGB);
    EXPECT_EQ(back.numberOfComponents(), 4u);
    EXPECT_DOUBLE_EQ(back.alpha(), 0.5);
}

TEST(KLColorArchive, UnreadableOrVersionlessArchivesGiveNone) {
    QStringList lines;
    const ns::LogSink previous = ns::setLogSink([&](const QString &line) { lines << line; });
    EXPECT_FALSE(klColorFromArchivedData("garbage", nullptr).isValid());
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].startsWith("gvColorFromArchivedData error: '"));
    // The archive is readable but has m and no v, so it gives no colour. Unlike the garbage above
    // it adds no log line, which is why the count stays at 1.
    EXPECT_FALSE(
        klColorFromArchivedData(ns::KeyedArchive::archivedDataWithTopLevelValues({{"m", 1}}), nullptr)
            .isValid());
    EXPECT_EQ(lines.size(), 1);
    ns::setLogSink(previous);
    // A colour without space archives with no components and reads back as transparent black grey.
    const Color none =
        klColorFromArchivedData(klArchiveColorDataShouldIncludeColorSpace(Color(), false), nullptr);
    // The two components are white and alpha, both 0.
    expectComponents(none, {0, 0});
}

TEST(KLColorArchive, GVArchiveObjectUsesItForColours) {
    const Color red = Color::rgb(1, 0, 0);
    const QByteArray data = GVArchiveObject(QVariant::fromValue(red));
    EXPECT_TRUE(KLIsColorArchive(data));
    const QVariant back = GVUnarchiveDataOfClasses(data);
    ASSERT_TRUE(back.canConvert<Color>());
    expectComponents(back.value<Color>(), {1, 0, 0, 1});
    // The list limits which types may come back: a colour archive read where only a string is
    // allowed gives an invalid variant, not a converted value.
    EXPECT_FALSE(GVUnarchiveDataOfClasses(data, {QMetaType::fromType<QString>()}).isValid());
}
