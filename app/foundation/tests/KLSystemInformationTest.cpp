#include "foundation/KLSystemInformation.h"

#include <gtest/gtest.h>

TEST(KLSystemInformation, VersionTextsBecomeVersionCodes) {
    const std::pair<const char *, unsigned int> cases[] = {
        {"10.12.1", 0x10121}, {"10.15.7", 0x10157}, {"14.0", 0x14000}, {"15.4", 0x15400},
        {"15.4.1", 0x15410},  {"14.10", 0x14100},   {"26.0", 0x26000}, {"28.0", 0x28000},
        {"26", 0x2600},       {"1.2.3x", 0x123},    {"", 0},
    };
    for (const auto &[text, code] : cases) {
        EXPECT_EQ(GVSystemVersionToHex(text), code) << text;
        EXPECT_EQ(KLSystemVersionToHex(text), code) << text;
    }
}

TEST(KLSystemInformation, SystemVersionFollowsThePlatformVersion) {
    EXPECT_EQ(KLSystemVersionAsString(), "26.0");
    EXPECT_EQ(GVSystemVersion(), 0x26000u);
    EXPECT_EQ(KLSystemVersion(), 0x26000u);
    EXPECT_TRUE(GVIsSupportedOS());
    EXPECT_GE(GVSystemVersionToHex("28.0"), 0x28000u) << "version 28 would be refused";
    EXPECT_EQ(GVIsRosettaTranslated(), 0);
    EXPECT_FALSE(KLIsSandboxed());
    EXPECT_GT(KLCPUCount(), 0);
    EXPECT_EQ(KLCPUCount(), KLCPUCount());
    EXPECT_FALSE(KLArchitecture().isEmpty());
    EXPECT_EQ(KLWindowSystemName(), "offscreen");
    EXPECT_FALSE(KLAppIsQuarantined());
}

TEST(KLSystemInformation, ApplicationVersionNumbers) {
    struct Case {
        const char *version;
        bool preRelease;
        int major, minor, patch;
    };
    const Case cases[] = {
        {"8.2.1b3", true, 8, 2, 1}, {"8.2", false, 8, 2, 0},   {"3.9a1", true, 3, 9, 0},
        {"4.0.2d7", true, 4, 0, 2}, {"5.1.3", false, 5, 1, 3},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(KLVersionIsPreRelease(c.version), c.preRelease) << c.version;
        int major = -1, minor = -1, patch = -1;
        GVGetMajorMinorVersionFromString(c.version, &major, &minor, &patch);
        EXPECT_EQ(std::tuple(major, minor, patch), std::tuple(c.major, c.minor, c.patch)) << c.version;
    }
    GVGetMajorMinorVersionFromString("8.2", nullptr, nullptr, nullptr); // null pointers are skipped
    EXPECT_EQ(KLMajorVersionFromString("8.2"), 8);
    EXPECT_EQ(KLMajorVersionFromString("12"), 12);
    EXPECT_EQ(KLMajorVersionFromString(""), 0);
    EXPECT_EQ(KLMajorVersionFromString(QString()), -1);
}

TEST(KLSystemInformation, NoTouchBarEvenWhenAllowed) {
    EXPECT_FALSE(GVHasTouchBar());
    GVSetCanTouchBar();
    EXPECT_FALSE(GVHasTouchBar());
}
