// Native exceptions of the bridge and its standard-output lines.

#include "script/KJSNativeException.h"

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
    std::lock_guard guard(outputLock());
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

KJSStandardOutputSink KJSSetStandardOutputSink(KJSStandardOutputSink sink) {
    std::lock_guard guard(outputLock());
    return std::exchange(outputSink(), std::move(sink));
}
