/*
 * Builds an error value of the repair fill's domain, reducing an underlying error to its
 * description text.
 */
#include "ml/KLInpaintError.h"

ns::Error KLInpaintError(long long code, const QString &message, const std::optional<ns::Error> &underlying) {
    ns::Error error(KLInpaintErrorDomain, code, message);
    if (underlying) error.setUserInfoValue(ns::Error::UnderlyingErrorKey, underlying->localizedDescription());
    return error;
}
