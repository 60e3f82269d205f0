/*
 * Ties every error made through fail to one domain and returns false for callers to pass on.
 */
#include "io/ImageIOError.h"

namespace io {

const QString ErrorDomain = QStringLiteral("ImageIOErrorDomain");

bool fail(ns::Error *error, ErrorCode code, const QString &description) {
    return ns::fail(error, ns::Error(ErrorDomain, code, description));
}

} // namespace io
