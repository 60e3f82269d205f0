#pragma once

#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

class GVDocument;

// The progress of a long document job as its sheet shows it: a maximum, the current progress, a label,
// a cancel button and closing. The values may be set from the job's working thread; a sheet on screen
// applies them on the main thread. This base keeps the values only (a document without a window, or
// before the dialogs install their sheet through GVDocument::setProgressSheetMaker).
class GVProgressSheet {
public:
    virtual ~GVProgressSheet() = default;

    virtual void setMaximum(double maximum) { maximum_ = maximum; }
    double maximum() const { return maximum_; }
    virtual void setCurrentProgress(double progress) { progress_ = progress; }
    double currentProgress() const { return progress_; }
    virtual void setLabel(const QString &label) {
        std::lock_guard guard(mutex_);
        label_ = label;
    }
    QString label() const {
        std::lock_guard guard(mutex_);
        return label_;
    }
    // Run when the user cancels (on the main thread); sets `canceled` first.
    void setCancelHandler(std::function<void()> handler) { cancelHandler_ = std::move(handler); }
    virtual void cancel() {
        canceled_ = true;
        if (cancelHandler_) cancelHandler_();
    }
    bool canceled() const { return canceled_; }
    // Shows the sheet on the document's window (nothing here).
    virtual void beginSheetProgressInDocument(GVDocument &) {}
    // Takes the sheet off the screen.
    virtual void closeSheetOrWindow() { closed_ = true; }
    bool closed() const { return closed_; }

private:
    std::atomic<double> maximum_{0};
    std::atomic<double> progress_{0};
    mutable std::mutex mutex_;
    QString label_;
    std::function<void()> cancelHandler_;
    std::atomic<bool> canceled_{false};
    std::atomic<bool> closed_{false};
};
