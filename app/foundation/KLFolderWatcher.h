#pragma once

#include "ns/Dispatch.h"

#include <QString>
#include <QUrl>
#include <functional>
#include <memory>

// Reports changes inside a folder and its sub-folders. Events are gathered for `latency` seconds
// (1 by default) and then delivered per item, in the order they happened, one call for each path
// with the flags of all its events of that batch combined. Only changes made after
// startWatchingFolder are reported. The handler runs on the watcher's own serial queue, never on the
// main thread; handlers that change the interface hand their work to the main thread.
//
// The owner keeps the watcher alive while it watches (the application keeps its watchers in the
// open-object list); destroying it stops it.
class KLFolderWatcher {
public:
    // The event flags of the handler.
    enum EventFlag : quint32 {
        MustScanSubDirs = 0x00000001, // events were lost: rescan the folder
        RootChanged = 0x00000020,     // the watched folder itself was removed or moved
        ItemCreated = 0x00000100,
        ItemRemoved = 0x00000200,
        ItemInodeMetaMod = 0x00000400,
        ItemRenamed = 0x00000800,
        ItemModified = 0x00001000,
        ItemIsFile = 0x00010000,
        ItemIsDir = 0x00020000,
    };
    // Receives the file URL of the item (empty when there is none) and its flags.
    using Handler = std::function<void(const QUrl &fileURL, quint32 flags)>;

    KLFolderWatcher();
    ~KLFolderWatcher();
    KLFolderWatcher(const KLFolderWatcher &) = delete;
    KLFolderWatcher &operator=(const KLFolderWatcher &) = delete;

    // A new watcher with the handler, already watching the folder.
    static std::shared_ptr<KLFolderWatcher> folderWatcherForURL(const QUrl &folderURL, Handler handler);

    // Starts watching (stops an earlier watch first). On failure logs the reason and stays inert.
    bool startWatchingFolder(const QString &path);
    // Stops watching; batches not yet handed to the handler are dropped. Nothing when not watching.
    void stopWatching();
    bool isWatching() const;

    const Handler &handler() const;
    void setHandler(Handler handler);
    ns::SerialQueue &watchQueue() { return watchQueue_; }
    double latency() const { return latency_; }
    // Takes effect at the next startWatchingFolder.
    void setLatency(double seconds) { latency_ = seconds; }

    struct Stream;
    struct Delivery;

private:
    ns::SerialQueue watchQueue_;
    std::shared_ptr<Delivery> delivery_;
    std::unique_ptr<Stream> stream_;
    double latency_ = 1.0;
};
