#pragma once

#include <QString>
#include <QVariantMap>
#include <exception>

// A native exception of the script bridge: a name, a reason and user information. Raised by bridged
// native code and by the bridge itself; the engine's callbacks catch every C++ exception before it
// reaches a JavaScriptCore frame and hand it to the runtime's exception handler.

// The name of the exceptions that carry script errors and the bridge's own refusals.
extern const QString KLJavaScriptExceptionName; // "KLJavaScriptException"

class KJSNativeException : public std::exception {
public:
    KJSNativeException(QString name, QString reason, QVariantMap userInfo = {});

    const QString &name() const { return name_; }
    const QString &reason() const { return reason_; }
    const QVariantMap &userInfo() const { return userInfo_; }
    // "<name>: <reason>", and the user information when there is some.
    QString description() const;
    const char *what() const noexcept override { return what_.constData(); }

private:
    QString name_;
    QString reason_;
    QVariantMap userInfo_;
    QByteArray what_;
};

// The bridge's writes to standard output (the lines scripts and tests expect there); a sink replaces
// standard output for tests. Thread-safe.
void KJSWriteStandardOutput(const QString &line);
using KJSStandardOutputSink = std::function<void(const QString &line)>;
KJSStandardOutputSink KJSSetStandardOutputSink(KJSStandardOutputSink sink);

// A native exception that the bridge throws into the script (as an exception the script may catch)
// instead of reporting it to the runtime's handler: the assertion functions, JSON conversion.
class KJSScriptError : public KJSNativeException {
public:
    using KJSNativeException::KJSNativeException;
};
