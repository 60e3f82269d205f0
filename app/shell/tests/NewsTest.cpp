/*
 * Checks the news window and the release notes window, with news lists and pages coming from a
 * small HTTP server on the loopback address, and the identifier kept in the defaults. A news test
 * builds an item, publishes it with serveList and calls check(), which runs the event loop until
 * the completion callback has delivered a controller or null. The result is then read from the
 * controller and from the standard user defaults. Those defaults are shared by the whole process,
 * so the fixture removes the keys that decide the outcome before each news test.
 */
#include "ns/PropertyList.h"
#include "ns/UserDefaults.h"
#include "shell/GVAppDelegate.h"
#include "shell/KLImportantNewsWindowController.h"

#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <gtest/gtest.h>

namespace {

// Serves fixed bodies by path; a path without a body never answers.
class PageServer : public QTcpServer {
public:
    // Looked up when a request arrives, so a test can replace a body between two checks.
    QHash<QString, QByteArray> bodies;
    PageServer() {
        // No port is passed, so the system picks a free one; url() reads it back.
        listen(QHostAddress::LocalHost);
        connect(this, &QTcpServer::newConnection, this, [this] {
            // One signal can stand for several waiting connections, hence the loop.
            while (QTcpSocket *socket = nextPendingConnection()) {
                // The socket is the context object, so the handler goes away together with it.
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    const QByteArray request = socket->readAll();
                    // The path is the second word of the request: "GET /news.plist?v=1 HTTP/1.1"
                    // gives "/news.plist?v=1", and the next line cuts it to "/news.plist". A query
                    // added by the client therefore doesn't hide the body.
                    const QString path = QString::fromLatin1(request.split(' ').value(1));
                    const QString plain = path.section('?', 0, 0);
                    if (!bodies.contains(plain)) return; // hangs
                    const QByteArray body = bodies.value(plain);
                    socket->write("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) +
                                  "\r\nConnection: close\r\n\r\n" + body);
                    // Qt sends what is still buffered before it closes, so the body isn't cut off.
                    socket->disconnectFromHost();
                });
            }
        });
    }
    QUrl url(const QString &path) const {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(serverPort()).arg(path));
    }
};

struct NewsFixture : ::testing::Test {
    ns::UserDefaults &defaults = ns::UserDefaults::standardUserDefaults();
    PageServer server;
    NewsFixture() {
        GVAppDelegate::setupDefaults(defaults);
        // A version left by an earlier test could make the next item count as already seen.
        defaults.removeObjectForKey("lastKLNewsCheckVersion");
        defaults.removeObjectForKey("klNewsURL");
        server.bodies["/page.html"] = "<html><body><p>News!</p></body></html>";
    }
    // The timeout is static and one test shortens it, so it goes back to 60 seconds after each
    // test.
    ~NewsFixture() override { KLImportantNewsWindowController::setLoadTimeout(60); }
    void serveList(const QVariantMap &list) {
        server.bodies["/news.plist"] =
            ns::PropertyList::dataWithPropertyList(list, ns::PropertyList::Format::XML);
    }
    QVariantMap newsItem(qint64 version) {
        return {{"version", version},
                {"action", "loadurl"},
                {"url", server.url("/page.html").toString()},
                {"loadWebsiteURL", "https://example.org/"}};
    }
    // Null means that the check finished without a window. If no callback comes within five
    // seconds the result is null too, but the expectation has then already recorded a failure, so
    // the flag keeps the two cases apart.
    KLImportantNewsWindowController *check() {
        bool finished = false;
        KLImportantNewsWindowController *made = nullptr;
        KLImportantNewsWindowController::checkForNewsAtURL(server.url("/news.plist"),
                                                           [&](KLImportantNewsWindowController *c) {
                                                               made = c;
                                                               finished = true;
                                                           });
        EXPECT_TRUE(QTest::qWaitFor([&] { return finished; }, 5000));
        return made;
    }
};

TEST_F(NewsFixture, SeenNewsShowsNothingButAppliesItsAllowedEntries) {
    // The stored version equals the item's version 7, which makes the item seen.
    defaults.setObject(7, "lastKLNewsCheckVersion");
    QVariantMap list = newsItem(7);
    list["d"] = QVariantMap{{"newsTestFlag", "on"}, {"klNewsURL", "http://elsewhere.example/"}};
    serveList(list);
    EXPECT_EQ(check(), nullptr);
    EXPECT_EQ(defaults.stringForKey("newsTestFlag"), "on");
    // The fixture removed this key, so its absence shows that the list could not redirect later
    // checks, although its neighbour in "d" was applied.
    EXPECT_FALSE(defaults.objectForKey("klNewsURL").isValid());
}

