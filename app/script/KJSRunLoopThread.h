#pragma once

#include "script/KJSValue.h"

#include <QString>
#include <QThreadPool>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

class QThread;
class QEventLoop;
class QObject;
class KJSScriptInputSource;

// A thread with an event loop of its own. start() returns once the loop runs; join() waits for the
// thread to end.
class KJSBasicRunLoopThread {
public:
    KJSBasicRunLoopThread() = default;
    virtual ~KJSBasicRunLoopThread();
    void start();
    void join();
    void didFinishRunLoopInitialization();
    bool isFinished() const;

protected:
    virtual void threadMain() = 0;
    std::mutex mutex_;
    std::condition_variable condition_;
    bool ready_ = false;
    QThread *thread_ = nullptr;
};

// A run-loop thread bound to a runtime: other threads hand it script text, which it evaluates on its
// own thread while the caller waits (receiving the runtime's hold for that wait). Text handed to it
// while it is not running answers nothing at once.
class KJSRunLoopThread : public KJSBasicRunLoopThread, public std::enable_shared_from_this<KJSRunLoopThread> {
public:
    static std::shared_ptr<KJSRunLoopThread> create(const std::shared_ptr<KJSRuntime> &runtime);
    ~KJSRunLoopThread() override;

    void loadFile(const QString &path) { file_ = path; }
    void start();
    void join();
    KJSValuePtr didReceiveInput(const QString &script);
    void startRunLoop();
    QThreadPool *asyncQueue() { return &asyncQueue_; }
    bool isRunning() const;
    std::shared_ptr<KJSRuntime> runtime() const { return runtime_; }
    static std::shared_ptr<KJSRunLoopThread> currentJSThread();

protected:
    void threadMain() override { startRunLoop(); }

private:
    explicit KJSRunLoopThread(const std::shared_ptr<KJSRuntime> &runtime);
    std::shared_ptr<KJSRuntime> runtime_;
    std::shared_ptr<KJSScriptInputSource> input_;
    QString file_;
    QThreadPool asyncQueue_;
    QEventLoop *loop_ = nullptr;
    QObject *receiver_ = nullptr;
    mutable std::mutex stateLock_;
    bool running_ = false;
};

// The run-loop thread's input: an input queue of script texts under its own lock, an output queue of
// results under a second lock with a condition; the loop thread never holds the input lock while it
// evaluates.
class KJSScriptInputSource {
public:
    explicit KJSScriptInputSource(const std::shared_ptr<KJSRuntime> &runtime) : runtime_(runtime) {}
    void addToCurrentRunLoop(QObject *receiver);
    void removeFromRemoteRunLoop();
    KJSValuePtr runScriptRemotely(const QString &script);
    void didReceiveSignal();
    void didReceiveScript(const std::function<void()> &evaluation);

private:
    std::shared_ptr<KJSRuntime> runtime_;
    std::mutex inputLock_;
    std::deque<std::function<void()>> input_;
    QObject *receiver_ = nullptr;
    std::mutex outputLock_;
    std::condition_variable outputReady_;
    std::deque<KJSValuePtr> output_;
};
