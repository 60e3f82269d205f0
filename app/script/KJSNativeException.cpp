// Native exceptions of the bridge and its standard-output lines.

#include "script/KJSNativeException.h"

#include <QCoreApplication>
#include <QThread>
#include <atomic>
#include <cstdio>
#include <mutex>

const QString KLJavaScriptExceptionName = QStringLiteral("KLJavaScriptException");

KJSNativeException::KJSNativeException(QString name, QString reason, QVariantMap userInfo)
    : name_(std::move(name)), reason_(std::move(reason)), userInfo_(std::move(userInfo)),
      what_(description().toUtf8()) {}

QString KJSNativeException::description() const {
    QString text = name_ + QStringLiteral(": ") + reason_;
    if (!userInfo_.isEmpty()) {
        QStringList parts;
        for (auto it = userInfo_.begin(); it != userInfo_.end(); ++it)
            parts.append(it.key() + QStringLiteral(" = ") + it.value().toString());
        text += QStringLiteral(" {") + parts.join(QStringLiteral("; ")) + QStringLiteral("}");
    }
    return text;
}

namespace {
std::mutex &outputLock() {
    static std::mutex lock;
    return lock;
}
KJSStandardOutputSink &outputSink() {
    static KJSStandardOutputSink sink;
    return sink;
}

// Flushing after every line cost a write to the terminal or pipe per console entry: on the main
// thread the lines written during one pass of the event loop go out together when it ends (and at
// exit with the rest of standard output); elsewhere, and without an event loop, at once.
void flushStandardOutputSoon() {
    static std::atomic<bool> pending{false};
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread()) {
        std::lock_guard guard(outputLock());
        std::fflush(stdout);
        return;
    }
    if (pending.exchange(true)) return;
    QMetaObject::invokeMethod(
        app,
        [] {
            pending = false;
            std::lock_guard guard(outputLock());
            std::fflush(stdout);
        },
        Qt::QueuedConnection);
}
} // namespace

void KJSWriteStandardOutput(const QString &line) {
    KJSStandardOutputSink sink;
    {
        std::lock_guard guard(outputLock());
        sink = outputSink();
    }
    if (sink) {
        sink(line);
        return;
    }
    const QByteArray bytes = line.toUtf8() + '\n';
    {
        std::lock_guard guard(outputLock());
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    }
    flushStandardOutputSoon();
}

KJSStandardOutputSink KJSSetStandardOutputSink(KJSStandardOutputSink sink) {
    std::lock_guard guard(outputLock());
    return std::exchange(outputSink(), std::move(sink));
}
