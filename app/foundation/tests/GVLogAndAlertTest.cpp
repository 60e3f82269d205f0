/*
 * Runs the logging, alert and crash functions without a user by swapping process-wide hooks: the
 * log sink, the console handler and the automatic alert responder. LogCapture and AutoResponder
 * install a hook in their constructor and put the former one back in their destructor, so a
 * block's scope decides who answers. Tests of suppressible alerts also share the standard user
 * defaults and remove their key before and after. Within such a test the blocks run in a fixed
 * order, because a preference set in one changes what the next one sees.
 */
#include "foundation/GVAlertPanels.h"
#include "foundation/GVLog.h"
#include "foundation/KLAlert.h"
#include "foundation/KLDispatch.h"
#include "ns/Log.h"
#include "ns/UserDefaults.h"

#include "FoundationTestSupport.h"

#include <QStringList>
#include <atomic>
#include <gtest/gtest.h>
#include <mutex>

using foundation_test::spinUntil;

namespace {

// Captures the system-log lines and console appends of one test.
struct LogCapture {
    // Guards systemLines, since the sink can run on the thread that logs. consoleLines needs no
    // lock: its handler expects to run on the main thread, where the tests read it too.
    std::mutex mutex;
    QStringList systemLines;
    QStringList consoleLines;
    ns::LogSink previousSink;
    GVLogConsoleHandler previousConsole;

    // Both handlers capture this, so the object has to stay at one address until its destructor
    // has replaced them.
    LogCapture() {
        previousSink = ns::setLogSink([this](const QString &line) {
            std::lock_guard lock(mutex);
            systemLines.append(line);
        });
        previousConsole = GVSetLogConsoleHandler([this](const QString &text, bool showWindow) {
            EXPECT_TRUE(ns::isMainThread());
            consoleLines.append(text + (showWindow ? " [shown]" : ""));
        });
    }
    ~LogCapture() {
        ns::setLogSink(std::move(previousSink));
        GVSetLogConsoleHandler(std::move(previousConsole));
    }
};

// Answers every alert with a fixed response and remembers what it was asked.
struct AutoResponder {
    std::vector<KLAlert::Request> requests;
    KLAlert::Response response;
    KLAlert::Responder previous;

    // Keeps the former responder, so responders in nested scopes would unwind in reverse order.
    explicit AutoResponder(int modalResponse, bool suppress = false) : response{modalResponse, suppress} {
        previous = KLAlert::setAutomaticResponder([this](const KLAlert::Request &request) {
            requests.push_back(request);
            return response;
        });
    }
    ~AutoResponder() { KLAlert::setAutomaticResponder(std::move(previous)); }
};

} // namespace

TEST(GVLog, ReachesSystemLogAndConsoleOnTheMainThread) {
    LogCapture capture;
    GVLog("plain 100% text");
    GVLogUp("bring it up");
    // No waiting here: both appends must already be in the list when the calls return. The percent
    // sign must come through literally, not as a format.
    EXPECT_EQ(capture.consoleLines, (QStringList{"plain 100% text", "bring it up [shown]"}))
        << "on the main thread the console append is inline";

    std::atomic<bool> logged{false};
    KLDispatchInBackground([&] {
        GVLog("from the background");
        logged = true;
    });
    // A background line reaches the console later, through the main thread, so the test waits for
    // the third entry instead of checking at once.
    EXPECT_TRUE(spinUntil([&] { return capture.consoleLines.size() == 3; }));
    EXPECT_EQ(capture.consoleLines.last(), "from the background");
    // The background thread appended to this list as well, hence the lock. The system lines carry
    // no trace of the show request that GVLogUp passes to the console.
    std::lock_guard lock(capture.mutex);
    EXPECT_EQ(capture.systemLines, (QStringList{"plain 100% text", "bring it up", "from the background"}));
}

