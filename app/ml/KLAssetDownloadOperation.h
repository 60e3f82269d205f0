#pragma once

#include "ml/KLAssetDownloadHandle.h"

#include <QCryptographicHash>
#include <QFile>
#include <QPointer>
#include <QUrl>
#include <memory>
#include <vector>

class QNetworkReply;

// What a downloaded archive must be before it is unpacked: its SHA-256 (hex) and, when known, its
// size in bytes. An empty checksum and a negative size check nothing.
struct KLAssetExpectation {
    QByteArray sha256Hex;
    qint64 size = -1;
};

// One download of one URL, shared by every handle that asked for it: the data is written into the
// temporary archive as it arrives, checked against the expectation, unpacked into the asset folder on
// the shared pool and marked complete. Every failure removes the temporary archive and an unfinished
// folder. Main thread (the unpacking alone runs in the background).
class KLAssetDownloadOperation : public std::enable_shared_from_this<KLAssetDownloadOperation> {
public:
    KLAssetDownloadOperation(QUrl url, QString folder, QString tempZip, KLAssetExpectation expectation,
                             std::weak_ptr<KLAssetStore> store);
    ~KLAssetDownloadOperation();

    const QUrl &url() const { return url_; }
    const QString &folderPath() const { return folder_; }
    const QString &tempZipPath() const { return tempZip_; }
    bool isExecuting() const { return executing_; }
    bool isFinished() const { return finished_; }
    // start() ran: the operation held one of the store's download places.
    bool wasStarted() const { return started_; }

    void addSubscriber(const std::shared_ptr<KLAssetDownloadHandle> &handle);
    void removeSubscriber(const std::shared_ptr<KLAssetDownloadHandle> &handle);
    size_t subscriberCount() const { return subscribers_.size(); }

    void start();
    // Stops the transfer; the operation then finishes with code 1.
    void cancelUnderlyingTask();

private:
    void didReceiveData();
    void didFinishTransfer();
    void runUnzipAndFinish();
    void finishWithFolder(const QString &folder, const ns::Error &error);
    void cleanupPartialState();

    QUrl url_;
    QString folder_, tempZip_;
    KLAssetExpectation expectation_;
    std::weak_ptr<KLAssetStore> store_;
    std::vector<std::shared_ptr<KLAssetDownloadHandle>> subscribers_;
    QPointer<QNetworkReply> task_;
    QFile archive_;
    QCryptographicHash hash_{QCryptographicHash::Sha256};
    qint64 written_ = 0;
    bool started_ = false, executing_ = false, finished_ = false, cancelled_ = false, tooLarge_ = false;
};