TEST_F(NewsFixture, NewsForALaterSystemShowsAndAppliesNothing) {
    QVariantMap list = newsItem(8);
    list["sysVersion"] = "99.0";
    list["d"] = QVariantMap{{"newsLaterFlag", "on"}};
    serveList(list);
    EXPECT_EQ(check(), nullptr);
    EXPECT_FALSE(defaults.objectForKey("newsLaterFlag").isValid());
    // The key was removed beforehand, so 0 means that version 8 was not recorded as seen.
    EXPECT_EQ(defaults.integerForKey("lastKLNewsCheckVersion"), 0);
}

TEST_F(NewsFixture, NewNewsOpensSizedOnceLoadedAndRemindMeLaterStoresMinusOne) {
    QVariantMap list = newsItem(9);
    list["windowHeight"] = 200;
    serveList(list);
    KLImportantNewsWindowController *small = check();
    ASSERT_NE(small, nullptr);
    // The version is stored by the time the check returns, before the test waits for the page to
    // load.
    EXPECT_EQ(defaults.integerForKey("lastKLNewsCheckVersion"), 9);
    // The requested 200 is raised to 400, while the 500 asked for further down is used unchanged.
    EXPECT_EQ(small->height(), 400);
    EXPECT_TRUE(QTest::qWaitFor([&] { return small->allLoaded(); }, 5000));
    EXPECT_TRUE(small->isVisible());
    EXPECT_TRUE(small->pageView()->browser()->toPlainText().contains("News!"));
    small->closeWindowAction(nullptr);

    list = newsItem(10);
    list["windowHeight"] = 500;
    serveList(list);
    KLImportantNewsWindowController *tall = check();
    ASSERT_NE(tall, nullptr);
    EXPECT_EQ(tall->height(), 500);
    tall->remindMeLaterAction(nullptr);
    // Overwrites the 10 that the check stored, so version 10 no longer matches the last seen
    // version.
    EXPECT_EQ(defaults.integerForKey("lastKLNewsCheckVersion"), -1);
}

TEST_F(NewsFixture, APageThatNeverLoadsClosesTheWindow) {
    KLImportantNewsWindowController::setLoadTimeout(0.3);
    QVariantMap list = newsItem(11);
    // The server has no body for this path and leaves the request open, so only the load timeout
    // of 0.3 seconds can end it.
    list["url"] = server.url("/hangs.html").toString();
    serveList(list);
    // A QPointer turns null when its object is deleted, which lets the test see the window
    // released without touching a dangling pointer.
    QPointer<KLImportantNewsWindowController> controller = check();
    ASSERT_TRUE(controller);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !controller; }, 5000)); // released
}

TEST(WhatsNew, ASecondShowReusesTheOpenWindow) {
    QTemporaryDir dir;
    QFile page(dir.filePath("notes.html"));
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.write("<p>Release notes</p>");
    page.close();
    auto *first = KLWhatsNewWindowController::showWindowWithURL(QUrl::fromLocalFile(page.fileName()));
    // This file is never written; only the URL held by the reused window is compared.
    auto *second =
        KLWhatsNewWindowController::showWindowWithURL(QUrl::fromLocalFile(dir.filePath("other.html")));
    EXPECT_EQ(first, second);
    EXPECT_EQ(second->releaseNotesURL(), QUrl::fromLocalFile(dir.filePath("other.html")));
    second->closeWindowAction(nullptr);
    EXPECT_EQ(KLWhatsNewWindowController::openController(), nullptr);
}

TEST(UniqueId, TenLowerCaseHexDigitsKept) {
    auto &defaults = ns::UserDefaults::standardUserDefaults();
    // Forces a new identifier, so the pattern is checked on a fresh value and the second call must
    // find the stored one.
    defaults.removeObjectForKey("uhid");
    const QString identifier = GVUniqueId();
    EXPECT_TRUE(QRegularExpression("^[0-9a-f]{10}$").match(identifier).hasMatch())
        << identifier.toStdString();
    EXPECT_EQ(defaults.stringForKey("uhid"), identifier);
    EXPECT_EQ(GVUniqueId(), identifier);
}

} // namespace