TEST(GVRunAlertPanel, MapsResponsesToOneZeroMinusOne) {
    struct Case {
        int response;
        QString defaultButton, alternateButton, otherButton;
        int expected;
        QStringList shownButtons;
    };
    // Responses 1000, 1001 and 1002 become 1, 0 and -1, and an abort counts as 0. The last column
    // holds the titles the alert must show: with no titles at all it falls back to "OK", but an
    // alternate title alone gets no added "OK".
    const Case cases[] = {
        {1000, {}, {}, {}, 1, {"OK"}},
        {1000, "OK", {}, {}, 1, {"OK"}},
        {1000, "Save", "Don't Save", "Cancel", 1, {"Save", "Don't Save", "Cancel"}},
        {1001, "Save", "Don't Save", "Cancel", 0, {"Save", "Don't Save", "Cancel"}},
        {1002, "Save", "Don't Save", "Cancel", -1, {"Save", "Don't Save", "Cancel"}},
        {KLAlert::AbortResponse, "Save", "Don't Save", {}, 0, {"Save", "Don't Save"}},
        // Without a default title the answer is 1 whatever closed the alert.
        {1001, {}, "Alternate", {}, 1, {"Alternate"}},
    };
    for (const Case &c : cases) {
        // A fresh responder for each case keeps the request count at one; its destructor runs
        // before the next case installs another.
        AutoResponder responder(c.response);
        EXPECT_EQ(GVRunAlertPanel("Title", "Message", c.defaultButton, c.alternateButton, c.otherButton),
                  c.expected)
            << c.response << " " << c.defaultButton.toStdString();
        // ASSERT rather than EXPECT, because the lines below index the first request and must not
        // run on an empty vector.
        ASSERT_EQ(responder.requests.size(), 1u);
        EXPECT_EQ(responder.requests[0].messageText, "Title");
        EXPECT_EQ(responder.requests[0].informativeText, "Message");
        EXPECT_EQ(responder.requests[0].buttonTitles, c.shownButtons);
        EXPECT_FALSE(responder.requests[0].showsSuppressionButton);
    }
}

TEST(KLRunModalAlertPanel, AnswersTheRawResponse) {
    AutoResponder responder(1002);
    // The response comes back unmapped, where GVRunAlertPanel would turn the same 1002 into -1.
    EXPECT_EQ(KLRunModalAlertPanel("T", "M", "A", "B", "C"), 1002);
    EXPECT_EQ(responder.requests[0].buttonTitles, (QStringList{"A", "B", "C"}));
}

TEST(GVCrash, ReturnsWhenTheUserDeclines) {
    // 1000 is the answer for the first title, here "No Thanks.", so the call returns and the
    // checks after it can run.
    AutoResponder responder(1000);
    GVCrash();
    ASSERT_EQ(responder.requests.size(), 1u);
    EXPECT_EQ(responder.requests[0].messageText, "Crash Orvia?");
    EXPECT_EQ(responder.requests[0].buttonTitles, (QStringList{"No Thanks.", "Crash!"}));
}

TEST(GVCrash, KLCrashWithMessageStopsTheProcess) {
    // In this style googletest runs the test binary again for the dying statement instead of only
    // forking, which matters once other threads exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The block runs in the child process, and the pattern is matched against its error output.
    // The cleanup comes first because nothing after KLCrashWithMessage is reached.
    EXPECT_DEATH(
        {
            foundation_test::removePrivateHomeBeforeDying();
            KLCrashWithMessage("row 7 does not exist");
        },
        "row 7 does not exist");
}

TEST(GVShowAlertPanelIfPrefNotSet, SuppressionPreferenceAndResponses) {
    ns::UserDefaults &defaults = ns::UserDefaults::standardUserDefaults();
    const QString key = "testSuppressibleWarning";
    // A value left at true by an earlier run would suppress the first alert.
    defaults.removeObjectForKey(key);
    {
        AutoResponder responder(1001);
        // With a default title the raw response comes back, 1001 and not 0. The box was not
        // ticked, so the preference stays false.
        EXPECT_EQ(GVShowAlertPanelIfPrefNotSet("T", "50% done", "OK", "Allow", key), 1001);
        ASSERT_EQ(responder.requests.size(), 1u);
        EXPECT_EQ(responder.requests[0].informativeText, "50% done");
        EXPECT_EQ(responder.requests[0].buttonTitles, (QStringList{"OK", "Allow"}));
        EXPECT_TRUE(responder.requests[0].showsSuppressionButton);
        EXPECT_FALSE(defaults.boolForKey(key));
    }
    {
        // An alternate title without a default one adds no button; the answer is 1.
        AutoResponder responder(1000);
        EXPECT_EQ(GVShowAlertPanelIfPrefNotSet("T", "M", {}, "Alternate", key), 1);
        EXPECT_EQ(responder.requests[0].buttonTitles, (QStringList{"OK"}));
    }
    {
        // Ticking the check box sets the preference whichever button closed the alert.
        AutoResponder responder(1001, /*suppress=*/true);
        EXPECT_EQ(GVShowAlertPanelIfPrefNotSet("T", "M", "OK", "Cancel", key), 1001);
        EXPECT_TRUE(defaults.boolForKey(key));
    }
    {
        AutoResponder responder(1001);
        // The preference set in the block above still holds, so the answer is 1 although this
        // responder would give 1001.
        EXPECT_EQ(GVShowAlertPanelIfPrefNotSet("T", "M", "OK", "Cancel", key), 1);
        EXPECT_TRUE(responder.requests.empty()) << "nothing is shown once suppressed";
    }
    defaults.removeObjectForKey(key);
}

