/*
 * Delivers a request's progress and its single completion through the main queue, and routes a
 * cancel either to the store or, with no download attached, straight to the completion.
 */
#include "ml/KLAssetDownloadHandle.h"

#include "foundation/KLDispatch.h"
#include "ml/KLAssetStore.h"

void KLAssetDownloadHandle::cancel() {
    if (auto store = store_.lock(); store && operation_.lock()) {
        store->cancelHandle(shared_from_this());
        return;
    }
    // For a handle that has not yet joined a download, this flag makes the store's queued step
    // leave it out.
    isCancelled_ = true;
    fireCompletion({}, ns::Error(KLAssetStoreErrorDomain, KLAssetStoreErrorCancelled));
}

void KLAssetDownloadHandle::fireCompletion(const QString &folder, const ns::Error &error) {
    if (!completion_) return;
    Completion completion = std::move(completion_);
    // A moved-from function has no defined content, so it is emptied explicitly to block a second
    // completion.
    completion_ = nullptr;
    progress_ = nullptr;
    KLDispatchAsyncOnMainThreadAfter([completion, folder, error] { completion(folder, error); }, 0);
}

void KLAssetDownloadHandle::fireProgress(int phase, double fraction, qint64 written, qint64 total) {
    if (!progress_) return;
    // Every report runs at a later turn of the main thread, in the order queued; a handle completed meanwhile
    // drops the report.
    KLDispatchAsyncOnMainThreadAfter(
        [weak = weak_from_this(), phase, fraction, written, total] {
            if (auto handle = weak.lock(); handle && handle->progress_)
                handle->progress_(phase, fraction, written, total);
        },
        0);
}
