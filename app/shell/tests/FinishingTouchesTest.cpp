// The splash, the newer-version notice of the feedback window with the beta switch, and the named
// interface helpers.
#include "ci/CIColor.h"
#include "ci/CIFilter.h"
#include "foundation/GVLog.h"
#include "foundation/GVOpenObjects.h"
#include "foundation/GVTheme.h"
#include "foundation/KLAlert.h"
#include "foundation/KLSystemInformation.h"
#include "ns/Animation.h"
#include "ns/UserDefaults.h"
#include "shell/GVAppDelegate.h"
#include "shell/GVFeedChecker.h"
#include "shell/GVFeedbackWindowController.h"
#include "shell/GVPreferencesWindowController.h"
#include "shell/GVShellInfo.h"
#include "shell/GVStartupWindowController.h"
#include "shell/GVUI.h"

#include <QCheckBox>
#include <QDir>
#include <QImage>
#include <QMessageBox>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The windows under test read the process-wide store, so these tests cannot use a private one and
// must undo what they set.
ns::UserDefaults &prefs() {
    return ns::UserDefaults::standardUserDefaults();
}

// A one-file HTTP server on 127.0.0.1 that answers every request with the feed and counts requests.
class FeedServer : public QObject {
public:
    // Read when a request is answered, not when the server starts, so a test can set or replace it
    // at any time before the request.
    QByteArray feed;
    int requests = 0;
    FeedServer() {
        server_.listen(QHostAddress::LocalHost);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            // Takes every waiting connection, in case more than one has come in by the time the
            // signal is handled.
            while (QTcpSocket *socket = server_.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    // A GET request has no body, so the blank line after the header marks its end.
                    if (!socket->readAll().contains("\r\n\r\n")) return;
                    ++requests;
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/rss+xml\r\nContent-Length: " +
                                  QByteArray::number(feed.size()) + "\r\nConnection: close\r\n\r\n" + feed);
                    socket->disconnectFromHost();
                });
                // Nobody else frees the sockets before the server goes. Deletion is deferred
                // because the socket is still emitting the signal.
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/feed.xml").arg(server_.serverPort()); }

private:
    QTcpServer server_;
};

// Makes one item per version, in the given order: 12 becomes version="12" with
// shortVersionString="9.12". An empty list gives a well-formed feed without items.
QByteArray feedWith(const QList<qint64> &versions) {
    QByteArray items;
    for (const qint64 version : versions)
        items += "<item><enclosure url=\"https://example.org/orvia.tar\" shortVersionString=\"9." +
                 QByteArray::number(version) + "\" version=\"" + QByteArray::number(version) + "\"/></item>";
    return "<?xml version=\"1.0\"?><rss version=\"2.0\"><channel>" + items + "</channel></rss>";
}

// The notices are children of the window they belong to, so finding them this way also ties them
// to that window.
QList<QMessageBox *> sheetsOf(GVFeedbackWindowController *controller) {
    return controller->findChildren<QMessageBox *>();
}

// Points the update check at a local server before any window is opened, since opening the
// feedback window is what starts the check. Log lines are collected so that tests can see refusals
// and parse errors, which raise no sheet.
struct UpdateFixture : ::testing::Test {
    FeedServer server;
    QStringList log;
    GVLogConsoleHandler previousLog;
    void SetUp() override {
        prefs().setBool(true, "updateCheckAutomatically");
        prefs().setObject(server.url(), "updateFeedURL");
        previousLog = GVSetLogConsoleHandler([this](const QString &text, bool) { log << text; });
    }
    void TearDown() override {
        // The installed handler writes into this fixture, so the earlier one must be back before
        // the fixture is destroyed.
        GVSetLogConsoleHandler(previousLog);
        prefs().removeObjectForKey("updateCheckAutomatically");
        prefs().removeObjectForKey("updateFeedURL");
        for (auto *controller : GVFeedbackWindowController::openControllers()) {
            // Makes close() delete the window together with its sheets. The deletion is deferred,
            // so the short wait below lets the event loop carry it out.
            controller->setAttribute(Qt::WA_DeleteOnClose);
            controller->close();
        }
        QTest::qWait(10);
    }
    GVFeedbackWindowController *open() {
        return GVFeedbackWindowController::showFeedbackWindowControllerWithTitle("Feedback", {});
    }
    // Matches the beginning of a line only, so a test need not know the details that may follow.
    bool logged(const QString &start) const {
        for (const QString &line : log)
            if (line.startsWith(start)) return true;
        return false;
    }
};

} // namespace

