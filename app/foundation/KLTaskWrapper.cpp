#include "foundation/KLTaskWrapper.h"

#include "foundation/KLDispatch.h"
#include "ns/Log.h"

#include <QFile>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char **environ;

// The reading end of the child's output, read by a thread of its own.
struct KLTaskWrapper::Output {
    int fd = -1;
    int wakePipe[2] = {-1, -1};
    std::thread reader;
    std::mutex mutex;
    std::deque<QByteArray> chunks;
    bool ended = false;

    ~Output() {
        stop();
        for (int f : {fd, wakePipe[0], wakePipe[1]})
            if (f >= 0) close(f);
    }

    // Tells the reader to take what is buffered and end, and waits for it.
    void stop() {
        if (!reader.joinable()) return;
        const char byte = 0;
        [[maybe_unused]] const ssize_t written = write(wakePipe[1], &byte, 1);
        reader.join();
    }

    // Waits up to `milliseconds` for the reader to reach the end of the output by itself.
    void waitForEnd(int milliseconds) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        while (std::chrono::steady_clock::now() < until) {
            {
                std::lock_guard lock(mutex);
                if (ended) return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    // Returns true at the end of the output.
    bool readOnce() {
        char buffer[65536];
        const ssize_t length = read(fd, buffer, sizeof buffer);
        if (length < 0) return !(errno == EINTR || errno == EAGAIN);
        std::lock_guard lock(mutex);
        if (length == 0)
            ended = true;
        else
            chunks.emplace_back(buffer, length);
        return length == 0;
    }

    void run(const std::function<void()> &announce) {
        for (;;) {
            pollfd fds[2] = {{fd, POLLIN, 0}, {wakePipe[0], POLLIN, 0}};
            if (poll(fds, 2, -1) < 0 && errno != EINTR) break;
            if (fds[0].revents) {
                const bool end = readOnce();
                announce();
                if (end) return;
                continue;
            }
            if (fds[1].revents) {
                // Asked to stop: take what the pipe holds now, without waiting for more.
                for (;;) {
                    pollfd now = {fd, POLLIN, 0};
                    if (poll(&now, 1, 0) <= 0 || readOnce()) break;
                }
                return;
            }
        }
    }
};

// The writing end of the child's standard input; writes run on a serial queue of their own so that
// a child that does not read cannot block the caller.
struct KLTaskWrapper::Input {
    int fd = -1;
    ns::SerialQueue queue{QStringLiteral("KLTaskWrapper input")};

    void write(QByteArray data) {
        queue.async([this, data = std::move(data)] {
            if (fd < 0) return;
            // A child that has gone raises SIGPIPE on this thread: block it and take it back.
            sigset_t pipeSignal, previous;
            sigemptyset(&pipeSignal);
            sigaddset(&pipeSignal, SIGPIPE);
            pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
            for (qsizetype done = 0; done < data.size();) {
                const ssize_t n = ::write(fd, data.constData() + done, size_t(data.size() - done));
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) {
                    if (errno == EPIPE) {
                        const timespec zero = {0, 0};
                        sigtimedwait(&pipeSignal, nullptr, &zero);
                    }
                    break;
                }
                done += n;
            }
            pthread_sigmask(SIG_SETMASK, &previous, nullptr);
        });
    }

    // Closes the end after the writes queued so far; the caller keeps the object alive until then.
    void closeAfterWrites(std::shared_ptr<Input> self) {
        queue.async([self] {
            if (self->fd >= 0) close(self->fd);
            self->fd = -1;
        });
    }
};

KLTaskWrapper::KLTaskWrapper(std::shared_ptr<KLTaskWrapperController> controller, QStringList arguments,
                             QVariant userInfo)
    : controller_(std::move(controller)), arguments_(std::move(arguments)), userInfo_(std::move(userInfo)) {}

KLTaskWrapper::~KLTaskWrapper() {
    stopProcess();
}

void KLTaskWrapper::startProcess() {
    if (started_ || !controller_) return;
    started_ = true;
    const std::shared_ptr<KLTaskWrapperController> controller = controller_;
    controller->processStarted(this);

    int inPipe[2] = {-1, -1}, outPipe[2] = {-1, -1};
    auto output = std::make_shared<Output>();
    QString failure;
    if (arguments_.isEmpty())
        failure = QStringLiteral("no executable was given");
    else if (pipe2(inPipe, O_CLOEXEC) != 0 || pipe2(outPipe, O_CLOEXEC) != 0 ||
             pipe2(output->wakePipe, O_CLOEXEC) != 0)
        failure = QString::fromLocal8Bit(strerror(errno));

    if (failure.isEmpty()) {
        std::vector<QByteArray> storage;
        for (const QString &argument : arguments_)
            storage.push_back(QFile::encodeName(argument));
        std::vector<char *> argv;
        for (QByteArray &argument : storage)
            argv.push_back(argument.data());
        argv.push_back(nullptr);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, inPipe[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDERR_FILENO);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t none, defaults;
        sigemptyset(&none);
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGPIPE);
        posix_spawnattr_setsigmask(&attributes, &none);
        posix_spawnattr_setsigdefault(&attributes, &defaults);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
        const int error = posix_spawn(&pid_, argv[0], &actions, &attributes, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
        if (error != 0) {
            pid_ = 0;
            failure = QString::fromLocal8Bit(strerror(error));
        }
    }
    for (int fd : {inPipe[0], outPipe[1]})
        if (fd >= 0) close(fd);

    if (!failure.isEmpty()) {
        for (int fd : {inPipe[1], outPipe[0]})
            if (fd >= 0) close(fd);
        ns::log(QStringLiteral("Could not start the process '%1': %2").arg(arguments_.value(0), failure));
        controller_.reset();
        controller->processFinished(this, -1);
        return;
    }

    reaped_ = false;
    input_ = std::make_shared<Input>();
    input_->fd = inPipe[1];
    output->fd = outPipe[0];
    output_ = output;
    context_ = std::make_unique<QObject>();
    QObject *context = context_.get();
    Output *raw = output.get();
    output->reader = std::thread([raw, context, this] {
        raw->run([context, this] {
            QMetaObject::invokeMethod(
                context, [this] { deliverOutput(); }, Qt::QueuedConnection);
        });
    });
}

void KLTaskWrapper::deliverOutput() {
    if (!controller_ || !output_) return;
    const std::shared_ptr<KLTaskWrapperController> controller = controller_;
    bool ended;
    std::deque<QByteArray> chunks;
    {
        std::lock_guard lock(output_->mutex);
        chunks.swap(output_->chunks);
        ended = output_->ended;
    }
    for (const QByteArray &chunk : chunks) {
        if (!controller_) return; // the controller stopped the process from a callback
        controller->appendOutput(chunk, this);
    }
    if (ended) stopProcess();
}

bool KLTaskWrapper::reap(bool wait) const {
    if (reaped_) return true;
    int status = 0;
    pid_t result;
    do {
        result = waitpid(pid_, &status, wait ? 0 : WNOHANG);
    } while (result < 0 && errno == EINTR);
    if (result == 0) return false;
    reaped_ = true;
    if (result < 0)
        status_ = -1;
    else if (WIFEXITED(status))
        status_ = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        status_ = WTERMSIG(status);
    return true;
}

void KLTaskWrapper::stopProcess() {
    if (!controller_ || !started_) return;
    const std::shared_ptr<KLTaskWrapperController> controller = std::move(controller_);

    if (!reap(false)) {
        kill(pid_, SIGTERM);
        const auto until =
            std::chrono::steady_clock::now() +
            std::chrono::milliseconds(static_cast<long long>(std::max(0.0, terminationTimeout_) * 1000));
        while (!reap(false) && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (!reaped_) {
            kill(pid_, SIGKILL);
            reap(true);
        }
    }
    // The child is gone: what it wrote is in the pipe. A descendant may still hold the pipe open;
    // it gets a moment, and is then left behind.
    output_->waitForEnd(200);
    output_->stop();
    std::deque<QByteArray> chunks;
    {
        std::lock_guard lock(output_->mutex);
        chunks.swap(output_->chunks);
    }
    for (const QByteArray &chunk : chunks)
        controller->appendOutput(chunk, this);
    input_->closeAfterWrites(input_);
    controller->processFinished(this, status_);
}

void KLTaskWrapper::sendToProcess(const QString &text) {
    sendDataToProcess(text.toUtf8());
}

void KLTaskWrapper::sendDataToProcess(const QByteArray &data) {
    if (input_ && controller_) input_->write(data);
}

bool KLTaskWrapper::isRunning() const {
    // Asks the system without waiting, so that the answer changes when the child ends even where no
    // event loop delivers the end of its output.
    return started_ && !reap(false);
}
