/*
 * Watches a folder tree through inotify, which reports on single folders, so each sub-folder gets
 * a watch of its own. A reader thread polls the descriptor, turns raw events into paths and flags,
 * and merges them into a batch. When the batch's deadline passes, it is handed to the serial
 * queue, where the handler is called. The reader owns the batch and the watch table once it runs;
 * the handler and the active flag are shared between threads and sit behind a mutex.
 */
#include "foundation/KLFolderWatcher.h"

#include "foundation/GVLog.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QHash>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <sys/inotify.h>
#include <thread>
#include <unistd.h>
#include <vector>

// State shared by the watcher, its stream and the blocks already queued. It is held by shared_ptr
// so that a queued block can still look at `active` after the stream is gone, and then do nothing.
struct KLFolderWatcher::Delivery {
    std::mutex mutex;
    Handler handler;
    bool active = false;
};

namespace {

constexpr uint32_t kWatchMask = IN_CREATE | IN_DELETE | IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB |
                                IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF;

quint32 flagsForMask(uint32_t mask, bool isRoot) {
    quint32 flags = 0;
    if (mask & IN_CREATE) flags |= KLFolderWatcher::ItemCreated;
    if (mask & IN_DELETE) flags |= KLFolderWatcher::ItemRemoved;
    if (mask & (IN_MODIFY | IN_CLOSE_WRITE)) flags |= KLFolderWatcher::ItemModified;
    if (mask & IN_ATTRIB) flags |= KLFolderWatcher::ItemInodeMetaMod;
    if (mask & (IN_MOVED_FROM | IN_MOVED_TO)) flags |= KLFolderWatcher::ItemRenamed;
    // Self events of a sub-folder give no flag, since its parent reports the same change under the
    // folder's name.
    if (mask & (IN_DELETE_SELF | IN_MOVE_SELF)) flags |= isRoot ? quint32(KLFolderWatcher::RootChanged) : 0u;
    if (mask & IN_Q_OVERFLOW) flags |= KLFolderWatcher::MustScanSubDirs;
    // The file or folder bit accompanies item flags and is not added to a bare RootChanged or
    // MustScanSubDirs. A created folder gives 0x100 | 0x20000 = 0x20100.
    if (flags & ~(KLFolderWatcher::RootChanged | KLFolderWatcher::MustScanSubDirs))
        flags |= (mask & IN_ISDIR) ? KLFolderWatcher::ItemIsDir : KLFolderWatcher::ItemIsFile;
    return flags;
}

} // namespace

// The inotify descriptor with one watch per folder of the tree, read by a thread of its own that
// gathers batches and hands them to the watcher's queue.
struct KLFolderWatcher::Stream {
    struct Event {
        QString path;
        quint32 flags;
    };

    int inotifyFd = -1;
    int wakePipe[2] = {-1, -1};
    QString rootPath;
    int rootWatch = -1;
    // Maps a watch descriptor to the folder's current path; events carry just the descriptor and a
    // name inside that folder.
    QHash<int, QString> watchPaths;
    std::thread reader;
    std::chrono::milliseconds latency;
    ns::SerialQueue *queue;
    std::shared_ptr<Delivery> delivery;
    std::vector<Event> batch;
    // Set by the first event of a batch and not moved by later ones, so a steady run of changes
    // cannot put off delivery for ever.
    std::chrono::steady_clock::time_point deadline;

    // The byte in the pipe wakes a reader that may be waiting without a timeout. The descriptors
    // are closed after the join because the reader polls them until it returns. After a failed
    // start there is no thread to join, and just the descriptors that were opened are closed.
    ~Stream() {
        if (reader.joinable()) {
            const char byte = 0;
            [[maybe_unused]] const ssize_t written = write(wakePipe[1], &byte, 1);
            reader.join();
        }
        for (int fd : {inotifyFd, wakePipe[0], wakePipe[1]})
            if (fd >= 0) close(fd);
    }

