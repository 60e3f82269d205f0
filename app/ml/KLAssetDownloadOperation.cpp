// One shared download: the transfer writes the temporary archive as the data arrives and hashes it;
// the finished archive is checked, unpacked in the background and marked complete. Reports to the
// handles are taken from a copy of the subscriber list, so a handle may leave during a report.

#include "ml/KLAssetDownloadOperation.h"

#include "foundation/KLDispatch.h"
#include "ml/KLAssetStore.h"
#include "ml/KLZipArchive.h"

#include <QDir>
#include <QFileInfo>
#include <QNetworkReply>
#include <QSaveFile>

namespace {

ns::Error storeError(long long code, const QString &description = {}, const QVariantMap &info = {}) {
    return ns::Error(KLAssetStoreErrorDomain, code, description, info);
}

} // namespace

KLAssetDownloadOperation::KLAssetDownloadOperation(QUrl url, QString folder, QString tempZip,
                                                   KLAssetExpectation expectation,
                                                   std::weak_ptr<KLAssetStore> store)
    : url_(std::move(url)), folder_(std::move(folder)), tempZip_(std::move(tempZip)),
      expectation_(std::move(expectation)), store_(std::move(store)) {}

KLAssetDownloadOperation::~KLAssetDownloadOperation() {
    if (task_) {
        // Disconnecting comes first because abort() can emit finished(), which would otherwise
        // call into an object that is being destroyed.
        task_->disconnect();
        task_->abort();
        task_->deleteLater();
    }
}

// The operation owns its handles while a handle refers back weakly, so the two do not keep each
// other alive.
void KLAssetDownloadOperation::addSubscriber(const std::shared_ptr<KLAssetDownloadHandle> &handle) {
    subscribers_.push_back(handle);
    handle->operation_ = weak_from_this();
}

void KLAssetDownloadOperation::removeSubscriber(const std::shared_ptr<KLAssetDownloadHandle> &handle) {
    std::erase(subscribers_, handle);
}

void KLAssetDownloadOperation::start() {
    // Set before any early exit, because the store has already counted this operation as running
    // and takes the place back only when wasStarted() is true.
    started_ = true;
    auto store = store_.lock();
    if (cancelled_ || !store) {
        finishWithFolder({}, storeError(KLAssetStoreErrorCancelled));
        return;
    }
    executing_ = true;
    QFile::remove(tempZip_);
    archive_.setFileName(tempZip_);
    if (!archive_.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        cleanupPartialState();
        finishWithFolder({}, storeError(KLAssetStoreErrorFile, archive_.errorString()));
        return;
    }
    QNetworkRequest request(url_);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    task_ = store->session().get(request);
    // The reply itself is the context of these connections, so they end when it is deleted.
    QObject::connect(task_, &QNetworkReply::readyRead, task_, [this] { didReceiveData(); });
    QObject::connect(task_, &QNetworkReply::downloadProgress, task_, [this](qint64 written, qint64 total) {
        if (written <= 0 && total <= 0) return;
        // Without a length from the server the total is unknown, also in the last report.
        if (task_ && !task_->header(QNetworkRequest::ContentLengthHeader).isValid()) total = -1;
        // With 250 of 1000 bytes the fraction is 0.25; an unknown total of -1 gives 0 and avoids
        // the division.
        const double fraction = total > 0 ? double(written) / double(total) : 0;
        for (const auto &handle : std::vector(subscribers_))
            handle->fireProgress(0, fraction, written, total);
    });
    QObject::connect(task_, &QNetworkReply::finished, task_, [this] { didFinishTransfer(); });
}

void KLAssetDownloadOperation::didReceiveData() {
    if (!task_) return;
    const QByteArray data = task_->readAll();
    written_ += data.size();
    // More than the expected size is refused at once rather than stored.
    if (expectation_.size >= 0 && written_ > expectation_.size) {
        // The flag is set before abort(), which can run didFinishTransfer() before it returns, and
        // the check there must see it. With an expected size of 1000, 900 bytes followed by 200
        // make 1100 and end here; the last 200 are neither hashed nor written.
        tooLarge_ = true;
        task_->abort();
        return;
    }
    hash_.addData(data);
    if (archive_.write(data) != data.size()) task_->abort();
}

void KLAssetDownloadOperation::cancelUnderlyingTask() {
    cancelled_ = true;
    // An operation still waiting in the queue has no task, so it finishes here directly. During
    // unpacking the task is gone but executing_ still holds, so neither branch applies and the
    // unpacking runs to its end.
    if (task_)
        task_->abort();
    else if (!executing_ && !finished_)
        finishWithFolder({}, storeError(KLAssetStoreErrorCancelled));
}

