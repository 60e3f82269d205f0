#pragma once

#include "ns/Error.h"

#include <QString>
#include <functional>
#include <memory>

class KLAssetDownloadOperation;
class KLAssetStore;

// What a caller holds for one request of an asset: its progress and completion blocks and the means
// to cancel it. The completion runs exactly once, on the main thread, never before the request
// returned; progress blocks run on the main thread too. Main thread.
class KLAssetDownloadHandle : public std::enable_shared_from_this<KLAssetDownloadHandle> {
public:
    // Phase 0 while the data arrives (fraction 0 when the total is unknown), phase 1 once, before the
    // unpacking, with fraction 1.
    using Progress = std::function<void(int phase, double fraction, qint64 bytesWritten, qint64 totalBytes)>;
    // The asset folder and a null error on success; an empty folder and the error otherwise.
    using Completion = std::function<void(const QString &folder, const ns::Error &error)>;

    // Set when cancelled, and when the request completed at once without a download.
    bool isCancelled() const { return isCancelled_; }
    // Completes the handle at once with code 1; the download goes on while other handles wait for it.
    void cancel();

    std::shared_ptr<KLAssetDownloadOperation> operation() const { return operation_.lock(); }

private:
    friend class KLAssetStore;
    friend class KLAssetDownloadOperation;
    void fireCompletion(const QString &folder, const ns::Error &error);
    void fireProgress(int phase, double fraction, qint64 written, qint64 total);

    bool isCancelled_ = false;
    std::weak_ptr<KLAssetDownloadOperation> operation_;
    std::weak_ptr<KLAssetStore> store_;
    Progress progress_;
    Completion completion_;
};
