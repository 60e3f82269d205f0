/*
 * Checks conversions between pixels and physical units, rounding to whole pixels and the texts
 * shown for lengths. The helpers treat an unknown unit differently: conversion hands the value
 * back, while GVPixelsToUnit gives 0.
 */
#include "foundation/GVUnits.h"
#include "ns/Log.h"

#include <QStringList>
#include <gtest/gtest.h>

TEST(GVUnits, Conversions) {
    EXPECT_DOUBLE_EQ(GVConvertUnitToUnit(GVUnitCentimeters, GVUnitPixels, 2.54, 72), 72);
    EXPECT_DOUBLE_EQ(GVConvertUnitToUnit(GVUnitPixels, GVUnitCentimeters, 72, 72), 2.54);
    EXPECT_DOUBLE_EQ(GVConvertUnitToUnit(GVUnitInches, GVUnitInches, 3, 300), 3);
    EXPECT_DOUBLE_EQ(GVConvertUnitToUnit(GVUnitInches, GVUnitCentimeters, 1, 300), 2.54);
    EXPECT_DOUBLE_EQ(GVConvertUnitToUnit(GVUnitPixels, GVUnitInches, 150, 300), 0.5);
    // An unknown target leaves the pixel value as it is.
    EXPECT_DOUBLE_EQ(GVConvertUnitToUnit(GVUnitPixels, 9, 150, 300), 150);
    QStringList lines;
    // The sink holds a reference to the local list, so the old sink has to be back in place before
    // the test ends.
    const auto old = ns::setLogSink([&](const QString &l) { lines << l; });
    EXPECT_DOUBLE_EQ(GVConvertUnitToUnit(5, GVUnitPixels, 7, 72), 7);
    ns::setLogSink(old);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[1], "Unknown conversion from tag: 5");
}

TEST(GVUnits, WholePixelsAndTexts) {
    // Halves go to the even neighbour: 7.5 becomes 8, but 2.5 becomes 2 and 10.5 becomes 10.
    EXPECT_EQ(GVUnitToPixel(GVUnitInches, 2.5, 3), 8) << "7.5 rounds to even";
    EXPECT_EQ(GVUnitToPixel(GVUnitInches, 2.5, 1), 2);
    EXPECT_EQ(GVUnitToPixel(GVUnitPixels, 10.5, 300), 10);
    // The resolution is taken per unit given, here pixels per centimetre, so 2.54 times 72 / 2.54
    // is 72.
    EXPECT_EQ(GVUnitToPixel(GVUnitCentimeters, 2.54, 72 / 2.54), 72);
    EXPECT_DOUBLE_EQ(GVPixelsToUnit(150, GVUnitInches, 300), 0.5);
    EXPECT_DOUBLE_EQ(GVPixelsToUnit(150, 9, 300), 0);
    EXPECT_DOUBLE_EQ(GVPixelsToUnit(300, GVUnitCentimeters, 300), 2.54);
    EXPECT_EQ(GVFormatedStringForPixelsToUnit2(300, GVUnitInches, 300), "1.00\"");
    EXPECT_EQ(GVFormatedStringForPixelsToUnit2(300, GVUnitCentimeters, 300), "2.54 cm");
    EXPECT_EQ(GVFormatedStringForPixelsToUnit2(300, GVUnitPixels, 300), "300 px");
    EXPECT_EQ(GVFormatedStringForPixelsToUnit2(300, 7, 300), "0.00");
    EXPECT_EQ(GVFormatedStringForPixelsToUnit(300, GVUnitPixels, 300), "300");
    EXPECT_EQ(GVFormatedStringForPixelsToUnit(150, GVUnitInches, 300), "0.50");
    EXPECT_EQ(GVFormatedStringForPixelsToUnit(300, GVUnitCentimeters, 300), "2.54");
    // 1024 / 72 is 14.222 inches, and times 25.4 that is 361.244 millimetres.
    EXPECT_EQ(GVFormatedStringForPixelsToUnit(1024, GVUnitMillimeters, 72), "361.24");
}
