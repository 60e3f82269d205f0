#pragma once

#include "ns/Dispatch.h"

#include <QString>
#include <memory>

// One pending timed-coalescing request (see KLCoalesceInWithSlack): the newest block of a burst and
// the delayed request that will run it on the thread that asked.
class KLCoalesceHelper : public std::enable_shared_from_this<KLCoalesceHelper> {
public:
    // Records the time of creation (timeSet).
    KLCoalesceHelper();
    ~KLCoalesceHelper();
    KLCoalesceHelper(const KLCoalesceHelper &) = delete;
    KLCoalesceHelper &operator=(const KLCoalesceHelper &) = delete;

    // Takes the helper out of the timed table (so that a request made by the block starts a new
    // burst), then runs the stored block, if any.
    void executeHandler();
    // Withdraws any pending request, stores the block and requests executeHandler after `seconds`
    // on this thread's event loop.
    void callHandler(ns::Block handler, double inTimeInterval);
    // Withdraws every pending request; the stored block stays.
    void cancel();

    const ns::Block &coalesceHandler() const { return coalesceHandler_; }
    void setCoalesceHandler(ns::Block handler) { coalesceHandler_ = std::move(handler); }
    const QString &handlerID() const { return handlerID_; }
    void setHandlerID(QString handlerID) { handlerID_ = std::move(handlerID); }
    // Seconds on the monotonic clock at creation.
    double timeSet() const { return timeSet_; }

    // Seconds on the monotonic clock now.
    static double now();

private:
    struct Pending;

    ns::Block coalesceHandler_;
    QString handlerID_;
    double timeSet_;
    // Shared with the delayed requests: they run only while the helper lives and their generation
    // is current.
    std::shared_ptr<Pending> pending_;
};
