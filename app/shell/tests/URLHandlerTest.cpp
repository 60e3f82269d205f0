/*
 * Checks how preference URLs are taken apart, confirmed and applied, which keys may be changed
 * from outside, and how an update feed is read. The URL tests work on a settings file in a
 * temporary folder with the registered defaults set up first, so that a missing value falls back
 * to a known one. A recorder installed before the URL is handled answers the alerts, and the
 * titles it gathers show which dialogs came up and in what order. The remaining tests call plain
 * functions and need neither settings nor alerts.
 */
#include "foundation/KLAlert.h"
#include "ns/UserDefaults.h"
#include "shell/GVAppDelegate.h"
#include "shell/GVFeedChecker.h"
#include "shell/GVPreferenceRule.h"
#include "shell/GVShellInfo.h"
#include "shell/GVURLHandler.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Answers every alert with the first button ("OK") unless told otherwise, and keeps the titles.
struct AlertRecorder {
    // In order of appearance; the tests compare the order too.
    QStringList titles;
    int answer = KLAlert::FirstButtonReturn;
    // The responder in force before this one, put back at the end so that recorders can follow one
    // another.
    KLAlert::Responder previous;
    AlertRecorder() {
        // The responder holds this object's address, so the recorder must stay where it was built
        // until its destructor runs. The answer is read at each alert and may therefore be changed
        // after construction.
        previous = KLAlert::setAutomaticResponder([this](const KLAlert::Request &request) {
            titles << request.messageText;
            return KLAlert::Response{answer, false};
        });
    }
    // Without this the next alert would call into a destroyed recorder.
    ~AlertRecorder() { KLAlert::setAutomaticResponder(previous); }
};

} // namespace

TEST(URLHandlerTest, PreferenceURLsFollowTheRules) {
    struct Case {
        const char *name;
        const char *url;
        const char *key;
        QVariant expected; // invalid: the key is absent afterwards
        // The expected titles in order. An empty list means that the URL was ignored without
        // asking; a single "Preference Not Changed" means that the key was refused before any
        // question.
        QStringList alerts;
    } cases[] = {
        {"upper-case scheme, typed bool",
         "X-ORVIA:default?k=showPixelGrid&v=0",
         "showPixelGrid",
         false,
         {"Change Preference?", "Preference Change"}},
        {"slashes after the scheme",
         "x-orvia://default?k=showPixelGrid&v=0",
         "showPixelGrid",
         false,
         {"Change Preference?", "Preference Change"}},
        {"the command is case-sensitive", "x-orvia:Default?k=someKey&v=1", "someKey", QVariant(), {}},
        {"no question mark", "x-orvia:default", "someKey", QVariant(), {}},
        {"a value with two equals signs is skipped",
         "x-orvia:default?k=someKey&v=x=y",
         "someKey",
         QVariant(),
         {"Change Preference?", "Preference Change"}},
        {"an escaped key",
         "x-orvia:default?k=some%20Key&v=text",
         "some Key",
         QString("text"),
         {"Change Preference?", "Preference Change"}},
        {"an unregistered key is stored as text",
         "x-orvia:default?k=someKey&v=12",
         "someKey",
         QString("12"),
         {"Change Preference?", "Preference Change"}},
        {"a number that does not read is refused",
         "x-orvia:default?k=guideSnapTolerance&v=abc",
         "guideSnapTolerance",
         qint64(10),
         {"Change Preference?", "Preference Not Changed"}},
        {"a refused key",
         "x-orvia:default?k=klNewsURL&v=http://elsewhere",
         "klNewsURL",
         QVariant(),
         {"Preference Not Changed"}},
        {"a path key is refused",
         "x-orvia:default?k=DefaultRGBProfilePath&v=/tmp/x",
         "DefaultRGBProfilePath",
         GVResourcesFolder() + "/profiles/sRGB Profile.icc",
         {"Preference Not Changed"}},
    };
    // Several cases share someKey and showPixelGrid, so each gets its own folder and defaults; a
    // value stored by one case would otherwise decide the next.
    for (const Case &c : cases) {
        QTemporaryDir dir;
        ns::UserDefaults defaults(dir.filePath("d.ini"));
        GVAppDelegate::setupDefaults(defaults);
        AlertRecorder alerts;
        GVHandleOpenURL(c.url, defaults);
        // QVariant compares numbers across integer types, but a text does not equal a number. The
        // case with v=12 therefore also proves that an unregistered key keeps text, and the
        // refused "abc" must leave the registered 10 in place.
        EXPECT_EQ(defaults.objectForKey(c.key), c.expected) << c.name;
        EXPECT_EQ(alerts.titles, c.alerts) << c.name;
    }
}

