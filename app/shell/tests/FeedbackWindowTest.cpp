/*
 * Drives the feedback window the way a user would and checks what it refuses, sends, restores and
 * leaves out. Sending goes over real HTTP to a small local server, whose address the window takes
 * from the testFeedbackURL preference. That preference and the list of open windows are shared by
 * the process, so tests remove the keys they set and close the windows they open.
 */
#include "foundation/KLAlert.h"
#include "ns/UserDefaults.h"
#include "shell/GVFeedbackWindowController.h"

#include <QMessageBox>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// A one-shot HTTP server on 127.0.0.1 that keeps the request and answers with `answer`.
struct Collector {
    QTcpServer server;
    QByteArray request;
    QByteArray answer;
    // The request text is never cleared, so one collector serves one report; a test with several
    // answers makes a new one for each.
    explicit Collector(QByteArray text) : answer(std::move(text)) {
        // No port is given, so the system picks a free one, and url() reports it.
        server.listen(QHostAddress::LocalHost);
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            QTcpSocket *socket = server.nextPendingConnection();
            QObject::connect(socket, &QTcpSocket::readyRead, [this, socket] {
                // A request can arrive in several pieces. Each is appended and the whole is
                // examined again, until the header and the body are complete.
                request += socket->readAll();
                const int headerEnd = request.indexOf("\r\n\r\n");
                if (headerEnd < 0) return;
                // Header names are case-insensitive, so the search runs on a lowercased copy; the
                // positions are the same in the original.
                const int lengthAt = request.toLower().indexOf("content-length:");
                // The name with its colon is 15 characters long. For "Content-Length: 42" the cut
                // starts right after the colon and ends at the line break, giving " 42", which
                // trims to 42.
                const int length =
                    request.mid(lengthAt + 15, request.indexOf("\r\n", lengthAt) - lengthAt - 15)
                        .trimmed()
                        .toInt();
                // The 4 covers the blank line after the header. Answering before the body is
                // complete would leave the tests with a partial request.
                if (request.size() < headerEnd + 4 + length) return;
                socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: " +
                              QByteArray::number(answer.size()) + "\r\nConnection: close\r\n\r\n" + answer);
                // Closes only after the pending answer has been written.
                socket->disconnectFromHost();
            });
        });
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/collector").arg(server.serverPort()); }
};

void closeAll() {
    for (auto *controller : GVFeedbackWindowController::openControllers())
        controller->close();
    // Gives work deferred by close(), such as deletions, a turn of the event loop before the next
    // window is opened.
    QTest::qWait(10);
}

} // namespace

TEST(FeedbackWindowTest, EmptyTextAndMissingAddressesAreCaughtBeforeSending) {
    auto *controller = GVFeedbackWindowController::showFeedbackWindowControllerWithTitle("T", "");
    controller->setFeedbackText("");
    // With the address optional, only the empty text can stop the report.
    controller->setRequireEmail(false);
    controller->send();
    EXPECT_EQ(controller->lastAlertTitle(), "Whoops");
    controller->setRequireEmail(true);
    // Now the text is filled in and the address, never entered, is what is missing.
    controller->setFeedbackText("Something broke");
    controller->send();
    EXPECT_EQ(controller->lastAlertTitle(), "Missing Email Address");
    closeAll();
}

