// The intents over the session bus (the test binary's private bus): another connection calls the
// program's service, as an automation client does.

#include "intents/GVIntentsService.h"
#include "intents/GVExportImageWithPreset.h"

#include "IntentTestSupport.h"
#include "ae/AppleEvent.h"
#include <QFile>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// Service and client live in the same process and thread but on two bus connections, so a call
// really travels over the bus. That is also why call() has to keep events running while it waits.
class GVIntentsDBus : public IntentTest {
protected:
    QString service;
    // QDBusConnection has no default constructor. The connection the tests use is assigned in
    // SetUp.
    QDBusConnection client{QStringLiteral("")};

    void SetUp() override {
        IntentTest::SetUp();
        // Skipping returns from SetUp at once and leaves service empty, which TearDown relies on.
        if (!QDBusConnection::sessionBus().isConnected()) GTEST_SKIP() << "no session bus";
        // The process id keeps the names apart when several test processes share a bus.
        service = QStringLiteral("com.kestrelloom.Orvia.IntentsTest%1").arg(getpid());
        ASSERT_TRUE(ae::EventManager::sharedManager().registerService(service));
        GVIntentsRegister();
        // A connection opened under its own name is separate from sessionBus(), which the program
        // uses. Qt hands back an existing connection for a name already in use, so TearDown has to
        // disconnect this one for the next test to get a new one.
        client = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("intents-client"));
        ASSERT_TRUE(client.isConnected());
    }
    void TearDown() override {
        // TearDown also runs after a skipped SetUp. An empty name means that nothing was
        // registered, so there is nothing to take back.
        if (!service.isEmpty()) ae::EventManager::sharedManager().unregisterService();
        QDBusConnection::disconnectFromBus(QStringLiteral("intents-client"));
        IntentTest::TearDown();
    }
    // Calls the method from the other connection and serves the call here until the answer comes.
    QDBusMessage call(const QString &method, const QVariantList &arguments) {
        QDBusMessage message = QDBusMessage::createMethodCall(service, GVIntentsService::objectPath,
                                                              GVIntentsService::interfaceName, method);
        message.setArguments(arguments);
        // The call must not block: the service answers on this same thread, and a blocking call
        // would keep it from ever running.
        QDBusPendingCall pending = client.asyncCall(message, 20000);
        QElapsedTimer timer;
        timer.start();
        // Processing events both delivers the call to the service and brings back the answer. The
        // timer ends the wait after 20 seconds even if no answer comes.
        while (!pending.isFinished() && timer.elapsed() < 20000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // If the call has not finished, Qt gives an invalid message here. The tests check the
        // reply's type before its content, so a timeout fails there.
        return pending.reply();
    }
};

TEST_F(GVIntentsDBus, AnIntentCalledOverTheBusWorksOnTheFilesAndAnswersThem) {
    const QString file = writePNG(QStringLiteral("a.png"), QSize(40, 30), Qt::red);
    // The arguments go by position: files, type, width, height, percentage, longest edge,
    // algorithm. Enums travel as their raw texts. 50 percent of 40 × 30 gives 20 × 15.
    const QDBusMessage reply =
        call(QStringLiteral("ResizeImage"), {QStringList{file}, QStringLiteral("resizePercentage"), 0, 0, 50,
                                             0, QStringLiteral("nearestNeighbor")});
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    EXPECT_EQ(reply.arguments().value(0).toStringList(), QStringList{file});
    EXPECT_EQ(savedSize(file), QSize(20, 15));

    // The crop starts from the 20 × 15 image the first call saved, so it also shows that one call
    // builds on another.
    const QDBusMessage crop =
        call(QStringLiteral("CropImage"), {QStringList{file}, QStringLiteral("custom"), 0, 0, 10, 5});
    ASSERT_EQ(crop.type(), QDBusMessage::ReplyMessage) << crop.errorMessage().toStdString();
    EXPECT_EQ(savedSize(file), QSize(10, 5));
}

TEST_F(GVIntentsDBus, BadArgumentsAnswerTheIntentErrorAndChangeNothing) {
    const QString file = writePNG(QStringLiteral("a.png"), QSize(40, 30), Qt::red);
    struct Case {
        const char *method;
        QVariantList arguments;
        const char *message;
    };
    // Each row fails for a different reason: a value out of range, a relative path, an enum text
    // in the wrong case, a missing ID and an overlay that is not there. The error for the enum
    // lists all accepted texts, so adding a position changes that message.
    const Case cases[] = {
        {"ResizeImage",
         {QStringList{file}, QStringLiteral("resizePercentage"), 0, 0, 0, 0, QString()},
         "Error: A percentage of 0.0 is invalid."},
        {"ResizeImage",
         {QStringList{QStringLiteral("a.png")}, QStringLiteral("resizeSize"), 10, 10, 0, 0, QString()},
         "Error: The path “a.png” is not absolute."},
        {"CropImage",
         {QStringList{file}, QStringLiteral("Center"), 0, 0, 10, 10},
         "Error: “Center” is not a Position Location (one of center, topLeft, topRight, bottomLeft, "
         "bottomRight, centerLeft, centerTop, centerRight, centerBottom, custom)."},
        {"SetTextContentsWithScriptingID",
         {QStringList{file}, QString(), QStringLiteral("x"), QString()},
         "Error: The Script ID is missing."},
        {"OverlayImage",
         {QStringList{file}, path(QStringLiteral("missing.png")), 100.0, 0.0, QString(), 0, 0},
         "Error: Could not read overlay image."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        const QDBusMessage reply = call(QString::fromLatin1(c.method), c.arguments);
        ASSERT_EQ(reply.type(), QDBusMessage::ErrorMessage);
        // All failures share one D-Bus error name, so a client can tell them apart only by the
        // message.
        EXPECT_EQ(reply.errorName(), GVIntentsService::errorName);
        EXPECT_EQ(reply.errorMessage(), QString::fromUtf8(c.message));
    }
    // Checked once after the loop, which covers all the rows: none of the calls may have got as
    // far as opening a file.
    EXPECT_EQ(openCount(), 0u) << "nothing opened";
    EXPECT_EQ(savedSize(file), QSize(40, 30));
}

TEST_F(GVIntentsDBus, AScreenshotIsAnsweredWhenItIsTakenAndTheOptionsAreListed) {
    const QDBusMessage reply = call(QStringLiteral("TakeLayeredScreenshot"), {true, false, QString(), 0.0});
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
    // The screenshot files are real ones, so they are deleted to leave nothing behind. The test
    // does not ask how many there are.
    for (const QString &file : reply.arguments().value(0).toStringList())
        QFile::remove(file);
    const QDBusMessage names = call(QStringLiteral("ExportPresetNames"), {});
    ASSERT_EQ(names.type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(names.arguments().value(0).toStringList(), GVExportImageWithPreset::suggestedPresetNames());
}

TEST_F(GVIntentsDBus, ACallInsideTheProgramIsServedAsOurOwnUsers) {
    // The object is used directly as a C++ object, with no D-Bus message behind the call. The
    // method must work without one and return the files as its plain result.
    GVIntentsService direct;
    const QString file = writePNG(QStringLiteral("a.png"), QSize(40, 30), Qt::red);
    EXPECT_EQ(direct.RotateImage({file}, 90), QStringList{file});
    EXPECT_EQ(savedSize(file), QSize(30, 40));
}

} // namespace
