/*
 * Checks how version texts become comparable numbers, what the system queries answer on the test
 * platform, and how resetting the preferences asks before it acts. Several tests touch state
 * shared by the whole process, namely the standard defaults, the alert responder and the review
 * handler, and put it back before they end. The reset that really exits runs in a child process,
 * and the parent then reads the preferences file to see the result.
 */
#include "foundation/KLSystemInformation.h"
#include "foundation/KLAlert.h"
#include "ns/UserDefaults.h"

#include "FoundationTestSupport.h"

#include <gtest/gtest.h>

TEST(KLSystemInformation, VersionTextsBecomeVersionCodes) {
    // The dots drop out and the digits are read as hexadecimal: "10.12.1" gives 0x10121. Some
    // shorter versions gain trailing zeros, so "15.4" (0x15400) sorts below "15.4.1" (0x15410). A
    // bare "26" gives 0x2600, which is less than the 0x26000 of "26.0".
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
    // Holds only when the tests run on Qt's offscreen platform.
    EXPECT_EQ(KLWindowSystemName(), "offscreen");
    EXPECT_FALSE(KLAppIsQuarantined());
}

TEST(KLSystemInformation, ApplicationVersionNumbers) {
    struct Case {
        const char *version;
        bool preRelease;
        int major, minor, patch;
    };
    // A letter ends the number before it and marks a pre-release: "8.2.1b3" has patch 1, and
    // "3.9a1" has minor 9. A missing patch reads as 0.
    const Case cases[] = {
        {"8.2.1b3", true, 8, 2, 1}, {"8.2", false, 8, 2, 0},   {"3.9a1", true, 3, 9, 0},
        {"4.0.2d7", true, 4, 0, 2}, {"5.1.3", false, 5, 1, 3},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(KLVersionIsPreRelease(c.version), c.preRelease) << c.version;
        // Starting from -1 exposes an output that was left unwritten, since 0 is a valid result.
        int major = -1, minor = -1, patch = -1;
        GVGetMajorMinorVersionFromString(c.version, &major, &minor, &patch);
        EXPECT_EQ(std::tuple(major, minor, patch), std::tuple(c.major, c.minor, c.patch)) << c.version;
    }
    GVGetMajorMinorVersionFromString("8.2", nullptr, nullptr, nullptr); // null pointers are skipped
    EXPECT_EQ(KLMajorVersionFromString("8.2"), 8);
    EXPECT_EQ(KLMajorVersionFromString("12"), 12);
    EXPECT_EQ(KLMajorVersionFromString(""), 0);
    // A null string is told apart from an empty one: -1 here, 0 above.
    EXPECT_EQ(KLMajorVersionFromString(QString()), -1);
}

TEST(KLSystemInformation, NoTouchBarEvenWhenAllowed) {
    EXPECT_FALSE(GVHasTouchBar());
    GVSetCanTouchBar();
    EXPECT_FALSE(GVHasTouchBar());
}

TEST(KLSystemInformation, WindowLayoutPreference) {
    ns::UserDefaults &defaults = ns::UserDefaults::standardUserDefaults();
    // An absent key counts as the older layout, so the key is removed first to test that default,
    // and again at the end for later tests.
    defaults.removeObjectForKey("canvasLayout");
    EXPECT_TRUE(GVAntiTahoe());
    EXPECT_FALSE(GVIsTahoeLayout());
    defaults.setInteger(1, "canvasLayout");
    EXPECT_FALSE(GVAntiTahoe());
    EXPECT_TRUE(GVIsTahoeLayout());
    defaults.removeObjectForKey("canvasLayout");
}

TEST(KLSystemInformation, ResetPreferencesAsksFirstAndCancelKeepsEverything) {
    ns::UserDefaults &defaults = ns::UserDefaults::standardUserDefaults();
    defaults.setBool(true, "testKeepMe");

    // Without a document controller: a warning with Cancel.
    std::vector<KLAlert::Request> asked;
    auto previous = KLAlert::setAutomaticResponder([&](const KLAlert::Request &request) {
        asked.push_back(request);
        return KLAlert::Response{KLAlert::SecondButtonReturn, false};
    });
    EXPECT_FALSE(KLResetPreferencesAndQuit());
    // ASSERT, because the next line reads asked[0].
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].buttonTitles.last(), "Cancel");
    EXPECT_TRUE(defaults.boolForKey("testKeepMe"));

    // With one: its answer decides, and no warning is shown.
    int reviews = 0;
    auto previousReview = KLSetReviewDocumentsBeforeQuitHandler([&] {
        ++reviews;
        return false;
    });
    EXPECT_FALSE(KLResetPreferencesAndQuit());
    EXPECT_EQ(reviews, 1);
    // Still the one request from the first half, so the handler replaced the alert.
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_TRUE(defaults.boolForKey("testKeepMe"));

    // Both callbacks capture locals by reference; left installed, they would be called with
    // dangling references after this test.
    KLSetReviewDocumentsBeforeQuitHandler(std::move(previousReview));
    KLAlert::setAutomaticResponder(std::move(previous));
    defaults.removeObjectForKey("testKeepMe");
}

TEST(KLSystemInformation, ResetPreferencesRemovesThemAndExits) {
    // In this style the child starts the test program afresh and runs this test again up to the
    // EXPECT_EXIT statement.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child process runs with a private home of its own: point it at this process's
    // preferences folder (the variable is inherited; the child keeps the value it finds).
    if (qEnvironmentVariableIsEmpty("ORVIA_TEST_RESET_CONFIG"))
        qputenv("ORVIA_TEST_RESET_CONFIG", qgetenv("XDG_CONFIG_HOME"));
    ns::UserDefaults(ns::UserDefaults::standardFilePath()).setBool(true, "testGone");
    ASSERT_TRUE(ns::UserDefaults(ns::UserDefaults::standardFilePath()).boolForKey("testGone"));
    EXPECT_EXIT(
        {
            qputenv("XDG_CONFIG_HOME", qgetenv("ORVIA_TEST_RESET_CONFIG"));
            KLSetReviewDocumentsBeforeQuitHandler([] {
                // The process exits from within the reset, so this handler is the last test code
                // to run and the place to clean up. Returning true lets the reset go ahead.
                foundation_test::removePrivateHomeBeforeDying();
                return true;
            });
            KLResetPreferencesAndQuit();
        },
        testing::ExitedWithCode(0), "");
    // A new object reads the file again, so the parent sees what the child left on disk.
    ns::UserDefaults reread(ns::UserDefaults::standardFilePath());
    EXPECT_FALSE(reread.objectForKey("testGone").isValid());
}
