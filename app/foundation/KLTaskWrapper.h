#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <sys/types.h>

class KLTaskWrapper;

// Receives what a task wrapper's child process does. All calls come on the thread that called
// startProcess (the main thread).
class KLTaskWrapperController {
public:
    virtual ~KLTaskWrapperController() = default;
    virtual void processStarted(KLTaskWrapper *wrapper) = 0;
    // Standard output and standard error, merged in the order the child wrote them.
    virtual void appendOutput(const QByteArray &output, KLTaskWrapper *fromProcess) = 0;
    // Sent once. The child's exit status; for a child ended by a signal, the signal's number.
    virtual void processFinished(KLTaskWrapper *wrapper, int withStatus) = 0;
};

// Runs one child process from an argument array (element 0 is the executable's path; no shell is
// involved), streams its merged output to the controller and reports its exit status.
//
// The output is read by a thread of the wrapper and handed to the controller on the starting
// thread's event loop. The end of the output stops the wrapper; so do stopProcess and destruction.
// Stopping asks the child to end (SIGTERM), waits at most terminationTimeout for it, then kills it
// (SIGKILL), passes on the output that is left and reports the status: a child that ignores the
// request, or a descendant that keeps the output open, cannot hang the application.
//
// The controller is held from creation until the process has finished. Use a wrapper on one thread.
class KLTaskWrapper {
public:
    KLTaskWrapper(std::shared_ptr<KLTaskWrapperController> controller, QStringList arguments,
                  QVariant userInfo = {});
    ~KLTaskWrapper();
    KLTaskWrapper(const KLTaskWrapper &) = delete;
    KLTaskWrapper &operator=(const KLTaskWrapper &) = delete;

    // Sends processStarted, then starts the child. When it cannot be started (no such executable),
    // logs the reason and finishes at once with the status -1. Nothing after the first call.
    void startProcess();
    // Nothing when already finished (or never started).
    void stopProcess();
    // Writes to the child's standard input, without blocking the caller.
    void sendToProcess(const QString &text);
    void sendDataToProcess(const QByteArray &data);

    bool isRunning() const;
    // The child's process identifier; 0 before it started.
    pid_t processIdentifier() const { return pid_; }

    const QStringList &arguments() const { return arguments_; }
    const QVariant &userInfo() const { return userInfo_; }
    void setUserInfo(QVariant userInfo) { userInfo_ = std::move(userInfo); }
    double terminationTimeout() const { return terminationTimeout_; }
    void setTerminationTimeout(double seconds) { terminationTimeout_ = seconds; }

    struct Output;
    struct Input;

private:
    void deliverOutput();
    bool reap(bool wait) const;

    std::shared_ptr<KLTaskWrapperController> controller_;
    QStringList arguments_;
    QVariant userInfo_;
    double terminationTimeout_ = 3.0;
    bool started_ = false;
    pid_t pid_ = 0;
    // Collected by reap, which isRunning also calls: a thread without an event loop polls isRunning.
    mutable bool reaped_ = true;
    mutable int status_ = -1;
    std::shared_ptr<Output> output_;
    std::shared_ptr<Input> input_;
    std::unique_ptr<QObject> context_;
};