TEST(URLHandlerTest, RemovalWithoutAValueAndCancel) {
    QTemporaryDir dir;
    ns::UserDefaults defaults(dir.filePath("d.ini"));
    GVAppDelegate::setupDefaults(defaults);
    // A stored value that differs from the registered default, so that its removal can be seen.
    defaults.setBool(false, "showPixelGrid");
    {
        // The inner scope ends this recorder before the next one starts, so the titles checked at
        // the end come from the confirmed attempt alone.
        AlertRecorder alerts;
        alerts.answer = KLAlert::SecondButtonReturn; // Cancel
        GVHandleOpenURL("x-orvia:default?k=showPixelGrid", defaults);
        EXPECT_FALSE(defaults.boolForKey("showPixelGrid"));
    }
    AlertRecorder alerts;
    // With no v part the URL asks for removal; the lookup then falls through to the registered
    // default.
    GVHandleOpenURL("x-orvia:default?k=showPixelGrid", defaults);
    EXPECT_TRUE(defaults.boolForKey("showPixelGrid")); // the registered default again
    // The extra parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    EXPECT_EQ(alerts.titles, (QStringList{"Change Preference?", "Preference Change"}));
}

TEST(URLHandlerTest, OutsideKeysThatHoldAddressesPathsCredentialsOrSwitchesAreRefused) {
    for (const char *key : {"klNewsURL", "testFeedbackURL", "updateFeedURL", "enableScriptRun", "traceEvents",
                            "DefaultRGBProfilePath", "themePath", "nanoBananaAPIKey"})
        EXPECT_FALSE(GVPreferenceMayBeSetFromOutside(key)) << key;
    for (const char *key : {"showPixelGrid", "canvasLayout", "FullScreenHotKeyCombo", "guideSnapTolerance"})
        EXPECT_TRUE(GVPreferenceMayBeSetFromOutside(key)) << key;
}

TEST(URLHandlerTest, TheFeedsNewestEnclosureAndTheSentParameters) {
    // The text starts right after the opening parenthesis because an XML declaration must be the
    // very first thing in a document. The highest version stands in the middle, so taking simply
    // the first or the last item would fail, and the last item's version is not a number.
    const QByteArray feed = R"(<?xml version="1.0"?>
<rss xmlns:up="http://example.org/up"><channel>
<item><enclosure url="a" up:version="8100" up:shortVersionString="8.1"/></item>
<item><enclosure url="b" up:version="8250" up:shortVersionString="8.2.5"/></item>
<item><enclosure url="c" up:version="x"/></item>
</channel></rss>)";
    const auto newest = GVFeedChecker::newestInFeed(feed);
    EXPECT_TRUE(newest.found);
    EXPECT_EQ(newest.version, 8250);
    EXPECT_EQ(newest.shortVersion, "8.2.5");
    // Well-formed XML without any item is reported as nothing found.
    EXPECT_FALSE(GVFeedChecker::newestInFeed("<rss/>").found);
    for (const auto &parameter : GVFeedChecker::feedParameters()) {
        if (parameter.key != "u") continue;
        EXPECT_EQ(parameter.displayValue, parameter.value);
    }
    // The address passed in has no query of its own, so the parameter must have been added by the
    // call.
    EXPECT_TRUE(
        GVFeedChecker::feedRequestURL("https://updates.example.org/feed.xml").query().contains("am="));
}
