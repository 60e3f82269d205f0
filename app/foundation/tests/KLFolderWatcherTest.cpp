/*
 * Watches real temporary folders and checks which changes reach the handler, with which flags and
 * after what delay. Events arrive away from the main thread and are gathered in a locked recorder,
 * while the test spins until the expected path turns up. Each recorder is declared before its
 * watcher, so it is destroyed after it and the captured pointer stays good.
 */
#include "foundation/KLFolderWatcher.h"
#include "ns/Log.h"

#include "FoundationTestSupport.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <gtest/gtest.h>
#include <mutex>

using foundation_test::spinFor;
using foundation_test::spinUntil;

namespace {

// Shared between the thread that delivers events and the test. The mutex guards the list; the
// main-thread mark is atomic because it is set before the lock is taken.
struct Recorder {
    std::mutex mutex;
    std::vector<std::pair<QString, quint32>> events;
    std::atomic<bool> onMainThread{false};

    KLFolderWatcher::Handler handler() {
        return [this](const QUrl &url, quint32 flags) {
            if (ns::isMainThread()) onMainThread = true;
            std::lock_guard lock(mutex);
            events.emplace_back(url.toLocalFile(), flags);
        };
    }
    // Several events may arrive for one path, so their flags are joined. Zero therefore stands for
    // a path not seen.
    quint32 flagsFor(const QString &path) {
        std::lock_guard lock(mutex);
        quint32 flags = 0;
        for (const auto &[p, f] : events)
            if (p == path) flags |= f;
        return flags;
    }
    bool saw(const QString &path) { return flagsFor(path) != 0; }
};

void writeFile(const QString &path) {
    QFile file(path);
    // A failed assertion returns from this helper only; the calling test runs on.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
}

} // namespace

TEST(KLFolderWatcher, ReportsANewFileAfterTheLatencyButNotEarlierChanges) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    writeFile(dir.filePath("before.txt"));
    Recorder recorder;
    auto watcher = KLFolderWatcher::folderWatcherForURL(QUrl::fromLocalFile(dir.path()), recorder.handler());
    ASSERT_TRUE(watcher->isWatching());
    EXPECT_EQ(watcher->latency(), 1.0);

    // The clock starts before the file is written, so the measured time can't come out shorter
    // than the real delay. The bound of 900 ms leaves a tenth of the latency as slack.
    QElapsedTimer clock;
    clock.start();
    const QString created = dir.filePath("new.txt");
    writeFile(created);
    ASSERT_TRUE(spinUntil([&] { return recorder.saw(created); }));
    EXPECT_GE(clock.elapsed(), 900) << "events are gathered for the one-second latency";
    const quint32 flags = recorder.flagsFor(created);
    EXPECT_TRUE(flags & KLFolderWatcher::ItemCreated);
    EXPECT_TRUE(flags & KLFolderWatcher::ItemIsFile);
    EXPECT_FALSE(recorder.saw(dir.filePath("before.txt")));
    EXPECT_FALSE(recorder.onMainThread.load());
}

TEST(KLFolderWatcher, WatchesSubFoldersAndStops) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QDir(dir.path()).mkdir("existing");
    Recorder recorder;
    KLFolderWatcher watcher;
    watcher.setLatency(0.05);
    watcher.setHandler(recorder.handler());
    ASSERT_TRUE(watcher.startWatchingFolder(dir.path()));

    // One subfolder existed before watching began and the other is made during it, with a file
    // written at once. Both files have to be reported.
    writeFile(dir.filePath("existing/a.txt"));
    ASSERT_TRUE(QDir(dir.path()).mkpath("fresh/deeper"));
    writeFile(dir.filePath("fresh/deeper/b.txt"));
    ASSERT_TRUE(spinUntil([&] { return recorder.saw(dir.filePath("existing/a.txt")); }));
    ASSERT_TRUE(spinUntil([&] { return recorder.saw(dir.filePath("fresh/deeper/b.txt")); }));
    EXPECT_TRUE(recorder.flagsFor(dir.filePath("fresh")) & KLFolderWatcher::ItemIsDir);

    ASSERT_TRUE(QFile::remove(dir.filePath("existing/a.txt")));
    // Flags for the path pile up, so the earlier creation is still in them and the removal bit has
    // to be awaited by itself.
    ASSERT_TRUE(spinUntil(
        [&] { return recorder.flagsFor(dir.filePath("existing/a.txt")) & KLFolderWatcher::ItemRemoved; }));

    watcher.stopWatching();
    // Stopping twice must be harmless.
    watcher.stopWatching();
    EXPECT_FALSE(watcher.isWatching());
    writeFile(dir.filePath("after-stop.txt"));
    // 200 ms is four times the latency set above. Draining the queue afterwards lets a late event
    // land before the check.
    spinFor(200);
    watcher.watchQueue().waitUntilEmpty();
    EXPECT_FALSE(recorder.saw(dir.filePath("after-stop.txt")));
}

TEST(KLFolderWatcher, MissingFolderIsLoggedAndInert) {
    QStringList lines;
    auto previous = ns::setLogSink([&](const QString &line) { lines.append(line); });
    KLFolderWatcher watcher;
    const QString missing = QDir::tempPath() + "/no-such-folder-for-watching";
    EXPECT_FALSE(watcher.startWatchingFolder(missing));
    // The sink refers to a local list, so it has to be replaced before this test returns.
    ns::setLogSink(std::move(previous));
    EXPECT_FALSE(watcher.isWatching());
    EXPECT_EQ(lines, QStringList{"[FSEventsExample] Failed to create FSEventStream! (" + missing + ")"});
}
