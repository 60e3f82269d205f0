/*
 * Builds an error value whose description and user info agree, whichever of the two the caller
 * supplied.
 */
#include "ns/Error.h"

namespace ns {

const QString Error::LocalizedDescriptionKey = QStringLiteral("NSLocalizedDescription");
const QString Error::FilePathKey = QStringLiteral("NSFilePath");
const QString Error::UnderlyingErrorKey = QStringLiteral("NSUnderlyingError");

Error::Error(QString domain, long long code, QString description, QVariantMap userInfo)
    : domain_(std::move(domain)), code_(code), description_(std::move(description)),
      userInfo_(std::move(userInfo)) {
    // A description given on its own is copied into the user info, and one found only there is
    // copied out; when both are given, each stays as passed.
    if (!description_.isEmpty() && !userInfo_.contains(LocalizedDescriptionKey))
        userInfo_.insert(LocalizedDescriptionKey, description_);
    else if (description_.isEmpty() && userInfo_.contains(LocalizedDescriptionKey))
        description_ = userInfo_.value(LocalizedDescriptionKey).toString();
}

QString Error::localizedDescription() const {
    if (!description_.isEmpty()) return description_;
    // Without a description, domain "D" and code 5 give "D error 5".
    return QStringLiteral("%1 error %2").arg(domain_).arg(code_);
}

} // namespace ns