TEST(FeedbackWindowTest, AReportIsPostedAsSixFormFieldsAndTheAnswerDecides) {
    // Both answers come with status 200, so the alert can only depend on the body. A line break
    // after "All done" does no harm.
    for (const auto &[answer, title] : {std::pair<QByteArray, QString>{"All done\n", "Thank You"},
                                        std::pair<QByteArray, QString>{"nope", "Error"}}) {
        Collector collector(answer);
        // Each collector listens on its own port, so the address is stored anew in every round.
        ns::UserDefaults::standardUserDefaults().setObject(collector.url(), "testFeedbackURL");
        auto *controller =
            GVFeedbackWindowController::showFeedbackWindowControllerWithTitle("T", "It crashed");
        controller->setEmailText(" me@example.org ");
        controller->setTitleText("Crash");
        controller->send();
        // Waits up to 200 × 10 ms, two seconds, for the answer to arrive and the alert title to be
        // set.
        for (int i = 0; i < 200 && controller->lastAlertTitle().isEmpty(); ++i)
            QTest::qWait(10);
        EXPECT_EQ(controller->lastAlertTitle(), title);
        for (const char *field : {"os", "buildId", "version", "email", "title", "feedback"})
            EXPECT_TRUE(collector.request.contains(QByteArray("name=\"") + field + "\"")) << field;
        // In multipart data a blank line precedes each value and a line break follows it. Matching
        // both ends proves that the spaces typed around the address were trimmed.
        EXPECT_TRUE(collector.request.contains("\r\n\r\nme@example.org\r\n"));
        EXPECT_TRUE(collector.request.contains("\r\n\r\nCrash\r\n"));
        // The hardware details are appended to the user's text on a line of their own, within the
        // same field.
        EXPECT_TRUE(collector.request.contains("It crashed\nHW: "));
        EXPECT_TRUE(collector.request.contains("multipart/form-data"));
        closeAll();
    }
    ns::UserDefaults::standardUserDefaults().removeObjectForKey("testFeedbackURL");
}

TEST(FeedbackWindowTest, OnlyALoopbackTestAddressIsHonoured) {
    auto &defaults = ns::UserDefaults::standardUserDefaults();
    // Nothing is sent in this test, so no server has to listen at the address.
    defaults.setObject(QString("http://127.0.0.1:9/x"), "testFeedbackURL");
    EXPECT_EQ(GVFeedbackWindowController::collectorURL(), QUrl("http://127.0.0.1:9/x"));
    defaults.setObject(QString("https://collector.example.org/x"), "testFeedbackURL");
    // An address on another host yields an empty URL, not a different collector.
    EXPECT_TRUE(GVFeedbackWindowController::collectorURL().isEmpty());
    defaults.removeObjectForKey("testFeedbackURL");
}

TEST(FeedbackWindowTest, TheSavedFormBringsTheWindowBackAtItsFrame) {
    auto *controller = GVFeedbackWindowController::showFeedbackWindowControllerWithTitle("T", "text");
    controller->setGeometry(40, 50, 500, 400);
    controller->setTitleText("Title");
    // Taken while the window is open, after its frame, title and text are set. The window is then
    // closed so that the restored one has to be built from the map alone.
    const QVariantMap saved = controller->propertyListRepresentation();
    closeAll();
    auto *again = GVFeedbackWindowController::fromPropertyList(saved);
    EXPECT_EQ(again->text(), "text");
    EXPECT_EQ(again->geometry(), QRect(40, 50, 500, 400));
    closeAll();
}

TEST(FeedbackWindowTest, ThePreferencesDumpLeavesOutPanelStateAndCredentials) {
    auto &defaults = ns::UserDefaults::standardUserDefaults();
    // The value is searched for as well as the key, so a dump that hid the name but printed the
    // secret would fail.
    defaults.setObject(QString("secret"), "nanoBananaAPIKey");
    defaults.setObject(QString("{{0, 0}, {1, 1}}"), "NSWindow Frame Main");
    // An ordinary setting that must appear; without it an empty dump would pass the other checks.
    defaults.setBool(true, "showPixelGrid");
    const QString dump = GVFeedbackWindowController::prefsString();
    EXPECT_TRUE(dump.contains("showPixelGrid"));
    EXPECT_FALSE(dump.contains("nanoBananaAPIKey"));
    EXPECT_FALSE(dump.contains("secret"));
    EXPECT_FALSE(dump.contains("NSWindow Frame"));
    // These went into the process-wide store, so they are removed for the sake of later tests.
    for (const char *key : {"nanoBananaAPIKey", "NSWindow Frame Main", "showPixelGrid"})
        defaults.removeObjectForKey(key);
}