TEST_F(UpdateFixture, ANewerVersionRaisesTheSheetWithBothVersions) {
    const qint64 newer = GVBuildNumber() + 5;
    server.feed = feedWith({newer});
    // The window could be deleted while the event loop runs. The QPointer then turns null, and the
    // condition below fails instead of reading freed memory.
    QPointer<GVFeedbackWindowController> controller = open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return controller && !sheetsOf(controller).isEmpty(); }, 5000));
    QMessageBox *sheet = sheetsOf(controller).first();
    EXPECT_EQ(sheet->text(), "A newer version of Orvia is available.");
    // The third argument fills both %3 places: with build 100 the newer one is 105 and the text
    // reads "Version 9.105 (105)".
    EXPECT_EQ(sheet->informativeText(),
              QStringLiteral("You are currently running version %1 (%2) of Orvia.\nVersion 9.%3 (%3) is "
                             "available, would you like to update to it?")
                  .arg(KLAppVersion())
                  .arg(GVBuildNumber())
                  .arg(newer));
    QStringList buttons;
    for (QAbstractButton *button : sheet->buttons())
        buttons << button->text();
    EXPECT_TRUE(buttons.contains("Update to Something Awesome"));
    EXPECT_TRUE(buttons.contains("Keep the Crufty Version"));
    EXPECT_EQ(sheet->parentWidget(), controller.data());
}

TEST_F(UpdateFixture, EachNewerEnclosureRaisesItsOwnSheetAndOlderOnesNone) {
    struct Case {
        const char *name;
        QList<qint64> versions;
        int sheets;
    };
    const qint64 build = GVBuildNumber();
    // Versions are relative to the running build. An equal version counts as not newer, and the
    // older entry between two newer ones shows that it does not end the search.
    const Case cases[] = {
        {"older and equal", {build - 1, build}, 0},
        {"two newer and one older", {build + 1, build - 3, build + 2}, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server.feed = feedWith(c.versions);
        // The server counts over all cases, so each case waits for the count to rise above its own
        // starting value.
        const int before = server.requests;
        QPointer<GVFeedbackWindowController> controller = open();
        ASSERT_TRUE(QTest::qWaitFor([&] { return server.requests > before; }, 5000));
        // The count rises when the request arrives, before the window has the answer. The extra
        // time lets it parse the feed and raise all its sheets, or wrongly raise one where none is
        // due.
        QTest::qWait(150);
        ASSERT_TRUE(controller);
        EXPECT_EQ(sheetsOf(controller).size(), c.sheets);
        controller->setAttribute(Qt::WA_DeleteOnClose);
        controller->close();
    }
}

TEST_F(UpdateFixture, NothingIsReadWithAutomaticChecksOffAndAnUnparsableFeedOnlyLogs) {
    server.feed = feedWith({GVBuildNumber() + 1});
    prefs().setBool(false, "updateCheckAutomatically");
    QPointer<GVFeedbackWindowController> quiet = open();
    // An absent request cannot be waited for, so the test allows 200 ms in which a check would
    // have shown up.
    QTest::qWait(200);
    EXPECT_EQ(server.requests, 0);
    EXPECT_TRUE(sheetsOf(quiet).isEmpty());

    prefs().setBool(true, "updateCheckAutomatically");
    // Breaks off inside the enclosure tag, after a very high version. A reader that acted on items
    // before the parse had succeeded would raise a sheet here.
    server.feed = "<rss><channel><item><enclosure version=\"99999999\"";
    QPointer<GVFeedbackWindowController> controller = open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return logged("Could not parse update URL " + server.url()); }, 5000))
        << log.join("\n").toStdString();
    ASSERT_TRUE(controller);
    EXPECT_TRUE(sheetsOf(controller).isEmpty());
}