void KLAssetDownloadOperation::didFinishTransfer() {
    QNetworkReply *reply = task_;
    if (!reply) return;
    if (reply->error() == QNetworkReply::NoError) didReceiveData();
    archive_.close();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QNetworkReply::NetworkError failure = reply->error();
    const QString failureText = reply->errorString();
    const qint64 total = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
    // Clearing task_ keeps a later cancel or the destructor from touching the reply, so everything
    // needed from it is read above. deleteLater() is used because the reply is still emitting its
    // signal.
    task_ = nullptr;
    reply->deleteLater();

    // The order of the checks decides which error is reported. An abort also leaves a network
    // error behind, so a cancel and an oversized file are tested before it; a 404 likewise gives
    // code 2 rather than 3. A transfer that breaks off at 600 of 1000 expected bytes gives code 3,
    // but one that ends normally at 600 gives code 7.
    if (cancelled_) {
        cleanupPartialState();
        finishWithFolder({}, storeError(KLAssetStoreErrorCancelled));
        return;
    }
    if (status.isValid() && (status.toInt() < 200 || status.toInt() > 299)) {
        cleanupPartialState();
        finishWithFolder({}, storeError(KLAssetStoreErrorHTTPStatus,
                                        QStringLiteral("HTTP %1").arg(status.toInt()),
                                        {{QStringLiteral("statusCode"), status.toInt()}}));
        return;
    }
    if (tooLarge_ ||
        (failure == QNetworkReply::NoError && expectation_.size >= 0 && written_ != expectation_.size)) {
        cleanupPartialState();
        finishWithFolder({},
                         storeError(KLAssetStoreErrorVerification,
                                    QStringLiteral("The downloaded file does not have the expected size.")));
        return;
    }
    if (failure != QNetworkReply::NoError) {
        cleanupPartialState();
        finishWithFolder({}, storeError(KLAssetStoreErrorTransfer, failureText,
                                        {{ns::Error::UnderlyingErrorKey, failureText}}));
        return;
    }
    // toHex() yields lower-case digits, so the expected text is trimmed and lowered to match.
    if (!expectation_.sha256Hex.isEmpty() &&
        hash_.result().toHex() != expectation_.sha256Hex.trimmed().toLower()) {
        cleanupPartialState();
        finishWithFolder({}, storeError(KLAssetStoreErrorVerification,
                                        QStringLiteral("The downloaded file does not match its checksum.")));
        return;
    }
    for (const auto &handle : std::vector(subscribers_))
        handle->fireProgress(1, 1.0, written_, total > 0 ? total : written_);
    runUnzipAndFinish();
}

void KLAssetDownloadOperation::runUnzipAndFinish() {
    // Files left by an earlier unpacking must not mix with the new ones.
    QDir(folder_).removeRecursively();
    if (!QDir().mkpath(folder_)) {
        cleanupPartialState();
        finishWithFolder(
            {}, storeError(KLAssetStoreErrorFile, QStringLiteral("The asset folder cannot be made.")));
        return;
    }
    // The shared pointer keeps the operation alive through the background work even if the store
    // goes away meanwhile. The background block reads only the two paths, which do not change
    // after construction; the other state is touched again on the main thread.
    auto self = shared_from_this();
    KLDispatchInBackground([self] {
        QString reason;
        const bool unpacked = KLZipArchive::extractToFolder(self->tempZip_, self->folder_, &reason);
        bool marked = false;
        if (unpacked) {
            // The marker comes last, so its presence means a complete unpacking; QSaveFile puts it
            // in place only at commit().
            QSaveFile marker(QDir(self->folder_).filePath(QStringLiteral(".download-complete")));
            marked = marker.open(QIODevice::WriteOnly) && marker.commit();
        }
        KLDispatchAsyncOnMainThread([self, unpacked, marked, reason] {
            if (!unpacked) {
                self->cleanupPartialState();
                self->finishWithFolder(
                    {}, storeError(KLAssetStoreErrorUnpacking, reason,
                                   {{QStringLiteral("stderr"), reason}, {QStringLiteral("exitCode"), 1}}));
            } else if (!marked) {
                self->cleanupPartialState();
                self->finishWithFolder({}, storeError(KLAssetStoreErrorFile,
                                                      QStringLiteral("The marker file cannot be written.")));
            } else {
                QFile::remove(self->tempZip_);
                self->finishWithFolder(self->folder_, {});
            }
        });
    });
}

void KLAssetDownloadOperation::cleanupPartialState() {
    archive_.close();
    QFile::remove(tempZip_);
    // A folder that carries the marker holds a finished asset and is kept.
    if (!QFileInfo::exists(QDir(folder_).filePath(QStringLiteral(".download-complete"))))
        QDir(folder_).removeRecursively();
}

void KLAssetDownloadOperation::finishWithFolder(const QString &folder, const ns::Error &error) {
    if (finished_) return;
    // The store drops its reference below; the operation lives to the end of this call.
    auto keep = shared_from_this();
    for (const auto &handle : std::vector(subscribers_))
        handle->fireCompletion(folder, error);
    subscribers_.clear();
    executing_ = false;
    finished_ = true;
    // Told last, because the store frees the place and may start the next download within this
    // call. The completions above are only queued, so they run after the table has let go of this
    // operation.
    if (auto store = store_.lock()) store->operationDidFinish(*this);
}
