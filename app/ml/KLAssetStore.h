#pragma once

#include "ml/KLAssetDownloadHandle.h"
#include "ml/KLAssetDownloadOperation.h"

#include <QMap>
#include <QNetworkAccessManager>
#include <QString>
#include <QUrl>
#include <deque>
#include <memory>

// The error domain of the asset store and its codes.
inline const QString KLAssetStoreErrorDomain = QStringLiteral("KLAssetStoreErrorDomain");
enum KLAssetStoreErrorCode : long long {
    KLAssetStoreErrorCancelled = 1,
    KLAssetStoreErrorHTTPStatus = 2,   // userInfo "statusCode"
    KLAssetStoreErrorTransfer = 3,     // the transfer's error under the underlying-error key
    KLAssetStoreErrorUnpacking = 4,    // userInfo "stderr" (the reason) and "exitCode"
    KLAssetStoreErrorFile = 5,         // a file operation failed
    KLAssetStoreErrorUnusableURL = 6,  // "URL has no usable last path component"
    KLAssetStoreErrorVerification = 7, // the archive does not match its checksum or size
};

// Downloads a zip archive from a URL once, unpacks it into a folder of its own under the base folder
// and marks the folder complete with an empty ".download-complete"; afterwards it answers from disk
// whether the asset is present and where. An asset is known by its URL alone; callers asking for the
// same URL at once share one download, each with its own handle. Unpacked assets are data: nothing
// here runs what it downloads. Main thread.
class KLAssetStore : public std::enable_shared_from_this<KLAssetStore> {
public:
    // The store of "Downloaded Assets" in the application-support folder.
    static std::shared_ptr<KLAssetStore> create();
    static std::shared_ptr<KLAssetStore> createWithBaseDirectory(const QString &baseDirectory);
    ~KLAssetStore();

    static constexpr int kMaximumConcurrentDownloads = 3;
    static QString defaultBaseDirectory();
    // The URL's last path component without a ".zip" extension (any case); empty when there is none.
    static QString subfolderNameForURL(const QUrl &url);

    const QString &baseDirectory() const { return baseDirectory_; }
    QString folderPathForURL(const QUrl &url) const;
    QString sentinelPathForURL(const QUrl &url) const;
    static QString tempZipPathForFolderPath(const QString &folder);

    bool isAssetDownloadedFromURL(const QUrl &url) const;
    // The asset folder when present, else empty.
    QString localFolderForURL(const QUrl &url) const;
    // Removes the asset folder; true also when there was nothing to remove.
    bool deleteAssetForURL(const QUrl &url, ns::Error *error = nullptr);

    // Starts or joins the download; returns at once.
    std::shared_ptr<KLAssetDownloadHandle> downloadAssetFromURL(const QUrl &url,
                                                                KLAssetDownloadHandle::Progress progress,
                                                                KLAssetDownloadHandle::Completion completion,
                                                                const KLAssetExpectation &expectation = {});

    QNetworkAccessManager &session() { return session_; }
    size_t activeOperationCount() const { return size_t(activeOperations_.size()); }

private:
    friend class KLAssetDownloadHandle;
    friend class KLAssetDownloadOperation;
    explicit KLAssetStore(QString baseDirectory);
    void cancelHandle(const std::shared_ptr<KLAssetDownloadHandle> &handle);
    void operationDidFinish(KLAssetDownloadOperation &operation);
    void startWaitingOperations();

    QString baseDirectory_;
    QNetworkAccessManager session_;
    QMap<QUrl, std::shared_ptr<KLAssetDownloadOperation>> activeOperations_;
    std::deque<std::weak_ptr<KLAssetDownloadOperation>> waiting_;
    int running_ = 0;
};