TEST(GVShouldContinueWithMakingImageWithPixelCount, AsksAboveFiftyMegapixels) {
    ns::UserDefaults &defaults = ns::UserDefaults::standardUserDefaults();
    defaults.removeObjectForKey("hideMPWarning");
    {
        AutoResponder responder(1001);
        // The responder would answer Cancel, so true proves that no question was asked. One pixel
        // more reaches the limit of 50000000, and the Cancel then counts.
        EXPECT_TRUE(GVShouldContinueWithMakingImageWithPixelCount(49999999));
        EXPECT_TRUE(responder.requests.empty());
        EXPECT_FALSE(GVShouldContinueWithMakingImageWithPixelCount(50000000));
        ASSERT_EQ(responder.requests.size(), 1u);
        EXPECT_EQ(responder.requests[0].messageText, "That's a big image");
        EXPECT_TRUE(responder.requests[0].informativeText.contains("make a 50.0 megapixel image"));
        EXPECT_EQ(responder.requests[0].buttonTitles, (QStringList{"Continue", "Cancel"}));
        // 525000000 still gets the ordinary text and one pixel more gets the stronger one. Its
        // message shows 525.0 because the count is given to one decimal.
        EXPECT_FALSE(GVShouldContinueWithMakingImageWithPixelCount(525000000));
        EXPECT_EQ(responder.requests[1].messageText, "That's a big image");
        EXPECT_FALSE(GVShouldContinueWithMakingImageWithPixelCount(525000001));
        EXPECT_TRUE(responder.requests[2].messageText.startsWith("You are entering uncharted waters\n"));
        EXPECT_TRUE(responder.requests[2].informativeText.startsWith(
            "You are attempting to create a 525.0 megapixel"));
    }
    {
        AutoResponder responder(1000);
        EXPECT_TRUE(GVShouldContinueWithMakingImageWithPixelCount(60000000));
    }
    {
        // Cancel with the check box ticked: NO, and no later warning.
        AutoResponder responder(1001, /*suppress=*/true);
        EXPECT_FALSE(GVShouldContinueWithMakingImageWithPixelCount(60000000));
        // Far above both limits, yet the stored preference answers true without a second request.
        EXPECT_TRUE(GVShouldContinueWithMakingImageWithPixelCount(900000000));
        EXPECT_EQ(responder.requests.size(), 1u);
    }
    defaults.removeObjectForKey("hideMPWarning");
}

TEST(KLAlert, OffscreenWithoutResponderNeverBlocks) {
    QStringList lines;
    auto previous = ns::setLogSink([&](const QString &line) { lines.append(line); });
    KLAlert withCancel;
    withCancel.setMessageText("Reset?");
    withCancel.addButtonWithTitle("Reset and Quit");
    withCancel.addButtonWithTitle("Cancel");
    // With no responder installed the alert answers itself: the "Cancel" button, here the second,
    // or the first response when no button was added.
    EXPECT_EQ(withCancel.runModal(), KLAlert::SecondButtonReturn);
    KLAlert plain;
    plain.setMessageText("Note");
    EXPECT_EQ(plain.runModal(), KLAlert::FirstButtonReturn);
    ns::setLogSink(std::move(previous));
    EXPECT_EQ(lines.size(), 2);
}