    // inotify answers the same descriptor for a folder that is already watched, so the insert
    // replaces its path. That is how a folder renamed inside the tree gets its new path.
    int addWatch(const QString &path) {
        const QByteArray native = QFile::encodeName(path);
        const int wd = inotify_add_watch(inotifyFd, native.constData(), kWatchMask | IN_ONLYDIR);
        if (wd >= 0) watchPaths.insert(wd, path);
        return wd;
    }

    // Watches every folder below `path`; with `report`, also reports what is already there (a folder
    // created while watching may have been filled before its watch existed).
    void addTree(const QString &path, bool report) {
        QDirIterator it(path, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString entry = it.next();
            // A link to a folder counts as a file and gets no watch, which keeps the watches
            // inside the tree.
            const bool isDir = it.fileInfo().isDir() && !it.fileInfo().isSymLink();
            if (isDir) addWatch(entry);
            if (report) record(entry, ItemCreated | (isDir ? ItemIsDir : ItemIsFile));
        }
    }

    // Merges by path and keeps the place of the path's first event. A file created (0x10100) and
    // then modified (0x11000) in one batch ends as one entry with 0x11100.
    void record(const QString &path, quint32 flags) {
        if (batch.empty()) deadline = std::chrono::steady_clock::now() + latency;
        for (Event &event : batch) {
            if (event.path == path) {
                event.flags |= flags;
                return;
            }
        }
        batch.push_back({path, flags});
    }

    void readEvents() {
        alignas(inotify_event) char buffer[16384];
        for (;;) {
            const ssize_t length = read(inotifyFd, buffer, sizeof buffer);
            // The descriptor is non-blocking, so the read fails once the pending events are
            // drained and control goes back to poll.
            if (length <= 0) return;
            for (ssize_t offset = 0; offset < length;) {
                const auto *event = reinterpret_cast<const inotify_event *>(buffer + offset);
                // Records vary in size: the fixed header is followed by `len` bytes of padded
                // name, so the step must include both.
                offset += ssize_t(sizeof(inotify_event)) + event->len;
                if (event->mask & IN_Q_OVERFLOW) {
                    record(rootPath, MustScanSubDirs);
                    continue;
                }
                if (event->mask & IN_IGNORED) {
                    // The kernel has dropped this watch, for example because the folder was
                    // deleted, so its descriptor must no longer resolve to a path.
                    watchPaths.remove(event->wd);
                    continue;
                }
                const auto folder = watchPaths.constFind(event->wd);
                if (folder == watchPaths.constEnd()) continue;
                const QString name = event->len ? QFile::decodeName(event->name) : QString();
                const QString path = name.isEmpty() ? *folder : *folder + '/' + name;
                const bool isRoot = event->wd == rootWatch && name.isEmpty();
                const bool newFolder =
                    !name.isEmpty() && (event->mask & IN_ISDIR) && (event->mask & (IN_CREATE | IN_MOVED_TO));
                // The watch is set before the folder is listed below. An item arriving in between
                // is then seen by the watch, and one seen by both is merged in the batch.
                if (newFolder) addWatch(path);
                // A folder's own removal is reported by its parent, except for the root.
                if (!name.isEmpty() || isRoot)
                    if (const quint32 flags = flagsForMask(event->mask, isRoot)) record(path, flags);
                // What a new folder already holds is reported after the folder itself, so a handler
                // never hears of an item before the folder that contains it.
                if (newFolder) addTree(path, /*report=*/true);
            }
        }
    }

    void deliver() {
        // Exchanging the batch leaves it empty, so the next event starts a new deadline. The block
        // captures the shared delivery state and not the stream, which may be gone when it runs.
        queue->async([delivery = delivery, events = std::exchange(batch, {})] {
            Handler handler;
            {
                // The lock covers just the check and the copy. The handler runs outside it and can
                // therefore call setHandler without a deadlock.
                std::lock_guard lock(delivery->mutex);
                if (!delivery->active) return;
                handler = delivery->handler;
            }
            if (!handler) return;
            for (const Event &event : events)
                handler(QUrl::fromLocalFile(event.path), event.flags);
        });
    }

