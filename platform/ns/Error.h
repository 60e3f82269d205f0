#pragma once

#include <QString>
#include <QVariantMap>

namespace ns {

// A failure report: the component's error domain, a code within it, a description for people and
// further details keyed by name. Operations that can fail return false or nullptr and fill an
// optional Error*.
class Error {
public:
    Error() = default;
    Error(QString domain, long long code, QString description = {}, QVariantMap userInfo = {});

    const QString &domain() const { return domain_; }
    long long code() const { return code_; }
    // The description, or "<domain> error <code>" when none was given.
    QString localizedDescription() const;
    const QString &description() const { return description_; }
    const QVariantMap &userInfo() const { return userInfo_; }
    void setUserInfoValue(const QString &key, const QVariant &value) { userInfo_.insert(key, value); }

    // True for a default-constructed error that carries nothing.
    bool isNull() const { return domain_.isEmpty() && code_ == 0 && description_.isEmpty(); }

    bool operator==(const Error &other) const = default;

    // The key of userInfo that holds the description ("NSLocalizedDescription").
    static const QString LocalizedDescriptionKey;
    // The key of userInfo that holds a file path the error concerns ("NSFilePath").
    static const QString FilePathKey;
    // The key of userInfo that holds an underlying error's description ("NSUnderlyingError").
    static const QString UnderlyingErrorKey;

private:
    QString domain_;
    long long code_ = 0;
    QString description_;
    QVariantMap userInfo_;
};

// Fills *out (when given) and returns false, so that failing paths read
// `return ns::fail(error, ns::Error(...));`.
inline bool fail(Error *out, Error error) {
    if (out) *out = std::move(error);
    return false;
}

} // namespace ns
