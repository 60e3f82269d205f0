// The run-loop thread: a QThread running its own event loop; its input source is a queued call
// into that loop.

#include "script/KJSRunLoopThread.h"

#include "ns/Log.h"
#include "script/KJSRuntime.h"

#include <QEventLoop>
#include <QFile>
#include <QThread>

namespace {
// A stack, since a run loop may be started inside another on one thread; the last entry is the
// innermost. The entries are weak, so being listed keeps no thread object alive.
thread_local std::vector<std::weak_ptr<KJSRunLoopThread>> currentThreads;
}

KJSBasicRunLoopThread::~KJSBasicRunLoopThread() {
    if (thread_) {
        thread_->wait();
        delete thread_;
    }
}

// Blocks the caller until the new thread has called didFinishRunLoopInitialization. The wait tests
// ready_, so a notification sent before the caller gets here is not lost.
void KJSBasicRunLoopThread::start() {
    thread_ = QThread::create([this] { threadMain(); });
    thread_->start();
    std::unique_lock guard(mutex_);
    condition_.wait(guard, [&] { return ready_; });
}

void KJSBasicRunLoopThread::join() {
    if (thread_) thread_->wait();
}

void KJSBasicRunLoopThread::didFinishRunLoopInitialization() {
    std::lock_guard guard(mutex_);
    ready_ = true;
    condition_.notify_all();
}

bool KJSBasicRunLoopThread::isFinished() const {
    return !thread_ || thread_->isFinished();
}

std::shared_ptr<KJSRunLoopThread> KJSRunLoopThread::create(const std::shared_ptr<KJSRuntime> &runtime) {
    return std::shared_ptr<KJSRunLoopThread>(new KJSRunLoopThread(runtime));
}

KJSRunLoopThread::KJSRunLoopThread(const std::shared_ptr<KJSRuntime> &runtime)
    : runtime_(runtime), input_(std::make_shared<KJSScriptInputSource>(runtime)) {
    asyncQueue_.setObjectName(QStringLiteral("node.kljs async queue"));
}

// Joins here because the base destructor merely waits for the thread; it does not ask the event
// loop to quit.
KJSRunLoopThread::~KJSRunLoopThread() {
    if (isRunning()) join();
}

std::shared_ptr<KJSRunLoopThread> KJSRunLoopThread::currentJSThread() {
    return currentThreads.empty() ? nullptr : currentThreads.back().lock();
}

bool KJSRunLoopThread::isRunning() const {
    std::lock_guard guard(stateLock_);
    return running_;
}

void KJSRunLoopThread::startRunLoop() {
    // Loop and receiver live on this thread's stack. The receiver therefore belongs to this
    // thread, and calls queued to it run here once exec() is turning.
    QEventLoop loop;
    QObject receiver;
    {
        std::lock_guard guard(stateLock_);
        loop_ = &loop;
        receiver_ = &receiver;
        running_ = true;
    }
    input_->addToCurrentRunLoop(&receiver);
    currentThreads.push_back(weak_from_this());
    // Comes after the pointers, running_ and the input's receiver are set, so whoever start()
    // releases can hand in text at once.
    didFinishRunLoopInitialization();
    loop.exec();
    currentThreads.pop_back();
    // Held until the function ends and released before receiver and loop are destroyed, so join()
    // sees either live objects or null.
    std::lock_guard guard(stateLock_);
    loop_ = nullptr;
    receiver_ = nullptr;
    running_ = false;
}

void KJSRunLoopThread::start() {
    KJSBasicRunLoopThread::start();
    if (!file_.isEmpty()) {
        QFile file(file_);
        if (file.open(QIODevice::ReadOnly)) input_->runScriptRemotely(QString::fromUtf8(file.readAll()));
    }
}

KJSValuePtr KJSRunLoopThread::didReceiveInput(const QString &script) {
    if (!isRunning()) {
        ns::log(QStringLiteral("runScriptRemotely: the run-loop thread is not running"));
        return nullptr;
    }
    return input_->runScriptRemotely(script);
}

void KJSRunLoopThread::join() {
    // Refusing new input comes first. Texts already accepted were queued to the same receiver
    // earlier than the quit below, so they are still evaluated before the loop ends.
    input_->removeFromRemoteRunLoop();
    {
        std::lock_guard guard(stateLock_);
        if (receiver_) {
            QEventLoop *loop = loop_;
            QMetaObject::invokeMethod(
                receiver_, [loop] { loop->quit(); }, Qt::QueuedConnection);
        }
    }
    KJSBasicRunLoopThread::join();
}

void KJSScriptInputSource::addToCurrentRunLoop(QObject *receiver) {
    std::lock_guard guard(inputLock_);
    receiver_ = receiver;
}

void KJSScriptInputSource::removeFromRemoteRunLoop() {
    std::lock_guard guard(inputLock_);
    receiver_ = nullptr;
}

KJSValuePtr KJSScriptInputSource::runScriptRemotely(const QString &script) {
    std::shared_ptr<KJSRuntime> runtime = runtime_;
    auto result = std::make_shared<KJSValuePtr>();
    // The caller waits for the evaluation, so the loop thread uses the runtime in the caller's place.
    auto evaluation =
        runtime->blockLendingHold([runtime, script, result] { *result = runtime->evaluateScript(script); });
    {
        std::lock_guard guard(inputLock_);
        if (!receiver_) {
            ns::log(QStringLiteral("runScriptRemotely: the run-loop thread is not running"));
            return nullptr;
        }
        input_.push_back([this, evaluation, result] {
            evaluation();
            std::lock_guard out(outputLock_);
            output_.push_back(*result);
            outputReady_.notify_all();
        });
        // Posted while inputLock_ is held: removeFromRemoteRunLoop has to wait, so the receiver
        // cannot be withdrawn between the test above and this call.
        QMetaObject::invokeMethod(
            receiver_, [this] { didReceiveSignal(); }, Qt::QueuedConnection);
    }
    std::unique_lock out(outputLock_);
    outputReady_.wait(out, [&] { return !output_.empty(); });
    KJSValuePtr answer = output_.front();
    output_.pop_front();
    return answer;
}

void KJSScriptInputSource::didReceiveSignal() {
    std::unique_lock guard(inputLock_);
    while (!input_.empty()) {
        auto next = std::move(input_.front());
        input_.pop_front();
        // The lock is dropped for the evaluation so that other threads can queue more text
        // meanwhile. The loop takes that text too, and the signal posted for it then finds an
        // empty queue and does nothing.
        guard.unlock();
        didReceiveScript(next);
        guard.lock();
    }
}

void KJSScriptInputSource::didReceiveScript(const std::function<void()> &evaluation) {
    evaluation();
}