TEST_F(UpdateFixture, OnlyHttpsFeedsAreReadExceptOnThisMachine) {
    struct Case {
        const char *url;
        bool allowed;
    };
    // https needs a host name, as the last entry with an empty one shows. Plain http is accepted
    // for the loopback names and addresses listed, and other schemes are refused.
    const Case cases[] = {
        {"https://updates.example.org/feed.xml", true},
        {"http://updates.example.org/feed.xml", false},
        {"http://127.0.0.1:8080/feed.xml", true},
        {"http://localhost/feed.xml", true},
        {"http://[::1]/feed.xml", true},
        {"ftp://updates.example.org/feed.xml", false},
        {"file:///etc/passwd", false},
        {"https:///feed.xml", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(GVFeedChecker::isAllowedFeedURL(QUrl(c.url)), c.allowed) << c.url;

    // An http feed on another host is refused before any connection is made.
    prefs().setObject("http://updates.example.org/feed.xml", "updateFeedURL");
    QPointer<GVFeedbackWindowController> controller = open();
    // Checked without running the event loop in between, so the refusal must be logged while the
    // window is being opened.
    EXPECT_TRUE(logged("Not reading the update feed http://updates.example.org/feed.xml"))
        << log.join("\n").toStdString();
    QTest::qWait(50);
    EXPECT_TRUE(sheetsOf(controller).isEmpty());
}

TEST_F(UpdateFixture, AFeedBeyondTheSizeCapIsNotRead) {
    // The feed is well formed and offers a newer version; trailing spaces alone push it over the
    // cap, so size is the only reason to reject it.
    server.feed = feedWith({GVBuildNumber() + 1}) + QByteArray(GVFeedChecker::kMaximumFeedSize + 10, ' ');
    // ok starts as true, so a false afterwards must have come from the callback.
    bool finished = false, ok = true;
    GVFeedChecker::fetchFeed(server.url(), qApp, [&](bool success, const QByteArray &) {
        finished = true;
        ok = success;
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished; }, 5000));
    EXPECT_FALSE(ok);
    EXPECT_TRUE(logged("Not reading the update feed")) << log.join("\n").toStdString();
}

TEST(BetaUpdatesCheckbox, ShowsOnlyWithAFeedAndFollowsTheChannel) {
    GVAppDelegate::setupDefaults(prefs());
    // Kept so that the address can be put back at the end, since the cases overwrite it in the
    // shared store.
    const QVariant feed = prefs().objectForKey("updateFeedURL");
    struct Case {
        const char *name;
        QString feed;
        bool beta;
        bool visible, checked;
    };
    // The first case has the beta channel on but no feed: the box must be hidden and also
    // unchecked, so the stored channel alone does not decide.
    const Case cases[] = {
        {"no feed address", QString(), true, false, false},
        {"release channel", "https://updates.example.org/feed.xml", false, true, false},
        {"beta channel", "https://updates.example.org/feed.xml", true, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        prefs().setObject(c.feed, "updateFeedURL");
        prefs().setBool(c.beta, "updateChannelBeta");
        // Built after the preferences are set, and anew for each case, so the box reflects only
        // the current values.
        GVPreferencesWindowController controller;
        controller.QWidget::show();
        controller.loadAdvancedPrefs(nullptr);
        ASSERT_NE(controller.checkForBetaUpdatesButton(), nullptr);
        // isVisibleTo asks whether the box would show if the controller did, so the result does
        // not depend on the state of the window itself.
        EXPECT_EQ(controller.checkForBetaUpdatesButton()->isVisibleTo(&controller), c.visible);
        EXPECT_EQ(controller.checkForBetaUpdatesButton()->isChecked(), c.checked);
    }
    // Toggling stores the channel and checks at once (against a local feed here).
    FeedServer server;
    server.feed = feedWith({1});
    prefs().setObject(server.url(), "updateFeedURL");
    prefs().setBool(false, "updateChannelBeta");
    QStringList alerts;
    // Answers the alert that ends the check at once; otherwise it would wait for a click. Its text
    // is kept as proof that the check finished.
    auto previous = KLAlert::setAutomaticResponder([&](const KLAlert::Request &request) {
        alerts << request.messageText;
        return KLAlert::Response{KLAlert::FirstButtonReturn, false};
    });
    GVPreferencesWindowController controller;
    controller.QWidget::show();
    controller.loadAdvancedPrefs(nullptr);
    controller.checkForBetaUpdatesButton()->click();
    EXPECT_TRUE(prefs().boolForKey("updateChannelBeta"));
    // One click makes exactly one request and ends in an alert.
    EXPECT_TRUE(QTest::qWaitFor([&] { return server.requests == 1 && !alerts.isEmpty(); }, 5000));
    // The responder refers to the local list, so it is replaced before the test ends.
    KLAlert::setAutomaticResponder(previous);
    prefs().setObject(feed, "updateFeedURL");
    prefs().removeObjectForKey("updateChannelBeta");
}

TEST(Splash, AFramelessWindowAboveTheOthersFadesAndGoes) {
    GVStartupWindowController::setTimeScaleForTesting(20); // 1 s → 50 ms, 2 s → 100 ms
    // The controller and its window go away by themselves during the test. QPointers let the
    // checks see that happen.
    QPointer<GVStartupWindowController> controller = GVStartupWindowController::splash();
    ASSERT_TRUE(controller);
    QPointer<QWidget> window = controller->window();
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(window->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(window->testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_EQ(GVOpenObjectCount(controller.data()), 1);
    EXPECT_DOUBLE_EQ(ns::animator::alphaValue(window), 1.0);
    // The artwork shows: the middle of the window is drawn, its corner clear.
    const QImage shown = window->grab().toImage();
    EXPECT_GT(qAlpha(shown.pixel(shown.width() / 2, shown.height() / 2)), 200);
    EXPECT_EQ(qAlpha(shown.pixel(0, 0)), 0);

    // A window that has vanished does not count as faded here. At zero opacity both window and
    // controller must still exist, which shows that fading and removal are separate steps.
    ASSERT_TRUE(QTest::qWaitFor([&] { return window && ns::animator::alphaValue(window) == 0; }, 2000));
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(controller);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !controller; }, 2000));
    // The window may outlast the controller for a moment, but only hidden. After one more turn of
    // the event loop it must be gone.
    EXPECT_TRUE(!window || !window->isVisible());
    QTest::qWait(10);
    EXPECT_FALSE(window);
    // The time scale applies to the whole process, so normal speed is restored for later splashes.
    GVStartupWindowController::setTimeScaleForTesting(1);
}

TEST(InterfaceHelpers, ToolbarImagesAreMadeOnceAndCustomImagesGatherTheirSizes) {
    const QImage first = GVToolbarImageWithName("zoom-in-icon");
    ASSERT_FALSE(first.isNull());
    // Copies of a QImage that share their data have the same cacheKey, while loading the picture
    // again would give a new one.
    EXPECT_EQ(GVToolbarImageWithName("zoom-in-icon").cacheKey(), first.cacheKey());
    EXPECT_TRUE(GVToolbarImageWithName("no-such-image").isNull());

    QTemporaryDir folder;
    // The sides 8, 16 and 24 match the plain, @2x and @3x names. All differ, so the icon lists
    // three sizes only if every file was found.
    const std::pair<const char *, int> files[] = {
        {"badge.png", 8}, {"badge@2x.png", 16}, {"badge@3x.png", 24}};
    for (const auto &[name, side] : files) {
        QImage image(side, side, QImage::Format_ARGB32);
        image.fill(Qt::red);
        ASSERT_TRUE(image.save(QDir(folder.path()).filePath(name)));
    }
    const QIcon icon = GVCustomImageNamedInFolder("badge", folder.path());
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(icon.availableSizes().size(), 3);
    EXPECT_TRUE(GVCustomImageNamedInFolder("missing", folder.path()).isNull());
    // An equal key means the second call returned the same icon instead of reading the files
    // again.
    EXPECT_EQ(GVCustomImageNamedInFolder("badge", folder.path()).cacheKey(), icon.cacheKey());
}

TEST(InterfaceHelpers, TheCheckerboardColoursFollowTheAppearance) {
    struct Case {
        bool dark;
        double color1, color0;
    };
    // The colours are greys, one number for all three channels. 0.149020 is 38/255 to six places,
    // about 4e-7 off, which lies within the tolerance of 1e-6.
    const Case cases[] = {{true, 0.149020, 0.2}, {false, 0.9, 1.0}};
    for (const Case &c : cases) {
        // A new filter for each appearance, so no colour from the previous case can be mistaken
        // for an assigned one.
        auto filter = ci::CIFilter::filterWithName(QStringLiteral("CICheckerboardGenerator"));
        ASSERT_TRUE(filter);
        GVAssignCanvasCheckerboardColorsToFitlerDM(filter, c.dark);
        const auto one = filter->valueForKey("inputColor1").value<ci::CIColor>();
        const auto zero = filter->valueForKey("inputColor0").value<ci::CIColor>();
        for (double channel : {one.red(), one.green(), one.blue()})
            EXPECT_NEAR(channel, c.color1, 1e-6) << (c.dark ? "dark" : "light");
        for (double channel : {zero.red(), zero.green(), zero.blue()})
            EXPECT_NEAR(channel, c.color0, 1e-6) << (c.dark ? "dark" : "light");
        EXPECT_EQ(one.alpha(), 1.0);
    }
    // The cast gives null unless the theme really is a GVSystemUI or derived from it.
    EXPECT_TRUE(std::dynamic_pointer_cast<GVSystemUI>(GVUI::systemTheme()));
}