    void run() {
        for (;;) {
            // With an empty batch the thread sleeps until an event or the wake byte arrives.
            // Otherwise it sleeps for the rest of the latency: 300 ms into a latency of 1000 ms,
            // the timeout is 700.
            int timeout = -1;
            if (!batch.empty()) {
                const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                    deadline - std::chrono::steady_clock::now());
                timeout = int(std::max<long long>(0, left.count()));
            }
            pollfd fds[2] = {{inotifyFd, POLLIN, 0}, {wakePipe[0], POLLIN, 0}};
            const int ready = poll(fds, 2, timeout);
            if (ready < 0 && errno != EINTR) return;
            // Checked before events are read or delivered, so stopping drops the batch still being
            // gathered.
            if (fds[1].revents) return;
            if (fds[0].revents & POLLIN) readEvents();
            if (!batch.empty() && std::chrono::steady_clock::now() >= deadline) deliver();
        }
    }
};

KLFolderWatcher::KLFolderWatcher()
    : watchQueue_(QStringLiteral("KLFolderWatcher")), delivery_(std::make_shared<Delivery>()) {}

KLFolderWatcher::~KLFolderWatcher() {
    stopWatching();
}

std::shared_ptr<KLFolderWatcher> KLFolderWatcher::folderWatcherForURL(const QUrl &folderURL,
                                                                      Handler handler) {
    auto watcher = std::make_shared<KLFolderWatcher>();
    // The handler is set before the watch starts, so the first batch finds it. A failed start
    // still returns a watcher, and isWatching() then answers false.
    watcher->setHandler(std::move(handler));
    watcher->startWatchingFolder(folderURL.toLocalFile());
    return watcher;
}

bool KLFolderWatcher::startWatchingFolder(const QString &path) {
    stopWatching();
    auto stream = std::make_unique<Stream>();
    stream->rootPath = QDir::cleanPath(path);
    stream->latency = std::chrono::milliseconds(static_cast<long long>(std::max(0.0, latency_) * 1000.0));
    stream->queue = &watchQueue_;
    stream->delivery = delivery_;
    stream->inotifyFd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    const bool created = !path.isEmpty() && stream->inotifyFd >= 0 &&
                         pipe2(stream->wakePipe, O_CLOEXEC) == 0 &&
                         (stream->rootWatch = stream->addWatch(stream->rootPath)) >= 0;
    if (!created) {
        GVLog(QStringLiteral("[FSEventsExample] Failed to create FSEventStream! (%1)").arg(path));
        return false;
    }
    // Runs before the thread exists, so the watch table needs no lock. Events that arrive
    // meanwhile wait in the inotify queue.
    stream->addTree(stream->rootPath, /*report=*/false);
    {
        std::lock_guard lock(delivery_->mutex);
        delivery_->active = true;
    }
    // Moving the unique_ptr does not move the stream itself, so this pointer stays valid until the
    // stream's destructor has joined the thread.
    Stream *raw = stream.get();
    stream->reader = std::thread([raw] { raw->run(); });
    stream_ = std::move(stream);
    return true;
}

void KLFolderWatcher::stopWatching() {
    if (!stream_) return;
    {
        // Cleared before the stream is torn down, so that a queued batch which runs after this
        // point returns without calling the handler.
        std::lock_guard lock(delivery_->mutex);
        delivery_->active = false;
    }
    stream_.reset();
}

bool KLFolderWatcher::isWatching() const {
    return stream_ != nullptr;
}

const KLFolderWatcher::Handler &KLFolderWatcher::handler() const {
    return delivery_->handler;
}

void KLFolderWatcher::setHandler(Handler handler) {
    std::lock_guard lock(delivery_->mutex);
    delivery_->handler = std::move(handler);
}
