// The asset store: folders derived from URLs, the table of running downloads by URL, and a queue that
// runs at most three downloads at once.

#include "ml/KLAssetStore.h"

#include "foundation/KLDispatch.h"
#include "foundation/KLFolders.h"

#include <QDir>
#include <QFileInfo>

std::shared_ptr<KLAssetStore> KLAssetStore::create() {
    return createWithBaseDirectory(defaultBaseDirectory());
}

std::shared_ptr<KLAssetStore> KLAssetStore::createWithBaseDirectory(const QString &baseDirectory) {
    // The constructor is private, which rules out make_shared; a shared pointer is required
    // because the store hands out weak_from_this().
    return std::shared_ptr<KLAssetStore>(new KLAssetStore(baseDirectory));
}

KLAssetStore::KLAssetStore(QString baseDirectory) : baseDirectory_(std::move(baseDirectory)) {
    // A folder that cannot be made shows later as a failed download.
    QDir().mkpath(baseDirectory_);
}

KLAssetStore::~KLAssetStore() {
    // Weak references to the store have expired by now, so operations that finish here do not call
    // operationDidFinish() and the table stays unchanged during the loop.
    for (const auto &operation : activeOperations_)
        operation->cancelUnderlyingTask();
}

QString KLAssetStore::defaultBaseDirectory() {
    return QDir(KLApplicationSupportFolder()).filePath(QStringLiteral("Downloaded Assets"));
}

QString KLAssetStore::subfolderNameForURL(const QUrl &url) {
    const QString component = url.fileName();
    if (component.isEmpty() || component == QLatin1String("/") || component == QLatin1String(".") ||
        component == QLatin1String(".."))
        return {};
    // "model.ZIP" becomes "model", a bare ".zip" leaves nothing and counts as unusable, and
    // "data.tar" is kept whole.
    if (component.endsWith(QLatin1String(".zip"), Qt::CaseInsensitive)) {
        const QString stem = component.left(component.size() - 4);
        return stem.isEmpty() ? QString() : stem;
    }
    return component;
}

QString KLAssetStore::folderPathForURL(const QUrl &url) const {
    const QString name = subfolderNameForURL(url);
    return name.isEmpty() ? QString() : QDir(baseDirectory_).filePath(name);
}

QString KLAssetStore::sentinelPathForURL(const QUrl &url) const {
    const QString folder = folderPathForURL(url);
    return folder.isEmpty() ? QString() : QDir(folder).filePath(QStringLiteral(".download-complete"));
}

QString KLAssetStore::tempZipPathForFolderPath(const QString &folder) {
    // The archive lies beside the asset folder, not inside it, since the folder is cleared just
    // before the unpacking reads the archive.
    return folder + QStringLiteral(".zip.tmp");
}

bool KLAssetStore::isAssetDownloadedFromURL(const QUrl &url) const {
    const QString sentinel = sentinelPathForURL(url);
    return !sentinel.isEmpty() && QFileInfo::exists(sentinel);
}

QString KLAssetStore::localFolderForURL(const QUrl &url) const {
    return isAssetDownloadedFromURL(url) ? folderPathForURL(url) : QString();
}

bool KLAssetStore::deleteAssetForURL(const QUrl &url, ns::Error *error) {
    const QString folder = folderPathForURL(url);
    if (folder.isEmpty() || !QFileInfo::exists(folder)) return true;
    if (QDir(folder).removeRecursively()) return true;
    return ns::fail(error, ns::Error(KLAssetStoreErrorDomain, KLAssetStoreErrorFile,
                                     QStringLiteral("The asset folder cannot be removed."),
                                     {{ns::Error::FilePathKey, folder}}));
}

std::shared_ptr<KLAssetDownloadHandle>
KLAssetStore::downloadAssetFromURL(const QUrl &url, KLAssetDownloadHandle::Progress progress,
                                   KLAssetDownloadHandle::Completion completion,
                                   const KLAssetExpectation &expectation) {
    auto handle = std::make_shared<KLAssetDownloadHandle>();
    handle->progress_ = std::move(progress);
    handle->completion_ = std::move(completion);
    handle->store_ = weak_from_this();
    const QString folder = folderPathForURL(url);
    if (folder.isEmpty()) {
        handle->isCancelled_ = true;
        handle->fireCompletion({}, ns::Error(KLAssetStoreErrorDomain, KLAssetStoreErrorUnusableURL,
                                             QStringLiteral("URL has no usable last path component")));
        return handle;
    }
    if (isAssetDownloadedFromURL(url)) {
        handle->isCancelled_ = true;
        handle->fireCompletion(folder, {});
        return handle;
    }
    // The handle joins or starts the download on the next turn, after the request has returned.
    KLDispatchAsyncOnMainThreadAfter(
        [weak = weak_from_this(), handle, url, folder, expectation] {
            // The block holds the handle itself but the store only weakly: a handle the caller
            // dropped still gets its answer, and a store gone by now ends the request with code 1.
            auto store = weak.lock();
            if (!store) {
                handle->fireCompletion({}, ns::Error(KLAssetStoreErrorDomain, KLAssetStoreErrorCancelled));
                return;
            }
            if (handle->isCancelled_) return;
            // A joining request shares the running download, which keeps the expectation it was
            // created with.
            if (auto running = store->activeOperations_.value(url)) {
                running->addSubscriber(handle);
                return;
            }
            auto operation = std::make_shared<KLAssetDownloadOperation>(
                url, folder, tempZipPathForFolderPath(folder), expectation, weak);
            // The table entry and the subscriber must be in place before the start, because
            // start() can fail within the call and then needs a handle to report to and an entry
            // to remove.
            store->activeOperations_.insert(url, operation);
            operation->addSubscriber(handle);
            store->waiting_.push_back(operation);
            store->startWaitingOperations();
        },
        0);
    return handle;
}

void KLAssetStore::startWaitingOperations() {
    while (running_ < kMaximumConcurrentDownloads && !waiting_.empty()) {
        auto operation = waiting_.front().lock();
        waiting_.pop_front();
        // An operation cancelled in the queue is gone or finished and takes no place.
        if (!operation || operation->isFinished()) continue;
        // Counted before start(), which may fail at once and give the place back from inside this
        // loop. With four requests the count rises from 0 to 3 and the fourth waits; when one ends
        // the count falls to 2 and the fourth starts.
        ++running_;
        operation->start();
    }
}

void KLAssetStore::cancelHandle(const std::shared_ptr<KLAssetDownloadHandle> &handle) {
    handle->isCancelled_ = true;
    auto operation = handle->operation_.lock();
    handle->fireCompletion({}, ns::Error(KLAssetStoreErrorDomain, KLAssetStoreErrorCancelled));
    if (!operation) return;
    operation->removeSubscriber(handle);
    // With two handles the first cancel leaves one subscriber and the download goes on; the second
    // leaves none and stops it.
    if (operation->subscriberCount() == 0) operation->cancelUnderlyingTask();
}

void KLAssetStore::operationDidFinish(KLAssetDownloadOperation &operation) {
    // An operation cancelled while still waiting never took a place and gives none back.
    if (operation.wasStarted()) running_ = std::max(running_ - 1, 0);
    const auto found = activeOperations_.find(operation.url());
    // The pointers are compared so that an operation removes only its own entry, not another one
    // for the same URL.
    if (found != activeOperations_.end() && found->get() == &operation) activeOperations_.erase(found);
    startWaitingOperations();
}
