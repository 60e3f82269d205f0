/*
 * Runs the share program as a child process while this test process poses as the running editor.
 * The service and the "odoc" handler are in place before the first start, and the handler adds one
 * list of paths for each event it gets, which the assertions then read. Handler and service are
 * taken down at the end.
 */
#include "NativeFileFixtures.h"
#include "ae/AppleEvent.h"
#include "io/ImageDestination.h"
#include "io/ImageTypes.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// The programs reach a stand-in editor (this test) on a bus of the tests' own.
extern const bool orviaTestUsesPrivateSessionBus = true;

TEST(OrviaShare, TheRunningEditorReceivesAllFilesAndPipedDataInOpenEvents) {
    QTemporaryDir folder;
    QStringList paths;
    for (const char *name : {"a.png", "b.png"}) {
        paths << folder.filePath(QString::fromLatin1(name));
        ASSERT_TRUE(solidImage(4, 4, Qt::red)->toQImage().save(paths.last()));
    }
    auto &manager = ae::EventManager::sharedManager();
    ASSERT_TRUE(manager.registerService());
    QList<QStringList> events;
    manager.setEventHandler(QStringLiteral("aevt"), QStringLiteral("odoc"), [&](const ae::AppleEvent &event) {
        QStringList received;
        for (const QVariant &entry : event.directObject().toList())
            received << entry.toString();
        events << received;
    });
    // The program runs while this process answers its events.
    const auto runShare = [](const QStringList &arguments, const QByteArray &input = {}) {
        QProcess process;
        process.start(QStringLiteral(ORVIA_SHARE), arguments);
        EXPECT_TRUE(process.waitForStarted(30000));
        if (!input.isEmpty()) process.write(input);
        // The program reads "-" until end of file, so its input must be closed even when nothing
        // was written.
        process.closeWriteChannel();
        // Polling the state keeps this thread free to process events between checks; a blocking
        // wait would leave the child's open event unanswered.
        while (process.state() != QProcess::NotRunning)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return process.exitCode();
    };
    EXPECT_EQ(runShare(paths), 0);
    ASSERT_EQ(events.size(), 1);
    // Compared as sets because the program loads files on a thread pool, so their order can vary.
    EXPECT_EQ(QSet<QString>(events[0].begin(), events[0].end()), QSet<QString>(paths.begin(), paths.end()));

    QByteArray png;
    auto destination = io::ImageDestination::createWithData(&png, io::kTypePNG, 1);
    destination->addImage(solidImage(3, 3, Qt::blue));
    ASSERT_TRUE(destination->finalize());
    EXPECT_EQ(runShare({QStringLiteral("-")}, png), 0);
    ASSERT_EQ(events.size(), 2);
    ASSERT_EQ(events[1].size(), 1);
    // The piped picture keeps its bytes, in a file named for its kind.
    EXPECT_TRUE(QFileInfo(events[1][0]).fileName().startsWith(QStringLiteral("Open in Orvia - -")));
    EXPECT_TRUE(events[1][0].endsWith(QStringLiteral(".png")));
    EXPECT_EQ(fileContents(events[1][0]), png);
    QFile::remove(events[1][0]);

    manager.removeEventHandler(QStringLiteral("aevt"), QStringLiteral("odoc"));
    manager.unregisterService();
}
